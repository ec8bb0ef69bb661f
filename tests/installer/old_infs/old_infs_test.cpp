// The scan of the INF folder for the model's packages, through the start-up's
// version check and the two removals, over fixture INFs in C:\Windows\INF.
#include "installer/app/app.h"
#include "installer/app/version_check.h"
#include "installer/sequences/old_infs.h"

#include "installer_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"

#include <string>
#include <vector>

namespace {

using qzhost::UiEvent;

// The model number with a row in the match table; 18, used below, has none.
constexpr int kModel = 17;
constexpr char kVersion[] = "13.0.0.30";
constexpr char kPackageTool[] = "C:\\Windows\\System32\\pnputil.exe";

// A package INF: [Strings] with the maker's key and the version, the graphics
// driver's section with the language monitor. Empty parts are left out.
std::string Inf(const char* maker, const char* version, const char* monitorSection = "[QZ907R.DLL]",
                const char* monitor = "LanguageMonitor=%LanguageMonitor%") {
  // The monitor line holds a reference, %LanguageMonitor%, and the text it stands for is the last
  // line of [Strings]. That last line is written in every case, so a package without a monitor
  // differs by its driver section alone.
  std::string text = "[Version]\r\nSignature=\"$Windows NT$\"\r\n";
  text += std::string(monitorSection) + "\r\n" + monitor + "\r\n";
  text += "[Strings]\r\n";
  // A null pointer drops the whole key, which is not the same as an empty value. Without VerNo a
  // package still belongs to the model and counts as another version; without the maker's key it
  // does not belong at all.
  if (maker != nullptr) text += std::string("KOVA=\"") + maker + "\"\r\n";
  if (version != nullptr) text += std::string("VerNo=\"") + version + "\"\r\n";
  text += "LanguageMonitor=\"KOVA QZ907R Language Monitor,QZLMNT.DLL\"\r\n";
  return text;
}

std::string InfPath(int n) { return "C:\\Windows\\INF\\oem" + std::to_string(n) + ".inf"; }
std::string PnfPath(int n) { return "C:\\Windows\\INF\\oem" + std::to_string(n) + ".PNF"; }

// The number gives both file names, so an INF and its PNF stay paired.
struct Package {
  int number;
  std::string content;
  bool matches;  // a package of the model, which both removals take away
  bool readOnly = false;
};

// The two expectations are independent: a package may match for the removals while the start-up
// check answers 0, because its version is right or its number is too high.
struct Scenario {
  const char* name;
  std::vector<Package> packages;
  int otherVersion;  // the start-up check's result
};

// Tests below pick scenarios by position, [1] for one package of another version and [11] for two
// matching packages. New rows therefore belong at the end.
const std::vector<Scenario>& Scenarios() {
  // The check answers 1 as soon as one matching package in its range has a version other than
  // kVersion. In the row with oem1 and oem2 the right version comes first and the result is still
  // 1, so the scan may not stop at the first match. oem150 lies outside the check's range, yet
  // both removals must take it.
  static const std::vector<Scenario> scenarios = {
      {"right version", {{7, Inf("KOVA", kVersion), true}}, 0},
      {"another version", {{7, Inf("KOVA", "13.0.0.29"), true}}, 1},
      {"no VerNo", {{7, Inf("KOVA", nullptr), true}}, 1},
      {"another maker", {{7, Inf("ACME", "1.0"), false}}, 0},
      {"maker in other case", {{7, Inf("Kova", "1.0"), false}}, 0},
      {"maker with more characters", {{7, Inf("KOVAX", "1.0"), false}}, 0},
      {"no maker key", {{7, Inf(nullptr, "1.0"), false}}, 0},
      {"no language monitor", {{7, Inf("KOVA", "1.0", "[QZ907R.DLL]", "DriverFile=QZ907R.DLL"), false}}, 0},
      {"graphics driver section missing", {{7, Inf("KOVA", "1.0", "[OTHER.DLL]"), false}}, 0},
      {"beyond the version check", {{150, Inf("KOVA", "13.0.0.29"), true}}, 0},
      {"gap before the package", {{2, Inf("ACME", "1.0"), false}, {4, Inf("KOVA", "13.0.0.29"), true}}, 1},
      {"right version, then another", {{1, Inf("KOVA", kVersion), true}, {2, Inf("KOVA", "12.0.0.1"), true}}, 1},
      {"read-only package", {{12, Inf("KOVA", kVersion), true, true}}, 0},
  };
  return scenarios;
}

class OldInfsTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    QzHostSetProgramPath(u"C:\\Setup\\DrvSetup.exe");
    theApp.SetUp(GetModuleHandleA(nullptr), "", SW_SHOWNORMAL);
    // Drops whatever the application's start has logged, so the tests count events from zero.
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    QzHostSetProgramPath(nullptr);
    InstallerTest::TearDown();
  }

  // Packages that do not match get a PNF as well; otherwise a removal that wrongly deleted it
  // would go unnoticed.
  static void Lay(const Scenario& s) {
    for (const Package& p : s.packages) {
      WriteFileAt(InfPath(p.number), p.content);
      WriteFileAt(PnfPath(p.number), "precompiled");
      if (p.readOnly) {
        ASSERT_TRUE(SetFileAttributesA(InfPath(p.number).c_str(), FILE_ATTRIBUTE_READONLY));
      }
    }
  }
  // The attribute is reset first because DeleteFileA refuses a read-only file. Results are ignored
  // on purpose: after a removal the matching files are already gone.
  static void Clear(const Scenario& s) {
    for (const Package& p : s.packages) {
      SetFileAttributesA(InfPath(p.number).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(InfPath(p.number).c_str());
      DeleteFileA(PnfPath(p.number).c_str());
    }
  }
  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Matching packages gone with their PNF, the others left as they were.
  static void ExpectRemoved(const Scenario& s, const char* routine) {
    // Checks both directions. A package that matches must have lost both files, and one that does
    // not must still have both.
    for (const Package& p : s.packages) {
      EXPECT_EQ(Exists(InfPath(p.number)), !p.matches) << routine << ": " << s.name << " oem" << p.number;
      EXPECT_EQ(Exists(PnfPath(p.number)), !p.matches) << routine << ": " << s.name << " oem" << p.number;
    }
  }
  // Returns copies in the order of the log, so the list stays valid after a later UiReset.
  static std::vector<UiEvent> Shown(const char* kind) {
    std::vector<UiEvent> out;
    for (const UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }
};

TEST_F(OldInfsTest, VersionCheckSeesTheModelsPackagesAmongTheFirstHundred) {
  EXPECT_EQ(IsOtherDriverVersionInstalled(kModel, kVersion), 0);  // no package at all
  for (const Scenario& s : Scenarios()) {
    // Lay and Clear enclose each scenario. A matching INF left behind would decide the result of
    // the next one.
    Lay(s);
    EXPECT_EQ(IsOtherDriverVersionInstalled(kModel, kVersion), s.otherVersion) << s.name;
    Clear(s);
  }
  // Other models have no row of the match table.
  Lay(Scenarios()[1]);
  // The same files gave 1 for kModel in the loop, so the 0 here is due to the model number alone.
  EXPECT_EQ(IsOtherDriverVersionInstalled(18, kVersion), 0);
}

TEST_F(OldInfsTest, RemovalBeforeWindows8DeletesMatchingInfsWithTheirPnf) {
  for (const Scenario& s : Scenarios()) {
    Lay(s);
    // The result is 1 even where no package matches: it says that the scan ran to its end, not
    // that something was removed.
    EXPECT_EQ(RemoveOldOemInfs(kModel), 1) << s.name;
    ExpectRemoved(s, "RemoveOldOemInfs");
    Clear(s);
  }
  // The log is not reset inside the loop, so this one check covers all scenarios, the read-only
  // package included.
  EXPECT_TRUE(qzhost::UiEvents().empty());
}

TEST_F(OldInfsTest, RemovalOnWindows8RunsThePackageToolByItsFullPath) {
  for (const Scenario& s : Scenarios()) {
    // The number of tool starts is compared per scenario, so the events of the one before must go
    // first.
    qzhost::UiReset();
    Lay(s);
    EXPECT_EQ(UninstallOldOemInfs(kModel), 1) << s.name;
    ExpectRemoved(s, "UninstallOldOemInfs");
    std::vector<UiEvent> started = Shown("ShellExecute");
    size_t matching = 0;
    for (const Package& p : s.packages) matching += p.matches ? 1 : 0;
    // One start for each matching package: two for "right version, then another", none for
    // "another maker". ASSERT leaves the test here, before the details of a wrong list are
    // compared.
    ASSERT_EQ(started.size(), matching) << s.name;
    for (const UiEvent& e : started) {
      EXPECT_EQ(e.text, u"C:\\Windows\\System32\\pnputil.exe") << s.name;
      EXPECT_EQ(e.caption, u"");  // the default verb
      EXPECT_EQ(e.type, (DWORD)SW_HIDE);
      EXPECT_EQ(e.owner, nullptr);
    }
    EXPECT_TRUE(Shown("MessageBox").empty()) << s.name;
    Clear(s);
  }
}

TEST_F(OldInfsTest, WithoutThePackageToolTheSystemStillRemovesEachPackage) {
  // With the file gone, ShellExecute fails with 2, its code for a file not found. That is the
  // number in the box text below. Each failure shows one box and the scan goes on, so two packages
  // give two boxes and the result is still 1.
  ASSERT_TRUE(DeleteFileA(kPackageTool));
  const Scenario& s = Scenarios()[11];  // two matching packages
  Lay(s);
  EXPECT_EQ(UninstallOldOemInfs(kModel), 1);
  std::vector<UiEvent> boxes = Shown("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  for (const UiEvent& box : boxes) {
    EXPECT_EQ(box.text, u"Start hRtc = 2");
    EXPECT_EQ(box.caption, u"DrvSetup");  // the application's name
    EXPECT_EQ(box.type, (DWORD)MB_OK);
  }
  ExpectRemoved(s, "SetupUninstallOEMInfA");
}

TEST_F(OldInfsTest, AShellThatStartsNothingEndsTheScan) {
  const Scenario& s = Scenarios()[11];
  Lay(s);
  // Queues 0 as the answer to the next shell start. Unlike the 2 of a missing tool, 0 stops the
  // scan at once and makes the routine return 0, so the second matching package causes neither a
  // start nor a box.
  qzhost::UiPushShellAnswer(0);
  EXPECT_EQ(UninstallOldOemInfs(kModel), 0);
  std::vector<UiEvent> boxes = Shown("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"NULL");
  EXPECT_EQ(boxes[0].type, (DWORD)MB_OK);
  EXPECT_EQ(Shown("ShellExecute").size(), 1u);
  // The first package lost its PNF before the tool was asked for; the second
  // was not reached.
  EXPECT_TRUE(Exists(InfPath(1)));
  EXPECT_FALSE(Exists(PnfPath(1)));
  EXPECT_TRUE(Exists(InfPath(2)));
  EXPECT_TRUE(Exists(PnfPath(2)));
}

TEST_F(OldInfsTest, PnfPathComesFromTheLastDotOfTheFileName) {
  // The dot in "Win.10" must not be taken for the start of the extension, "a.b.inf" loses only its
  // last part, and a name without a dot gets .PNF appended.
  const struct {
    const char* inf;
    const char* pnf;
  } cases[] = {
      {"C:\\Windows\\INF\\oem3.inf", "C:\\Windows\\INF\\oem3.PNF"},
      {"C:\\Win.10\\INF\\oem3.inf", "C:\\Win.10\\INF\\oem3.PNF"},
      {"C:\\Windows\\INF\\a.b.inf", "C:\\Windows\\INF\\a.b.PNF"},
      {"C:\\Windows\\INF\\noext", "C:\\Windows\\INF\\noext.PNF"},
  };
  for (const auto& c : cases) {
    char pnf[kOemInfPathSize];
    ASSERT_TRUE(OemPnfPath(c.inf, pnf));
    EXPECT_STREQ(pnf, c.pnf);
  }
}

}  // namespace
