// Per-process state of the host spooler: the lock, the handle table, the
// simulated user's rights and the armed WritePrinter failures.
#include "spooler/spooler_internal.h"

#include "platform/host.h"

namespace qzspool {
namespace {

struct State {
  std::vector<HANDLE> handles;  // the open printer handles, to drop at a root change
  bool administrator = true;
  std::map<WString, DWORD> writeFailures;  // folded printer name -> n
};

State& GetState() {
  static State* state = new State();  // never destroyed: other modules may call in during exit
  return *state;
}

// A new root is another machine: its printers, jobs and handles are not ours.
void OnRootChange() {
  std::lock_guard<std::recursive_mutex> lock(SpoolerLock());
  State& s = GetState();
  for (HANDLE h : s.handles) qzhost::RemoveHandle(h);
  s.handles.clear();
  s.administrator = true;
  s.writeFailures.clear();
  DropConfigModules();
  DropPrinterRecords();
  DropDriverRecords();
}

}  // namespace

std::recursive_mutex& SpoolerLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}

void EnsureSpoolerInitialized() {
  static std::once_flag once;
  std::call_once(once, [] { QzHostOnRootChange(&OnRootChange); });
}

HANDLE AddHandle(std::shared_ptr<PrinterHandle> handle) {
  State& s = GetState();
  s.handles.reserve(s.handles.size() + 1);
  HANDLE value = qzhost::AddHandle(std::move(handle));
  if (value != nullptr) s.handles.push_back(value);
  return value;
}

// The table keeps the object alive until RemoveHandle, which only this
// spooler calls under its lock, so the plain pointer stays valid meanwhile.
PrinterHandle* FindHandle(HANDLE handle) { return qzhost::LookupHandleAs<PrinterHandle>(handle).get(); }

void RemoveHandle(HANDLE handle) {
  State& s = GetState();
  qzhost::RemoveHandle(handle);
  for (size_t i = 0; i < s.handles.size(); ++i) {
    if (s.handles[i] == handle) {
      s.handles.erase(s.handles.begin() + (long)i);
      break;
    }
  }
}

bool IsPrinterAdministrator() { return GetState().administrator; }
void SetPrinterAdministrator(bool value) { GetState().administrator = value; }

DWORD TakeWriteFailure(const WString& printer) {
  State& s = GetState();
  auto it = s.writeFailures.find(FoldCase(printer));
  if (it == s.writeFailures.end()) return 0;
  DWORD n = it->second;
  s.writeFailures.erase(it);
  return n;
}

void SetWriteFailure(const WString& printer, DWORD n) {
  State& s = GetState();
  if (n == 0) {
    s.writeFailures.erase(FoldCase(printer));
  } else {
    s.writeFailures[FoldCase(printer)] = n;
  }
}

WString FromWide(LPCWSTR text) { return text == nullptr ? WString() : WString(text); }

// Names compare as the registry compares its key names, where printers live.
WString FoldCase(const WString& text) { return qzhost::FoldName(text); }

bool EqualNoCase(const WString& a, const WString& b) { return qzhost::NamesEqual(a, b); }

}  // namespace qzspool
