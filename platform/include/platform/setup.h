// SetupAPI device functions: device information sets, opening a device by its
// instance id, and its removal; the driver packages of the INF folder.
//
// On Windows this is the SDK's setupapi.h. On Linux these are our own
// declarations with the x64 layouts, implemented by libqzhost over the device
// entries of the host root (HKLM\SYSTEM\CurrentControlSet\Enum\<instance id>).
#pragma once

#include "platform/base.h"
#include "platform/kernel.h"

#ifdef _WIN32

#include <setupapi.h>

static_assert(sizeof(SP_DEVINFO_DATA) == 32, "x64 SP_DEVINFO_DATA");
static_assert(sizeof(SP_REMOVEDEVICE_PARAMS) == 16, "x64 SP_REMOVEDEVICE_PARAMS");

#else  // Linux host

// SetupAPI's own error codes (APPLICATION_ERROR_MASK | ERROR_SEVERITY_ERROR | n).
#define ERROR_NO_SUCH_DEVINST ((DWORD)0xE000020B)
#define ERROR_INVALID_CLASS_INSTALLER ((DWORD)0xE000020D)
#define ERROR_NO_ASSOCIATED_CLASS ((DWORD)0xE0000200)

typedef PVOID HDEVINFO;
typedef UINT DI_FUNCTION;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

#define DIOD_INHERIT_CLASSDRVS 0x00000002
#define DIOD_CANCEL_REMOVE 0x00000004

#define DIF_REMOVE 0x00000005
#define DI_REMOVEDEVICE_GLOBAL 0x00000001
#define DI_REMOVEDEVICE_CONFIGSPECIFIC 0x00000002

typedef struct _SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;
static_assert(sizeof(SP_DEVINFO_DATA) == 32);
static_assert(offsetof(SP_DEVINFO_DATA, DevInst) == 20);

typedef struct _SP_DEVINFO_LIST_DETAIL_DATA_A {
  DWORD cbSize;
  GUID ClassGuid;
  HANDLE RemoteMachineHandle;
  CHAR RemoteMachineName[263];
} SP_DEVINFO_LIST_DETAIL_DATA_A, *PSP_DEVINFO_LIST_DETAIL_DATA_A;
static_assert(offsetof(SP_DEVINFO_LIST_DETAIL_DATA_A, RemoteMachineHandle) == 24);

typedef struct _SP_CLASSINSTALL_HEADER {
  DWORD cbSize;
  DI_FUNCTION InstallFunction;
} SP_CLASSINSTALL_HEADER, *PSP_CLASSINSTALL_HEADER;

typedef struct _SP_REMOVEDEVICE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD Scope;
  DWORD HwProfile;
} SP_REMOVEDEVICE_PARAMS, *PSP_REMOVEDEVICE_PARAMS;
static_assert(sizeof(SP_REMOVEDEVICE_PARAMS) == 16);

extern "C" {

QZHOST_API HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags);
QZHOST_API BOOL WINAPI SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId, HWND hwndParent,
                                              DWORD OpenFlags, PSP_DEVINFO_DATA DeviceInfoData);
QZHOST_API BOOL WINAPI SetupDiGetDeviceInfoListDetailA(HDEVINFO DeviceInfoSet,
                                                       PSP_DEVINFO_LIST_DETAIL_DATA_A DeviceInfoSetDetailData);
QZHOST_API BOOL WINAPI SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                     PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                                     DWORD ClassInstallParamsSize);
QZHOST_API BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                                 PSP_DEVINFO_DATA DeviceInfoData);
QZHOST_API BOOL WINAPI SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData);
QZHOST_API BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

// Driver packages in the INF folder (<Windows>\INF): a package copied there
// is named oem<N>.inf, with the precompiled oem<N>.PNF beside it.
#define SPOST_NONE 0
#define SPOST_PATH 1
#define SPOST_URL 2
#define SP_COPY_REPLACEONLY 0x0000002
#define SP_COPY_NOOVERWRITE 0x0000008
#define SP_COPY_OEMINF_CATALOG_ONLY 0x0040000

