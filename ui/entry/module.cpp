// Module entry of QZ907R1: the module handle that resources, dialogs and
// property pages are found through.
#include "platform/base.h"
#include "platform/module.h"
#include "settings/module.h"

extern "C" {

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetModuleInstance(hModule);
    CreateDriverLock();
  } else if (reason == DLL_PROCESS_DETACH) {
    DeleteDriverLock();
  }
  return TRUE;
}

}  // extern "C"
