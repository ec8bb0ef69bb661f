// Last error, time, process identity, debug output and string lengths.
#include "host_internal.h"
#include "platform/kernel.h"
#include "services/services_internal.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

ULONGLONG MonotonicMilliseconds() {
  if (qzhost::services::VirtualClockOn()) return qzhost::services::VirtualClockNow();
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (ULONGLONG)ts.tv_sec * 1000u + (ULONGLONG)ts.tv_nsec / 1000000u;
}

}  // namespace

extern "C" {

QZHOST_API DWORD WINAPI GetLastError(void) { return lastError; }

QZHOST_API void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

QZHOST_API DWORD WINAPI GetTickCount(void) { return (DWORD)MonotonicMilliseconds(); }

QZHOST_API ULONGLONG WINAPI GetTickCount64(void) { return MonotonicMilliseconds(); }

QZHOST_API void WINAPI Sleep(DWORD dwMilliseconds) {
  if (qzhost::services::VirtualClockOn() && dwMilliseconds != INFINITE) {
    qzhost::services::VirtualClockAdvance(dwMilliseconds);
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  struct timespec ts;
  ts.tv_sec = dwMilliseconds / 1000;
  ts.tv_nsec = (long)(dwMilliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

QZHOST_API DWORD WINAPI GetCurrentProcessId(void) { return (DWORD)getpid(); }

QZHOST_API DWORD WINAPI GetCurrentThreadId(void) { return (DWORD)syscall(SYS_gettid); }

// Without a debugger attached Windows drops the text, and so does the host.
QZHOST_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {}

QZHOST_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {}

QZHOST_API int WINAPI lstrlenW(LPCWSTR lpString) {
  if (lpString == nullptr) return 0;
  int n = 0;
  while (lpString[n] != 0) ++n;
  return n;
}

QZHOST_API int WINAPI lstrlenA(LPCSTR lpString) {
  if (lpString == nullptr) return 0;
  int n = 0;
  while (lpString[n] != 0) ++n;
  return n;
}

}  // extern "C"
