// The keyboard's state as GetKeyState reports it: the keys a test holds down.
#include "platform/host_user.h"
#include "platform/user.h"

#include <mutex>
#include <set>

namespace {

std::mutex& KeyLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::set<int>& KeysDown() {
  static auto* keys = new std::set<int>();
  return *keys;
}

}  // namespace

namespace qzhost {

QZHOST_API void UiSetKeyDown(int virtualKey, bool down) {
  std::lock_guard<std::mutex> guard(KeyLock());
  if (down) {
    KeysDown().insert(virtualKey);
  } else {
    KeysDown().erase(virtualKey);
  }
}

}  // namespace qzhost

extern "C" {

// A key held down has the high bit set, as on Windows.
QZHOST_API SHORT WINAPI GetKeyState(int nVirtKey) {
  std::lock_guard<std::mutex> guard(KeyLock());
  return KeysDown().count(nVirtKey) != 0 ? (SHORT)0x8000 : 0;
}

}  // extern "C"
