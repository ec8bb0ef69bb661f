// Prepared machines kept in the scratch directory and copied into throwaway
// roots.
#include "prepared_machine.h"

#include "platform/host.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qztools {
namespace {

// Bumped when what a prepared machine holds changes its form.
constexpr char kFormat[] = "qz-machine-1";
// How many prepared machines a user keeps: one per build and printer in use.
constexpr size_t kKept = 8;
// What a kept machine holds, listed beside it, so a copy need not list its
// folders.
constexpr char kListName[] = "machine.list";
// A copy being made that is older than this was left by a killed process.
constexpr time_t kAbandonedSeconds = 3600;

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool Identity(const std::string& path, std::string* out) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char line[256];
  std::snprintf(line, sizeof line, "\n%llu %llu %lld %lld.%09ld", (unsigned long long)st.st_dev,
                (unsigned long long)st.st_ino, (long long)st.st_size, (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  *out += path;
  *out += line;
  *out += '\n';
  return true;
}

// An entry of a folder: its name and whether it is a folder or a regular
// file (neither: a link or a device, which no machine holds).
struct Entry {
  std::string name;
  bool folder = false;
  bool file = false;
};

// Entries of a folder, "." and ".." left out; false when it cannot be read.
bool Entries(const std::string& dir, std::vector<Entry>* entries) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    Entry entry;
    entry.name = e->d_name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        closedir(d);
        return false;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    entry.folder = type == DT_DIR;
    entry.file = type == DT_REG;
    entries->push_back(std::move(entry));
  }
  closedir(d);
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

bool EndsWithNoCase(const std::string& name, const char* tail) {
  size_t n = std::strlen(tail);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// Files nobody needs in a copy: locks are made on demand, and a store's
// shared-memory index is rebuilt by the first process that opens it.
bool LeftOut(const std::string& name) { return EndsWithNoCase(name, ".lock") || EndsWithNoCase(name, ".db-shm"); }

// Modules are never written in place (the host replaces them under a new
// name), so copies of a machine may share them; every other file is the
// copy's own.
bool Shared(const std::string& name) { return EndsWithNoCase(name, ".dll"); }

enum class CopyResult { kCopied, kExists, kFailed };

CopyResult CopyFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CopyResult::kFailed;
  struct stat st;
  int out = fstat(in, &st) == 0 ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777) : -1;
  if (out < 0) {
    bool exists = errno == EEXIST;
    ::close(in);
    return exists ? CopyResult::kExists : CopyResult::kFailed;
  }
  bool ok = true;
  for (off_t offset = 0; ok && offset < st.st_size;) {
    ssize_t n = sendfile(out, in, &offset, (size_t)(st.st_size - offset));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
  }
  // The copy keeps its source's time, as the spooler's copies do, so it is
  // known for the same file.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ok = ok && futimens(out, times) == 0;
  if (::close(out) != 0) ok = false;
  ::close(in);
  if (!ok) ::unlink(to.c_str());
  return ok ? CopyResult::kCopied : CopyResult::kFailed;
}

// Puts one file of a machine into another tree: a module linked where the
// file system allows, any other file copied. False when it fails; a file the
// target has already is kept.
bool PutFile(const std::string& source, const std::string& target, bool shared, std::vector<std::string>* made) {
  if (shared) {
    if (::link(source.c_str(), target.c_str()) == 0) {
      made->push_back(target);
      return true;
    }
    if (errno == EEXIST) return true;
  }
  switch (CopyFile(source, target)) {
    case CopyResult::kCopied:
      made->push_back(target);
      return true;
    case CopyResult::kExists:
      return true;
    case CopyResult::kFailed:
      break;
  }
  return false;
}

bool PutFolder(const std::string& target, std::vector<std::string>* made) {
  if (mkdir(target.c_str(), 0777) == 0) {
    made->push_back(target);
    return true;
  }
  return errno == EEXIST;
}

