// The service control manager of the host root: services are the keys under
// HKLM\SYSTEM\CurrentControlSet\Services; their run state, the script of
// their next state change and the delete mark live in the root's host folder,
// so every process of the root sees one state.
#include "services/services_internal.h"

#include "platform/host_services.h"
#include "platform/registry.h"
#include "platform/services.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace qzhost::services {
namespace {

// Represents a service by two things: its registry key, which decides whether it exists, and a
// small state file, which holds its run state. Start and stop calls load the file, begin the
// scripted change and save it; there is no timer, so a pending state moves on only when
// QueryServiceStatus is called. Lock() keeps this process's threads from interleaving a load and
// its save, and files are replaced by rename so other processes read whole records. Deletion takes
// two steps: DeleteService sets a mark, and a later handle close or restart removes the key and
// the file.
constexpr char16_t kServicesKey[] = u"SYSTEM\\CurrentControlSet\\Services";
constexpr char16_t kSpooler[] = u"Spooler";

// Load and Save pass these fields in one fixed order, so a new field must be added to both at the
// same place.
struct ServiceState {
  DWORD state = SERVICE_STOPPED;
  DWORD target = SERVICE_STOPPED;  // where a pending state ends
  DWORD remaining = 0;             // pending queries left; INFINITE: never ends
  DWORD waitHint = 0;
  QzHostServiceScript script{0, 0, 0};
  bool markedForDelete = false;
  // Counts the starts and stops that were accepted; a change refused by the script is not counted.
  DWORD controls = 0;
};

std::recursive_mutex& Lock() {
  // Allocated and never freed, so calls made while the process is exiting still find a live lock.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

std::string StatePath(const std::u16string& name) {
  // The folded name gives "Spooler" and "SPOOLER" one file. ServiceStateDir also creates the
  // folder, so the path can be written at once.
  return ServiceStateDir() + "/" + Utf16ToUtf8(FoldName(name)) + ".state";
}

bool IsSpooler(const std::u16string& name) { return NamesEqual(name, kSpooler); }

ServiceState DefaultState(const std::u16string& name) {
  ServiceState s;
  if (IsSpooler(name)) s.state = s.target = SERVICE_RUNNING;
  return s;
}

ServiceState Load(const std::u16string& name) {
  ServiceState s = DefaultState(name);
  std::ifstream in(StatePath(name));
  if (!in) return s;
  int marked = 0;
  in >> s.state >> s.target >> s.remaining >> s.waitHint >> s.script.pendingQueries >> s.script.waitHint >>
      s.script.controlError >> marked >> s.controls;
  // A short or malformed record is discarded whole, because the fields read before the failure
  // would mix with defaults.
  if (!in) return DefaultState(name);
  s.markedForDelete = marked != 0;
  return s;
}

bool Save(const std::u16string& name, const ServiceState& s) {
  std::string path = StatePath(name);
  // The record is written beside the real file and renamed over it, so a reader sees the old or
  // the new one. A leftover ".state.new" does not end in ".state", so RestartServices ignores it.
  std::string temp = path + ".new";
  {
    // The inner block closes the stream, which flushes it, before the rename.
    std::ofstream out(temp, std::ios::trunc);
    out << s.state << ' ' << s.target << ' ' << s.remaining << ' ' << s.waitHint << ' ' << s.script.pendingQueries
        << ' ' << s.script.waitHint << ' ' << s.script.controlError << ' ' << (s.markedForDelete ? 1 : 0) << ' '
        << s.controls << '\n';
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

// The spooler's key exists in every root; other services exist when their key does.
bool ServiceExists(const std::u16string& name, std::u16string* canonical) {
  HKEY services = nullptr;
  // Creating opens the key when it is already there, so the lookup also works in a root that has
  // no Services key yet.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &services, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExW(services, name.c_str(), 0, KEY_READ, &key);
  // A missing spooler key is made on demand, even after a deletion. As the deletion also removed
  // the state file, the spooler then comes back as running.
  if (rc != ERROR_SUCCESS && IsSpooler(name)) {
    rc = RegCreateKeyExW(services, kSpooler, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
      DWORD type = SERVICE_WIN32_OWN_PROCESS, start = 2;  // automatic start
      RegSetValueExW(key, u"Type", 0, REG_DWORD, (const BYTE*)&type, sizeof(type));
      RegSetValueExW(key, u"Start", 0, REG_DWORD, (const BYTE*)&start, sizeof(start));
    }
  }
  if (key != nullptr) RegCloseKey(key);
  RegCloseKey(services);
  if (rc != ERROR_SUCCESS) return false;
  *canonical = IsSpooler(name) ? std::u16string(kSpooler) : name;
  return true;
}

void DeleteServiceKey(const std::u16string& name) {
  HKEY services = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_ALL_ACCESS, &services) != ERROR_SUCCESS) return;
  RegDeleteTreeW(services, name.c_str());
  RegCloseKey(services);
  // Without this, a service created later under the same name would inherit the old state and its
  // delete mark.
  unlink(StatePath(name).c_str());
}

void FillStatus(const ServiceState& s, LPSERVICE_STATUS status) {
  if (status == nullptr) return;
  status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status->dwCurrentState = s.state;
  // A stop is accepted only while running, which matches the test in ControlService.
  status->dwControlsAccepted = s.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status->dwWin32ExitCode = NO_ERROR;
  status->dwServiceSpecificExitCode = 0;
  status->dwCheckPoint = 0;
  // The stored hint outlives the change it belonged to, so it is reported only while a change is
  // pending.
  status->dwWaitHint = s.state == SERVICE_STOP_PENDING || s.state == SERVICE_START_PENDING ? s.waitHint : 0;
}

// Starts the scripted change towards target; false with the script's error.
bool BeginChange(ServiceState* s, DWORD pending, DWORD target) {
  // A scripted error leaves the state and the count as they were. The last error is already set
  // here, so callers return a plain FALSE.
  if (s->script.controlError != 0) {
    SetLastError(s->script.controlError);
    return false;
  }
  ++s->controls;
  s->target = target;
  s->waitHint = s->script.waitHint;
  // The script's numbers are copied into the change, so replacing the script later does not alter
  // one already under way.
  s->remaining = s->script.pendingQueries;
  // With no pending queries the change completes at once and the pending state is never seen.
  s->state = s->remaining == 0 ? target : pending;
  return true;
}

// One status query: a pending state counts down towards its end.
void Advance(ServiceState* s) {
  if (s->state != SERVICE_STOP_PENDING && s->state != SERVICE_START_PENDING) return;
  // INFINITE marks a change that never ends by itself; only QzHostSetServiceState or a restart
  // gets the service out of it.
  if (s->remaining == INFINITE) return;
  // With pendingQueries 2, the first query lowers 2 to 1, the second 1 to 0, both still reporting
  // pending, and the third reaches the target.
  if (s->remaining > 0) {
    --s->remaining;
    return;
  }
  s->state = s->target;
}

// A type separate from ServiceHandle, so a manager handle passed where a service is expected fails
// the typed lookup. Neither kind can be closed through CloseHandle.
struct ManagerHandle : HostObject {
  bool ClosableByCloseHandle() const override { return false; }
  DWORD access = 0;
};

struct ServiceHandle : HostObject {
  bool ClosableByCloseHandle() const override { return false; }
  // Only the name is kept, not the state; each call loads the file again and so sees changes made
  // through other handles or processes.
  std::u16string name;
  DWORD access = 0;
};

std::shared_ptr<ServiceHandle> ServiceFromHandle(SC_HANDLE h) {
  return LookupHandleAs<ServiceHandle>(reinterpret_cast<HANDLE>(h));
}

SC_HANDLE OpenServiceImpl(SC_HANDLE manager, const std::u16string& name, DWORD access) {
  if (!LookupHandleAs<ManagerHandle>(reinterpret_cast<HANDLE>(manager))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::u16string canonical;
  if (!ServiceExists(name, &canonical)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  auto handle = std::make_shared<ServiceHandle>();
  handle->name = canonical;
  // The requested rights are recorded without a check; the calls that use the handle test their
  // own bit.
  handle->access = access;
  return reinterpret_cast<SC_HANDLE>(AddHandle(handle));
}

BOOL StartServiceImpl(SC_HANDLE service) {
  std::shared_ptr<ServiceHandle> h = ServiceFromHandle(service);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  if (!(h->access & SERVICE_START)) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ServiceState s = Load(h->name);
  if (s.markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // Pending and paused states also count as already running here.
  if (s.state != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  if (!BeginChange(&s, SERVICE_START_PENDING, SERVICE_RUNNING)) return FALSE;
  return Save(h->name, s) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

}  // namespace

std::string ServiceStateDir() {
  std::string dir = RootDir() + "/host";
  // mkdir makes one level at a time, so the parent comes first; failure is ignored because the
  // folders usually exist. CreateMutexImpl relies on this step for the host folder.
  mkdir(dir.c_str(), 0777);
  dir += "/services";
  mkdir(dir.c_str(), 0777);
  return dir;
}

bool SpoolerServiceRunning() {
  // A root whose spooler never changed state has no state file: running. The
  // file is read on every call, as another process may have changed it.
  std::string path = RootDir() + "/host/services/" + Utf16ToUtf8(FoldName(kSpooler)) + ".state";
  if (access(path.c_str(), F_OK) != 0) return true;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // A pending start or stop counts as not running, and asking here does not use up one of its
  // queries.
  return Load(kSpooler).state == SERVICE_RUNNING;
}

}  // namespace qzhost::services

using namespace qzhost;
using namespace qzhost::services;

extern "C" {

QZHOST_API SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
  if (lpMachineName != nullptr && *lpMachineName != 0) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);  // no other machine is reachable
    return nullptr;
  }
  if (lpDatabaseName != nullptr && !NamesEqual(lpDatabaseName, u"ServicesActive")) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  auto handle = std::make_shared<ManagerHandle>();
  handle->access = dwDesiredAccess;
  return reinterpret_cast<SC_HANDLE>(AddHandle(handle));
}

QZHOST_API SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  std::u16string machine = AnsiToWide(lpMachineName == nullptr ? "" : lpMachineName);
  std::u16string database = AnsiToWide(lpDatabaseName == nullptr ? "" : lpDatabaseName);
  // A null database name must stay null, because the wide call compares any other value with
  // ServicesActive.
  return OpenSCManagerW(machine.c_str(), lpDatabaseName == nullptr ? nullptr : database.c_str(), dwDesiredAccess);
}

QZHOST_API SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
  return OpenServiceImpl(hSCManager, lpServiceName == nullptr ? u"" : lpServiceName, dwDesiredAccess);
}

QZHOST_API SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  return OpenServiceImpl(hSCManager, AnsiToWide(lpServiceName == nullptr ? "" : lpServiceName), dwDesiredAccess);
}

