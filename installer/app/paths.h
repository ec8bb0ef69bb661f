// Where the installer finds itself: its module path, its directory and its
// drive. Paths are code page 932 text.
#pragma once

#include "afx/cstring.h"

// Size of every path buffer of the installer (260 characters and the terminator).
constexpr int kPathBufferSize = 261;

// The executable's path (GetModuleFileNameA); with full 0 only the file name
// after the last backslash (the whole path when it has none).
CString GetModulePath(int full);
// The executable's directory with its trailing backslash.
CString GetModuleDirectory();
// The installer's directory with its drive and without a trailing backslash,
// so the files beside the program are found whatever the current drive.
// output holds at least kPathBufferSize bytes; returns 1.
int GetAppDirectory(char* output);

// The same rules over a given module path, for the functions above.
CString FileNameOf(const CString& path);
CString DirectoryOf(const CString& path);     // with its trailing backslash
CString AppDirectoryOf(const CString& path);  // without it
CString DriveOf(const CString& path);         // "C:", or "" for a path without a drive letter

// A source folder of the package as the copy routines use it: a folder
// without a drive is taken on the installer's drive.
CString OnInstallerDrive(const CString& folder);
