// The operating-system version code that version-dependent paths of both
// drivers branch on.
#include "settings/os_version.h"

#include "platform/kernel.h"

#include <cstring>

namespace {

// Turns the running Windows version into one code that callers can compare with a threshold.
// GetOsVersionCode first asks VerifyOsVersionCode, which probes downwards from the newest known
// version, and turns to GetVersionExW only when no probe matches. The product type then separates
// workstation codes from server codes.
bool IsWorkstation() {
  OSVERSIONINFOEXW info;
  memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  info.wProductType = VER_NT_WORKSTATION;
  ULONGLONG mask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
  return VerifyVersionInfoW(&info, VER_PRODUCT_TYPE, mask) != FALSE;
}

bool IsAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW info;
  memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  info.wServicePackMajor = 0;
  ULONGLONG mask = 0;
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

// Workstation systems get the odd code, servers the even one above it.
int ByProductType(BYTE productType, int workstationCode) {
  if (productType == VER_NT_WORKSTATION) return workstationCode;
  if (productType == VER_NT_DOMAIN_CONTROLLER || productType == VER_NT_SERVER) return workstationCode + 1;
  return -1;
}

}  // namespace

int VerifyOsVersionCode() {
  struct Step {
    DWORD major;
    DWORD minor;
    int code;
  };
  // Must stay sorted from newest to oldest: the test is "at least", so an older entry placed first
  // would catch every later system. A 6.1 server fails the first two steps and gets 205 + 1 = 206.
  static const Step kSteps[] = {{6, 3, 209}, {6, 2, 207}, {6, 1, 205}, {6, 0, 203}, {5, 1, 201}};
  const int serverOffset = IsWorkstation() ? 0 : 1;
  for (const Step& step : kSteps) {
    if (IsAtLeast(step.major, step.minor)) return step.code + serverOffset;
  }
  return -1;
}

// Returns -1 for an unknown system, which a test such as "below the Vista code" takes for an old
// one.
int GetOsVersionCode() {
  int code = VerifyOsVersionCode();
  if (code != -1) return code;

  OSVERSIONINFOEXW info;
  memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return -1;

  switch (info.dwMajorVersion) {
    case 3:
      return 101;
    case 4:
      // NT 4 and the Windows 95 family share major version 4, so the platform id has to tell them
      // apart.
      if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return 102;
      if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 2;
      return -1;
    case 5:
      if (info.dwMinorVersion == 0) return 103;
      if (info.dwMinorVersion == 1) return 104;
      // 5.2 shares its base code with 5.1, giving 201 for a workstation and 202 for a server, the
      // same as the probing path.
      if (info.dwMinorVersion == 2) return ByProductType(info.wProductType, 201);
      return -1;
    case 6:
      if (info.dwMinorVersion == 0) return ByProductType(info.wProductType, 203);
      if (info.dwMinorVersion == 1) return ByProductType(info.wProductType, 205);
      if (info.dwMinorVersion == 2) return ByProductType(info.wProductType, 207);
      return -1;
    default:
      return -1;
  }
}
