// Version tests through VerifyVersionInfoW, and the OsCode table.
#include "installer/app/os_version.h"

#include "platform/kernel.h"

// Asks VerifyVersionInfoW about version bounds and the product type and turns the answers into one
// OsCode. DetectOsCode first takes the major version from GetVersionExA; for 6 and 10 it goes on
// through IsClientAtLeast and IsServerAtLeast, which join the product type test with the version
// test.
int IsWindowsVersionOrGreater(unsigned major, unsigned minor, unsigned servicePackMajor) {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof(wanted);
  wanted.dwMajorVersion = major;
  wanted.dwMinorVersion = minor;
  wanted.wServicePackMajor = (WORD)servicePackMajor;
  DWORDLONG mask = 0;
  // The parts are compared in order of weight, so 10.0 passes a test for 6.3 although its minor
  // version is lower.
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) ? 1 : 0;
}

int IsWindowsServer() {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof(wanted);
  wanted.wProductType = VER_NT_WORKSTATION;
  DWORDLONG mask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
  // Equality with workstation is tested, so a domain controller counts as a server too.
  return VerifyVersionInfoW(&wanted, VER_PRODUCT_TYPE, mask) ? 0 : 1;
}

int IsClientAtLeast(unsigned major, unsigned minor) {
  return !IsWindowsServer() && IsWindowsVersionOrGreater(major, minor, 0) ? 1 : 0;
}

int IsServerAtLeast(unsigned major, unsigned minor) {
  return IsWindowsServer() && IsWindowsVersionOrGreater(major, minor, 0) ? 1 : 0;
}

int DetectOsCode(bool* refused) {
  *refused = false;
  OSVERSIONINFOEXA info{};
  // This size announces the extended structure, whose wProductType the 5.2 case reads.
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return kOsUnknown;
  switch (info.dwMajorVersion) {
    case 4:
      *refused = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || info.dwPlatformId == VER_PLATFORM_WIN32_NT;
      return kOsUnknown;
    case 5:
      if (info.dwMinorVersion == 1) return kOsWindowsXp;
      // Server 2003 and 64-bit XP share version 5.2, so the product type decides.
      if (info.dwMinorVersion == 2) return info.wProductType == VER_NT_WORKSTATION ? kOsWindowsXp : kOsServer2003;
      return kOsWindows2000;
    case 6: {
      // Newest first: the first test that holds decides.
      const struct {
        unsigned minor;
        bool server;
        int code;
      } rows[] = {{3, true, kOsServer2012R2}, {3, false, kOsWindows81},   {2, true, kOsServer2012},
                  {2, false, kOsWindows8},    {1, true, kOsServer2008R2}, {1, false, kOsWindows7},
                  {0, true, kOsServer2008},   {0, false, kOsVista}};
      // The tests mean "at least": a 6.1 workstation fails the rows for 3 and 2 and the 2008 R2
      // row, then gets kOsWindows7. In reverse order the Vista row would catch it.
      for (const auto& row : rows) {
        if (row.server ? IsServerAtLeast(6, row.minor) : IsClientAtLeast(6, row.minor)) return row.code;
      }
      return kOsUnknown;
    }
    case 10:
      if (IsClientAtLeast(10, 0)) return kOsWindows10;
      if (IsServerAtLeast(10, 0)) return kOsServer2016;
      return kOsUnknown;
    default:
      return kOsUnknown;
  }
}
