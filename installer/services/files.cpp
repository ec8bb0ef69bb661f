// File wrappers: existence, forced and delayed deletion, and the copies into
// the system and printer-driver directories.
#include "installer/services/files.h"

#include "afx/cstring.h"
#include "installer/app/paths.h"
#include "platform/kernel.h"
#include "platform/spool_ports.h"
#include "platform/system.h"

namespace {

// Longest source path of the copies (a source folder may be deeper than MAX_PATH).
constexpr int kMaxSourcePath = 520;
constexpr int kMaxTargetPath = 260;

// The null environment selects the one of the running system. A directory longer than the buffer
// makes the call fail, and out then keeps its old value.
bool DriverDirectory(CString* out) {
  char buffer[kPathBufferSize] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), sizeof(buffer), &needed)) {
    return false;
  }
  *out = buffer;
  return true;
}

bool SystemDirectory(CString* out) {
  char buffer[kPathBufferSize] = {};
  UINT n = GetSystemDirectoryA(buffer, sizeof(buffer));
  if (n == 0 || n >= sizeof(buffer)) {
    // A result of at least the buffer size is the length needed, not a failure that sets an error,
    // so one is set here. With n == 0 the system's own error is kept.
    if (n != 0) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  *out = buffer;
  return true;
}

// A path joined inside the installer's limits; false with
// ERROR_FILENAME_EXCED_RANGE when it does not fit.
bool Join(const CString& directory, const char* name, int limit, CString* out) {
  *out = directory + "\\" + name;
  // The length leaves out the terminator: with a limit of 260, a path of 260 characters passes and
  // one of 261 fails. By then out already holds the joined path, so callers must not use it after
  // false.
  if (out->GetLength() > limit) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

// Looks the name up in its directory without opening the file, so a file locked by another process
// is found too. A folder of that name also counts as found.
bool FindFile(const char* path, WIN32_FIND_DATAA* data) {
  HANDLE h = FindFirstFileExA(path, FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// Clears READONLY and keeps the other attributes (and the file's times).
bool ClearReadOnly(const char* path, DWORD attributes) {
  // READONLY with ARCHIVE, 0x21, becomes 0x20. READONLY alone, 0x01, leaves 0, and
  // FILE_ATTRIBUTE_NORMAL is passed in its place because it is the value for a file with no other
  // attributes.
  DWORD cleared = attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY;
  return SetFileAttributesA(path, cleared == 0 ? FILE_ATTRIBUTE_NORMAL : cleared) != FALSE;
}

// FILETIME counts steps of 100 nanoseconds, 10,000,000 to the second, and the fraction is dropped:
// 10,000,000 and 19,999,999 both give 1, while 20,000,000 gives 2.
ULONGLONG WriteSecond(const FILETIME& t) {
  return (((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime) / 10000000ULL;
}

// A file that is not there counts as deleted; 0 means the path was too long or the deletion
// failed.
int DeleteIfPresent(const CString& directory, const char* name) {
  CString path;
  if (!Join(directory, name, kMaxTargetPath, &path)) return 0;
  return FileExists(path) ? DeleteFileForce(path) : 1;
}

// Success means only that the deletion is scheduled: the file stays in place, and FileExists keeps
// finding it, until the restart.
int DeleteAtRebootIfPresent(const CString& directory, const char* name) {
  CString path;
  if (!Join(directory, name, kMaxTargetPath, &path)) return 0;
  if (!FileExists(path)) return 1;
  return MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 1 : 0;
}

// An existing target is never overwritten once it is found. Without checkDate its presence is
// enough for 1; with checkDate its write time must also match the source's to the second.
int CopyUnlessPresent(const char* name, const char* sourceDirectory, const char* targetDirectory, bool checkDate) {
  CString source, target;
  if (!Join(sourceDirectory, name, kMaxSourcePath, &source) || !Join(targetDirectory, name, kMaxTargetPath, &target)) {
    return 0;
  }
  // This comes before the presence check, so a target that is kept loses its READONLY attribute as
  // well.
  DWORD attributes = GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    ClearReadOnly(target, attributes);
  WIN32_FIND_DATAA present{};
  if (FindFile(target, &present)) {
    if (!checkDate) return 1;
    WIN32_FIND_DATAA original{};
    if (!FindFile(source, &original)) return 0;
    if (WriteSecond(original.ftLastWriteTime) == WriteSecond(present.ftLastWriteTime)) return 1;
    // A target with another date is left alone, and this error tells the caller that the name is
    // taken by a different file.
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
  }
  if (!CopyFileA(source, target, FALSE)) return 0;
  // CopyFileA carries the source's attributes over, so a file from a read-only source arrives
  // read-only. A copy whose attribute cannot be cleared is reported as 0, though the file stays.
  attributes = GetFileAttributesA(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !ClearReadOnly(target, attributes)) return 0;
  return 1;
}

}  // namespace

int FileExists(const char* path) {
  WIN32_FIND_DATAA data;
  return FindFile(path, &data) ? 1 : 0;
}

int DeleteFileForce(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // A missing file or folder is the wanted end state and gives 1. Other errors, such as denied
    // access, give 0.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0;
  }
  // DeleteFileA refuses a read-only file, so the attribute has to go first.
  if ((attributes & FILE_ATTRIBUTE_READONLY) && !ClearReadOnly(path, attributes)) return 0;
  return DeleteFileA(path) ? 1 : 0;
}

int DeleteDriverDirFile(const char* name) {
  CString directory;
  return DriverDirectory(&directory) ? DeleteIfPresent(directory, name) : 0;
}

int DeleteDriverDir3File(const char* name) {
  CString directory;
  return DriverDirectory(&directory) ? DeleteIfPresent(directory + "\\3", name) : 0;
}

int DeleteSystemDirFile(const char* name) {
  CString directory;
  return SystemDirectory(&directory) ? DeleteIfPresent(directory, name) : 0;
}

int DeleteDriverFileAtReboot(const char* name) {
  CString directory;
  return DriverDirectory(&directory) ? DeleteAtRebootIfPresent(directory + "\\3", name) : 0;
}

int DeleteSystemFileAtReboot(const char* name) {
  CString directory;
  return SystemDirectory(&directory) ? DeleteAtRebootIfPresent(directory, name) : 0;
}

int CopyFileCheckDate(const char* name, const char* sourceDirectory, const char* targetDirectory) {
  return CopyUnlessPresent(name, sourceDirectory, targetDirectory, true);
}

int CopyFileIfAbsent(const char* name, const char* sourceDirectory, const char* targetDirectory) {
  return CopyUnlessPresent(name, sourceDirectory, targetDirectory, false);
}

int CopyToSystemDir(const char* name, const char* sourcePath) {
  CString system;
  if (!SystemDirectory(&system)) return 0;
  // A file of this name already in the system directory is kept whatever its date, and the result
  // is still 1.
  return CopyFileIfAbsent(name, OnInstallerDrive(sourcePath), system);
}

int CopyToDriverDir(const char* name, const char* sourcePath) {
  CString driverDirectory, source, target;
  if (!DriverDirectory(&driverDirectory) || !Join(OnInstallerDrive(sourcePath), name, kMaxSourcePath, &source) ||
      !Join(driverDirectory, name, kMaxTargetPath, &target)) {
    return 0;
  }
  // A read-only, hidden or system copy already there is replaced.
  if (FileExists(target)) SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
  // CopyFileA cannot overwrite a hidden or read-only target, which is why the attributes are reset
  // first. FALSE permits the overwriting.
  if (!CopyFileA(source, target, FALSE)) return 0;
  DWORD attributes = GetFileAttributesA(target);
  // Unlike in CopyUnlessPresent, a failure to clear the attribute does not change the result.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    ClearReadOnly(target, attributes);
  // The attribute calls and the look-up of an absent target can leave an error behind although the
  // copy worked.
  SetLastError(ERROR_SUCCESS);
  return 1;
}
