// File search, attributes, delayed moves and the ANSI temporary folder on the
// host root's drive tree.
#include "file_attributes.h"
#include "host_internal.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "gdi/font_resources.h"
#include "services/services_internal.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qzhost {

namespace {

// The attribute sits in the "user." namespace, where Linux lets ordinary processes keep extended
// attributes. Its value is a decimal number as text; changing the name or the format would lose
// the marks already set on files.
constexpr char kAttributeName[] = "user.qzhost.attributes";
// Applied on reading and on writing alike, so READONLY, which lives in the mode bits, never gets
// into the extended attribute.
constexpr DWORD kExtraMask = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr char16_t kSessionManagerKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char16_t kPendingRenames[] = u"PendingFileRenameOperations";

// Shifts the Unix epoch to 1601 by 11644473600 seconds, then counts in 100-ns units, dropping the
// remainder. Unix time 1 s and 250 ns becomes 116444736010000002.
FILETIME FileTimeOf(const struct timespec& t) {
  // 100-ns intervals since 1601-01-01.
  ULONGLONG v = (ULONGLONG)(t.tv_sec + 11644473600LL) * 10000000ULL + (ULONGLONG)t.tv_nsec / 100;
  return FILETIME{(DWORD)(v & 0xFFFFFFFF), (DWORD)(v >> 32)};
}

// A folder gets neither ARCHIVE nor READONLY. A file is read-only when nobody may write it: mode
// 0444 is, mode 0464 is not.
DWORD AttributesOf(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | ExtraAttributes(path);
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE | ExtraAttributes(path);
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// Tells a missing file from a missing folder by looking at the parent. For "/r/a/b.txt" the answer
// is ERROR_FILE_NOT_FOUND when "/r/a" is a folder, else ERROR_PATH_NOT_FOUND.
DWORD ErrorOfMissing(const std::string& path) {
  std::string parent = path.substr(0, path.find_last_of('/'));
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Holds no search state, as FindFirstImpl has already delivered its single result. The type itself
// is what FindClose checks.
class FindObject : public HostObject {
 public:
  bool ClosableByCloseHandle() const override { return false; }
};

bool HasWildcard(std::u16string_view path) { return path.find_first_of(u"*?") != std::u16string_view::npos; }

// Looks up one exact name and fills the result from stat. The handle is made last, so no earlier
// failure has one to give back.
HANDLE FindFirstImpl(LPCWSTR name, WIN32_FIND_DATAW* data) {
  if (name == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (HasWildcard(name)) {
    QzHostNotImplemented("FindFirstFile with wildcards");
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  if (!MapFilePathOrFail(name, &path)) return INVALID_HANDLE_VALUE;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? ErrorOfMissing(path) : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // The zeroing also terminates cFileName and leaves cAlternateFileName empty, so it must come
  // before the fields are filled.
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = AttributesOf(path, st);
  data->ftCreationTime = FileTimeOf(st.st_ctim);
  data->ftLastAccessTime = FileTimeOf(st.st_atim);
  data->ftLastWriteTime = FileTimeOf(st.st_mtim);
  // The size is split in two halves: 5368709120 bytes give high 1 and low 0x40000000.
  data->nFileSizeHigh = (DWORD)((ULONGLONG)st.st_size >> 32);
  data->nFileSizeLow = (DWORD)((ULONGLONG)st.st_size & 0xFFFFFFFF);
  std::u16string leaf = Utf8ToUtf16(path.substr(path.find_last_of('/') + 1));
  // One unit short of the array, so the zero from the memset stays as terminator.
  leaf.resize(std::min<size_t>(leaf.size(), MAX_PATH - 1));
  std::memcpy(data->cFileName, leaf.data(), leaf.size() * sizeof(WCHAR));
  HANDLE h = AddHandle(std::make_shared<FindObject>());
  // AddHandle reports failure with null, but callers of the find functions test for
  // INVALID_HANDLE_VALUE.
  return h == nullptr ? INVALID_HANDLE_VALUE : h;
}

HANDLE FindFirstImplA(LPCSTR name, WIN32_FIND_DATAA* out) {
  if (name == nullptr || out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string wide = AnsiToWide(name);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstImpl(wide.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return h;
  // Both structures have the same layout up to cFileName, so a single copy moves attributes, times
  // and sizes. Only the names differ in character width and are handled apart.
  std::memcpy(out, &data, offsetof(WIN32_FIND_DATAA, cFileName));
  std::string leaf = WideToAnsi(data.cFileName);
  std::memset(out->cFileName, 0, sizeof(out->cFileName));
  std::memset(out->cAlternateFileName, 0, sizeof(out->cAlternateFileName));
  std::memcpy(out->cFileName, leaf.data(), std::min<size_t>(leaf.size(), MAX_PATH - 1));
  return h;
}

// Splits the attributes over their two homes: READONLY goes to the mode bits, HIDDEN and SYSTEM to
// the extended attribute. Other bits, such as ARCHIVE, are dropped.
BOOL SetAttributesImpl(const std::string& path, DWORD attributes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? ErrorOfMissing(path) : ErrorFromErrno(errno));
    return FALSE;
  }
  // A folder keeps its mode, since on Unix taking away its write bits would block creating and
  // deleting the files in it.
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    // READONLY turns 0644 into 0444. Clearing it gives write permission back to the owner only, so
    // 0444 becomes 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~(mode_t)0222) : (mode | 0200);
    if (chmod(path.c_str(), mode) != 0) {
      SetLastError(ErrorFromErrno(errno));
      return FALSE;
    }
  }
  SetExtraAttributes(path, attributes & kExtraMask);
  return TRUE;
}

// The pending list: pairs of source and target ("" deletes), as Windows keeps them.
std::vector<std::u16string> LoadPendingRenames() {
  std::vector<std::u16string> entries;
  HKEY key = nullptr;
  // A key that cannot be opened counts as an empty list.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return entries;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the type and the size in bytes.
  if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    std::u16string block(size / sizeof(WCHAR) + 1, u'\0');
    if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, (BYTE*)block.data(), &size) == ERROR_SUCCESS) {
      block.resize(size / sizeof(WCHAR));
      size_t at = 0;
      // An empty string is a valid entry here (a delete), so the split runs over the whole block
      // instead of stopping at the first empty string. "a", "", "b", "c" and the closing empty
      // string give five entries, and the odd last one is dropped below.
      while (at < block.size()) {
        size_t end = block.find(u'\0', at);
        if (end == std::u16string::npos) end = block.size();
        entries.emplace_back(block.substr(at, end - at));
        at = end + 1;
      }
      // The block ends with an empty entry after the last pair.
      if (entries.size() % 2 == 1 && entries.back().empty()) entries.pop_back();
    }
  }
  RegCloseKey(key);
  return entries;
}

// Replaces the whole list, so a caller that adds a pair must pass the loaded entries along with
// it.
LSTATUS SavePendingRenames(const std::vector<std::u16string>& entries) {
  HKEY key = nullptr;
  LSTATUS rc =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  if (entries.empty()) {
    // The result is not looked at: a value that was never there is as good as a deleted one, and
    // rc stays ERROR_SUCCESS.
    RegDeleteValueW(key, kPendingRenames);
  } else {
    std::u16string block;
    for (const std::u16string& e : entries) {
      block += e;
      block.push_back(u'\0');
    }
    // The closing empty string of a REG_MULTI_SZ, which LoadPendingRenames takes off again.
    block.push_back(u'\0');
    rc = RegSetValueExW(key, kPendingRenames, 0, REG_MULTI_SZ, (const BYTE*)block.data(),
                        (DWORD)(block.size() * sizeof(WCHAR)));
  }
  RegCloseKey(key);
  return rc;
}

// Either moves at once, where a target is required, or only notes the move in the registry for
// QzHostRestartMachine, where a null target means delete.
BOOL MoveFileExImpl(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (from == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
    if (to == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // MoveFileW refuses an existing target, so it is deleted first. Going through DeleteFileW
    // keeps the read-only and sharing checks in force and leaves their error for the caller.
    if ((flags & MOVEFILE_REPLACE_EXISTING) && GetFileAttributesW(to) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(to)) {
      return FALSE;
    }
    return MoveFileW(from, to);
  }
  // Only tests that both names can be mapped; the list stores the Windows paths, not the host
  // paths.
  std::string check;
  if (!MapFilePathOrFail(from, &check) || (to != nullptr && !MapFilePathOrFail(to, &check))) return FALSE;
  std::vector<std::u16string> entries = LoadPendingRenames();
  entries.emplace_back(std::u16string(u"\\??\\") + from);
  entries.emplace_back(to == nullptr ? std::u16string() : std::u16string(u"!\\??\\") + to);
  LSTATUS rc = SavePendingRenames(entries);
  if (rc != ERROR_SUCCESS) {
    SetLastError((DWORD)rc);
    return FALSE;
  }
  return TRUE;
}

std::u16string WithoutPrefix(std::u16string name) {
  if (!name.empty() && name[0] == u'!') name.erase(0, 1);
  if (name.rfind(u"\\??\\", 0) == 0) name.erase(0, 4);
  return name;
}

}  // namespace

// On success the last error is left as it was.
bool MapFilePathOrFail(LPCWSTR path, std::string* out) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DWORD error = MapWindowsPath(path, out);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  return true;
}

