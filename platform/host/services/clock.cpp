// The virtual clock of tests: Sleep moves it on instead of waiting, and each
// tick-count query costs a millisecond, so polls with a time limit end.
#include "services/services_internal.h"

#include "platform/host_services.h"

#include <atomic>

namespace qzhost::services {
namespace {

std::atomic<bool> virtualClock{false};
// Starts away from zero so a tick difference never depends on a fresh clock.
std::atomic<ULONGLONG> virtualNow{1000000};

}  // namespace

bool VirtualClockOn() { return virtualClock.load(std::memory_order_relaxed); }
ULONGLONG VirtualClockNow() { return virtualNow.fetch_add(1, std::memory_order_relaxed) + 1; }
void VirtualClockAdvance(ULONGLONG milliseconds) { virtualNow.fetch_add(milliseconds, std::memory_order_relaxed); }

}  // namespace qzhost::services

extern "C" {

QZHOST_API void QzHostUseVirtualClock(BOOL on) { qzhost::services::virtualClock.store(on != FALSE); }

QZHOST_API void QzHostAdvanceClock(DWORD milliseconds) { qzhost::services::VirtualClockAdvance(milliseconds); }

}  // extern "C"
