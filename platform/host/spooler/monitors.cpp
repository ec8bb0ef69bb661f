// Print monitors: AddMonitor (the module must lie in the system directory and
// be a print monitor), DeleteMonitor (refused while a printer prints to one
// of its ports or a driver names it as its language monitor) and
// EnumMonitors, with the built-in "Local Port" monitor of every machine.
#include "spooler/monitor_store.h"
#include "spooler/record_array.h"

#include "platform/module.h"
#include "platform/spool_ports.h"

namespace qzspool {

// Keeps print monitors as registry keys and answers the add, delete and enumerate calls from them.
// The exported functions turn their arguments into wide strings and pass them to one Impl function
// per operation, so both character widths follow the same rules. LoadMonitors reads the keys, and
// FindMonitor and LoadPorts build on it. No list is cached: each call reads the registry again, so
// a change shows in the next call. The Impl functions run EnsureBuiltinMonitors before they look
// anything up, because the loaders themselves add nothing to an empty root.
const char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
const char16_t kLocalPortMonitor[] = u"Local Port";

namespace {

// Collects the names before the caller acts on them, so a caller may open or change subkeys
// without shifting the index of a running enumeration. An error of any kind ends the list, the
// normal end of the keys included.
std::vector<WString> SubkeyNames(HKEY key) {
  std::vector<WString> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Goes in as the buffer's capacity and comes back as the length without the terminator, so it
    // must be reset on each pass. A registry key name has at most 255 characters, which fits with
    // its terminator.
    DWORD size = 256;
    if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Drivers of the local environment that name the monitor.
bool DriverUsesMonitor(const WString& monitor) {
  // Walks two levels under the environment's Drivers key: version keys first, then the driver keys
  // in each. A missing Drivers key means that no driver can name the monitor, and a key that
  // cannot be opened is passed over.
  RegKey versions;
  WString path = WString(kEnvironmentsKey) + u"\\" + kDefaultEnvironment + u"\\Drivers";
  if (versions.Open(HKEY_LOCAL_MACHINE, path, KEY_READ) != ERROR_SUCCESS) return false;
  for (const WString& version : SubkeyNames(versions.get())) {
    RegKey drivers;
    if (drivers.Open(versions.get(), version, KEY_READ) != ERROR_SUCCESS) continue;
    for (const WString& driver : SubkeyNames(drivers.get())) {
      RegKey key;
      WString name;
      if (key.Open(drivers.get(), driver, KEY_READ) == ERROR_SUCCESS &&
          ReadString(key.get(), u"Monitor", &name) == ERROR_SUCCESS && EqualNoCase(name, monitor)) {
        return true;
      }
    }
  }
  return false;
}

// What Windows asks of a print monitor module before it registers it.
DWORD CheckMonitorModule(const WString& file) {
  // Loads the module only to look for its entry point and frees it again; just the yes or no
  // outlives FreeLibrary. The file test comes first so that a missing file gives
  // ERROR_MOD_NOT_FOUND, while a file that fails to load gives the loader's own error.
  WString path = SystemDirectoryFile(file);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_MOD_NOT_FOUND;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return GetLastError();
  bool isMonitor = GetProcAddress(module, "InitializePrintMonitor2") != nullptr;
  FreeLibrary(module);
  return isMonitor ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND;
}

// Checks the arguments first, then the registry, and loads the module last, so no module code runs
// for a request that is refused anyway. The key is created only after all checks have passed.
BOOL AddMonitorImpl(const WString& server, DWORD level, const MONITOR_INFO_2W* info) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  if (level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (info == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
  WString name = FromWide(info->pName), dll = FromWide(info->pDLLName);
  // The module name must be a bare file name, as it is appended to the system directory: "mon.dll"
  // passes, while "sub\mon.dll" and "C:mon.dll" are refused.
  if (name.empty() || dll.empty() || dll.find_first_of(u"\\/:") != WString::npos) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsLocalEnvironment(info->pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  EnsureBuiltinMonitors();
  if (FindMonitor(name, nullptr)) return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
  // ERROR_SUCCESS is zero, so the condition is true only for a real error.
  if (DWORD error = CheckMonitorModule(dll)) return Fail(error);
  RegKey key;
  LSTATUS rc = key.Create(HKEY_LOCAL_MACHINE, WString(kMonitorsKey) + u"\\" + name, KEY_ALL_ACCESS);
  if (rc == ERROR_SUCCESS) rc = WriteString(key.get(), u"Driver", dll);
  return rc == ERROR_SUCCESS ? TRUE : Fail((DWORD)rc);
}

// Refuses while anything still refers to the monitor: first the printers, through its ports, then
// the drivers. Only then does the key go, together with its Ports subtree.
BOOL DeleteMonitorImpl(const WString& server, LPCWSTR environment, const WString& name) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  if (name.empty()) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsLocalEnvironment(environment)) return Fail(ERROR_INVALID_ENVIRONMENT);
  if (DWORD error = TakeCallFault("DeleteMonitor", name)) return Fail(error);
  EnsureBuiltinMonitors();
  MonitorEntry monitor;
  if (!FindMonitor(name, &monitor)) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
  // Read once before the loop, since the printers' ports are the same for each port compared.
  std::vector<WString> used = PortsInUse();
  for (const PortEntry& port : LoadPorts()) {
    // Compares the registered name, not reportedMonitor, because a module may give another monitor
    // name in its own port records.
    if (!EqualNoCase(port.monitor, monitor.name)) continue;
    for (const WString& u : used) {
      if (EqualNoCase(u, port.name)) return Fail(ERROR_PRINT_MONITOR_IN_USE);
    }
  }
  if (DriverUsesMonitor(monitor.name)) return Fail(ERROR_PRINT_MONITOR_IN_USE);
  // Uses the stored name that FindMonitor returned, not the caller's spelling, which may differ in
  // case.
  LSTATUS rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, (WString(kMonitorsKey) + u"\\" + monitor.name).c_str());
  return rc == ERROR_SUCCESS ? TRUE : Fail((DWORD)rc);
}

// MONITOR_INFO_1 / _2 in either character width.
template <typename Char, typename Info1, typename Info2>
BOOL EnumMonitorsImpl(const WString& server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  EnsureBuiltinMonitors();
  // Taken once outside pack, so the sizes and the records come from the same list however often
  // pack runs.
  std::vector<MonitorEntry> monitors = LoadMonitors();
  auto pack = [&](BYTE* base, size_t space, size_t* total) -> DWORD {
    size_t record = level == 1 ? sizeof(Info1) : sizeof(Info2);
    // Sets aside the block of fixed records at the front, with the strings counted beyond it. On a
    // 64-bit host MONITOR_INFO_1W is one pointer of 8 bytes, so three monitors take 24 bytes, with
    // records at offsets 0, 8 and 16.
    RecordArray<Char> strings(base, space, record * monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
      if (level == 1) {
        Info1 info{};
        info.pName = strings.String(Text<Char>(monitors[i].name));
        // With a null base the pass only adds up the space. With a base the copy is made
        // unconditionally, so the caller of pack must give room for the whole record block.
        if (base != nullptr) std::memcpy(base + i * record, &info, record);
      } else {
        Info2 info{};
        info.pName = strings.String(Text<Char>(monitors[i].name));
        info.pEnvironment = strings.String(Text<Char>(kDefaultEnvironment));
        info.pDLLName = strings.String(Text<Char>(monitors[i].driver));
        if (base != nullptr) std::memcpy(base + i * record, &info, record);
      }
    }
    *total = strings.Needed();
    return (DWORD)monitors.size();
  };
  return DeliverRecords(pack, buffer, size, needed, returned);
}

typedef BOOL(WINAPI* EnumPortsProc)(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                                    LPDWORD pcReturned);

// The ports a monitor module lists itself (level 2); false when the module
// cannot be loaded or leaves the listing to the spooler.
bool PortsOfModule(const MonitorEntry& monitor, std::vector<PortEntry>* out) {
  if (monitor.driver.empty()) return false;
  // Saved so that probing a module leaves the caller's last error as it was, whether or not the
  // module lists its ports.
  DWORD error = GetLastError();
  WString path = SystemDirectoryFile(monitor.driver);
  HMODULE module = nullptr;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    SetLastError(error);
    return false;
  }
  auto enumPorts = reinterpret_cast<EnumPortsProc>(reinterpret_cast<void*>(GetProcAddress(module, "EnumPortsW")));
  bool listed = false;
  if (enumPorts != nullptr) {
    // The first pass offers no buffer and learns the size; the later ones use the size last
    // reported. If 200 bytes are asked for and the list then grows to 260, the second pass fails
    // and the third succeeds. A monitor without ports may succeed at once with zero records.
    DWORD needed = 0, returned = 0;
    std::vector<BYTE> buffer;
    // The list may grow between the size query and the call.
    for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
      buffer.assign(needed, 0);
      listed = enumPorts(nullptr, 2, buffer.empty() ? nullptr : buffer.data(), (DWORD)buffer.size(), &needed,
                         &returned) != FALSE;
      // Only a short buffer is worth another try; after a different error the size in needed means
      // nothing.
      if (!listed && GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    if (listed) {
      auto* records = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
      for (DWORD i = 0; i < returned; ++i) {
        // The record's strings lie in buffer, so they are turned into strings of the entry's own
        // before it goes. The entry keeps both names: the registered one for finding the key and
        // the module's own for reporting.
        out->push_back(PortEntry{FromWide(records[i].pPortName), monitor.name, FromWide(records[i].pDescription),
                                 FromWide(records[i].pMonitorName)});
      }
    }
  }
  FreeLibrary(module);
  SetLastError(error);
  return listed;
}

// The description the local monitor gives its ports, in the user's language.
WString LocalPortDescription() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? WString(u"ローカル ポート")
                                                                    : WString(kLocalPortMonitor);
}

}  // namespace

