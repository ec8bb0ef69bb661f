// Job files: what qzjob plays through the driver.
//
// One statement a line; '#' starts a comment (outside strings); strings are in
// double quotes with the escapes \" \\ and \xNN.
//   printer "NAME"                     the printer (default "KOVA QZ907R")
//   registry NAME=VALUE                a REG_DWORD printer-data value (PRO, SyncPrint)
//   devmode FIELD=VALUE ...            fields of the job's DEVMODE
//   document "NAME" ... end            one document
//   page ... endpage                   one page of a document
//   bitmap "FILE.bmp" LEFT TOP [RIGHT BOTTOM]
//   escape passthrough "BYTES"
//   escape setcopycount N
// printer, registry and devmode come before the first document; bitmap only
// inside a page; escapes anywhere.
#pragma once

#include "bmp.h"
#include "devmode_fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qzjob {

struct JobError {
  int line = 0;  // 0: not about one line
  std::string message;
};

enum class ActionKind { StartDoc, StartPage, Bitmap, EndPage, EndDoc, Passthrough, SetCopyCount };

struct JobAction {
  ActionKind kind = ActionKind::StartDoc;
  int line = 0;
  std::u16string name;        // StartDoc: the document name
  std::string bytes;          // Passthrough: the bytes to send
  long long number = 0;       // SetCopyCount
  BmpImage image;             // Bitmap
  int32_t left = 0, top = 0;  // Bitmap: destination on the page, in dots
  int32_t right = 0, bottom = 0;
};

struct RegistryValue {
  std::u16string name;
  uint32_t value = 0;
};

struct JobFile {
  std::u16string printer = u"KOVA QZ907R";
  std::vector<RegistryValue> registry;
  bool hasDevMode = false;
  std::vector<DevModeAssignment> devmode;
  std::vector<JobAction> actions;
};

// Parses a job file's text; relative bitmap paths are taken from baseDir.
bool ParseJobText(const std::string& text, const std::string& baseDir, JobFile& out, JobError& error);
bool ParseJobFile(const std::string& path, JobFile& out, JobError& error);

// UTF-8 to UTF-16; false for invalid UTF-8.
bool Utf8ToUtf16(const std::string& in, std::u16string& out);
std::string Utf16ToUtf8(const std::u16string& in);

}  // namespace qzjob
