// Shared by the file services (not exported): path mapping, and the file
// attributes the host keeps beside the drive tree's own bits: READONLY is the file's write permission, HIDDEN and
// SYSTEM an extended attribute of the host file.
#pragma once

#include "platform/base.h"

#include <string>

namespace qzhost {

// Maps a Windows path of a file call; false with the call's error (NULL
// path, a name Windows refuses, not a drive path).
bool MapFilePathOrFail(LPCWSTR path, std::string* out);

// HIDDEN | SYSTEM of the host file; 0 when it has none or the file system
// keeps no extended attributes.
DWORD ExtraAttributes(const std::string& hostPath);
bool SetExtraAttributes(const std::string& hostPath, DWORD attributes);

// What Windows refuses to overwrite or delete without clearing first.
constexpr DWORD kProtectingAttributes = 0x00000001 | 0x00000002 | 0x00000004;  // READONLY | HIDDEN | SYSTEM

}  // namespace qzhost
