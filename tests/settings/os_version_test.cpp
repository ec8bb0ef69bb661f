// The OS version code on hosts that pretend to be various Windows versions.
#include "host_test.h"
#include "platform/kernel.h"
#include "settings/os_version.h"

namespace {

// Checks the Windows version code against a host whose reported version the tests can set. A table
// of systems runs through both functions: one gives -1 when its version checks fail, the other
// then falls back to the version record. A second test pins down the comparison rule behind those
// checks. The pretended version is set without any handle or object, so TearDown puts Windows 10
// back for whatever runs next.
class OsVersionTest : public HostTest {
 protected:
  void TearDown() override {
    QzHostSetWindowsVersion(10, 0, 19045, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
    HostTest::TearDown();
  }
};

// Verified codes are odd for workstations and even for servers and domain controllers: 6.0 gives
// 203 or 204. Windows 8.1 and 10 share 209, so the code cannot tell them apart. The platform
// matters too: 4.0 gives 102 on NT but -1 on Win32s.
TEST_F(OsVersionTest, CodesByVersion) {
  struct Case {
    const char* system;
    DWORD major;
    DWORD minor;
    BYTE productType;
    WORD servicePack;
    DWORD platform;
    int verified;  // VerifyOsVersionCode
    int code;      // GetOsVersionCode
  } cases[] = {
      {"Windows 10", 10, 0, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT, 209, 209},
      {"Server 2016", 10, 0, VER_NT_SERVER, 0, VER_PLATFORM_WIN32_NT, 210, 210},
      {"Windows 8.1", 6, 3, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT, 209, 209},
      {"Server 2012", 6, 2, VER_NT_SERVER, 0, VER_PLATFORM_WIN32_NT, 208, 208},
      {"Windows 7 SP1", 6, 1, VER_NT_WORKSTATION, 1, VER_PLATFORM_WIN32_NT, 205, 205},
      {"Vista", 6, 0, VER_NT_WORKSTATION, 2, VER_PLATFORM_WIN32_NT, 203, 203},
      {"Server 2008 DC", 6, 0, VER_NT_DOMAIN_CONTROLLER, 0, VER_PLATFORM_WIN32_NT, 204, 204},
      {"Server 2003", 5, 2, VER_NT_SERVER, 2, VER_PLATFORM_WIN32_NT, 202, 202},
      {"Windows XP", 5, 1, VER_NT_WORKSTATION, 3, VER_PLATFORM_WIN32_NT, 201, 201},
      // Below 5.1 every verification fails and the version record decides.
      {"Windows 2000", 5, 0, VER_NT_WORKSTATION, 4, VER_PLATFORM_WIN32_NT, -1, 103},
      {"Windows NT 4.0", 4, 0, VER_NT_WORKSTATION, 6, VER_PLATFORM_WIN32_NT, -1, 102},
      {"Windows 98", 4, 10, 0, 0, VER_PLATFORM_WIN32_WINDOWS, -1, 2},
      {"Windows NT 3.51", 3, 51, VER_NT_WORKSTATION, 5, VER_PLATFORM_WIN32_NT, -1, 101},
      {"Win32s", 4, 0, 0, 0, VER_PLATFORM_WIN32s, -1, -1},
  };
  for (const Case& c : cases) {
    QzHostSetWindowsVersion(c.major, c.minor, 1000, c.productType, c.servicePack, c.platform);
    EXPECT_EQ(VerifyOsVersionCode(), c.verified) << c.system;
    EXPECT_EQ(GetOsVersionCode(), c.code) << c.system;
  }
}

// The host contract the codes stand on: version tests compare major, minor
// and service pack in that order, not each field by itself.
TEST_F(OsVersionTest, VerifyVersionInfoComparesInOrder) {
  QzHostSetWindowsVersion(10, 0, 19045, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // Host 10.0 against 6.3 tells the two readings apart: taken alone, minor 0 is below 3 and would
  // fail, but major 10 above 6 has already decided.
  info.dwMajorVersion = 6;
  info.dwMinorVersion = 3;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  EXPECT_TRUE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask));

  info.dwMajorVersion = 11;
  info.dwMinorVersion = 0;
  // Overwrites any earlier error, so the code checked below must come from this call.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_OLD_WIN_VERSION);
}

}  // namespace
