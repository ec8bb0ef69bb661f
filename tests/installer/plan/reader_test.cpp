// The readers of the per-model driver INI, over files in the host root.
#include "installer/plan/install_plan.h"

#include "installer/app/model_table.h"
#include "installer_fixture.h"

#include <fstream>
#include <sstream>

namespace {

// Has no backslash at its end; the readers add it when they join a folder to it.
constexpr char kAppDirectory[] = "C:\\Setup";
constexpr char kInstallIni[] = "C:\\Setup\\QZ907R\\64DRV.INI";

// One plan and one array of kinds serve all reads of a test. A second Read therefore starts from
// filled fields, which is what lets the tests see whether old values are cleared.
class PlanReaderTest : public InstallerTest {
 protected:
  // Reads the install variant, then the named section.
  void Read(const char* section = "QZ907R", int mode = kSetupModeInstall) {
    ASSERT_EQ(ReadInstallPlan(&plan_, kDefaultModelIndex, mode, kAppDirectory), 1);
    // A null section stops after the driver list, for tests whose INI has no driver section to
    // read.
    if (section != nullptr) {
      ASSERT_EQ(ReadDriverSection(&plan_, section, kAppDirectory, kinds_), 1);
    }
  }
  InstallPlan plan_;
  CString kinds_[kInterfaceKindCount];
};

TEST_F(PlanReaderTest, DriverListEndsAtTheFirstEmptyKey) {
  WriteFileAt(
      kInstallIni,
      "[Driver]\r\nDriverName1=A,SA\r\nDriverName2=B, S B\r\nDriverName4=D,SD\r\nSourceFilePath=QZ907R\\Driver\r\n");
  Read(nullptr);
  // DriverName3 is absent, so the count stops at 2 and DriverName4 is not reached.
  EXPECT_EQ(plan_.DriverCount, 2);
  EXPECT_EQ(std::string(plan_.DriverListTexts[1]), "B");
  // Written as " S B": the section name loses its inner blank as well as the leading one.
  EXPECT_EQ(std::string(plan_.DriverSections[1]), "SB");
  EXPECT_TRUE(plan_.DriverSections[2].IsEmpty());
  EXPECT_EQ(std::string(plan_.SourcePath), "C:\\Setup\\QZ907R\\Driver");
  EXPECT_EQ(std::string(plan_.IniFileName), ".\\QZ907R\\64DRV.INI");

  WriteFileAt(kInstallIni, "[Driver]\r\nDriverName2=B,SB\r\n");
  Read(nullptr);
  // With no DriverName1 the list is empty although DriverName2 exists, and the "A" of the first
  // read has been cleared.
  EXPECT_EQ(plan_.DriverCount, 0);
  EXPECT_TRUE(plan_.DriverListTexts[0].IsEmpty());
  EXPECT_EQ(std::string(plan_.SourcePath), "C:\\Setup\\");  // an empty folder still gets the backslash
}

TEST_F(PlanReaderTest, ModeChoosesTheFileAndOtherModelsHaveNoRow) {
  WriteFileAt("C:\\Setup\\QZ907R\\64DRV_1.INI", "[Driver]\r\nDriverName1=Removed,R\r\n");
  Read(nullptr, kSetupModeUninstall);
  EXPECT_EQ(std::string(plan_.DriverListTexts[0]), "Removed");

  // A model without a row returns 0, but the plan is emptied all the same: "Removed" from the read
  // above must not survive.
  EXPECT_EQ(ReadInstallPlan(&plan_, 3, kSetupModeInstall, kAppDirectory), 0);
  EXPECT_EQ(plan_.DriverCount, 0);
  EXPECT_TRUE(plan_.DriverListTexts[0].IsEmpty());
}

TEST_F(PlanReaderTest, DriverSectionFields) {
  WriteFileAt(kInstallIni,
              "[Driver]\r\nDriverName1=KOVA QZ907R,QZ907R\r\n"
              "[qz907r]\r\n"  // sections and keys match without regard to case
              "driverfile=QZ907R.DLL\r\nConfigFile=QZ907R1.DLL\r\nHelpFile=QZ907R.hlp\r\nDefaultDataType=RAW\r\n"
              "LanguageMonitor=\"KOVA QZ907R Language Monitor\", QZLMNT.DLL\r\n"
              "PortMonitor1=QZPMCOM,QZPMCOM.DLL,COM\r\nPortMonitor2=QZPMLAN,QZPMLAN,LAN,extra\r\n"
              "PortMonitor4=LATE,LATE.DLL,USB\r\n"
              "CopyFiles=QZ907R.DLL,QZBAR.DLL, QZTP101.PRN,,QZTP103.PRN\r\nCopySysFiles=QZLIB.DLL\r\n"
              "WDM1=QZUSB.SYS,QZUSB.INF,QZ907R\\DriverWDM,USB\r\n"
              "[BARTTF_SEC]\r\nBarTTFInfo2=5000,CGTIMES.TTF\r\nBarTTFInfo3=6000,OTHER.TTF\r\n"
              "BarTTFInfo4= 5100,CG TRIUMV.TTF\r\nBarTTFInfo5=NoComma.TTF\r\n");
  Read();
  EXPECT_EQ(std::string(plan_.DriverFile), "QZ907R.DLL");
  EXPECT_EQ(std::string(plan_.ConfigFile), "QZ907R1.DLL");
  EXPECT_EQ(std::string(plan_.HelpFile), "QZ907R.hlp");
  EXPECT_EQ(std::string(plan_.DefaultDataType), "RAW");
  // The quotes enclose just the first field, not the whole value, so the reader has to strip them
  // itself, along with the blank before the DLL's name.
  EXPECT_EQ(std::string(plan_.LanguageMonitorName), "KOVA QZ907R Language Monitor");
  EXPECT_EQ(std::string(plan_.LanguageMonitorDll), "QZLMNT.DLL");

  // The third key is missing, so the fourth is never read.
  EXPECT_EQ(std::string(plan_.PortMonitorNames[1]), "QZPMLAN");
  // The base name is the DLL's name up to its dot, QZPMCOM.DLL giving QZPMCOM.
  EXPECT_EQ(std::string(plan_.PortMonitorBaseNames[0]), "QZPMCOM");
  EXPECT_EQ(std::string(plan_.PortMonitorBaseNames[1]), "QZPMLAN");  // a DLL name without a dot
  // The kind is the third field alone; the "extra" after the next comma is dropped.
  EXPECT_EQ(std::string(plan_.PortMonitorKinds[1]), "LAN");
  EXPECT_TRUE(plan_.PortMonitorNames[2].IsEmpty());
  EXPECT_TRUE(plan_.PortMonitorNames[3].IsEmpty());
  EXPECT_EQ(std::string(kinds_[0]), "COM");
  EXPECT_EQ(std::string(kinds_[1]), "LAN");
  for (int i = 2; i < kInterfaceKindCount; ++i) EXPECT_TRUE(kinds_[i].IsEmpty()) << i;

  // This list is split at the commas and nothing else. The blank stays in front of the name, and
  // the empty field between two commas keeps its place, so QZTP103.PRN lands in slot 4. A loop
  // that stopped at the first empty slot would miss it.
  EXPECT_EQ(std::string(plan_.CopyFiles[2]), " QZTP101.PRN");
  EXPECT_TRUE(plan_.CopyFiles[3].IsEmpty());
  EXPECT_EQ(std::string(plan_.CopyFiles[4]), "QZTP103.PRN");
  EXPECT_EQ(std::string(plan_.CopySysFiles[0]), "QZLIB.DLL");
  EXPECT_EQ(std::string(plan_.WdmSysFiles[0]), "QZUSB.SYS");
  EXPECT_EQ(std::string(plan_.WdmInfFiles[0]), "QZUSB.INF");
  // The folder in the INI is relative, and the reader puts the application directory in front of
  // it.
  EXPECT_EQ(std::string(plan_.WdmFolders[0]), "C:\\Setup\\QZ907R\\DriverWDM");

  // An empty key does not end the font list; unknown numbers add nothing.
  EXPECT_EQ(plan_.SkipMissingFonts, 1);  // "BarTTFInst" missing
  // Five keys are possible here and two count. BarTTFInfo1 is absent, 6000 is an unknown number
  // and the fifth has no comma. Keys 2 and 4 fill entries 0 and 1, so an entry's index is not its
  // key's number. The blank before 5100 does no harm.
  ASSERT_EQ(plan_.FontCount, 2);
  EXPECT_STREQ(plan_.FontEntries[0].face, "CG Times");
  EXPECT_STREQ(plan_.FontEntries[0].file, "CGTIMES.TTF");
  EXPECT_STREQ(plan_.FontEntries[1].face, "CG Triumvirate");
  EXPECT_STREQ(plan_.FontEntries[1].file, "CG TRIUMV.TTF");  // the file stays as written
}

// "Lean" leaves out or shortens what "Full" sets, so a field the reader forgot to clear would
// still show the value from "Full".
TEST_F(PlanReaderTest, EachSectionReplacesTheLastOneCompletely) {
  WriteFileAt(kInstallIni,
              "[Driver]\r\nDriverName1=A,Full\r\nDriverName2=B,Lean\r\n"
              "[Full]\r\nDriverFile=FULL.DLL\r\nLanguageMonitor=LM,LM.DLL\r\nPortMonitor1=P1,P1.DLL,COM\r\n"
              "PortMonitor2=P2,P2.DLL,LAN\r\nCopyFiles=A,B,C\r\nWDM1=S,I,F,K\r\n"
              "[Lean]\r\nPortMonitor1=Q1,Q1.DLL,USB\r\nCopyFiles=X\r\n"
              "[BARTTF_SEC]\r\nBarTTFInst=1\r\nBarTTFInfo1=5000,T.TTF\r\n");
  Read("Full");
  // The flag is the reverse of the key: BarTTFInst=1 gives 0, and a missing key gives 1.
  EXPECT_EQ(plan_.SkipMissingFonts, 0);
  ASSERT_EQ(ReadDriverSection(&plan_, "Lean", kAppDirectory, kinds_), 1);
  EXPECT_TRUE(plan_.DriverFile.IsEmpty());
  EXPECT_TRUE(plan_.LanguageMonitorName.IsEmpty());
  EXPECT_TRUE(plan_.LanguageMonitorDll.IsEmpty());
  EXPECT_EQ(std::string(plan_.PortMonitorNames[0]), "Q1");
  EXPECT_TRUE(plan_.PortMonitorNames[1].IsEmpty());
  EXPECT_TRUE(plan_.PortMonitorDlls[1].IsEmpty());
  // The caller's array is cleared too, not just the plan; "LAN" stood here after "Full".
  EXPECT_TRUE(kinds_[1].IsEmpty());
  EXPECT_EQ(std::string(plan_.CopyFiles[0]), "X");
  EXPECT_TRUE(plan_.CopyFiles[1].IsEmpty());
  EXPECT_TRUE(plan_.WdmSysFiles[0].IsEmpty());
  EXPECT_EQ(plan_.FontCount, 1);  // counted afresh, not added to
}

TEST_F(PlanReaderTest, LongValuesAreCutAndMissingFilesReadEmpty) {
  std::string longName(300, 'N');
  WriteFileAt(kInstallIni, "[Driver]\r\nDriverName1=" + longName + ",S\r\n");
  Read(nullptr);
  // Of 300 characters 259 remain, what a buffer of 260 holds besides its terminator. The cut is
  // silent: the read still returns 1.
  EXPECT_EQ(plan_.DriverListTexts[0].GetLength(), 259);
  EXPECT_TRUE(plan_.DriverSections[0].IsEmpty());  // the comma lay beyond the cut

  // A section that does not exist is no error either. The read returns 1, and the caller can tell
  // by the empty fields.
  Read("Missing");
  EXPECT_TRUE(plan_.DriverFile.IsEmpty());
  EXPECT_EQ(plan_.FontCount, 0);
}

// The package's own files, as they ship beside the installer.
std::string PackageFile(const std::string& name) {
  // Binary mode keeps the line ends as shipped. A file that cannot be opened gives an empty
  // string, which the driver count in the test below then catches.
  std::ifstream in(std::string(QZ_PACKAGE_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PlanReaderTest, ThePackagesFilesNameThisModelsDriver) {
  WriteFileAt(kInstallIni, PackageFile("QZ907R/64DRV.INI"));
  WriteFileAt("C:\\Setup\\QZ907R\\64DRV_1.INI", PackageFile("QZ907R/64DRV_1.INI"));
  WriteFileAt("C:\\Setup\\DrvSetup.ini", PackageFile("DrvSetup.ini"));
  // The install and uninstall variants are separate files that have to name the same driver, so
  // both pass through the same checks.
  for (int mode : {kSetupModeInstall, kSetupModeUninstall}) {
    ASSERT_EQ(ReadInstallPlan(&plan_, kDefaultModelIndex, mode, kAppDirectory), 1);
    ASSERT_EQ(plan_.DriverCount, 1) << mode;
    EXPECT_EQ(std::string(plan_.DriverListTexts[0]), "KOVA QZ907R");
    ASSERT_EQ(ReadDriverSection(&plan_, plan_.DriverSections[0], kAppDirectory, kinds_), 1);
    EXPECT_EQ(std::string(plan_.DriverFile), "QZ907R.DLL");
    EXPECT_EQ(std::string(plan_.ConfigFile), "QZ907R1.DLL");
    EXPECT_EQ(std::string(plan_.LanguageMonitorName), "KOVA QZ907R Language Monitor");
    EXPECT_EQ(std::string(plan_.LanguageMonitorDll), "QZLMNT.DLL");
    EXPECT_EQ(std::string(kinds_[0]) + "," + std::string(kinds_[1]), "COM,LAN");
    std::string files;
    // Each name gets a comma at its end, and the search includes it, so a longer name that merely
    // starts the same does not count as found. A leading blank does not disturb the search.
    for (const CString& f : plan_.CopyFiles) files += std::string(f) + ",";
    for (const char* wanted : {"QZ907R.DLL,", "QZ907R1.DLL,", "QZBAR.DLL,", "QZTP101.PRN,", "QZTP103.PRN,"}) {
      EXPECT_NE(files.find(wanted), std::string::npos) << wanted;
    }
    EXPECT_EQ(std::string(plan_.CopySysFiles[0]), "QZLIB.DLL");
  }
  // The loop ended with the uninstall variant, so the install file is read again before its fonts
  // are counted.
  ASSERT_EQ(ReadInstallPlan(&plan_, kDefaultModelIndex, kSetupModeInstall, kAppDirectory), 1);
  ASSERT_EQ(ReadDriverSection(&plan_, "QZ907R", kAppDirectory, kinds_), 1);
  EXPECT_EQ(plan_.FontCount, 2);
  // The default of -1 differs from the expected 0, so the key has to be present in the file; a
  // missing one would fail here.
  EXPECT_EQ(GetPrivateProfileIntA("Printer", "MaxCount", -1, "C:\\Setup\\DrvSetup.ini"), 0u);
}

}  // namespace
