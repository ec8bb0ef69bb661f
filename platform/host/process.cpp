// The end of the process.
#include "host_internal.h"

#include "platform/kernel.h"

#include <cstdio>
#include <cstdlib>

extern "C" {

QZHOST_API void WINAPI ExitProcess(UINT uExitCode) {
  std::fflush(nullptr);
  std::exit((int)uExitCode);
}

}  // extern "C"
