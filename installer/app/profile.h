// GProfile: one INI file of the installer, read and written afresh on every
// call (nothing is cached).
#pragma once

#include "afx/cstring.h"

class GProfile {
 public:
  // A NULL file name is the executable's base name with ".INI"; a NULL
  // directory is the executable's directory. The path is the directory, one
  // backslash and the file name, used as given.
  GProfile(const char* fileName, const char* directory);
  virtual ~GProfile() = default;

  const CString& path() const { return path_; }
  void SetSection(const char* name) { section_ = name == nullptr ? "" : name; }

  // Values longer than 259 bytes come back cut; a NULL default is "".
  CString GetString(const char* section, const char* key, const char* defaultValue) const;
  CString GetString(const char* key, const char* defaultValue) const { return GetString(section_, key, defaultValue); }
  int GetInt(const char* section, const char* key, int defaultValue) const;
  int GetInt(const char* key, int defaultValue) const { return GetInt(section_, key, defaultValue); }
  BOOL WriteString(const char* section, const char* key, const char* value) const;

 private:
  CString path_;
  CString section_;
};
