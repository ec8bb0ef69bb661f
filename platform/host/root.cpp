// The host root: where all simulated machine state lives, and how Windows
// paths map onto its drive tree.
#include "host_internal.h"
#include "platform/host.h"
#include "platform/kernel.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qzhost {
namespace {

// Holds one current root directory for the process and translates Windows paths into host paths
// below it. The root is chosen on first use, from QZHOST_ROOT or as a new temporary folder, and
// QzHostSetRoot replaces it. The root string, the callback list and the abort flags share one
// recursive mutex, which EstablishDefaultRoot expects its caller to hold. Path mapping takes a
// copy of the root under that mutex and then looks at the disk without it, so a root change
// affects later mappings, not one already past that point.
std::recursive_mutex& RootMutex() {
  static std::recursive_mutex m;
  return m;
}

std::string& RootStorage() {
  static std::string root;
  return root;
}

std::vector<void (*)()>& RootCallbacks() {
  static std::vector<void (*)()> callbacks;
  return callbacks;
}

bool abortOnUnimplemented = false;
// True once the variable no longer counts: either it was read, or QzHostSetAbortOnUnimplemented
// made the choice.
bool abortFromEnvironmentRead = false;

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates a folder and the parents it lacks. Most folders of a root exist or
// lack only their last part, so the whole path is tried first and the parents
// only when it fails for want of them.
bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // An existing file of that name is a failure; only a directory counts as already made.
  if (errno == EEXIST) return IsDir(path);
  if (errno != ENOENT) return false;
  size_t slash = path.find_last_of('/');
  // With only /a present, /a/b/c fails with ENOENT, the recursion makes /a/b, and the last line
  // then makes c. The recursion stops at a path that has no parent left to cut off.
  if (slash == std::string::npos || slash == 0 || !MakeDirs(path.substr(0, slash))) return false;
  // Another process may have made the folder since the first attempt, so EEXIST is accepted again
  // here.
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDir(path));
}

// The folders every Windows machine has, so the installer and the spooler
// find the places they copy to.
void CreateSkeleton(const std::string& root) {
  // The drive is the lower-case folder "c", the form MapWindowsPath produces; a different spelling
  // here would make a second drive tree.
  static const char* const kFolders[] = {
      "/c/Windows/System32/spool/drivers/x64/3",
      "/c/Windows/System32/spool/PRINTERS",
      "/c/Windows/INF",
      "/c/Windows/Fonts",
      "/c/Windows/Temp",
      "/c/Windows/System32/drivers",
  };
  for (const char* folder : kFolders) {
    if (!MakeDirs(root + folder)) std::fprintf(stderr, "qzhost: cannot create %s%s\n", root.c_str(), folder);
  }
}

// Turns "/tmp/r//" into "/tmp/r" but leaves a lone "/" as it is.
std::string TrimSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Making entries in a directory needs both write and search permission, hence the two access bits.
bool IsWritableDir(const char* dir) {
  return dir != nullptr && *dir != 0 && IsDir(dir) && access(dir, W_OK | X_OK) == 0;
}

// The temporary roots this process made for itself, and the process: a child
// forked from it leaves the parent's roots alone.
std::vector<std::string> temporaryRoots;
pid_t temporaryRootOwner = 0;

void RemoveTemporaryRoots() {
  // A forked child inherits the exit handler and the list, so the process id decides who may
  // delete. QZ_KEEP_ROOTS keeps the folders whatever its value.
  if (getpid() != temporaryRootOwner || std::getenv("QZ_KEEP_ROOTS") != nullptr) return;
  // The error_code overload keeps a failed removal from throwing while the process exits.
  std::error_code ec;
  for (const std::string& root : temporaryRoots) std::filesystem::remove_all(root, ec);
}

void EstablishDefaultRoot() {
  std::string& root = RootStorage();
  if (!root.empty()) return;
  const char* env = std::getenv("QZHOST_ROOT");
  if (env != nullptr && *env != 0) {
    root = TrimSlashes(env);
    if (!MakeDirs(root)) std::fprintf(stderr, "qzhost: cannot create host root %s\n", root.c_str());
  } else {
    std::string pattern = std::string(QzHostScratchDirectory()) + "/qzhost-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    const char* dir = mkdtemp(pattern.data());
    if (dir == nullptr) {
      std::fprintf(stderr, "qzhost: cannot create a temporary host root\n");
      std::abort();
    }
    root = dir;
    // The static makes the registration happen once, however many temporary roots the process
    // creates.
    static const bool removedAtExit = std::atexit(RemoveTemporaryRoots) == 0;
    (void)removedAtExit;
    // In a forked child the list still names the parent's roots; they are forgotten before the
    // child records its own.
    if (temporaryRootOwner != getpid()) {
      temporaryRoots.clear();
      temporaryRootOwner = getpid();
    }
    temporaryRoots.push_back(root);
  }
  CreateSkeleton(root);
}

