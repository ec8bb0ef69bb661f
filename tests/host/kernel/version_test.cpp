// Version queries answer for the pretended Windows version, with the
// hierarchical major/minor/service-pack comparison of VerifyVersionInfo.
#include "host_test.h"
#include "platform/kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

// The tests pretend a Windows version, through QzHostSetWindowsVersion or QZHOST_WINVER, and then
// read it back with GetVersionEx or compare against it with VerifyVersionInfoW. AtLeast and
// IsWorkstation build the two kinds of query used on a range of versions. The pretended version is
// shared by the whole process, so the fixture resets it after each of its tests; otherwise a later
// test would start from the previous one's version.
class VersionTest : public HostTest {
 protected:
  void TearDown() override {
    QzHostResetWindowsVersion();
    HostTest::TearDown();
  }
};

// The way the drivers ask "at least major.minor with service pack sp".
BOOL AtLeast(DWORD major, DWORD minor, WORD sp) {
  OSVERSIONINFOEXW v;
  std::memset(&v, 0, sizeof(v));
  v.dwOSVersionInfoSize = sizeof(v);
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.wServicePackMajor = sp;
  ULONGLONG mask = 0;
  // Each call adds one field's condition to the mask it is given and returns the result, so the
  // value has to be passed on from call to call.
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
}

// Compares the product type alone, for equality: a server and a domain controller both answer
// FALSE, and the zeroed version numbers play no part.
BOOL IsWorkstation() {
  OSVERSIONINFOEXW v;
  std::memset(&v, 0, sizeof(v));
  v.dwOSVersionInfoSize = sizeof(v);
  v.wProductType = VER_NT_WORKSTATION;
  return VerifyVersionInfoW(&v, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL));
}

TEST_F(VersionTest, DefaultIsWindows10Workstation) {
  OSVERSIONINFOEXW v;
  // The 0xCC fill makes a field that was not written show up as a wrong value. The size goes in
  // after the fill, which would overwrite it.
  std::memset(&v, 0xCC, sizeof(v));
  v.dwOSVersionInfoSize = sizeof(v);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwBuildNumber, 19045u);
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.wServicePackMajor, 0);
  EXPECT_EQ(v.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(v.szCSDVersion[0], 0);
}

TEST_F(VersionTest, RecordSizeDecidesWhatIsFilled) {
  OSVERSIONINFOEXW v;
  std::memset(&v, 0xCC, sizeof(v));
  // With the plain size the call must stop before wProductType, which then still holds the 0xCC
  // fill although the variable has room for it.
  v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(v.wProductType, 0xCC) << "the plain record ends before the extended fields";

  // No size, one byte less than the plain record and one more than the extended one: none matches
  // a record exactly, so each is refused.
  for (DWORD size : {0u, (DWORD)sizeof(OSVERSIONINFOW) - 1, (DWORD)sizeof(OSVERSIONINFOEXW) + 1}) {
    v.dwOSVersionInfoSize = size;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v))) << size;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  }

  OSVERSIONINFOEXA a;
  std::memset(&a, 0, sizeof(a));
  // The size of the extended ANSI record: 20 bytes of numbers, 128 of text and 8 of extended
  // fields.
  a.dwOSVersionInfoSize = 156;
  QzHostSetWindowsVersion(5, 1, 2600, VER_NT_WORKSTATION, 3, VER_PLATFORM_WIN32_NT);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&a)));
  EXPECT_EQ(a.dwMajorVersion, 5u);
  EXPECT_EQ(a.wServicePackMajor, 3);
  EXPECT_STREQ(a.szCSDVersion, "Service Pack 3");
}

// The classification the settings library makes: first a product-type test,
// then "at least" tests from 6.3 down to 5.1, one code per answer.
TEST_F(VersionTest, AtLeastQueriesAcrossVersions) {
  struct Case {
    DWORD major, minor;
    BYTE product;
    WORD sp;
    bool atLeast61, atLeast63, workstation;
  };
  const Case cases[] = {
      {10, 0, VER_NT_WORKSTATION, 0, true, true, true},  // 10.0 > 6.3 although minor 0 < 3
      {6, 3, VER_NT_SERVER, 0, true, true, false},
      {6, 2, VER_NT_WORKSTATION, 0, true, false, true},
      {6, 1, VER_NT_DOMAIN_CONTROLLER, 1, true, false, false},
      {6, 0, VER_NT_WORKSTATION, 2, false, false, true},
      {5, 1, VER_NT_WORKSTATION, 3, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " type " << (int)c.product);
    QzHostSetWindowsVersion(c.major, c.minor, 1000, c.product, c.sp, VER_PLATFORM_WIN32_NT);
    // The first row shows why fields are not compared one by one: 10.0 passes "at least 6.3"
    // because the greater major number settles it before the minor one counts.
    EXPECT_EQ(AtLeast(6, 1, 0) != FALSE, c.atLeast61);
    EXPECT_EQ(AtLeast(6, 3, 0) != FALSE, c.atLeast63);
    EXPECT_EQ(IsWorkstation() != FALSE, c.workstation);
    EXPECT_TRUE(AtLeast(c.major, c.minor, c.sp));
    // For 6.1 with service pack 1 this asks for 6.1 with service pack 2: major and minor are
    // equal, so 1 against 2 decides and fails.
    EXPECT_FALSE(AtLeast(c.major, c.minor, (WORD)(c.sp + 1))) << "service pack decides when the rest is equal";
  }
}

TEST_F(VersionTest, FailuresSayWhy) {
  SetLastError(0xdeadbeef);
  // Well-formed but not met, as the default major version is 10. The two queries below are
  // malformed instead and must give a different error.
  EXPECT_FALSE(AtLeast(11, 0, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_OLD_WIN_VERSION);

  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  SetLastError(0xdeadbeef);
  // The type mask is 0, so no field is chosen for comparison, whatever the conditions say.
  EXPECT_FALSE(VerifyVersionInfoW(&v, 0, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_ARGUMENTS);
  SetLastError(0xdeadbeef);
  // The reverse case: a field is chosen, but the mask holds no condition for it.
  EXPECT_FALSE(VerifyVersionInfoW(&v, VER_MAJORVERSION, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_ARGUMENTS);
}

TEST(VerSetConditionMask, ThreeBitsPerFieldOneFieldPerCall) {
  // A field's place is its type bit's number times three: minor is bit 0 and sits at 0, major is
  // bit 1 and sits at 3, product type is bit 7 and sits at 21.
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 0x1ull);
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 0x3ull << 3);
  EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL), 0x1ull << 21);
  // With several type bits only one field is set, as Windows does.
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION | VER_MINORVERSION, VER_EQUAL), 0x1ull << 3);
}

TEST_F(VersionTest, EnvironmentChoosesTheDefault) {
  // The parts are major, minor, build and product type. The last 3 is VER_NT_SERVER, not a service
  // pack.
  setenv("QZHOST_WINVER", "6.1.7601.3", 1);
  QzHostResetWindowsVersion();
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwBuildNumber, 7601u);
  EXPECT_EQ(v.wProductType, VER_NT_SERVER);
  // Cleared before TearDown resets the version, so that reset does not pick up 6.1 again for the
  // tests that follow.
  unsetenv("QZHOST_WINVER");
}

}  // namespace