QZHOST_API BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                                        DWORD CopyStyle, PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                                        PDWORD RequiredSize, PSTR* DestinationInfFileNameComponent);

}  // extern "C"

#endif  // _WIN32

#ifndef _WIN32

extern "C" {

// Copies a file to the target path (overwriting it). The host's packages are
// never compressed, so a NULL or any compression type copies as it is.
// ERROR_SUCCESS, or the error of the failing open, read or write.
QZHOST_API DWORD WINAPI SetupDecompressOrCopyFileA(PCSTR SourceFileName, PCSTR TargetFileName, PUINT CompressionType);

}  // extern "C"

#endif  // !_WIN32

// What SetupAPI tells about an INF file: its style and, for a package in the
// INF folder, the name and catalog it had before it was copied there. The
// version data is opaque: only the queries below read it.
#ifndef _WIN32

#define INFINFO_INF_SPEC_IS_HINF 1
#define INFINFO_INF_NAME_IS_ABSOLUTE 2
#define INFINFO_DEFAULT_SEARCH 3
#define INFINFO_REVERSE_DEFAULT_SEARCH 4
#define INFINFO_INF_PATH_LIST_SEARCH 5

#define INF_STYLE_NONE 0x00000000
#define INF_STYLE_OLDNT 0x00000001
#define INF_STYLE_WIN4 0x00000002

#define SUOI_FORCEDELETE 0x00000001

#define ERROR_WRONG_INF_STYLE ((DWORD)0xE0000100)

typedef struct _SP_INF_INFORMATION {
  DWORD InfStyle;
  DWORD InfCount;
  BYTE VersionData[1];
} SP_INF_INFORMATION, *PSP_INF_INFORMATION;

typedef struct _SP_ORIGINAL_FILE_INFO_A {
  DWORD cbSize;
  CHAR OriginalInfName[MAX_PATH];
  CHAR OriginalCatalogName[MAX_PATH];
} SP_ORIGINAL_FILE_INFO_A, *PSP_ORIGINAL_FILE_INFO_A;

// Only passed on as NULL by the package.
struct _SP_ALTPLATFORM_INFO_V2;
typedef struct _SP_ALTPLATFORM_INFO_V2* PSP_ALTPLATFORM_INFO;

extern "C" {

QZHOST_API BOOL WINAPI SetupGetInfInformationA(LPCVOID InfSpec, DWORD SearchControl, PSP_INF_INFORMATION ReturnBuffer,
                                               DWORD ReturnBufferSize, PDWORD RequiredSize);
QZHOST_API BOOL WINAPI SetupQueryInfOriginalFileInformationA(PSP_INF_INFORMATION InfInformation, UINT InfIndex,
                                                             PSP_ALTPLATFORM_INFO AlternatePlatformInfo,
                                                             PSP_ORIGINAL_FILE_INFO_A OriginalFileInfo);
// InfFileName is the name of a package in the INF folder, without a path.
QZHOST_API BOOL WINAPI SetupUninstallOEMInfA(PCSTR InfFileName, DWORD Flags, PVOID Reserved);

}  // extern "C"

#endif  // !_WIN32

static_assert(sizeof(SP_INF_INFORMATION) == 12, "x64 SP_INF_INFORMATION");
static_assert(offsetof(SP_INF_INFORMATION, VersionData) == 8, "SP_INF_INFORMATION.VersionData at 8");
static_assert(sizeof(SP_ORIGINAL_FILE_INFO_A) == 524, "x64 SP_ORIGINAL_FILE_INFO_A");
static_assert(offsetof(SP_ORIGINAL_FILE_INFO_A, OriginalCatalogName) == 264,
              "SP_ORIGINAL_FILE_INFO_A.OriginalCatalogName at 264");
