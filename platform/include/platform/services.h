// Service control manager: opening services, their status, stop and start
// requests and deletion.
//
// On Windows this is the SDK's winsvc.h. On Linux these are our own
// declarations, implemented by libqzhost over the services of the host root.
#pragma once

#include "platform/base.h"
#include "platform/kernel.h"

#ifdef _WIN32

#include <winsvc.h>

// Seven 4-byte DWORDs make 28 bytes. The Linux branch checks its own declaration against the same
// number, so both builds agree on the record.
static_assert(sizeof(SERVICE_STATUS) == 28, "SERVICE_STATUS");

#else  // Linux host

#ifndef ERROR_SERVICE_MARKED_FOR_DELETE
// The guards in this group keep values that base.h or kernel.h already defined. This one is the
// answer for a service whose deletion is pending.
#define ERROR_SERVICE_MARKED_FOR_DELETE 1072L
#endif
#ifndef ERROR_SERVICE_CANNOT_ACCEPT_CTRL
#define ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061L
#endif
#ifndef ERROR_DEPENDENT_SERVICES_RUNNING
// A stop request is refused with this code while other running services depend on the target.
#define ERROR_DEPENDENT_SERVICES_RUNNING 1051L
#endif
#ifndef ERROR_SERVICE_DISABLED
#define ERROR_SERVICE_DISABLED 1058L
#endif
#ifndef ERROR_INVALID_SERVICE_CONTROL
#define ERROR_INVALID_SERVICE_CONTROL 1052L
#endif
// What a caller of a stopped spooler receives: the RPC server is not there.
#ifndef RPC_S_SERVER_UNAVAILABLE
#define RPC_S_SERVER_UNAVAILABLE 1722L
#endif

// One handle type serves both the manager and a single service, so the compiler does not notice
// when one is passed for the other.
DECLARE_HANDLE(SC_HANDLE);
typedef SC_HANDLE* LPSC_HANDLE;

#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004
#define SC_MANAGER_LOCK 0x0008
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020
// 0xF0000, the standard rights, plus 0x3F, the sum of the six rights above.
#define SC_MANAGER_ALL_ACCESS 0xF003F

#define SERVICE_QUERY_CONFIG 0x0001
#define SERVICE_CHANGE_CONFIG 0x0002
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008
#define SERVICE_START 0x0010
#define SERVICE_STOP 0x0020
#define SERVICE_PAUSE_CONTINUE 0x0040
#define SERVICE_INTERROGATE 0x0080
#define SERVICE_USER_DEFINED_CONTROL 0x0100
// 0xF0000 plus 0x1FF, which covers the nine service rights above.
#define SERVICE_ALL_ACCESS 0xF01FF

// States are plain numbers, not bits: SERVICE_STOP_PENDING is 3, which is also 1 | 2. Compare them
// with ==, never with AND.
#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004
#define SERVICE_CONTINUE_PENDING 0x00000005
#define SERVICE_PAUSE_PENDING 0x00000006
#define SERVICE_PAUSED 0x00000007

// Requests for ControlService. They overlap the state numbers (4 is both INTERROGATE and RUNNING),
// so the two sets must not be mixed.
#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_CONTROL_PAUSE 0x00000002
#define SERVICE_CONTROL_CONTINUE 0x00000003
#define SERVICE_CONTROL_INTERROGATE 0x00000004

// A bit of dwControlsAccepted. Test it with AND, since other bits may be set beside it.
#define SERVICE_ACCEPT_STOP 0x00000001

#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
#define SERVICE_KERNEL_DRIVER 0x00000001

// A snapshot of the service at the time of the call; it does not follow later changes.
typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  // Carries meaning only when dwWin32ExitCode is ERROR_SERVICE_SPECIFIC_ERROR.
  DWORD dwServiceSpecificExitCode;
  // Grows while a pending start or stop makes progress. Together with dwWaitHint, in milliseconds,
  // it lets a waiting caller tell slow work from a hang.
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;
static_assert(sizeof(SERVICE_STATUS) == 28);

extern "C" {

// First step of the sequence: the manager handle is needed for OpenService. NULL means failure,
// with the reason in GetLastError.
QZHOST_API SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess);
QZHOST_API SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess);
QZHOST_API SC_HANDLE WINAPI OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess);
QZHOST_API SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess);
QZHOST_API BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
// Success means that the request was accepted, not that the service has stopped. Poll
// QueryServiceStatus until SERVICE_STOPPED before relying on it.
QZHOST_API BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus);
// Returns without waiting for the service to be running; the state may still be
// SERVICE_START_PENDING.
QZHOST_API BOOL WINAPI StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors);
QZHOST_API BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors);
// Marks the service for deletion. The entry goes away once it is stopped and its open handles are
// closed, so the caller still has to close hService.
QZHOST_API BOOL WINAPI DeleteService(SC_HANDLE hService);
// Closes manager and service handles alike; each needs its own call.
QZHOST_API BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject);

}  // extern "C"

#endif  // _WIN32
