// Armed failures of single spooler calls, for tests that need a spooler that
// refuses what it would otherwise allow (a monitor the spooler still holds, a
// driver still in use, a queue on an unreachable server).
#include "spooler/spooler_internal.h"

#include "platform/host.h"

namespace qzspool {
namespace {

struct CallFault {
  DWORD remaining = 0;
  DWORD error = 0;
};

std::map<std::string, CallFault>& Faults() {
  static auto* faults = new std::map<std::string, CallFault>();  // outlives the modules' exit calls
  return *faults;
}

std::mutex& FaultLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

bool KnownFunction(const std::string& function) {
  return function == "DeleteMonitor" || function == "DeletePrinterDriver" || function == "DeletePrinter" ||
         function == "EnumJobs";
}

std::string FaultKey(const std::string& function, const WString& name) {
  return function + "|" + qzhost::Utf16ToUtf8(FoldCase(name));
}

void OnRootChange() {
  std::lock_guard<std::mutex> lock(FaultLock());
  Faults().clear();
}

void RegisterRootChange() {
  static std::once_flag registered;
  std::call_once(registered, [] { QzHostOnRootChange(OnRootChange); });
}

}  // namespace

DWORD TakeCallFault(const char* function, const WString& name) {
  std::lock_guard<std::mutex> lock(FaultLock());
  auto it = Faults().find(FaultKey(function, name));
  if (it == Faults().end() || it->second.remaining == 0) return 0;
  DWORD error = it->second.error;
  if (--it->second.remaining == 0) Faults().erase(it);
  return error;
}

}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API BOOL QzHostFailSpoolerCall(LPCSTR function, LPCWSTR name, DWORD times, DWORD error) {
  if (function == nullptr || !KnownFunction(function) || name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RegisterRootChange();
  std::lock_guard<std::mutex> lock(FaultLock());
  std::string key = FaultKey(function, name);
  if (times == 0) {
    Faults().erase(key);
  } else {
    Faults()[key] = CallFault{times, error};
  }
  return TRUE;
}

}  // extern "C"
