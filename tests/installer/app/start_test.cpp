// What the installer decides at start: the model index from its command line
// and settings file, and the OsCode from the Windows version.
#include "installer/app/command_line.h"
#include "installer/app/os_version.h"

#include "installer_fixture.h"

namespace {

// Checks with tables of inputs which model index, model count and system code the installer
// settles on at start. The index cases pass the command line and the count directly, the count
// cases write DrvSetup.ini into the simulated machine, and the system cases set a simulated
// Windows version. That version is host state, so TearDown resets it before the base class cleans
// up.
class StartTest : public InstallerTest {
 protected:
  void TearDown() override {
    QzHostResetWindowsVersion();
    InstallerTest::TearDown();
  }
};

TEST_F(StartTest, ModelIndexFromTheCommandLine) {
  const struct {
    const char* commandLine;
    int maxCount;
    int want;
  } cases[] = {
      {"", 31, 17},     {"I17", 31, 17},
      {"U17", 31, 17},  {"N17", 31, 17},
      {"I17x", 31, 17}, {"I-1", 31, 17},
      {"I", 31, 0},     {"I 5", 31, 5},
      {"I+3", 31, 3},   {"I30", 31, 30},
      {"I31", 31, 17},  {"I3", 0, 17},
      {"i17", 31, 17},  {"I99999999999999999999", 31, 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ModelIndexFromCommandLine(c.commandLine, c.maxCount), c.want) << c.commandLine << "/" << c.maxCount;
  }
}

TEST_F(StartTest, MaxCountFromDrvSetupIni) {
  EXPECT_EQ(ReadMaxCount("C:\\Setup"), 0);  // no file
  WriteFileAt("C:\\Setup\\DrvSetup.ini", "[Printer]\r\nMaxCount=abc\r\n");
  // Text that is no number reads as 0, just like the missing file.
  EXPECT_EQ(ReadMaxCount("C:\\Setup"), 0);
  WriteFileAt("C:\\Setup\\DrvSetup.ini", "[printer]\r\nmaxcount=31\r\n");
  EXPECT_EQ(ReadMaxCount("C:\\Setup"), 31);
}

TEST_F(StartTest, OsCodeByVersion) {
  // The numbers alone do not decide: 4.0 is refused on NT but merely unknown on Win32s, and 5.2 is
  // XP or Server 2003 by product type. Version 11.0 is unknown without being refused.
  const struct {
    DWORD major, minor, build;
    BYTE product;
    DWORD platform;
    int code;
    bool refused;
  } cases[] = {
      {4, 0, 1381, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsUnknown, true},        // NT 4.0
      {4, 10, 2222, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_WINDOWS, kOsUnknown, true},  // 98
      {4, 0, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32s, kOsUnknown, false},
      {5, 0, 2195, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsWindows2000, false},
      {5, 1, 2600, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsWindowsXp, false},
      {5, 2, 3790, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsWindowsXp, false},  // XP x64
      {5, 2, 3790, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, kOsServer2003, false},
      {6, 0, 6002, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsVista, false},
      {6, 1, 7601, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, kOsServer2008R2, false},
      {6, 3, 9600, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsWindows81, false},
      {6, 4, 9800, VER_NT_DOMAIN_CONTROLLER, VER_PLATFORM_WIN32_NT, kOsServer2012R2, false},
      {10, 0, 19045, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsWindows10, false},
      {10, 0, 22631, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsWindows10, false},  // 11
      {10, 0, 17763, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, kOsServer2016, false},      // Server 2019
      {11, 0, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, kOsUnknown, false},
  };
  for (const auto& c : cases) {
    QzHostSetWindowsVersion(c.major, c.minor, c.build, c.product, 0, c.platform);
    // Starts as the opposite of the expected answer, so the check passes only if DetectOsCode
    // writes the flag in both cases.
    bool refused = !c.refused;
    EXPECT_EQ(DetectOsCode(&refused), c.code) << c.major << "." << c.minor << "." << c.build;
    EXPECT_EQ(refused, c.refused) << c.major << "." << c.minor;
  }
}

}  // namespace