// Does nothing once the monitor's key exists, so it can be called ahead of each operation. After
// the key has been deleted, the next such call writes it again with its eight ports.
void EnsureBuiltinMonitors() {
  if (FindMonitor(kLocalPortMonitor, nullptr)) return;
  RegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, WString(kMonitorsKey) + u"\\" + kLocalPortMonitor, KEY_ALL_ACCESS) !=
      ERROR_SUCCESS) {
    return;
  }
  WriteString(key.get(), u"Driver", u"localspl.dll");
  static const char16_t* const kPorts[] = {u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:",
                                           u"COM2:", u"COM3:", u"COM4:", u"FILE:"};
  for (const char16_t* port : kPorts) {
    RegKey portKey;
    // Creating "Ports\LPT1:" also creates the Ports key between, so that key needs no step of its
    // own.
    if (portKey.Create(key.get(), WString(u"Ports\\") + port, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
      WriteString(portKey.get(), u"Description", kLocalPortMonitor);
    }
  }
}

std::vector<MonitorEntry> LoadMonitors() {
  std::vector<MonitorEntry> monitors;
  RegKey root;
  if (root.Open(HKEY_LOCAL_MACHINE, kMonitorsKey, KEY_READ) != ERROR_SUCCESS) return monitors;
  for (const WString& name : SubkeyNames(root.get())) {
    RegKey key;
    MonitorEntry m;
    m.name = name;
    // A monitor whose key cannot be opened stays in the list with an empty driver, which
    // PortsOfModule takes as having no module to ask.
    if (key.Open(root.get(), name, KEY_READ) == ERROR_SUCCESS) ReadString(key.get(), u"Driver", &m.driver);
    monitors.push_back(m);
  }
  return monitors;
}

