// The print monitors of the host spooler and their ports: one key per
// monitor under HKLM\SYSTEM\CurrentControlSet\Control\Print\Monitors with its
// "Driver" module, and the monitor's ports under its "Ports" subkey, each
// with a "Description" (as monitors keep their own port lists). A module
// that exports EnumPortsW lists its ports itself, as Windows asks each
// monitor for them.
#pragma once

#include "spooler/spooler_internal.h"

#include <vector>

namespace qzspool {

extern const char16_t kMonitorsKey[];
// The monitor every machine has, with the parallel, serial and file ports.
extern const char16_t kLocalPortMonitor[];

struct MonitorEntry {
  WString name;
  WString driver;  // module file in the system directory
};

struct PortEntry {
  WString name;
  WString monitor;  // the registered monitor the port's key lies under
  WString description;
  WString reportedMonitor;  // the monitor name the port's records give
};

// Creates the built-in monitor and its ports when the root has none yet.
void EnsureBuiltinMonitors();
std::vector<MonitorEntry> LoadMonitors();
bool FindMonitor(const WString& name, MonitorEntry* out);
std::vector<PortEntry> LoadPorts();
// The names of every port some printer prints to.
std::vector<WString> PortsInUse();

// The local environment's canonical name for a NULL or named environment;
// false for another environment.
bool IsLocalEnvironment(LPCWSTR environment);

// "C:\Windows\System32\<file>".
WString SystemDirectoryFile(const WString& file);

}  // namespace qzspool