DWORD ExtraAttributes(const std::string& hostPath) {
  char value[16] = {};
  // One byte is held back so the zeroed buffer always ends the text for strtoul. A missing
  // attribute, a file system without them and a value too long for the buffer all end in the 0
  // below.
  ssize_t n = getxattr(hostPath.c_str(), kAttributeName, value, sizeof(value) - 1);
  if (n <= 0) return 0;
  return (DWORD)std::strtoul(value, nullptr, 10) & kExtraMask;
}

bool SetExtraAttributes(const std::string& hostPath, DWORD attributes) {
  attributes &= kExtraMask;
  // No marks are stored as no attribute at all, and removing one that is not there still counts as
  // success.
  if (attributes == 0) {
    removexattr(hostPath.c_str(), kAttributeName);
    return true;
  }
  char value[16];
  // HIDDEN and SYSTEM together are written as "6", without a terminator; ExtraAttributes supplies
  // it when reading.
  int n = std::snprintf(value, sizeof(value), "%u", (unsigned)attributes);
  return setxattr(hostPath.c_str(), kAttributeName, value, (size_t)n, 0) == 0;
}

}  // namespace qzhost

using namespace qzhost;

extern "C" {

QZHOST_API HANDLE WINAPI FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                                          FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD dwAdditionalFlags) {
  if (fInfoLevelId >= FindExInfoMaxInfoLevel || fSearchOp >= FindExSearchMaxSearchOp || lpSearchFilter != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstImpl(lpFileName, static_cast<WIN32_FIND_DATAW*>(lpFindFileData));
}

QZHOST_API HANDLE WINAPI FindFirstFileExA(LPCSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                                          FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD dwAdditionalFlags) {
  if (fInfoLevelId >= FindExInfoMaxInfoLevel || fSearchOp >= FindExSearchMaxSearchOp || lpSearchFilter != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstImplA(lpFileName, static_cast<WIN32_FIND_DATAA*>(lpFindFileData));
}

QZHOST_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  return FindFirstImpl(lpFileName, lpFindFileData);
}

QZHOST_API HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  return FindFirstImplA(lpFileName, lpFindFileData);
}

