// The engine's module services: EngLoadModule maps a module file as data and
// EngFindResource reads its resources.
#include "modules/modules_internal.h"

#include "platform/ddi.h"
#include "platform/kernel.h"

using namespace qzhost::modules;

extern "C" {

// Takes a full path only, with no search of the system directories. The handle is a data one, so
// DllMain is not called for it.
QZHOST_API HANDLE APIENTRY EngLoadModule(LPWSTR pwsz) {
  if (pwsz == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return (HANDLE)LoadModuleAtPath(pwsz, true);
}

QZHOST_API VOID APIENTRY EngFreeModule(HANDLE h) {
  if (h != nullptr) ReleaseDataModule((HMODULE)h);
}

QZHOST_API PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  // Cleared first, so every failure reports size 0.
  if (pulSize != nullptr) *pulSize = 0;
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The lookup takes type before name, the reverse of this function's parameters.
  const QzResourceEntry* e = FindModuleResource((HMODULE)h, MAKEINTRESOURCEW(iType), MAKEINTRESOURCEW(iName), 0, false);
  if (e == nullptr) return nullptr;
  if (pulSize != nullptr) *pulSize = e->Size;
  return (PVOID)e->Data;
}

}  // extern "C"
