// Files on the host root's drive tree, with Windows' dispositions, sharing
// rules and error codes.
#include "file_attributes.h"
#include "host_internal.h"
#include "modules/modules_internal.h"
#include "platform/kernel.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace qzhost {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// Set while a machine restart runs (SetMachineRestarting).
std::atomic<bool> machineRestarting{false};

// What one open handle allows and shares, for the sharing checks.
struct OpenEntry {
  // Reduced by ReduceAccess, so two bits are enough for Conflicts. It may be 0, for a handle that
  // neither reads nor writes.
  DWORD access;  // GENERIC_READ / GENERIC_WRITE bits
  // The FILE_SHARE_DELETE bit plays no part in Conflicts; DeleteAllowed reads it.
  DWORD share;
};

// The open handles of this process, one entry per live FileObject. The key is device and inode, so
// two paths that lead to the same file meet the same sharing rules. The mutex guards every access
// to the map.
struct OpenFiles {
  std::mutex mutex;
  std::multimap<FileId, OpenEntry> entries;
};

OpenFiles& Opens() {
  // Made on first use and never freed, so a FileObject destroyed during process exit still finds
  // the registry.
  static OpenFiles* opens = new OpenFiles;
  return *opens;
}

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;

// Generic and specific file rights reduced to reading and writing.
DWORD ReduceAccess(DWORD access) {
  // GENERIC_ALL gives both bits and FILE_APPEND_DATA alone gives writing. A request for neither,
  // such as DELETE alone, gives 0.
  DWORD out = 0;
  if (access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | 0x0001 /* FILE_READ_DATA */)) out |= kRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | 0x0002 /* FILE_WRITE_DATA */ | 0x0004 /* FILE_APPEND_DATA */))
    out |= kWrite;
  return out;
}

// Each side's access must be covered by the other side's share mode, so the order of the arguments
// does not matter. If a reads and shares only reading, a b that wants to write conflicts, however
// much b itself shares.
bool Conflicts(const OpenEntry& a, const OpenEntry& b) {
  if ((b.access & kRead) && !(a.share & FILE_SHARE_READ)) return true;
  if ((b.access & kWrite) && !(a.share & FILE_SHARE_WRITE)) return true;
  if ((a.access & kRead) && !(b.share & FILE_SHARE_READ)) return true;
  if ((a.access & kWrite) && !(b.share & FILE_SHARE_WRITE)) return true;
  return false;
}

// Compares the wanted entry with every handle open on the file; one conflict is enough to refuse.
// A file nobody has open passes.
bool SharingAllows(const FileId& id, const OpenEntry& wanted) {
  OpenFiles& o = Opens();
  std::lock_guard<std::mutex> lock(o.mutex);
  auto range = o.entries.equal_range(id);
  for (auto it = range.first; it != range.second; ++it) {
    if (Conflicts(it->second, wanted)) return false;
  }
  return true;
}

// Deleting or renaming needs every open handle to share delete access.
bool DeleteAllowed(const FileId& id) {
  OpenFiles& o = Opens();
  std::lock_guard<std::mutex> lock(o.mutex);
  auto range = o.entries.equal_range(id);
  for (auto it = range.first; it != range.second; ++it) {
    if (!(it->second.share & FILE_SHARE_DELETE)) return false;
  }
  return true;
}

// Owns the descriptor and the file's entry in the registry: the constructor adds the entry, the
// destructor removes it. Calls hold it by shared_ptr, so closing the handle in another thread does
// not close the descriptor under a running read.
class FileObject : public HostObject {
 public:
  FileObject(int fd, FileId id, OpenEntry entry) : fd_(fd), id_(id), entry_(entry) {
    OpenFiles& o = Opens();
    std::lock_guard<std::mutex> lock(o.mutex);
    // The iterator is kept because several handles may have equal entries, and the destructor must
    // remove its own. Multimap iterators stay valid while other entries come and go.
    slot_ = o.entries.emplace(id_, entry_);
  }
  ~FileObject() override {
    {
      // The inner block lets go of the lock before close, which may take time, so other opens need
      // not wait for it.
      OpenFiles& o = Opens();
      std::lock_guard<std::mutex> lock(o.mutex);
      o.entries.erase(slot_);
    }
    close(fd_);
  }
  int fd() const { return fd_; }
  // Answers from the access the caller asked for, not from the descriptor's mode, which can be
  // wider.
  bool canRead() const { return (entry_.access & kRead) != 0; }
  bool canWrite() const { return (entry_.access & kWrite) != 0; }

