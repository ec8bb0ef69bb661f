// Spooler stop and start with their polls, and service deletion.
#include "installer/services/service_control.h"

#include "platform/kernel.h"
#include "platform/services.h"

#include <memory>

namespace {

struct ServiceCloser {
  void operator()(SC_HANDLE handle) const {
    DWORD error = GetLastError();
    CloseServiceHandle(handle);
    SetLastError(error);
  }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceCloser>;

constexpr char kSpoolerService[] = "spooler";

ServiceHandle OpenManager() { return ServiceHandle(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)); }

// The spooler service and its present status; false with the failing call's error.
bool OpenSpooler(ServiceHandle* manager, ServiceHandle* service, SERVICE_STATUS* status) {
  *manager = OpenManager();
  if (!*manager) return false;
  service->reset(OpenServiceA(manager->get(), kSpoolerService, SERVICE_ALL_ACCESS));
  return *service && QueryServiceStatus(service->get(), status);
}

// Sleeps for the status's wait hint and queries again until the state is
// wanted; 0 when a query fails or the limit since start has passed.
int PollForState(SC_HANDLE service, SERVICE_STATUS* status, DWORD wanted, DWORD start) {
  for (;;) {
    if (status->dwCurrentState == wanted) return 1;
    if (status->dwWaitHint != 0) Sleep(status->dwWaitHint);
    if (!QueryServiceStatus(service, status)) return 0;
    if (status->dwCurrentState == wanted) return 1;
    if ((DWORD)(GetTickCount() - start) > kServicePollLimitMs) {
      SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
      return 0;
    }
  }
}

}  // namespace

int StopSpoolerService() {
  DWORD start = GetTickCount();
  ServiceHandle manager, service;
  SERVICE_STATUS status{};
  if (!OpenSpooler(&manager, &service, &status)) return 0;
  if (status.dwCurrentState == SERVICE_STOPPED) return 1;
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return 0;
  return PollForState(service.get(), &status, SERVICE_STOPPED, start);
}

int StartSpoolerService() {
  DWORD start = GetTickCount();
  ServiceHandle manager, service;
  SERVICE_STATUS status{};
  if (!OpenSpooler(&manager, &service, &status)) return 0;
  // A spooler on its way down cannot take a start request: let it stop first.
  if (status.dwCurrentState == SERVICE_STOP_PENDING && !PollForState(service.get(), &status, SERVICE_STOPPED, start)) {
    return 0;
  }
  if (status.dwCurrentState != SERVICE_STOPPED) return 1;
  if (!StartServiceA(service.get(), 0, nullptr)) return 0;
  return PollForState(service.get(), &status, SERVICE_RUNNING, start);
}

int DeleteServiceByName(const char* name) {
  ServiceHandle manager = OpenManager();
  if (!manager) return 0;
  ServiceHandle service(OpenServiceA(manager.get(), name, SERVICE_ALL_ACCESS));
  if (!service) return 0;
  return DeleteService(service.get()) ? 1 : 0;
}
