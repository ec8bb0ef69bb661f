// The process's handle table: every kernel object a host service hands out
// as a HANDLE, so CloseHandle can close what any service created.
#include "host_internal.h"
#include "platform/kernel.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace qzhost {
namespace {

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<HostObject>> objects;
  // Multiples of four like the kernel's, far from NULL, the pseudo handles
  // and small integers a caller might pass by mistake.
  uintptr_t next = 0x10000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives static destructors of other modules
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<HostObject> object) {
  if (!object) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t value = t.next;
  try {
    t.objects.emplace(value, std::move(object));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  t.next += 4;
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HostObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return nullptr;
  return it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<HostObject> last;  // destroyed outside the lock
  HandleTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  last = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace qzhost

using namespace qzhost;

extern "C" QZHOST_API BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::shared_ptr<HostObject> object = LookupHandle(hObject);
  if (!object || !object->ClosableByCloseHandle() || !RemoveHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