// Copies the tree at `from` into `to`: folders made where missing, modules
// linked, other files copied; a file the target has already is kept. What it
// made is listed in `made` (parents first), and what the tree holds in
// `list`, a line each: "d PATH" a folder, "l PATH" a module, "f PATH" a file.
bool CopyTree(const std::string& from, const std::string& to, const std::string& relative,
              std::vector<std::string>* made, std::string* list) {
  std::vector<Entry> entries;
  if (!Entries(from, &entries)) return false;
  for (const Entry& entry : entries) {
    if (LeftOut(entry.name) || (!entry.folder && !entry.file)) continue;
    std::string source = from + "/" + entry.name, target = to + "/" + entry.name;
    std::string inside = relative.empty() ? entry.name : relative + "/" + entry.name;
    bool shared = entry.file && Shared(entry.name);
    *list += entry.folder ? "d " : shared ? "l " : "f ";
    *list += inside;
    *list += '\n';
    if (entry.folder) {
      if (!PutFolder(target, made) || !CopyTree(source, target, inside, made, list)) return false;
    } else if (!PutFile(source, target, shared, made)) {
      return false;
    }
  }
  return true;
}

// Copies what a kept machine's list names into the root.
bool CopyListed(const std::string& machine, const std::string& list, const std::string& root,
                std::vector<std::string>* made) {
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos || end < at + 3 || list[at + 1] != ' ') return false;
    char kind = list[at];
    std::string inside = list.substr(at + 2, end - at - 2);
    at = end + 1;
    if (inside.find("..") != std::string::npos || inside[0] == '/') return false;
    std::string target = root + "/" + inside;
    bool ok = kind == 'd' ? PutFolder(target, made)
                          : (kind == 'l' || kind == 'f') && PutFile(machine + "/" + inside, target, kind == 'l', made);
    if (!ok) return false;
  }
  return true;
}

bool ReadSmallFile(const std::string& path, std::string* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[16384];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && out->size() < (1u << 20)) out->append(buffer, (size_t)n);
  ::close(fd);
  return n == 0;
}

bool WriteSmallFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
  return ::close(fd) == 0 && ok;
}

// Removes what a folder holds; `dir` is the folder open, taken over and
// closed.
bool RemoveInside(int dir) {
  DIR* d = fdopendir(dir);
  if (d == nullptr) {
    ::close(dir);
    return false;
  }
  bool ok = true;
  std::vector<std::string> folders;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (e->d_type != DT_DIR) {
      if (unlinkat(dir, e->d_name, 0) == 0 || errno == ENOENT) continue;
      // A folder the listing did not say was one.
      if (e->d_type != DT_UNKNOWN || errno != EISDIR) {
        ok = false;
        continue;
      }
    }
    folders.push_back(e->d_name);
  }
  for (const std::string& name : folders) {
    int inner = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0 || !RemoveInside(inner)) ok = false;
    if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  }
  closedir(d);
  return ok;
}

void Undo(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if (::unlink(it->c_str()) != 0) ::rmdir(it->c_str());
  }
}

// Drops copies left half made by killed processes and the least recently
// used prepared machines beyond the few kept.
void Prune(const std::string& folder, const std::string& keep) {
  std::vector<Entry> entries;
  if (!Entries(folder, &entries)) return;
  std::vector<std::pair<struct timespec, std::string>> complete;
  time_t now = time(nullptr);
  for (const Entry& entry : entries) {
    struct stat st;
    std::string path = folder + "/" + entry.name;
    if (entry.name == keep || !entry.folder || lstat(path.c_str(), &st) != 0) continue;
    if (entry.name.find('.') != std::string::npos) {
      if (now - st.st_mtim.tv_sec > kAbandonedSeconds) RemoveTree(path);
    } else {
      complete.emplace_back(st.st_mtim, path);
    }
  }
  if (complete.size() < kKept) return;
  std::sort(complete.begin(), complete.end(), [](const auto& a, const auto& b) {
    return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec : a.first.tv_nsec > b.first.tv_nsec;
  });
  for (size_t i = kKept - 1; i < complete.size(); ++i) RemoveTree(complete[i].second);
}