QZHOST_API BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  std::shared_ptr<ServiceHandle> h = ServiceFromHandle(hService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  if (lpServiceStatus == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!(h->access & SERVICE_QUERY_STATUS)) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ServiceState s = Load(h->name);
  ServiceState before = s;
  Advance(&s);
  // The file is written only when the countdown moved, so querying a settled or endless state
  // costs no write. The caller gets the state after the step, and nothing if the save fails.
  bool changed = s.state != before.state || s.remaining != before.remaining;
  if (changed && !Save(h->name, s)) return Fail(ERROR_WRITE_FAULT);
  FillStatus(s, lpServiceStatus);
  return TRUE;
}

QZHOST_API BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  std::shared_ptr<ServiceHandle> h = ServiceFromHandle(hService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  if (lpServiceStatus == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ServiceState s = Load(h->name);
  switch (dwControl) {
    case SERVICE_CONTROL_STOP:
      if (!(h->access & SERVICE_STOP)) return Fail(ERROR_ACCESS_DENIED);
      break;
    case SERVICE_CONTROL_INTERROGATE:
      if (!(h->access & SERVICE_INTERROGATE)) return Fail(ERROR_ACCESS_DENIED);
      // Unlike QueryServiceStatus, interrogating does not advance a pending change. The status is
      // filled even when the call then fails for a stopped service.
      FillStatus(s, lpServiceStatus);
      return s.state == SERVICE_STOPPED ? Fail(ERROR_SERVICE_NOT_ACTIVE) : TRUE;
    default:
      return Fail(ERROR_INVALID_SERVICE_CONTROL);
  }
  // Filled before the checks, so a refused stop still reports the current state; an accepted one
  // fills it again below.
  FillStatus(s, lpServiceStatus);
  if (s.state == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
  if (s.state != SERVICE_RUNNING) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  if (!BeginChange(&s, SERVICE_STOP_PENDING, SERVICE_STOPPED)) return FALSE;
  if (!Save(h->name, s)) return Fail(ERROR_WRITE_FAULT);
  FillStatus(s, lpServiceStatus);
  return TRUE;
}

QZHOST_API BOOL WINAPI StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) {
  return StartServiceImpl(hService);
}

QZHOST_API BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors) {
  return StartServiceImpl(hService);
}