 private:
  int fd_;
  FileId id_;
  OpenEntry entry_;
  std::multimap<FileId, OpenEntry>::iterator slot_;
};

// "/a/b" gives "/a". A path with no slash gives an empty string, which IsDirectory turns down.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means a missing file when the folder exists, else a missing path.
DWORD MissingError(const std::string& path) {
  return IsDirectory(ParentOf(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Takes the error by value because MissingError calls stat, which can overwrite errno.
DWORD ErrorForPath(int error, const std::string& path) {
  if (error == ENOENT) return MissingError(path);
  return ErrorFromErrno(error);
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE h) { return LookupHandleAs<FileObject>(h); }

// Works in a fixed order: arguments, what exists now, sharing, open, truncate, register. Nothing
// on disk is created or changed until all the checks have passed.
HANDLE CreateFileImpl(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  // The dispositions are consecutive numbers from CREATE_NEW to TRUNCATE_EXISTING, so two
  // comparisons cover them.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (flags & FILE_FLAG_OVERLAPPED) {
    QzHostNotImplemented("CreateFile(FILE_FLAG_OVERLAPPED)");
    return INVALID_HANDLE_VALUE;
  }
  OpenEntry entry{ReduceAccess(access), share & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)};
  if (disposition == TRUNCATE_EXISTING && !(entry.access & kWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and then only with OPEN_EXISTING or
    // OPEN_ALWAYS, as the other dispositions would create or empty it.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
        disposition == TRUNCATE_EXISTING) {
      SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (exists && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(MissingError(path));
    return INVALID_HANDLE_VALUE;
  }
  // Sharing is checked before anything is truncated.
  if (exists && !SharingAllows({st.st_dev, st.st_ino}, entry)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }

  int oflags = O_CLOEXEC;
  if (exists && S_ISDIR(st.st_mode)) {
    // Unix refuses to open a folder for writing, so the requested access is not passed on.
    oflags |= O_RDONLY | O_DIRECTORY;
  } else if ((entry.access & kRead) && (entry.access & kWrite)) {
    oflags |= O_RDWR;
  } else if (entry.access & kWrite) {
    oflags |= O_WRONLY;
  } else {
    // Also taken when the access is 0, since open needs some mode. ReadFile still refuses such a
    // handle through canRead.
    oflags |= O_RDONLY;
  }
  bool truncate = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  // With O_EXCL a file that appeared after the stat above makes open fail, rather than being
  // opened without its sharing check.
  if (!exists) oflags |= O_CREAT | O_EXCL;
  int fd = open(path.c_str(), oflags, 0666);
  if (fd < 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorForPath(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  // CREATE_ALWAYS empties the file whatever access the handle has.
  if (truncate && (entry.access & kWrite ? ftruncate(fd, 0) : ::truncate(path.c_str(), 0)) != 0) {
    // errno is saved first because close may change it.
    int saved = errno;
    close(fd);
    SetLastError(ErrorFromErrno(saved));
    return INVALID_HANDLE_VALUE;
  }
  // A file that was just created has no data in st yet, and the registry needs the identity of
  // what was really opened.
  if (fstat(fd, &st) != 0) {
    int saved = errno;
    close(fd);
    SetLastError(ErrorFromErrno(saved));
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FileObject> file;
  try {
    file = std::make_shared<FileObject>(fd, FileId{st.st_dev, st.st_ino}, entry);
  } catch (const std::bad_alloc&) {
    // No FileObject exists to own the descriptor when its creation fails, so it is closed by hand.
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = AddHandle(file);
  // No close is needed here: letting go of the last reference to the FileObject closes the
  // descriptor and removes the registry entry.
  if (h == nullptr) return INVALID_HANDLE_VALUE;
  // A successful open also sets the last error, which is how callers of CREATE_ALWAYS and
  // OPEN_ALWAYS learn whether the file was there before.
  bool opened = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(opened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Unix lets a file be unlinked whatever its own mode or open descriptors, so the Windows refusals
// are all checked by hand before unlink. lstat looks at a symbolic link itself, which is also what
// unlink removes.
BOOL DeleteFileImpl(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return FALSE;
  }
  // A read-only file is kept until its attribute is cleared.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!DeleteAllowed({st.st_dev, st.st_ino})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // The image of a loaded module stays until the module is freed.
  if (!machineRestarting.load() && qzhost::modules::IsMappedImage(st.st_dev, st.st_ino)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryImpl(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0) {
    // ENOENT from mkdir means that the parent is missing, so it is a missing path without a
    // further look.
    SetLastError(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                 : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                   : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryImpl(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return FALSE;
  }
  // rmdir would refuse a file too, but this gives callers the Windows error for it.
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(path.c_str()) != 0) {
    // From rmdir, EEXIST means that the folder still has entries, not that something already
    // exists, so it is caught before the general mapping.
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Follows symbolic links. The bits are put together as in AttributesOf, and the two must stay
// alike so that a find and an attribute query agree about a file.
DWORD GetAttributesImpl(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(ErrorForPath(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | ExtraAttributes(path);
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE | ExtraAttributes(path);
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// write may take only part of the data, so the rest is offered again until all of it is written. A
// result of 0 counts as failure, which keeps the loop from running forever.
bool WriteAll(int fd, const BYTE* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= (size_t)n;
  }
  return true;
}

// Every refusal comes before the target is opened, because O_TRUNC empties it at once.
BOOL CopyFileImpl(const std::string& from, const std::string& to, BOOL failIfExists) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrorForPath(errno, from));
    return FALSE;
  }
  struct stat st;
  // Opening a folder for reading succeeds on Unix, so folders are caught here and not by the open.
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The copy counts as a reader that shares only reading: a handle open for writing blocks it, and
  // so does one that does not share reading.
  if (!SharingAllows({st.st_dev, st.st_ino}, OpenEntry{kRead, FILE_SHARE_READ})) {
    close(in);
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  struct stat dst;
  bool exists = stat(to.c_str(), &dst) == 0;
  if (exists && failIfExists) {
    close(in);
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  // As a target the file is wanted for writing and shared with nobody, so any handle that reads or
  // writes it blocks the copy.
  if (exists && (S_ISDIR(dst.st_mode) || !SharingAllows({dst.st_dev, dst.st_ino}, OpenEntry{kWrite, 0}))) {
    close(in);
    SetLastError(S_ISDIR(dst.st_mode) ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // Windows does not overwrite a read-only, hidden or system file.
  if (exists && ((GetAttributesImpl(to) & kProtectingAttributes) != 0)) {
    close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The 0666, less the umask, holds only for a new file; the source's mode is set after the copy.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int saved = errno;
    close(in);
    SetLastError(ErrorForPath(saved, to));
    return FALSE;
  }
  BYTE buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer, (size_t)n)) {
      ok = false;
      break;
    }
  }
  // Keeps the error of the read or write before the closes can change errno.
  int saved = errno;
  close(in);
  // Some file systems report a failed write only at close, so its result counts as part of the
  // copy.
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    SetLastError(saved == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return FALSE;
  }
  // The copy keeps the source's last-write time and attributes, as on Windows.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Set after the last write, which would otherwise move the modification time to now.
  utimensat(AT_FDCWD, to.c_str(), times, 0);
  chmod(to.c_str(), st.st_mode & 07777);
  SetExtraAttributes(to, ExtraAttributes(from));
  return TRUE;
}

BOOL MoveFileImpl(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) {
    SetLastError(ErrorForPath(errno, from));
    return FALSE;
  }
  struct stat dst;
  // rename would silently replace an existing file, so the target is looked for first. lstat makes
  // even a dangling symbolic link count as existing.
  if (lstat(to.c_str(), &dst) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // Folders skip the check; for a file one open handle without FILE_SHARE_DELETE stops the move.
  if (!S_ISDIR(st.st_mode) && !DeleteAllowed({st.st_dev, st.st_ino})) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    // The source was found above, so ENOENT is put down to the target's folder.
    SetLastError(ErrorForPath(errno, to));
    return FALSE;
  }
  return TRUE;
}

// Maps a wide path, setting the last error when it cannot be mapped.
bool MapOrFail(LPCWSTR path, std::string* out) { return MapFilePathOrFail(path, out); }

bool MapOrFailA(LPCSTR path, std::string* out) {
  // Checked before the conversion, so a null path gets the same error as in the wide calls.
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string wide = AnsiToWide(path);
  return MapOrFail(wide.c_str(), out);
}

// Copies a fixed folder name with the two-call contract of the folder queries.
UINT FolderW(const char* text, LPWSTR buffer, UINT size) {
  UINT len = (UINT)std::strlen(text);
  // "C:\Windows" has 10 characters: a size of 11 copies it and returns 10, while a size of 10 or a
  // null buffer returns 11 and writes nothing.
  if (buffer == nullptr || size < len + 1) return len + 1;
  // Widening unit by unit is enough because the folder names passed in are plain ASCII.
  for (UINT i = 0; i < len; ++i) buffer[i] = (WCHAR)(unsigned char)text[i];
  buffer[len] = 0;
  return len;
}

UINT FolderA(const char* text, LPSTR buffer, UINT size) {
  UINT len = (UINT)std::strlen(text);
  if (buffer == nullptr || size < len + 1) return len + 1;
  std::memcpy(buffer, text, len + 1);
  return len;
}

}  // namespace

// Called around the delayed moves by QzHostRestartMachine. It lifts only the loaded-image check of
// DeleteFileImpl; read-only and sharing checks stay. The flag is atomic because deletes in other
// threads may read it meanwhile.
void SetMachineRestarting(bool restarting) { machineRestarting.store(restarting); }

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads exactly `size` bytes at `offset`; false on an error or a short file.
bool ReadAt(int fd, char* buffer, size_t size, off_t offset) {
  for (size_t done = 0; done < size;) {
    // pread leaves the descriptor's own position alone, so a caller can go on using it.
    ssize_t n = ::pread(fd, buffer + done, size - done, offset + (off_t)done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

// Copies the first `size` bytes of one open file to another inside the
// kernel, or through a buffer where the kernel cannot.
bool CopyBytes(int from, int to, size_t size) {
  off_t offset = 0;
  while ((size_t)offset < size) {
    // sendfile advances `offset` itself and does not move the position of `from`, while `to` is
    // written at its current position.
    ssize_t n = sendfile(to, from, &offset, size - (size_t)offset);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) continue;
    // A result of 0 means the source is shorter than `size`. The buffer takes over only when the
    // very first call says that it is not supported here; an error after some progress is a real
    // failure.
    if (n == 0 || offset != 0 || (errno != EINVAL && errno != ENOSYS)) return false;
    constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while ((size_t)offset < size) {
      // The last block is cut to what is left: 150000 bytes go as 65536, 65536 and 18928.
      size_t want = std::min(kChunk, size - (size_t)offset);
      if (!ReadAt(from, buffer.get(), want, offset)) return false;
      for (size_t done = 0; done < want;) {
        ssize_t w = ::write(to, buffer.get() + done, want - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += (size_t)w;
      }
      // Moves on only when the whole block is written; once it reaches `size`, the outer loop ends
      // too.
      offset += (off_t)want;
    }
  }
  return true;
}

// Whether two open files are regular files of the same bytes, compared a
// block at a time.
bool SameBytes(int x, int y) {
  struct stat sx, sy;
  // Files of different length are told apart without reading them. Two empty files skip the loop
  // and count as the same.
  bool same = fstat(x, &sx) == 0 && fstat(y, &sy) == 0 && S_ISREG(sx.st_mode) && S_ISREG(sy.st_mode) &&
              sx.st_size == sy.st_size;
  constexpr size_t kChunk = 64 * 1024;
  std::unique_ptr<char[]> bx(new char[kChunk]), by(new char[kChunk]);
  for (off_t done = 0; same && done < sx.st_size;) {
    ssize_t n = ::pread(x, bx.get(), kChunk, done);
    if (n < 0 && errno == EINTR) continue;
    // The second file is read for exactly as many bytes as the first one gave. A read of 0 before
    // the expected end, as when the file shrinks meanwhile, counts as different.
    same = n > 0 && ReadAt(y, by.get(), (size_t)n, done) && std::memcmp(bx.get(), by.get(), (size_t)n) == 0;
    done += n;
  }
  return same;
}

}  // namespace

// Brings `to` up to date with an open source, doing as little as it can: nothing when size and
// time match, only the time when the bytes match, else a full copy through a temporary file. On
// failure it returns false with errno set.
bool CopyFileUnlessSame(int fromFd, const struct stat& from, const std::string& to, mode_t mode) {
  struct stat held;
  if (stat(to.c_str(), &held) == 0 && S_ISREG(held.st_mode) && held.st_size == from.st_size) {
    // Same size and same modification time are taken as the same contents, without reading either
    // file.
    if (SameTime(held.st_mtim, from.st_mtim)) return true;
    int toFd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = toFd >= 0 && SameBytes(fromFd, toFd);
    if (toFd >= 0) ::close(toFd);
    if (same) {
      // Taking over the source's modification time lets the next call stop at the quick check
      // above. The access time stays as it was.
      const struct timespec times[2] = {held.st_atim, from.st_mtim};
      utimensat(AT_FDCWD, to.c_str(), times, 0);
      return true;
    }
  }
  // The temporary file lies beside the target, hence normally on the same file system, where
  // rename swaps it in as one step: a reader sees the old file or the complete new one.
  std::string temp = to + ".XXXXXX";
  int fd = mkstemp(temp.data());
  // mkstemp creates the file for its owner alone, so the wanted mode has to be set explicitly.
  bool ok = fd >= 0 && fchmod(fd, mode) == 0 && CopyBytes(fromFd, fd, (size_t)from.st_size);
  if (ok) {
    // The modification time is what the quick check compares on a later call, so a copy without it
    // counts as failed.
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    ok = futimens(fd, times) == 0;
  }
  int error = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), to.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // Without a descriptor mkstemp made no file, so there is nothing to remove. errno is put back
    // afterwards because remove may change it.
    if (fd >= 0) std::remove(temp.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace qzhost

using namespace qzhost;

extern "C" {

// The path is mapped first, so a bad name is reported before any bad disposition or flag.
QZHOST_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  std::string path;
  if (!MapOrFail(lpFileName, &path)) return INVALID_HANDLE_VALUE;
  return CreateFileImpl(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

QZHOST_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  std::string path;
  if (!MapOrFailA(lpFileName, &path)) return INVALID_HANDLE_VALUE;
  return CreateFileImpl(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

QZHOST_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped) {
  // Zeroed before any check, so a caller that ignores the result does not read an old count.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  std::shared_ptr<FileObject> file = FileFromHandle(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped != nullptr) {
    QzHostNotImplemented("ReadFile with OVERLAPPED");
    return FALSE;
  }
  if (lpNumberOfBytesRead == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nNumberOfBytesToRead > 0 && lpBuffer == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // The descriptor alone would not stop this: a handle opened with no access still has one that
  // can read.
  if (!file->canRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto* p = static_cast<BYTE*>(lpBuffer);
  DWORD total = 0;
  // Collects short reads until the request is met or the file ends. With 30 bytes left, a request
  // for 100 returns TRUE and a count of 30, and the next one TRUE and 0.
  while (total < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd(), p + total, nNumberOfBytesToRead - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *lpNumberOfBytesRead = total;
      // A folder handle gets this far, and its read fails with EISDIR.
      SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : ERROR_READ_FAULT);
      return FALSE;
    }
    if (n == 0) break;
    total += (DWORD)n;
  }
  *lpNumberOfBytesRead = total;
  return TRUE;
}

QZHOST_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  std::shared_ptr<FileObject> file = FileFromHandle(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped != nullptr) {
    QzHostNotImplemented("WriteFile with OVERLAPPED");
    return FALSE;
  }
  if (lpNumberOfBytesWritten == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nNumberOfBytesToWrite > 0 && lpBuffer == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // A folder opened with write access passes this check, but its descriptor is read-only and the
  // write itself fails.
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto* p = static_cast<const BYTE*>(lpBuffer);
  DWORD total = 0;
  while (total < nNumberOfBytesToWrite) {
    ssize_t n = write(file->fd(), p + total, nNumberOfBytesToWrite - total);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, so the loop cannot run forever. The count reported
    // covers what was written before it.
    if (n <= 0) {
      *lpNumberOfBytesWritten = total;
      SetLastError(n < 0 && errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      return FALSE;
    }
    total += (DWORD)n;
  }
  *lpNumberOfBytesWritten = total;
  return TRUE;
}

QZHOST_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  std::shared_ptr<FileObject> file = FileFromHandle(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpFileSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  // Asks the descriptor each time, so growth through other handles is seen.
  if (fstat(file->fd(), &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

QZHOST_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  // A file of 5 GiB gives high 1 and returns 0x40000000.
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = (DWORD)(size.QuadPart >> 32);
  // A size whose low part is 0xFFFFFFFF is told from a failure by the error.
  SetLastError(NO_ERROR);
  return (DWORD)(size.QuadPart & 0xFFFFFFFF);
}

// Works out the absolute target itself instead of leaving it to lseek, so that a target before the
// start can be told apart and gets ERROR_NEGATIVE_SEEK. A target past the end is allowed and does
// not change the file's size.
QZHOST_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod) {
  std::shared_ptr<FileObject> file = FileFromHandle(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int whence = dwMoveMethod == FILE_BEGIN     ? SEEK_SET
               : dwMoveMethod == FILE_CURRENT ? SEEK_CUR
               : dwMoveMethod == FILE_END     ? SEEK_END
                                              : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = lseek(file->fd(), 0, SEEK_CUR);
  } else if (whence == SEEK_END) {
    struct stat st;
    base = fstat(file->fd(), &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  LONGLONG target;
  // At position 10 a distance of -20 gives -10 and fails with the position unchanged. The builtin
  // also catches a sum that does not fit in 64 bits.
  if (__builtin_add_overflow((LONGLONG)base, liDistanceToMove.QuadPart, &target) || target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (lseek(file->fd(), (off_t)target, SEEK_SET) < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  if (lpNewFilePointer != nullptr) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

QZHOST_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
  LARGE_INTEGER distance;
  if (lpDistanceToMoveHigh != nullptr) {
    // The low half goes through DWORD so that its sign does not spill into the high half. High -1
    // with low -16 joins to -16; high 1 with low 0 to 4294967296.
    distance.QuadPart = (LONGLONG)(((ULONGLONG)(DWORD)*lpDistanceToMoveHigh << 32) | (DWORD)lDistanceToMove);
  } else {
    // Without a high half the distance is a signed 32-bit number, so negative moves keep their
    // sign.
    distance.QuadPart = lDistanceToMove;
  }
  LARGE_INTEGER result;
  if (!SetFilePointerEx(hFile, distance, &result, dwMoveMethod)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh != nullptr) *lpDistanceToMoveHigh = (LONG)(result.QuadPart >> 32);
  // A valid position can have the low half 0xFFFFFFFF, the same value as INVALID_SET_FILE_POINTER;
  // a cleared error tells the two apart.
  SetLastError(NO_ERROR);
  return (DWORD)(result.QuadPart & 0xFFFFFFFF);
}

// Makes the file end at the handle's current position: what lies beyond is cut off, and a file
// that was shorter grows with zeros. The position itself does not move.
QZHOST_API BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  std::shared_ptr<FileObject> file = FileFromHandle(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t at = lseek(file->fd(), 0, SEEK_CUR);
  if (at < 0 || ftruncate(file->fd(), at) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  std::shared_ptr<FileObject> file = FileFromHandle(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!file->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Returns only after the system reports the file's data and metadata as written to the device.
  if (fsync(file->fd()) != 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

// MoveFileExImpl and QzHostRestartMachine delete through this call too, so a rule added to
// DeleteFileImpl also holds for replacing and delayed moves.
QZHOST_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  std::string path;
  return MapOrFail(lpFileName, &path) ? DeleteFileImpl(path) : FALSE;
}

QZHOST_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  std::string path;
  return MapOrFailA(lpFileName, &path) ? DeleteFileImpl(path) : FALSE;
}

QZHOST_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string path;
  return MapOrFail(lpPathName, &path) ? CreateDirectoryImpl(path) : FALSE;
}

QZHOST_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string path;
  return MapOrFailA(lpPathName, &path) ? CreateDirectoryImpl(path) : FALSE;
}

QZHOST_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  return MapOrFail(lpPathName, &path) ? RemoveDirectoryImpl(path) : FALSE;
}

QZHOST_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  std::string path;
  return MapOrFailA(lpPathName, &path) ? RemoveDirectoryImpl(path) : FALSE;
}

QZHOST_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path;
  // Failure is INVALID_FILE_ATTRIBUTES, which MoveFileExImpl relies on to see whether a target
  // exists.
  return MapOrFail(lpFileName, &path) ? GetAttributesImpl(path) : INVALID_FILE_ATTRIBUTES;
}

QZHOST_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  std::string path;
  return MapOrFailA(lpFileName, &path) ? GetAttributesImpl(path) : INVALID_FILE_ATTRIBUTES;
}

QZHOST_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  std::string from, to;
  // The source is mapped first, so when both names are bad the last error is the source's.
  if (!MapOrFail(lpExistingFileName, &from) || !MapOrFail(lpNewFileName, &to)) return FALSE;
  return CopyFileImpl(from, to, bFailIfExists);
}

QZHOST_API BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  std::string from, to;
  if (!MapOrFailA(lpExistingFileName, &from) || !MapOrFailA(lpNewFileName, &to)) return FALSE;
  return CopyFileImpl(from, to, bFailIfExists);
}

// Never replaces a target; MoveFileExW adds that by deleting the target before it calls this.
QZHOST_API BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  std::string from, to;
  if (!MapOrFail(lpExistingFileName, &from) || !MapOrFail(lpNewFileName, &to)) return FALSE;
  return MoveFileImpl(from, to);
}

QZHOST_API BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  std::string from, to;
  if (!MapOrFailA(lpExistingFileName, &from) || !MapOrFailA(lpNewFileName, &to)) return FALSE;
  return MoveFileImpl(from, to);
}

QZHOST_API UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return FolderW("C:\\Windows", lpBuffer, uSize);
}

QZHOST_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return FolderA("C:\\Windows", lpBuffer, uSize);
}

QZHOST_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return FolderW("C:\\Windows\\System32", lpBuffer, uSize);
}

QZHOST_API UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return FolderA("C:\\Windows\\System32", lpBuffer, uSize);
}

// Unlike the other folders this one ends with a backslash, as callers append a file name directly.
// The size comes first here, so the arguments change places on the way to FolderW.
QZHOST_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return FolderW("C:\\Windows\\Temp\\", lpBuffer, nBufferLength);
}

}  // extern "C"
