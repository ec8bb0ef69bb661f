// Internal pieces of the host's system services shared with the kernel and
// the spooler (not exported).
#pragma once

#include "host_internal.h"
#include "platform/base.h"
#include "platform/kernel.h"

#include <string>

namespace qzhost::services {

// Sets the error of a failing BOOL entry point.
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The virtual clock: whether it is on, and its time in milliseconds.
bool VirtualClockOn();
ULONGLONG VirtualClockNow();
void VirtualClockAdvance(ULONGLONG milliseconds);

// Whether the spooler service of the current root is running; the host
// spooler's entry points refuse every call otherwise.
bool SpoolerServiceRunning();

// The services' part of a machine restart.
void RestartServices();

// Host directory of the current root that holds the services' own state.
std::string ServiceStateDir();

}  // namespace qzhost::services
