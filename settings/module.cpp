// The DLL's module handle and its module lock, set up at process attach.
#include "settings/module.h"

#include "platform/kernel.h"

namespace {

HMODULE g_moduleInstance = nullptr;
CRITICAL_SECTION g_driverLock;
bool g_driverLockCreated = false;

}  // namespace

void SetModuleInstance(HMODULE hModule) { g_moduleInstance = hModule; }

HMODULE GetModuleInstance() { return g_moduleInstance; }

void CreateDriverLock() {
  if (g_driverLockCreated) return;
  InitializeCriticalSection(&g_driverLock);
  g_driverLockCreated = true;
}

void DeleteDriverLock() {
  if (!g_driverLockCreated) return;
  DeleteCriticalSection(&g_driverLock);
  g_driverLockCreated = false;
}
