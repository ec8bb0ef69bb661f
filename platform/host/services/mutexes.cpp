// Mutexes. A named mutex is one object for every process of the host root:
// each handle keeps the name's file under <root>/host/mutexes open with a
// shared lock (so a new handle learns that the mutex already exists), and
// the owner holds an exclusive record lock on it, which the system drops when
// the owning process ends.
#include "services/services_internal.h"

#include "platform/system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace qzhost::services {
namespace {

// One mutex as this process sees it.
struct MutexState {
  std::string lockPath;  // empty for an unnamed mutex
  DWORD ownerThread = 0;
  DWORD recursion = 0;
  int ownerFd = -1;  // holds the record lock while this process owns it
};

std::mutex tableLock;

class MutexObject : public HostObject {
 public:
  MutexObject(std::shared_ptr<MutexState> state, int presenceFd) : state_(std::move(state)), presenceFd_(presenceFd) {}
  ~MutexObject() override {
    if (presenceFd_ >= 0) close(presenceFd_);
  }
  MutexState& state() { return *state_; }

 private:
  std::shared_ptr<MutexState> state_;
  int presenceFd_;
};

std::map<std::string, std::weak_ptr<MutexState>>& NamedStates() {
  static auto* states = new std::map<std::string, std::weak_ptr<MutexState>>();
  return *states;
}

// Takes the record lock without waiting; true when this process now owns it.
bool TryLockFile(MutexState& m) {
  if (m.lockPath.empty()) return true;
  int fd = open(m.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return false;
  }
  m.ownerFd = fd;
  return true;
}

bool TryAcquire(MutexState& m) {
  DWORD self = GetCurrentThreadId();
  if (m.recursion > 0) {
    if (m.ownerThread != self) return false;
    ++m.recursion;
    return true;
  }
  if (!TryLockFile(m)) return false;
  m.ownerThread = self;
  m.recursion = 1;
  return true;
}

HANDLE CreateMutexImpl(const std::u16string* name, BOOL initialOwner) {
  std::shared_ptr<MutexState> state;
  int presenceFd = -1;
  bool existed = false;
  std::lock_guard<std::mutex> lock(tableLock);
  if (name != nullptr && !name->empty()) {
    if (name->find(u'\\') != std::u16string::npos && name->rfind(u"Global\\", 0) != 0 &&
        name->rfind(u"Local\\", 0) != 0) {
      SetLastError(ERROR_INVALID_NAME);
      return nullptr;
    }
    std::string dir = ServiceStateDir();  // creates <root>/host
    dir = dir.substr(0, dir.find_last_of('/')) + "/mutexes";
    mkdir(dir.c_str(), 0777);
    // Names are case-sensitive, as Windows' object names are.
    std::string file;
    for (char c : Utf16ToUtf8(*name)) file += c == '/' || c == '\\' ? '_' : c;
    std::string path = dir + "/" + file;
    presenceFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (presenceFd < 0) {
      SetLastError(ErrorFromErrno(errno));
      return nullptr;
    }
    existed = flock(presenceFd, LOCK_EX | LOCK_NB) != 0;
    flock(presenceFd, LOCK_SH);
    state = NamedStates()[path].lock();
    if (!state) {
      state = std::make_shared<MutexState>();
      state->lockPath = path;
      NamedStates()[path] = state;
    } else {
      existed = true;
    }
  } else {
    state = std::make_shared<MutexState>();
  }
  if (initialOwner && !existed) TryAcquire(*state);
  HANDLE h = AddHandle(std::make_shared<MutexObject>(state, presenceFd));
  if (h == nullptr) return nullptr;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace
}  // namespace qzhost::services

using namespace qzhost;
using namespace qzhost::services;

extern "C" {

QZHOST_API HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  if (lpName == nullptr) return CreateMutexImpl(nullptr, bInitialOwner);
  std::u16string name(lpName);
  return CreateMutexImpl(&name, bInitialOwner);
}

QZHOST_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  if (lpName == nullptr) return CreateMutexImpl(nullptr, bInitialOwner);
  std::u16string name = AnsiToWide(lpName);
  return CreateMutexImpl(&name, bInitialOwner);
}

QZHOST_API BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  std::shared_ptr<MutexObject> m = LookupHandleAs<MutexObject>(hMutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(tableLock);
  MutexState& s = m->state();
  if (s.recursion == 0 || s.ownerThread != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--s.recursion == 0) {
    s.ownerThread = 0;
    if (s.ownerFd >= 0) close(s.ownerFd);
    s.ownerFd = -1;
  }
  return TRUE;
}

QZHOST_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<MutexObject> m = LookupHandleAs<MutexObject>(hHandle);
  if (!m) {
    if (LookupHandle(hHandle)) {
      QzHostNotImplemented("WaitForSingleObject on this kind of object");
    } else {
      SetLastError(ERROR_INVALID_HANDLE);
    }
    return WAIT_FAILED;
  }
  DWORD start = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(tableLock);
      if (TryAcquire(m->state())) return WAIT_OBJECT_0;
    }
    if (dwMilliseconds != INFINITE && GetTickCount() - start >= dwMilliseconds) return WAIT_TIMEOUT;
    Sleep(1);
  }
}

}  // extern "C"
