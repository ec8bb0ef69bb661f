// Host-side API of the module loader (Linux only): installing built shared
// objects into the drive tree, built-in modules of the host, and the resource
// tables that the resource compiler qzrc generates.
#pragma once

#ifndef _WIN32

#include "platform/base.h"

#include <cstdint>

extern "C" {

// One resource of a module. A type or name is either a number (the *Id field,
// with the *Name field NULL) or an upper-case name.
struct QzResourceEntry {
  const char16_t* TypeName;
  uint16_t TypeId;
  const char16_t* Name;
  uint16_t NameId;
  uint16_t Language;
  const void* Data;
  uint32_t Size;
};

struct QzResourceTable {
  const QzResourceEntry* Entries;
  uint32_t Count;
};

// Called by the code qzrc generates, from a static constructor and destructor
// of the module that holds the table: the host attributes the table to the
// module whose image contains it.
QZHOST_API void QzHostRegisterResources(const QzResourceTable* table);
QZHOST_API void QzHostUnregisterResources(const QzResourceTable* table);

// The Windows path of the running program on the root (e.g.
// "C:\DrvSetup\DrvSetup.exe"), which GetModuleFileName(NULL) then reports, so
// a program finds the files beside it in the drive tree; NULL goes back to
// the executable's own path.
QZHOST_API void QzHostSetProgramPath(LPCWSTR windowsPath);

// Copies a built shared object to a Windows path of the drive tree (e.g.
// "C:\Windows\System32\spool\drivers\x64\3\QZ907R.DLL"), creating the
// folders. A module of the same content is left as it is; any other is
// replaced at once (written aside and renamed), so processes installing at
// the same time are safe. FALSE (with the last error) when the source cannot
// be read or the target cannot be written.
QZHOST_API BOOL QzHostInstallModule(const char* builtSoPath, LPCWSTR windowsPath);

// Whether the file at a Windows path is a module LoadLibrary can map: a
// shared object of this machine with its headers and segments inside the
// file. FALSE with ERROR_MOD_NOT_FOUND (no such file) or ERROR_BAD_EXE_FORMAT.
QZHOST_API BOOL QzHostIsLoadableModule(LPCWSTR windowsPath);

// A built-in module of the host ("compstui.dll", "htui"): LoadLibrary of the
// name (without regard to case, with or without ".dll") gives a module whose
// GetProcAddress asks the resolver. Registering a name again replaces it.
typedef void* (*QzHostProcResolver)(const char* procName);
QZHOST_API BOOL QzHostRegisterBuiltinModule(LPCWSTR name, QzHostProcResolver resolver);

// The user-interface language that FindResource prefers among the languages
// of a resource (default: Japanese, 0x0411).
QZHOST_API void QzHostSetUiLanguage(WORD language);

// Hides an export of the modules of that file name (a path or a base name,
// without regard to case): GetProcAddress then fails with
// ERROR_PROC_NOT_FOUND, as with a module built without it. A NULL procName
// shows every hidden export of the module again; a NULL moduleName gives
// every module its exports back. Stays until changed.
QZHOST_API void QzHostHideExport(LPCWSTR moduleName, const char* procName);

// Number of modules currently loaded through LoadLibrary (tests).
QZHOST_API DWORD QzHostLoadedModuleCount();

}  // extern "C"

#endif  // !_WIN32