// The service is marked; its key goes when it is stopped and this handle is
// closed, or at the next restart.
QZHOST_API BOOL WINAPI DeleteService(SC_HANDLE hService) {
  std::shared_ptr<ServiceHandle> h = ServiceFromHandle(hService);
  if (!h) return Fail(ERROR_INVALID_HANDLE);
  if (!(h->access & DELETE)) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ServiceState s = Load(h->name);
  if (s.markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // The run state is untouched: a running service can still be queried and stopped, but
  // StartServiceImpl refuses to start it.
  s.markedForDelete = true;
  return Save(h->name, s) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

QZHOST_API BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  HANDLE handle = reinterpret_cast<HANDLE>(hSCObject);
  // This reference keeps the object alive after RemoveHandle, as its name is needed below.
  std::shared_ptr<ServiceHandle> service = ServiceFromHandle(hSCObject);
  if (!service && !LookupHandleAs<ManagerHandle>(handle)) return Fail(ERROR_INVALID_HANDLE);
  RemoveHandle(handle);
  if (service) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    ServiceState s = Load(service->name);
    // A marked service that is not yet stopped keeps its key until a later close finds it stopped,
    // or until RestartServices.
    if (s.markedForDelete && s.state == SERVICE_STOPPED) DeleteServiceKey(service->name);
  }
  return TRUE;
}