// Whether a tree holds folders and the given files alone.
bool HoldsOnly(const std::string& dir, const std::string& relative, const std::vector<std::string>& allowed) {
  std::vector<Entry> entries;
  if (!Entries(dir, &entries)) return false;
  for (const Entry& entry : entries) {
    std::string inside = relative.empty() ? entry.name : relative + "/" + entry.name;
    if (entry.folder) {
      if (!HoldsOnly(dir + "/" + entry.name, inside, allowed)) return false;
    } else if (std::find(allowed.begin(), allowed.end(), inside) == allowed.end()) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool RemoveTree(const std::string& path) {
  int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  return RemoveInside(dir) && ::rmdir(path.c_str()) == 0;
}

bool IsUntouchedRoot(const std::string& root) {
  // What entering a root and taking the set-up lock make.
  static const std::vector<std::string> kMade = {"c/Windows/System32/pnputil.exe", "qzjob.lock"};
  return HoldsOnly(root, std::string(), kMade);
}

std::string PreparedMachineFolder() {
  std::string folder = std::string(QzHostScratchDirectory()) + "/qzhost-machines-" + std::to_string(geteuid());
  mkdir(folder.c_str(), 0700);
  // Another user could have made the folder, or a link to one: a machine in
  // it would load their modules. Only a folder of this user's alone is used.
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    return std::string();
  }
  return folder;
}

std::string PreparedMachineKey(const MachineInputs& inputs) {
  std::string text = kFormat;
  text += '\n';
  Dl_info host = {};
  if (!Identity("/proc/self/exe", &text) || dladdr((const void*)&QzHostSetRoot, &host) == 0 ||
      host.dli_fname == nullptr || !Identity(host.dli_fname, &text)) {
    return std::string();
  }
  for (const std::string& file : inputs.files) {
    if (!Identity(file, &text)) return std::string();
  }
  for (char16_t c : inputs.printer) {
    text += (char)(c & 0xFF);
    text += (char)(c >> 8);
  }
  const char* version = std::getenv("QZHOST_WINVER");
  text += "\nwinver ";
  text += version != nullptr ? version : "";
  char key[32];
  std::snprintf(key, sizeof key, "%016llx", (unsigned long long)Fnv1a(text));
  return key;
}

bool CopyPreparedMachine(const std::string& key, const std::string& root) {
  std::string folder = PreparedMachineFolder();
  if (folder.empty() || key.empty()) return false;
  std::string prepared = folder + "/" + key, list;
  if (!ReadSmallFile(prepared + "/" + kListName, &list)) return false;
  std::vector<std::string> made;
  if (!CopyListed(prepared, list, root, &made)) {
    Undo(made);
    return false;
  }
  // In use: the last to be dropped.
  utimensat(AT_FDCWD, prepared.c_str(), nullptr, 0);
  return true;
}

void KeepPreparedMachine(const std::string& key, const std::string& root) {
  std::string folder = PreparedMachineFolder();
  if (folder.empty() || key.empty()) return;
  std::string prepared = folder + "/" + key;
  struct stat st;
  if (lstat((prepared + "/" + kListName).c_str(), &st) == 0 && lstat((prepared + "/registry.db").c_str(), &st) == 0) {
    return;
  }
  // One that lost its list or its store is of no use: it is made again.
  RemoveTree(prepared);
  // Made under a name of its own and renamed into place, so a copy is never
  // taken from a machine half kept.
  std::string making = prepared + ".XXXXXX";
  // The store is closed first, its log emptied into the store file, so the
  // copy's store is one file and the next process reads no log through.
  if (!QzHostCloseRegistry(TRUE) || mkdtemp(making.data()) == nullptr) return;
  std::vector<std::string> made;
  std::string list;
  if (!CopyTree(root, making, std::string(), &made, &list) || !WriteSmallFile(making + "/" + kListName, list) ||
      std::rename(making.c_str(), prepared.c_str()) != 0) {
    RemoveTree(making);
    return;
  }
  Prune(folder, key);
}

}  // namespace qztools
