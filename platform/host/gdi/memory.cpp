// Engine memory for drivers.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <cstdlib>

extern "C" {

QZHOST_API PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
  // malloc(0) may return NULL, which would look like a failure here, so an empty request gets one
  // byte.
  size_t n = MemSize == 0 ? 1 : (size_t)MemSize;
  void* p = (Flags & FL_ZERO_MEMORY) ? calloc(1, n) : malloc(n);
  if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

QZHOST_API VOID APIENTRY EngFreeMem(PVOID Mem) { free(Mem); }

}  // extern "C"