QZHOST_API BOOL WINAPI FindClose(HANDLE hFindFile) {
  // The type is checked before the removal, so a handle from CreateFile is refused here and stays
  // open.
  if (!LookupHandleAs<FindObject>(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RemoveHandle(hFindFile);
  return TRUE;
}

QZHOST_API BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string path;
  return MapFilePathOrFail(lpFileName, &path) ? SetAttributesImpl(path, dwFileAttributes) : FALSE;
}

QZHOST_API BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string wide = AnsiToWide(lpFileName);
  return SetFileAttributesW(wide.c_str(), dwFileAttributes);
}

QZHOST_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return MoveFileExImpl(lpExistingFileName, lpNewFileName, dwFlags);
}

QZHOST_API BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string from = AnsiToWide(lpExistingFileName);
  std::u16string to = AnsiToWide(lpNewFileName == nullptr ? "" : lpNewFileName);
  // A null target must stay null and not become an empty string, because MoveFileExImpl takes null
  // as a delete at restart.
  return MoveFileExImpl(from.c_str(), lpNewFileName == nullptr ? nullptr : to.c_str(), dwFlags);
}

QZHOST_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  WCHAR wide[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, wide);
  if (n == 0 || n >= MAX_PATH) return 0;
  std::string ansi = WideToAnsi(std::u16string_view(wide, n));
  // Too small a buffer returns the size needed with the terminator, success the length without it.
  // The 16 characters of the folder need a buffer of 17.
  if (lpBuffer == nullptr || nBufferLength < ansi.size() + 1) return (DWORD)ansi.size() + 1;
  std::memcpy(lpBuffer, ansi.c_str(), ansi.size() + 1);
  return (DWORD)ansi.size();
}

// Carries out the delayed moves in the order they were asked for, then restarts services and the
// font session, which therefore start on the files as the moves left them.
QZHOST_API void QzHostRestartMachine(void) {
  std::vector<std::u16string> entries = LoadPendingRenames();
  // Lets DeleteFileImpl remove the image of a module that is still loaded. It is switched off
  // again before the services start.
  qzhost::SetMachineRestarting(true);
  for (size_t i = 0; i + 1 < entries.size(); i += 2) {
    std::u16string from = WithoutPrefix(entries[i]);
    std::u16string to = WithoutPrefix(entries[i + 1]);
    // DeleteFileImpl refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (to.empty()) {
      DeleteFileW(from.c_str());
    } else {
      MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  qzhost::SetMachineRestarting(false);
  // The list is emptied whatever became of each entry, so none is tried again at the next restart.
  SavePendingRenames({});
  qzhost::services::RestartServices();
  qzhost::fonts::RestartSession();
}

}  // extern "C"
