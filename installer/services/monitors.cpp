// Monitor and port wrappers.
#include "installer/services/monitors.h"

#include "installer/services/environment.h"
#include "installer/services/spooler_buffer.h"

#include <cstring>

namespace {

constexpr DWORD kMonitorDeleteDelayMs = 1000;

// Language and port monitors are registered the same way; nothing passed to the spooler here tells
// them apart. The environment buffer must live until AddMonitorA returns.
int AddMonitorOfProcessor(const char* name, const char* dll) {
  char environment[kEnvironmentBufferSize];
  if (!GetSpoolerEnvironment(environment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return 0;
  }
  MONITOR_INFO_2A info{const_cast<char*>(name), environment, const_cast<char*>(dll)};
  return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ? 1 : 0;
}

// A NULL name matches nothing, not even another NULL, so records without a name are passed over.
bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

int AddLanguageMonitor(const char* name, const char* dll) { return AddMonitorOfProcessor(name, dll); }

int AddPortMonitor(const char* name, const char* dll) { return AddMonitorOfProcessor(name, dll); }

int DeleteMonitorDelayed(const char* name) {
  Sleep(kMonitorDeleteDelayMs);
  return DeleteMonitorByName(name);
}

// The two NULLs stand for the local machine and its current environment.
int DeleteMonitorByName(const char* name) { return DeleteMonitorA(nullptr, nullptr, const_cast<char*>(name)) ? 1 : 0; }

MONITOR_INFO_1A* EnumMonitorsInfo(DWORD* count) {
  return reinterpret_cast<MONITOR_INFO_1A*>(
      EnumerateToBlock([](LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned) { return EnumMonitorsA(nullptr, 1, buffer, size, needed, returned); },
                       count));
}

int MonitorExists(const char* name) {
  DWORD count = 0;
  // The buffer takes ownership, so the block is released on either return.
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumMonitorsInfo(&count)));
  auto* monitors = reinterpret_cast<MONITOR_INFO_1A*>(block.get());
  // A failed enumeration gives a NULL block and thus the same 0 as a missing monitor.
  for (DWORD i = 0; monitors != nullptr && i < count; ++i) {
    if (SameName(monitors[i].pName, name)) return 1;
  }
  return 0;
}

int AddPortWithMonitor(HWND owner, const char* monitor) {
  return AddPortA(nullptr, owner, const_cast<char*>(monitor)) == 1 ? 1 : 0;
}

int DeletePortByName(const char* port) { return DeletePortA(nullptr, nullptr, const_cast<char*>(port)) ? 1 : 0; }

// Level 2 is needed because level 1 records carry no monitor name.
PORT_INFO_2A* EnumPortsInfo(DWORD* count) {
  return reinterpret_cast<PORT_INFO_2A*>(
      EnumerateToBlock([](LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned) { return EnumPortsA(nullptr, 2, buffer, size, needed, returned); },
                       count));
}

int DeletePortsOfMonitor(const char* monitor) {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
  // Only a failed enumeration ends here; a spooler without ports still yields a block, and the
  // result is then 1.
  if (!block) return 0;
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
  // The records are a snapshot, so deleting a port does not shift the indexes.
  for (DWORD i = 0; i < count; ++i) {
    if (ports[i].pMonitorName == nullptr || !SameName(ports[i].pMonitorName, monitor)) continue;
    // Ports deleted before the failure stay deleted. The error survives the return, as releasing
    // the block restores it.
    if (!DeletePortByName(ports[i].pPortName)) return 0;
  }
  return 1;
}

int PortBelongsToMonitor(const char* port, const char* monitor) {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
  for (DWORD i = 0; ports != nullptr && i < count; ++i) {
    // Both names must match within one record.
    if (SameName(ports[i].pPortName, port) && SameName(ports[i].pMonitorName, monitor)) return 1;
  }
  return 0;
}
