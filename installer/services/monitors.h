// Print monitors and ports of the local spooler. Results 1/0 with the error
// of the failing call; names compare byte for byte.
#pragma once

#include "platform/spool_ports.h"

// AddMonitorA at level 2 under the processor's environment; 0 with
// ERROR_INVALID_ENVIRONMENT when the processor has none.
int AddLanguageMonitor(const char* name, const char* dll);
int AddPortMonitor(const char* name, const char* dll);
// Waits 1,000 ms, then deletes the monitor (the spooler may still hold it).
int DeleteMonitorDelayed(const char* name);
int DeleteMonitorByName(const char* name);
int MonitorExists(const char* name);
// MONITOR_INFO_1 records, or NULL; release with FreeSpoolerBuffer.
MONITOR_INFO_1A* EnumMonitorsInfo(DWORD* count);

// The monitor's own dialog adds the port; 1 only when AddPortA returns 1.
int AddPortWithMonitor(HWND owner, const char* monitor);
int DeletePortByName(const char* port);
// Deletes every port of the monitor; 0 at the first one that cannot go.
int DeletePortsOfMonitor(const char* monitor);
int PortBelongsToMonitor(const char* port, const char* monitor);
// PORT_INFO_2 records, or NULL; release with FreeSpoolerBuffer.
PORT_INFO_2A* EnumPortsInfo(DWORD* count);
