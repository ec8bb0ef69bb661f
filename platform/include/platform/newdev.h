// Plug and Play driver updates: UpdateDriverForPlugAndPlayDevicesA.
//
// On Windows this is the SDK's newdev.h. On Linux the host records every
// call (host_services.h: QzHostGetPnpUpdateCount, QzHostGetPnpUpdate) and
// answers over the device entries of the host root.
#pragma once

#include "platform/base.h"

#ifdef _WIN32

#include <newdev.h>

#else  // Linux host

#define INSTALLFLAG_FORCE 0x00000001
#define INSTALLFLAG_READONLY 0x00000002
#define INSTALLFLAG_NONINTERACTIVE 0x00000004
#define INSTALLFLAG_BITS 0x00000007

extern "C" {

// Installs the INF's driver on the present devices of the hardware id. The
// host's devices are the entries HKLM\SYSTEM\CurrentControlSet\Enum\<hardware
// id>\<instance>: TRUE when there is at least one (with *bRebootRequired
// FALSE), FALSE with ERROR_NO_SUCH_DEVINST when there is none,
// ERROR_FILE_NOT_FOUND when the INF is missing, ERROR_INVALID_FLAGS for flags
// outside INSTALLFLAG_BITS, ERROR_INVALID_PARAMETER for a missing argument.
QZHOST_API BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND hwndParent, LPCSTR HardwareId, LPCSTR FullInfPath,
                                                          DWORD InstallFlags, PBOOL bRebootRequired);

}  // extern "C"

#endif  // _WIN32