// Compares without regard to case. Pass null for out to test only for existence; out is written
// only on a match.
bool FindMonitor(const WString& name, MonitorEntry* out) {
  for (const MonitorEntry& m : LoadMonitors()) {
    if (EqualNoCase(m.name, name)) {
      if (out != nullptr) *out = m;
      return true;
    }
  }
  return false;
}

// Asks each monitor's module first and falls back to the Ports subkey when the module gives no
// list. PortsOfModule adds entries only when it returns true, so the fallback cannot list a port
// twice.
std::vector<PortEntry> LoadPorts() {
  std::vector<PortEntry> ports;
  for (const MonitorEntry& m : LoadMonitors()) {
    // The built-in monitor's module is never asked; its ports come from the registry.
    bool local = EqualNoCase(m.name, kLocalPortMonitor);
    if (!local && PortsOfModule(m, &ports)) continue;
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, WString(kMonitorsKey) + u"\\" + m.name + u"\\Ports", KEY_READ) != ERROR_SUCCESS) {
      continue;
    }
    for (const WString& name : SubkeyNames(key.get())) {
      PortEntry p{name, m.name, WString(), m.name};
      if (local) {
        // Replaces the stored description, which is always written in English, with the one for
        // the user's language.
        p.description = LocalPortDescription();
      } else {
        RegKey portKey;
        if (portKey.Open(key.get(), name, KEY_READ) == ERROR_SUCCESS) {
          ReadString(portKey.get(), u"Description", &p.description);
        }
      }
      ports.push_back(p);
    }
  }
  return ports;
}

