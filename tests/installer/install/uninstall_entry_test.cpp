// The package's uninstall entry, seen as the whole machine's difference.
#include "installer/sequences/uninstall_entry.h"

#include "installer_fixture.h"
#include "machine_state.h"
#include "platform/host_modules.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace {

// Each test gets a UI language of 0x0409 and the Windows keys, in a registry that the base fixture
// has already prepared. The language and the program path are settings of the host, so TearDown
// puts them back for the tests that follow.
class UninstallEntryTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    QzHostSetUiLanguage(0x0409);
    machine_state::AddWindowsKeys();
  }
  void TearDown() override {
    QzHostSetUiLanguage(0x0411);
    QzHostSetProgramPath(nullptr);
    InstallerTest::TearDown();
  }
};

constexpr char kKey[] = "reg HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QZ907R";

// The test compares captures of the machine, not single values. A stray key or value written
// beside the entry shows up as an extra line in the difference, and anything the delete leaves
// behind makes the last capture differ from the first.
TEST_F(UninstallEntryTest, WritesTheEntryOnceAndDeletesIt) {
  // A folder with blanks: the command stays one quoted path.
  QzHostSetProgramPath(u"C:\\Program Files\\KOVA Setup\\DrvSetup.exe");
  std::string before = machine_state::Capture();
  EXPECT_EQ(UninstallEntryExists(), 0);

  EXPECT_EQ(WriteUninstallEntry(), ERROR_SUCCESS);
  EXPECT_EQ(UninstallEntryExists(), 1);
  std::string key = kKey;
  std::string after = machine_state::Capture();
  // Backslashes are doubled twice here, once by the capture and once by C++. The stored command is
  // the path with one pair of quotes around it, which keeps the blanks in "Program Files" and
  // "KOVA Setup" from splitting it.
  EXPECT_EQ(machine_state::Mismatch(machine_state::Difference(before, after),
                                    {
                                        "+ " + key,
                                        "+ " + key + " [DisplayName] REG_SZ \"KOVA QZ907R Printer Driver\"",
                                        "+ " + key +
                                            " [UninstallString] REG_SZ "
                                            "\"\\\"C:\\\\Program Files\\\\KOVA Setup\\\\DrvSetup.exe\\\"\"",
                                        "+ " + key + " [HelpLink] REG_SZ \"https://*",
                                        "+ " + key + " [DisplayVersion] REG_SZ \"13.0.0.30\"",
                                        "+ " + key + " [Publisher] REG_SZ \"KOVA\"",
                                    }),
            "");

  // Written again over itself: the same entry.
  EXPECT_EQ(WriteUninstallEntry(), ERROR_SUCCESS);
  // A repeated write succeeds and must leave the capture identical to the character, so running it
  // twice needs no delete in between.
  EXPECT_EQ(machine_state::Capture(), after);

  EXPECT_EQ(DeleteUninstallEntry(), ERROR_SUCCESS);
  EXPECT_EQ(UninstallEntryExists(), 0);
  EXPECT_EQ(machine_state::Capture(), before);
  // A second delete is not silent: with the key gone it returns ERROR_FILE_NOT_FOUND, so a caller
  // that accepts an absent entry has to accept this code too.
  EXPECT_EQ(DeleteUninstallEntry(), ERROR_FILE_NOT_FOUND);
}

TEST_F(UninstallEntryTest, TheVersionIsTheProgramsOwnInAnySpelling) {
  // The program's file is not even in the drive tree: its own image answers.
  for (const char16_t* program : {u"C:\\DrvSetup\\DrvSetup.exe", u"c:\\drvsetup\\DRVSETUP.EXE"}) {
    QzHostSetProgramPath(program);
    EXPECT_STREQ(GetInstallerFileVersion(), "13.0.0.30");
  }
  // Another module's file without a version resource has none.
  WriteFileAt("C:\\DrvSetup\\Other.exe", "not a module");
  // Zero is how GetFileVersionInfoSizeA reports failure. The file exists by now, so the result
  // comes from its content and not from a wrong path.
  DWORD handle = 0xdeadbeef;
  EXPECT_EQ(GetFileVersionInfoSizeA("C:\\DrvSetup\\Other.exe", &handle), 0u);
}

}  // namespace
