// Release of the enumeration blocks.
#include "installer/services/spooler_buffer.h"

void FreeSpoolerBuffer(void* block) {
  if (block == nullptr) return;
  // The caller reads the error of the call that failed, not of this cleanup.
  DWORD error = GetLastError();
  LocalFree(block);
  SetLastError(error);
}
