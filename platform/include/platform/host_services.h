// Host-side API of the simulated system services: the virtual clock, the
// services and their scripted state changes, device entries, machine
// restarts and the answers of the port monitors' add-port step. Not part of
// the Win32 surface; never used by package code.
#pragma once

#ifndef _WIN32

#include "platform/base.h"

extern "C" {

// With the virtual clock on, Sleep returns at once and moves the clock on by
// its time, and every GetTickCount call moves it on by one millisecond (a
// query costs time), so a program that polls with a time limit always ends.
// Off by default; per process.
QZHOST_API void QzHostUseVirtualClock(BOOL on);
QZHOST_API void QzHostAdvanceClock(DWORD milliseconds);

// Services of the host root. Every root has the "Spooler" service, running.
// While the spooler is not running every spooler call fails with
// RPC_S_SERVER_UNAVAILABLE, the host's own spooler set-up calls included.
//
// A script says how the next stop or start request plays out: the service
// reports the pending state with waitHint for pendingQueries status queries
// (INFINITE: it never leaves it), then the final state; a controlError other
// than 0 refuses the request with that error. The default script finishes at
// once. The script stays until it is replaced.
typedef struct QzHostServiceScript {
  DWORD pendingQueries;
  DWORD waitHint;
  DWORD controlError;
} QzHostServiceScript;
QZHOST_API BOOL QzHostSetServiceScript(LPCWSTR service, const QzHostServiceScript* script);
// Puts the service into a state directly (SERVICE_STOPPED, SERVICE_RUNNING,
// a pending state that stays); creates the service when it is missing.
QZHOST_API BOOL QzHostSetServiceState(LPCWSTR service, DWORD state);
QZHOST_API DWORD QzHostGetServiceState(LPCWSTR service);
// Counts of the requests the service received since the root was set.
QZHOST_API DWORD QzHostGetServiceControlCount(LPCWSTR service);

// The machine restarts: moves and deletions recorded with
// MOVEFILE_DELAY_UNTIL_REBOOT happen, services marked for deletion go, and
// every service is back in its running state.
QZHOST_API void QzHostRestartMachine(void);

// A device entry (HKLM\SYSTEM\CurrentControlSet\Enum\<instanceId>) of the
// given setup class, e.g. "{4D36E979-E325-11CE-BFC1-08002BE10318}".
QZHOST_API BOOL QzHostAddDevice(LPCWSTR instanceId, LPCWSTR classGuid);
QZHOST_API BOOL QzHostDeviceExists(LPCWSTR instanceId);

// Whether the process token's privilege (e.g. u"SeShutdownPrivilege") is
// enabled. The token holds the privileges of an administrator, all disabled
// but SeChangeNotifyPrivilege, until AdjustTokenPrivileges enables them.
QZHOST_API BOOL QzHostPrivilegeEnabled(LPCWSTR privilege);

// Whether the user of the host's processes is a member of BUILTIN\Administrators
// (S-1-5-32-544) as CheckTokenMembership sees it (default TRUE; back to TRUE
// when the host root changes).
QZHOST_API void QzHostSetUserAdministrator(BOOL isAdministrator);

// The processor architecture GetSystemInfo reports (default
// PROCESSOR_ARCHITECTURE_AMD64).
QZHOST_API void QzHostSetProcessorArchitecture(WORD architecture);

// The answer the user gives to the add-port dialog of a port monitor module:
// the new port's name, or NULL for Cancel (the default).
QZHOST_API void QzHostSetAddPortAnswer(LPCWSTR monitor, LPCWSTR portName);
QZHOST_API BOOL QzHostGetAddPortAnswer(LPCWSTR monitor, LPWSTR portName, DWORD size);

// The last session end or restart ExitWindowsEx accepted on this root: its
// flags and reason; FALSE when none was asked for. The host records the
// request and ends nothing (QzHostRestartMachine plays the restart).
QZHOST_API BOOL QzHostGetShutdownRequest(UINT* flags, DWORD* reason);

}  // extern "C"

extern "C" {

// The Plug-and-Play driver updates asked for through
// UpdateDriverForPlugAndPlayDevicesA since the root was set, in order.
typedef struct QzHostPnpUpdate {
  WCHAR hardwareId[260];
  WCHAR infPath[260];
  DWORD flags;
  BOOL result;  // what the call returned
} QzHostPnpUpdate;
QZHOST_API DWORD QzHostGetPnpUpdateCount(void);
QZHOST_API BOOL QzHostGetPnpUpdate(DWORD index, QzHostPnpUpdate* update);

}  // extern "C"

#endif  // !_WIN32
