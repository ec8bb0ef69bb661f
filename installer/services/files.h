// File wrappers of the install and uninstall steps. Results 1/0; after 0 the
// error of the failing call, or the wrapper's own code where no call failed.
#pragma once

int FileExists(const char* path);
// 1 for a missing file; else clears its read-only attribute and deletes it.
// 0 when its state cannot be read for another reason than its absence.
int DeleteFileForce(const char* path);
int DeleteDriverDirFile(const char* name);
int DeleteDriverDir3File(const char* name);
int DeleteSystemDirFile(const char* name);
int DeleteDriverFileAtReboot(const char* name);
int DeleteSystemFileAtReboot(const char* name);
// An existing target counts as copied when its last-write second equals the
// source's (else 0 with ERROR_FILE_EXISTS, nothing copied).
int CopyFileCheckDate(const char* name, const char* sourceDirectory, const char* targetDirectory);
// An existing target always counts as copied.
int CopyFileIfAbsent(const char* name, const char* sourceDirectory, const char* targetDirectory);
// Source folders without a drive are on the installer's drive.
int CopyToSystemDir(const char* name, const char* sourcePath);
// Copied straight from the package: no file is ever taken from a folder
// another user could have written to first.
int CopyToDriverDir(const char* name, const char* sourcePath);