std::vector<WString> PortsInUse() {
  std::vector<WString> used;
  RegKey root;
  if (root.Open(HKEY_LOCAL_MACHINE, kPrintersKey, KEY_READ) != ERROR_SUCCESS) return used;
  for (const WString& name : SubkeyNames(root.get())) {
    PrinterData printer;
    // A printer whose record cannot be read is skipped and holds no port.
    if (LoadPrinter(name, &printer) != ERROR_SUCCESS) continue;
    size_t at = 0;
    // Splits a comma-separated port list. "LPT1:,LPT2:" has 11 characters: the first piece is 0 to
    // 5, the second 6 to 11, and at then becomes 12 and ends the loop. Empty pieces are dropped,
    // and a port used by two printers appears twice.
    while (at <= printer.port.size()) {
      size_t comma = printer.port.find(u',', at);
      if (comma == WString::npos) comma = printer.port.size();
      if (comma > at) used.push_back(printer.port.substr(at, comma - at));
      at = comma + 1;
    }
  }
  return used;
}

bool IsLocalEnvironment(LPCWSTR environment) {
  // The null test must come first, as the next one reads the string. Null and empty both stand for
  // the local environment.
  return environment == nullptr || *environment == 0 || EqualNoCase(FromWide(environment), kDefaultEnvironment);
}

WString SystemDirectoryFile(const WString& file) { return u"C:\\Windows\\System32\\" + file; }

}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API BOOL WINAPI AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return AddMonitorImpl(FromWide(pName), Level, reinterpret_cast<const MONITOR_INFO_2W*>(pMonitors));
  });
}

QZHOST_API BOOL WINAPI AddMonitorA(LPSTR pName, DWORD Level, LPBYTE pMonitors) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // The level is checked before the buffer is read, as it decides which structure the buffer
    // holds.
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    const auto* a = reinterpret_cast<const MONITOR_INFO_2A*>(pMonitors);
    if (a == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    WString name = FromAnsi(a->pName), environment = FromAnsi(a->pEnvironment), dll = FromAnsi(a->pDLLName);
    // Points into the local strings above, which live until AddMonitorImpl returns.
    MONITOR_INFO_2W w{name.data(), a->pEnvironment == nullptr ? nullptr : environment.data(), dll.data()};
    return AddMonitorImpl(FromAnsi(pName), Level, &w);
  });
}

QZHOST_API BOOL WINAPI DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) {
  return Guarded<BOOL>(
      FALSE, [&]() -> BOOL { return DeleteMonitorImpl(FromWide(pName), pEnvironment, FromWide(pMonitorName)); });
}

QZHOST_API BOOL WINAPI DeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WString environment = FromAnsi(pEnvironment);
    return DeleteMonitorImpl(FromAnsi(pName), pEnvironment == nullptr ? nullptr : environment.c_str(),
                             FromAnsi(pMonitorName));
  });
}

QZHOST_API BOOL WINAPI EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumMonitorsImpl<char16_t, MONITOR_INFO_1W, MONITOR_INFO_2W>(FromWide(pName), Level, pMonitor, cbBuf,
                                                                        pcbNeeded, pcReturned);
  });
}

QZHOST_API BOOL WINAPI EnumMonitorsA(LPSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumMonitorsImpl<char, MONITOR_INFO_1A, MONITOR_INFO_2A>(FromAnsi(pName), Level, pMonitor, cbBuf, pcbNeeded,
                                                                    pcReturned);
  });
}

}  // extern "C"
