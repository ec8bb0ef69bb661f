// The port monitors' user-interface module. Its dialogs are answered through
// the port monitors' add-port step on this host, so it offers no table.
#include "platform/kernel.h"
#include "platform/module.h"

extern "C" {

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) { return TRUE; }

QZ_EXPORT void* WINAPI InitializePrintMonitorUI(void) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

}  // extern "C"