QZHOST_API BOOL QzHostSetServiceScript(LPCWSTR service, const QzHostServiceScript* script) {
  if (service == nullptr || script == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::u16string canonical;
  if (!ServiceExists(service, &canonical)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  ServiceState s = Load(canonical);
  s.script = *script;
  return Save(canonical, s) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

QZHOST_API BOOL QzHostSetServiceState(LPCWSTR service, DWORD state) {
  // The state constants run without gaps from SERVICE_STOPPED, 1, to SERVICE_PAUSED, 7, so two
  // comparisons cover them.
  if (service == nullptr || state < SERVICE_STOPPED || state > SERVICE_PAUSED) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::u16string canonical;
  // An unknown service gets a bare key, so a test can create one just by setting its state.
  if (!ServiceExists(service, &canonical)) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(kServicesKey) + u"\\" + service;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return Fail(ERROR_WRITE_FAULT);
    }
    RegCloseKey(key);
    canonical = service;
  }
  ServiceState s = Load(canonical);
  // Bypasses the script: its error is not applied and the control count does not rise.
  s.state = s.target = state;
  s.remaining = INFINITE;  // a pending state set here stays
  s.waitHint = s.script.waitHint;
  return Save(canonical, s) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

QZHOST_API DWORD QzHostGetServiceState(LPCWSTR service) {
  if (service == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::u16string canonical;
  if (!ServiceExists(service, &canonical)) return 0;
  // Reads without advancing a pending change. The 0 returned above is not a service state, so it
  // can only mean failure.
  return Load(canonical).state;
}

QZHOST_API DWORD QzHostGetServiceControlCount(LPCWSTR service) {
  if (service == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::u16string canonical;
  if (!ServiceExists(service, &canonical)) return 0;
  return Load(canonical).controls;
}

}  // extern "C"

namespace qzhost::services {

// Part of a machine restart: marked services go, the others come back in
// their start state (the spooler running).
void RestartServices() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::string dir = ServiceStateDir();
  // Names are gathered first because the loop below deletes and renames files in the same folder,
  // which could upset a directory scan in progress. Services without a state file need no work, as
  // they already have the default state.
  std::vector<std::u16string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string file = e->d_name;
      // "spooler.state" has 13 characters and yields the first 7; a file named just ".state" has
      // no service name and is skipped.
      if (file.size() > 6 && file.compare(file.size() - 6, 6, ".state") == 0) {
        names.push_back(Utf8ToUtf16(file.substr(0, file.size() - 6)));
      }
    }
    closedir(d);
  }
  for (const std::u16string& name : names) {
    ServiceState s = Load(name);
    if (s.markedForDelete) {
      DeleteServiceKey(name);
      continue;
    }
    ServiceState fresh = DefaultState(name);
    // The script and the count outlive the restart; the state, target and any pending countdown do
    // not.
    fresh.script = s.script;
    fresh.controls = s.controls;
    Save(name, fresh);
  }
}

}  // namespace qzhost::services
