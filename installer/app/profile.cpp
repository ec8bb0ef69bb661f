// GProfile over the private-profile functions.
#include "installer/app/profile.h"

#include "installer/app/paths.h"
#include "platform/system.h"

namespace {

// The executable's name without its extension.
CString ExecutableBaseName() {
  CString name = GetModulePath(0);
  int dot = name.ReverseFind('.');
  // Cuts at the last dot only, so "a.b.exe" gives "a.b".
  return dot < 0 ? name : name.Left(dot);
}

}  // namespace

GProfile::GProfile(const char* fileName, const char* directory) {
  CString file = fileName != nullptr ? CString(fileName) : ExecutableBaseName() + ".INI";
  CString folder = directory != nullptr ? CString(directory) : GetModuleDirectory();
  // Both directory forms are accepted: GetModuleDirectory's ends with a backslash,
  // GetAppDirectory's does not. "C:\Setup" and ".\DrvSetup.ini" become "C:\Setup\.\DrvSetup.ini".
  // The directory matters because the profile functions look for a bare file name in the Windows
  // directory.
  bool endsWithSlash = !folder.IsEmpty() && folder.ReverseFind('\\') == folder.GetLength() - 1;
  path_ = endsWithSlash ? folder + file : folder + "\\" + file;
}

CString GProfile::GetString(const char* section, const char* key, const char* defaultValue) const {
  char buffer[260] = {};
  GetPrivateProfileStringA(section, key, defaultValue == nullptr ? "" : defaultValue, buffer, sizeof(buffer), path_);
  return CString(buffer);
}

int GProfile::GetInt(const char* section, const char* key, int defaultValue) const {
  return (int)GetPrivateProfileIntA(section, key, defaultValue, path_);
}

BOOL GProfile::WriteString(const char* section, const char* key, const char* value) const {
  // A NULL value deletes the key, and a NULL key deletes the whole section.
  return WritePrivateProfileStringA(section, key, value, path_);
}