inline bool IsSeparator(WCHAR c) { return c == '\\' || c == '/'; }

bool IsInvalidNameChar(WCHAR c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// Finds the entry of dir whose name equals name without regard to case.
bool FindEntryNoCase(const std::string& dir, const std::string& name, std::string* found) {
  // A folder that cannot be opened counts as having no match, and *found is then left unchanged.
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  std::u16string wanted = Utf8ToUtf16(name);
  bool ok = false;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (NamesEqual(Utf8ToUtf16(e->d_name), wanted)) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

std::string RootDir() {
  std::lock_guard<std::recursive_mutex> lock(RootMutex());
  EstablishDefaultRoot();
  return RootStorage();
}

// Resolves the path by its names first and consults the disk only for spelling, so the result may
// name something that does not exist. "C:\Windows\..\Temp\a.txt" becomes <root>/c/Temp/a.txt.
// *hostPath is written only on success.
DWORD MapWindowsPath(const WCHAR* path, std::string* hostPath) {
  if (path == nullptr) return ERROR_PATH_NOT_FOUND;
  std::u16string p(path);
  // The long-path prefix names the same file.
  if (p.size() >= 4 && p[0] == '\\' && p[1] == '\\' && p[2] == '?' && p[3] == '\\') p.erase(0, 4);
  // A path rooted without a drive is on the current drive, C: on this host.
  if (!p.empty() && IsSeparator(p[0]) && (p.size() == 1 || !IsSeparator(p[1]))) p.insert(0, u"C:");
  // Network paths such as "\\server\share" end here, because their second character is not a
  // colon.
  if (p.size() < 2 || p[1] != ':') return ERROR_PATH_NOT_FOUND;
  WCHAR drive = p[0];
  if (drive >= 'A' && drive <= 'Z') drive = (WCHAR)(drive - 'A' + 'a');
  if (drive < 'a' || drive > 'z') return ERROR_PATH_NOT_FOUND;
  if (p.size() > 2 && !IsSeparator(p[2])) return ERROR_PATH_NOT_FOUND;  // "C:name" is drive-relative

  std::vector<std::u16string> parts;
  size_t i = 2;
  while (i < p.size()) {
    while (i < p.size() && IsSeparator(p[i])) ++i;
    size_t start = i;
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (i == start) break;
    std::u16string part = p.substr(start, i - start);
    if (part == u".") continue;
    if (part == u"..") {
      // At the top of the drive there is nothing to pop, so "C:\..\x" means "C:\x".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    // A part made only of dots and spaces, such as "...", is trimmed to nothing and refused, while
    // "name. " becomes "name".
    if (part.empty()) return ERROR_INVALID_NAME;
    for (WCHAR c : part) {
      if (IsInvalidNameChar(c)) return ERROR_INVALID_NAME;
    }
    parts.push_back(part);
  }

  std::string out = RootDir();
  out += '/';
  out += (char)drive;
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const std::u16string& part : parts) names.push_back(Utf16ToUtf8(part));
  // Most paths name what exists as spelled, or a new entry of a folder that
  // does: the whole path and then its folder are tried before the walk that
  // matches each part without regard to case.
  size_t exact = 0;
  struct stat st;
  // With no parts, size() - 1 wraps to the largest size_t; the first test below skips it before it
  // can be used as a count.
  for (size_t n : {names.size(), names.size() - 1}) {
    if (n > names.size() || n == 0) continue;
    std::string prefix = out;
    for (size_t k = 0; k < n; ++k) prefix += "/" + names[k];
    // lstat also finds a symbolic link whose target is missing, so such an entry keeps its
    // spelling.
    if (lstat(prefix.c_str(), &st) == 0) {
      exact = n;
      out = prefix;
      break;
    }
  }
  // Once a part has no match, nothing below it can exist, so the rest is appended as spelled
  // without further lookups. For "C:\WINDOWS\New\a.txt", WINDOWS becomes Windows, New is not
  // found, and a.txt is added unchecked.
  bool parentExists = true;
  for (size_t k = exact; k < names.size(); ++k) {
    std::string name = names[k];
    if (parentExists) {
      std::string spelled = out + "/" + name;
      if (lstat(spelled.c_str(), &st) != 0) {
        std::string found;
        if (FindEntryNoCase(out, name, &found)) {
          name = found;
        } else {
          parentExists = false;
        }
      }
    }
    out += '/';
    out += name;
  }
  *hostPath = out;
  return ERROR_SUCCESS;
}

DWORD MapWindowsPathA(const char* path, std::string* hostPath) {
  if (path == nullptr) return ERROR_PATH_NOT_FOUND;
  std::u16string wide = AnsiToWide(path);
  return MapWindowsPath(wide.c_str(), hostPath);
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    // ENOENT does not tell a missing file from a missing parent folder, so both give this code.
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace qzhost

using namespace qzhost;

extern "C" {

QZHOST_API void QzHostSetRoot(const char* dir) {
  std::vector<void (*)()> callbacks;
  {
    std::lock_guard<std::recursive_mutex> lock(RootMutex());
    if (dir == nullptr || *dir == 0) {
      // Unless QZHOST_ROOT is set, each call with no directory yields a fresh temporary root;
      // earlier ones stay until the process exits.
      RootStorage().clear();
      EstablishDefaultRoot();
    } else {
      RootStorage() = TrimSlashes(dir);
      if (!MakeDirs(RootStorage())) std::fprintf(stderr, "qzhost: cannot create host root %s\n", dir);
      CreateSkeleton(RootStorage());
    }
    // The list is copied so the callbacks run after the mutex is released and can take their own
    // locks, as DropAnswers does.
    callbacks = RootCallbacks();
  }
  for (void (*callback)() : callbacks) callback();
}

QZHOST_API const char* QzHostScratchDirectory() {
  // Computed once, so later changes to the environment have no effect and the returned pointer
  // stays valid. TMPDIR is taken without a check; the candidates after it must be writable
  // directories.
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != 0) return TrimSlashes(tmp);
    for (const char* memory : {(const char*)std::getenv("XDG_RUNTIME_DIR"), "/dev/shm"}) {
      if (IsWritableDir(memory)) return TrimSlashes(memory);
    }
    return std::string("/tmp");
  }();
  return dir.c_str();
}

QZHOST_API const char* QzHostGetRoot() {
  std::lock_guard<std::recursive_mutex> lock(RootMutex());
  EstablishDefaultRoot();
  // The pointer refers to the shared string, so it must be copied before the root changes.
  return RootStorage().c_str();
}

QZHOST_API BOOL QzHostMapPath(LPCWSTR windowsPath, char* out, size_t outSize) {
  std::string mapped;
  if (out == nullptr || outSize == 0) return FALSE;
  if (MapWindowsPath(windowsPath, &mapped) != ERROR_SUCCESS) return FALSE;
  // outSize includes the terminator: a 10-byte path needs 11. On failure the buffer is untouched.
  if (mapped.size() + 1 > outSize) return FALSE;
  std::memcpy(out, mapped.c_str(), mapped.size() + 1);
  return TRUE;
}

QZHOST_API void QzHostNotImplemented(const char* function) {
  std::fprintf(stderr, "qzhost: %s is not implemented\n", function != nullptr ? function : "(unnamed)");
  bool abortNow;
  {
    std::lock_guard<std::recursive_mutex> lock(RootMutex());
    if (!abortFromEnvironmentRead) {
      const char* env = std::getenv("QZHOST_ABORT_ON_UNIMPLEMENTED");
      if (env != nullptr && std::strcmp(env, "1") == 0) abortOnUnimplemented = true;
      abortFromEnvironmentRead = true;
    }
    abortNow = abortOnUnimplemented;
  }
  if (abortNow) std::abort();
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}

QZHOST_API void QzHostSetAbortOnUnimplemented(BOOL abort) {
  std::lock_guard<std::recursive_mutex> lock(RootMutex());
  abortOnUnimplemented = abort != FALSE;
  // Stops a later QzHostNotImplemented from letting the environment override this choice.
  abortFromEnvironmentRead = true;
}

QZHOST_API void QzHostOnRootChange(void (*callback)()) {
  if (callback == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(RootMutex());
  // Callbacks run in the order they were added, and one added twice runs twice.
  RootCallbacks().push_back(callback);
}

}  // extern "C"
