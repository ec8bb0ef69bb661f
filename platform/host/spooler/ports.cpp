// Ports: AddPort hands the request to the monitor's module, which asks the
// user for the port and records it in its own port list; DeletePort refuses a
// port a printer prints to; EnumPorts lists every monitor's ports, as the
// monitor reports them when its module lists them itself.
#include "spooler/monitor_store.h"
#include "spooler/record_array.h"

#include "platform/module.h"
#include "platform/spool_ports.h"

namespace qzspool {
namespace {

// The add-port entry of a port monitor module.
typedef BOOL(WINAPI* AddPortProc)(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);

// Finds the monitor's module, calls its AddPort entry with the caller's window and passes its
// result on. Nothing is written to the registry here, as recording the port is left to the module.
BOOL AddPortImpl(const WString& server, HWND window, const WString& monitorName) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  if (monitorName.empty()) return Fail(ERROR_INVALID_PARAMETER);
  EnsureBuiltinMonitors();
  MonitorEntry monitor;
  if (!FindMonitor(monitorName, &monitor)) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
  if (EqualNoCase(monitor.name, kLocalPortMonitor)) {
    QzHostNotImplemented("AddPort on the local port monitor");
    return FALSE;
  }
  WString path = SystemDirectoryFile(monitor.driver);
  HMODULE module = LoadLibraryW(path.c_str());
  // The last error set by LoadLibraryW is left in place for the caller.
  if (module == nullptr) return FALSE;
  auto addPort = reinterpret_cast<AddPortProc>(reinterpret_cast<void*>(GetProcAddress(module, "AddPort")));
  BOOL ok = FALSE;
  if (addPort == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
  } else {
    // The entry takes a writable string, so it gets a copy and the monitor entry stays as it was.
    WString name = monitor.name;
    ok = addPort(nullptr, window, name.data());
  }
  // Read before FreeLibrary, which may change the last error, and set again afterwards, so the
  // caller sees the module's own error.
  DWORD error = GetLastError();
  FreeLibrary(module);
  SetLastError(error);
  return ok;
}

// The first port with a matching name decides the call: it is refused, deleted or reported with
// the registry's error. ERROR_UNKNOWN_PORT is reached only when no monitor lists the name.
BOOL DeletePortImpl(const WString& server, const WString& portName) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  if (portName.empty()) return Fail(ERROR_INVALID_PARAMETER);
  EnsureBuiltinMonitors();
  for (const PortEntry& port : LoadPorts()) {
    if (!EqualNoCase(port.name, portName)) continue;
    // PortsInUse has already split printers' port lists, so a port counts as used even when it is
    // one of several that a printer names.
    for (const WString& used : PortsInUse()) {
      if (EqualNoCase(used, port.name)) return Fail(ERROR_BUSY);
    }
    // Built from the registered monitor name, because the key lies under it; reportedMonitor may
    // differ and is meant for display.
    WString path = WString(kMonitorsKey) + u"\\" + port.monitor + u"\\Ports\\" + port.name;
    LSTATUS rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    return rc == ERROR_SUCCESS ? TRUE : Fail((DWORD)rc);
  }
  return Fail(ERROR_UNKNOWN_PORT);
}

// PORT_INFO_1 / _2 in either character width.
template <typename Char, typename Info1, typename Info2>
BOOL EnumPortsImpl(const WString& server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  EnsureBuiltinMonitors();
  // Loading the list may run monitor modules, so it is done once here and pack works on the
  // result. Sizes and records therefore describe the same ports.
  std::vector<PortEntry> ports = LoadPorts();
  auto pack = [&](BYTE* base, size_t space, size_t* total) -> DWORD {
    size_t record = level == 1 ? sizeof(Info1) : sizeof(Info2);
    // The record block comes first and the strings are counted beyond it. On a 64-bit host
    // PORT_INFO_1W is 8 bytes, so the eight built-in ports need 64 bytes before any string.
    RecordArray<Char> strings(base, space, record * ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
      if (level == 1) {
        Info1 info{};
        info.pName = strings.String(Text<Char>(ports[i].name));
        // A null base means measuring only: the strings are still counted, but no record is
        // written.
        if (base != nullptr) std::memcpy(base + i * record, &info, record);
      } else {
        Info2 info{};
        info.pPortName = strings.String(Text<Char>(ports[i].name));
        // Gives the name from the module's own records where it has listed the port; for a port
        // read from the registry it equals the registered name.
        info.pMonitorName = strings.String(Text<Char>(ports[i].reportedMonitor));
        info.pDescription = strings.String(Text<Char>(ports[i].description));
        info.fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
        if (base != nullptr) std::memcpy(base + i * record, &info, record);
      }
    }
    *total = strings.Needed();
    return (DWORD)ports.size();
  };
  return DeliverRecords(pack, buffer, size, needed, returned);
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

// The monitor's module runs without the spooler's lock held, as it may show
// a dialog and call back into the spooler.
QZHOST_API BOOL WINAPI AddPortW(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName) {
  // Tested here because the call does not go through Guarded like the other port functions.
  if (DWORD error = SpoolerUnavailable()) return Fail(error);
  try {
    return AddPortImpl(FromWide(pName), hWnd, FromWide(pMonitorName));
  } catch (...) {
    // No C++ exception may cross the C interface, so whatever is thrown becomes a failed call with
    // this error.
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

QZHOST_API BOOL WINAPI AddPortA(LPSTR pName, HWND hWnd, LPSTR pMonitorName) {
  // These strings must outlive the call below, which gets pointers into them. Going through
  // AddPortW gives both widths the same availability test and error handling.
  WString server = FromAnsi(pName), monitor = FromAnsi(pMonitorName);
  return AddPortW(pName == nullptr ? nullptr : server.data(), hWnd, monitor.data());
}

QZHOST_API BOOL WINAPI DeletePortW(LPWSTR pName, HWND hWnd, LPWSTR pPortName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL { return DeletePortImpl(FromWide(pName), FromWide(pPortName)); });
}

QZHOST_API BOOL WINAPI DeletePortA(LPSTR pName, HWND hWnd, LPSTR pPortName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL { return DeletePortImpl(FromAnsi(pName), FromAnsi(pPortName)); });
}

QZHOST_API BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumPortsImpl<char16_t, PORT_INFO_1W, PORT_INFO_2W>(FromWide(pName), Level, pPort, cbBuf, pcbNeeded,
                                                               pcReturned);
  });
}

QZHOST_API BOOL WINAPI EnumPortsA(LPSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumPortsImpl<char, PORT_INFO_1A, PORT_INFO_2A>(FromAnsi(pName), Level, pPort, cbBuf, pcbNeeded, pcReturned);
  });
}

}  // extern "C"
