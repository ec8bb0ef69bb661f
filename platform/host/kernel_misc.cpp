// Last error, time, process identity, debug output and string lengths.
#include "host_internal.h"
#include "platform/kernel.h"
#include "services/services_internal.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One value per thread, so a failure on one thread cannot change what another reads.
thread_local DWORD lastError = ERROR_SUCCESS;

// The source for both tick counters. When the virtual clock is on it replaces real time entirely.
// Otherwise 12 s and 345678901 ns give 12000 + 345 = 12345 ms, the rest being cut off.
ULONGLONG MonotonicMilliseconds() {
  if (qzhost::services::VirtualClockOn()) return qzhost::services::VirtualClockNow();
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (ULONGLONG)ts.tv_sec * 1000u + (ULONGLONG)ts.tv_nsec / 1000000u;
}

}  // namespace

namespace qzhost {

// Reads the environment on each call. A variable that is set but empty counts as off.
bool TraceEnabled() {
  const char* value = getenv("QZHOST_TRACE");
  return value != nullptr && value[0] != 0;
}

// Details beyond 1023 bytes are cut off by the fixed buffer. Formatting happens even with tracing
// off, because the check is made in OutputDebugStringW.
void TraceCall(const char* function, const char* format, ...) {
  char details[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(details, sizeof details, format, args);
  va_end(args);
  const std::string line = std::string("qzhost: ") + function + " " + details + "\n";
  OutputDebugStringW(Utf8ToUtf16(line).c_str());
}

std::string TraceText(const WCHAR* text) { return text != nullptr ? "\"" + Utf16ToUtf8(text) + "\"" : "(null)"; }

// Goes through UTF-16 so that ANSI text is traced as UTF-8, like the wide overload.
std::string TraceText(const char* text) {
  return text != nullptr ? "\"" + Utf16ToUtf8(AnsiToWide(text)) + "\"" : "(null)";
}

}  // namespace qzhost

extern "C" {

QZHOST_API DWORD WINAPI GetLastError(void) { return lastError; }

QZHOST_API void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days. Subtracting two
// readings as DWORDs stays right across one wrap.
QZHOST_API DWORD WINAPI GetTickCount(void) { return (DWORD)MonotonicMilliseconds(); }

QZHOST_API ULONGLONG WINAPI GetTickCount64(void) { return MonotonicMilliseconds(); }

// Under the virtual clock a finite sleep moves the clock forward and returns at once. An infinite
// one really blocks in either mode.
QZHOST_API void WINAPI Sleep(DWORD dwMilliseconds) {
  if (qzhost::services::VirtualClockOn() && dwMilliseconds != INFINITE) {
    qzhost::services::VirtualClockAdvance(dwMilliseconds);
    return;
  }
  if (dwMilliseconds == INFINITE) {
    // pause() returns after a handled signal, hence the loop.
    for (;;) pause();
  }
  struct timespec ts;
  ts.tv_sec = dwMilliseconds / 1000;
  ts.tv_nsec = (long)(dwMilliseconds % 1000) * 1000000L;
  // An interrupted nanosleep writes the time left into ts, so the retry sleeps only for the
  // remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

QZHOST_API DWORD WINAPI GetCurrentProcessId(void) { return (DWORD)getpid(); }

// The kernel's thread id, which is never 0. The critical sections use it as owner, where 0 means
// nobody.
QZHOST_API DWORD WINAPI GetCurrentThreadId(void) { return (DWORD)syscall(SYS_gettid); }

// Without a debugger attached Windows drops the text; the host drops it too
// unless QZHOST_TRACE is set, and then standard error stands for the debugger.
QZHOST_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString == nullptr || !qzhost::TraceEnabled()) return;
  const std::string text = qzhost::Utf16ToUtf8(lpOutputString);
  fwrite(text.data(), 1, text.size(), stderr);
  fflush(stderr);
}

QZHOST_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  OutputDebugStringW(qzhost::AnsiToWide(lpOutputString).c_str());
}

// Counts UTF-16 units, not characters, so a surrogate pair counts as two.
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
