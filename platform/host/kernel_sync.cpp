// Critical sections, kept entirely in the caller's 40-byte record: LockCount
// is a futex word (0 free, 1 held, 2 held with waiters), OwningThread the
// owner's thread id and RecursionCount its depth.
#include "host_internal.h"
#include "platform/kernel.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace {

// The kernel sleeps only if the word still equals expected, so a change just before the call is
// not missed. It may also return early; the result is ignored because the caller checks the word
// again in a loop.
void FutexWait(LONG* word, LONG expected) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Wakes at most one waiter, as only one can take the lock.
void FutexWake(LONG* word) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

HANDLE CurrentOwner() { return reinterpret_cast<HANDLE>((uintptr_t)GetCurrentThreadId()); }

// A relaxed read is enough: only the calling thread ever stores its own id, so other threads'
// writes cannot make this true by mistake.
bool OwnedByCaller(LPCRITICAL_SECTION cs) {
  return __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) == CurrentOwner();
}

// Call only after LockCount has been won. RecursionCount needs no atomics, since only the owner
// touches it.
void TakeOwnership(LPCRITICAL_SECTION cs) {
  __atomic_store_n(&cs->OwningThread, CurrentOwner(), __ATOMIC_RELAXED);
  cs->RecursionCount = 1;
}

}  // namespace

extern "C" {

// All zeros is the free state: no holder, no owner, depth 0.
QZHOST_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection == nullptr) return;
  std::memset(lpCriticalSection, 0, sizeof(*lpCriticalSection));
}

QZHOST_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  if (lpCriticalSection == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitializeCriticalSection(lpCriticalSection);
  // Stored after the call above, which clears the whole record. Entering does not spin; it goes
  // straight to the futex.
  lpCriticalSection->SpinCount = dwSpinCount;
  return TRUE;
}

QZHOST_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection == nullptr) return;
  std::memset(lpCriticalSection, 0, sizeof(*lpCriticalSection));
}

QZHOST_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  LPCRITICAL_SECTION cs = lpCriticalSection;
  if (cs == nullptr) return;
  if (OwnedByCaller(cs)) {
    ++cs->RecursionCount;
    return;
  }
  // The uncontended path is one swap from 0 to 1. Otherwise the loop writes 2 before sleeping, so
  // the holder knows it must wake someone. A thread that wins through the loop leaves 2 behind
  // even if nobody else waits, which costs one needless wake at most.
  LONG expected = 0;
  if (!__atomic_compare_exchange_n(&cs->LockCount, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
    while (__atomic_exchange_n(&cs->LockCount, 2, __ATOMIC_ACQUIRE) != 0) FutexWait(&cs->LockCount, 2);
  }
  TakeOwnership(cs);
}

QZHOST_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  LPCRITICAL_SECTION cs = lpCriticalSection;
  if (cs == nullptr) return FALSE;
  if (OwnedByCaller(cs)) {
    ++cs->RecursionCount;
    return TRUE;
  }
  LONG expected = 0;
  // A failed attempt leaves LockCount unchanged, so it does not mark the section as having
  // waiters.
  if (!__atomic_compare_exchange_n(&cs->LockCount, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
    return FALSE;
  }
  TakeOwnership(cs);
  return TRUE;
}

QZHOST_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  LPCRITICAL_SECTION cs = lpCriticalSection;
  // Leaving a section the caller does not hold is a caller bug; ignoring it
  // keeps the real owner's lock intact.
  if (cs == nullptr || !OwnedByCaller(cs)) return;
  if (--cs->RecursionCount > 0) return;
  // The owner is cleared before the lock is released. The other way round, this store could wipe
  // the id of a thread that had just entered.
  __atomic_store_n(&cs->OwningThread, (HANDLE) nullptr, __ATOMIC_RELAXED);
  if (__atomic_exchange_n(&cs->LockCount, 0, __ATOMIC_RELEASE) == 2) FutexWake(&cs->LockCount);
}

}  // extern "C"
