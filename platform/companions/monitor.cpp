// The entry the spooler looks for in a print monitor module. The stand-in
// passes no job data on, so it hands the spooler no function table.
#include "platform/kernel.h"
#include "platform/module.h"

extern "C" {

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) { return TRUE; }

QZ_EXPORT void* WINAPI InitializePrintMonitor2(void* monitorInit, HANDLE* monitorHandle) {
  if (monitorHandle != nullptr) *monitorHandle = nullptr;
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

}  // extern "C"
