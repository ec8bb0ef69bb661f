// Host-side API of the Linux host: what tests and tools use to set up the
// simulated machine. Not part of the Win32 surface; never used by package code.
#pragma once

#ifndef _WIN32

#include "platform/base.h"

#include <cstddef>

extern "C" {

// Switches all simulated machine state (registry, drive tree, spooler, spool
// files) to the host root DIR, creating it when missing. Services drop what
// they held for the previous root. Without a call the root is $QZHOST_ROOT,
// or a fresh temporary directory when that is unset (in the scratch
// directory below, removed when the process that made it exits).
QZHOST_API void QzHostSetRoot(const char* dir);
QZHOST_API const char* QzHostGetRoot();

// Where throwaway roots go: $TMPDIR when it is set, else a folder kept in
// memory ($XDG_RUNTIME_DIR, then /dev/shm) when there is one to write to,
// else /tmp. No trailing slash.
QZHOST_API const char* QzHostScratchDirectory();

// Maps a Windows path (C:\X\y, also with '/' separators) onto the drive tree
// of the host root (<root>/c/X/y). Existing components are matched without
// regard to case; missing ones keep the spelling given. FALSE when the path is
// not a drive path or does not fit.
QZHOST_API BOOL QzHostMapPath(LPCWSTR windowsPath, char* out, size_t outSize);

// The Windows version the host pretends to be (default: Windows 10 workstation).
QZHOST_API void QzHostSetWindowsVersion(DWORD major, DWORD minor, DWORD build, BYTE productType, WORD servicePackMajor,
                                        DWORD platformId);
// Back to the default version: $QZHOST_WINVER ("major.minor.build.productType",
// e.g. "6.1.7601.1") when set, else Windows 10.0.19045 workstation.
QZHOST_API void QzHostResetWindowsVersion();

// A host function that is not built yet calls this: it sets
// ERROR_CALL_NOT_IMPLEMENTED, and aborts the process when asked to (tests).
QZHOST_API void QzHostNotImplemented(const char* function);
QZHOST_API void QzHostSetAbortOnUnimplemented(BOOL abort);

// Closes this process's registry store on the current root (the next
// registry call opens it again), so that a tool can copy or remove the root.
// With emptyLog, what the store's write-ahead log holds is moved into the
// store file first, when no other process has the store open: a copy of the
// store file alone then holds the registry. Without, the log stays as it is.
// FALSE while a registry transaction of the process is open.
QZHOST_API BOOL QzHostCloseRegistry(BOOL emptyLog);

// Services register here to drop their state when the root changes.
QZHOST_API void QzHostOnRootChange(void (*callback)());

}  // extern "C"

#endif  // !_WIN32
