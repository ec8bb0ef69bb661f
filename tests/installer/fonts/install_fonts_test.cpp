// The TrueType font step on a fresh machine: which faces it copies into the
// system directory, gives a resource file, adds and records in WIN.INI, and
// how it fails.
#include "installer/dialogs/main_dialog.h"
#include "installer/sequences/fonts.h"

#include "fixture_font.h"
#include "program_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char kSystem[] = "C:\\Windows\\System32\\";
const char kWinIni[] = "C:\\Windows\\WIN.INI";
const char kSource[] = "C:\\Setup\\BarTTF\\";

// One font under the three names the checks need: its file on the media and in the system
// directory, its family name, which is also its WIN.INI key, and its resource file.
struct Font {
  const char* file;
  const char* face;
  const char* resource;
};
const Font kFonts[] = {{"CGTIMES.TTF", "CG Times", "CGTIMES.FOT"}, {"CGTRIUMV.TTF", "CG Triumvirate", "CGTRIUMV.FOT"}};

// The same family must give the same bytes each time: the second-run test builds the font again to
// compare it with the installed file.
std::string FontBytes(const char* family) { return MakeFixtureFont({family}); }

std::string WinIniFont(const char* face) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA("fonts", face, "<none>", value, MAX_PATH, kWinIni);
  return value;
}

class FontsTest : public SetupProgramTest {
 public:
  using SetupProgramTest::WriteFileAt;  // for the cases' preparations

 protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    for (const Font& f : kFonts) WriteFileAt(std::string(kSource) + f.file, FontBytes(f.face));
    // CreateDirectoryA makes one level at a time, so the parent comes first.
    CreateDirectoryA("C:\\Windows", nullptr);
    CreateDirectoryA("C:\\Windows\\System32", nullptr);
  }

  // The plan the driver INI gives: both fonts, "BarTTFInst=1".
  static void PlanBothFonts(CDrvSetupDlg* dlg, int skipMissing) {
    dlg->Plan.FontCount = 2;
    for (int i = 0; i < 2; ++i) {
      std::snprintf(dlg->Plan.FontEntries[i].file, sizeof(dlg->Plan.FontEntries[i].file), "%s", kFonts[i].file);
      std::snprintf(dlg->Plan.FontEntries[i].face, sizeof(dlg->Plan.FontEntries[i].face), "%s", kFonts[i].face);
    }
    dlg->Plan.SkipMissingFonts = skipMissing;
  }

  // The callback captures nothing, as a plain function pointer requires, so the vector reaches it
  // through the LPARAM. Returning 1 keeps the enumeration going to the last family.
  static std::vector<std::string> Families() {
    std::vector<std::string> out;
    EnumFontFamiliesA(
        nullptr, nullptr,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM p) {
          reinterpret_cast<std::vector<std::string>*>(p)->push_back(lf->lfFaceName);
          return 1;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
  }

  static std::vector<qzhost::UiEvent> Boxes() {
    std::vector<qzhost::UiEvent> out;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "MessageBox") out.push_back(e);
    }
    return out;
  }
};

// What the step leaves of one font.
enum class Outcome {
  Untouched,  // no file, no resource, no WIN.INI entry
  Installed,  // the media's file in the system directory, its resource, the face known, the WIN.INI entry
  CopiedOnly  // the file copied, nothing else
};

// One row of the table: the machine is prepared, the step runs with the given plan, and its
// result, its message box and the state of both fonts are compared.
struct Case {
  const char* name;
  // Runs after SetUp, so both source fonts are already there to be deleted or replaced.
  std::function<void(FontsTest*)> prepare;
  int skipMissing;  // the plan's SkipMissingFonts ("BarTTFInst" 0 gives 1)
  // Replaces the count of 2 that PlanBothFonts sets; with 0 the entries stay filled in but must be
  // ignored.
  int fontCount;
  int result;
  bool failureBox;
  Outcome times, triumvirate;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Register(const char* value, const char* file) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value counts the closing null: "CGTIMES.TTF" has 11 characters and is
  // stored as 12 bytes.
  RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(file), (DWORD)std::strlen(file) + 1);
  RegCloseKey(key);
}

// The plan is worked through in order and ends at the first failure. In MissingSourceFails the
// second font therefore stays untouched although its source is there; with skipMissing 1 the same
// gap is passed over and the second font is installed.
const Case kCases[] = {
    {"BothMissing", [](FontsTest*) {}, 0, 2, 1, false, Outcome::Installed, Outcome::Installed},
    {"FaceAlreadyKnown", [](FontsTest*) { Register("CG Times (TrueType)", "CGTIMES.TTF"); }, 0, 2, 1, false,
     Outcome::Untouched, Outcome::Installed},
    {"StaleFileAndResource",
     [](FontsTest* t) {
       // Leftover files alone do not make the face known, so both must be replaced. The test looks
       // for these texts to see that they are gone.
       t->WriteFileAt(std::string(kSystem) + "CGTIMES.TTF", "an older font");
       t->WriteFileAt(std::string(kSystem) + "CGTIMES.FOT", "an older resource");
     },
     0, 2, 1, false, Outcome::Installed, Outcome::Installed},
    {"ReadOnlyFile",
     [](FontsTest* t) {
       std::string path = std::string(kSystem) + "CGTRIUMV.TTF";
       t->WriteFileAt(path, "an older font");
       // An ordinary copy cannot write over a read-only file, so the step has to deal with the
       // attribute; the test also expects it to be cleared afterwards.
       SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
     },
     0, 2, 1, false, Outcome::Installed, Outcome::Installed},
    {"MissingSourceSkipped", [](FontsTest*) { DeleteFileA("C:\\Setup\\BarTTF\\CGTIMES.TTF"); }, 1, 2, 1, false,
     Outcome::Untouched, Outcome::Installed},
    {"MissingSourceFails", [](FontsTest*) { DeleteFileA("C:\\Setup\\BarTTF\\CGTIMES.TTF"); }, 0, 2, 0, true,
     Outcome::Untouched, Outcome::Untouched},
    {"SourceWithoutNameTable",
     [](FontsTest* t) {
       FixtureFontLayout noNames;
       // The file copies well but yields no family name, so the step fails after the copy. The
       // copied file stays behind, with no resource and no WIN.INI entry.
       noNames.nameTable = false;
       t->WriteFileAt(std::string(kSource) + "CGTIMES.TTF", MakeFixtureFont({"CG Times"}, noNames));
     },
     0, 2, 0, true, Outcome::CopiedOnly, Outcome::Untouched},
    {"EmptyList", [](FontsTest*) {}, 0, 0, 1, false, Outcome::Untouched, Outcome::Untouched},
    {"FaceKnownInOtherCase",
     [](FontsTest* t) {
       // The same family in capitals is loaded from another file. Face names are compared with
       // case, so "CG TIMES" does not count as "CG Times" and the font is still installed.
       t->WriteFileAt("C:\\Windows\\Fonts\\UPPER.TTF", FontBytes("CG TIMES"));
       ASSERT_EQ(AddFontResourceA("C:\\Windows\\Fonts\\UPPER.TTF"), 1);
     },
     0, 2, 1, false, Outcome::Installed, Outcome::Installed},
};

// Declared after Case, which it takes as its parameter, while the prepare functions need only the
// FontsTest base.
class InstallBarcodeFontsTest : public FontsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(InstallBarcodeFontsTest, LeavesEachFontAsExpected) {
  const Case& c = GetParam();
  c.prepare(this);
  CDrvSetupDlg dlg;
  PlanBothFonts(&dlg, c.skipMissing);
  dlg.Plan.FontCount = c.fontCount;
  // Read after prepare and before the step, so it holds what an untouched first font must still
  // show.
  std::string before = ReadFileAt(std::string(kSystem) + "CGTIMES.TTF");

  EXPECT_EQ(dlg.InstallBarcodeFonts(), c.result);

  std::vector<qzhost::UiEvent> boxes = Boxes();
  if (c.failureBox) {
    // An ASSERT, because boxes[0] below must not be read when no box was shown.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Failed to install Truetype font.");
    EXPECT_EQ(boxes[0].caption, u"Install");
    EXPECT_EQ(boxes[0].type, (DWORD)MB_ICONEXCLAMATION);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
  std::vector<std::string> families = Families();
  const Outcome outcomes[] = {c.times, c.triumvirate};
  for (int i = 0; i < 2; ++i) {
    const Font& f = kFonts[i];
    SCOPED_TRACE(f.file);
    std::string file = ReadFileAt(std::string(kSystem) + f.file);
    std::string resource = ReadFileAt(std::string(kSystem) + f.resource);
    // An exact match with case, so the "CG TIMES" loaded by FaceKnownInOtherCase cannot pass for
    // the installed face.
    bool known = std::find(families.begin(), families.end(), f.face) != families.end();
    switch (outcomes[i]) {
      case Outcome::Installed:
        EXPECT_EQ(file, ReadFileAt(std::string(kSource) + f.file));
        // For a missing file GetFileAttributesA returns a value with all bits set, so this check
        // fails then too.
        EXPECT_EQ(GetFileAttributesA((std::string(kSystem) + f.file).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
        // The resource's bytes are not compared: it only has to exist and differ from the stale
        // text.
        EXPECT_NE(resource, "<missing>");
        EXPECT_NE(resource, "an older resource");
        EXPECT_TRUE(known);
        EXPECT_EQ(WinIniFont(f.face), f.file);
        break;
      case Outcome::CopiedOnly:
        EXPECT_EQ(file, ReadFileAt(std::string(kSource) + f.file));
        EXPECT_EQ(resource, "<missing>");
        EXPECT_FALSE(known);
        EXPECT_EQ(WinIniFont(f.face), "<none>");
        break;
      case Outcome::Untouched:
        // The known flag is left unchecked here, because this outcome covers both a face
        // registered beforehand and one that was never installed.
        EXPECT_EQ(file, i == 0 ? before : std::string("<missing>"));
        EXPECT_EQ(resource, "<missing>");
        EXPECT_EQ(WinIniFont(f.face), "<none>");
        break;
    }
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InstallBarcodeFontsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(FontsTest, ASecondRunFindsBothFacesAndTouchesNothing) {
  CDrvSetupDlg dlg;
  PlanBothFonts(&dlg, 0);
  ASSERT_EQ(dlg.InstallBarcodeFonts(), 1);
  EXPECT_EQ(dlg.IsFontInstalled(0), 1);
  EXPECT_EQ(dlg.IsFontInstalled(1), 1);
  // The media's files change; a second run must not copy them again.
  for (const Font& f : kFonts) WriteFileAt(std::string(kSource) + f.file, FontBytes("Other"));
  EXPECT_EQ(dlg.InstallBarcodeFonts(), 1);
  // The media now holds fonts of the family "Other", so a repeated copy would show up here as
  // different bytes.
  EXPECT_EQ(ReadFileAt(std::string(kSystem) + "CGTIMES.TTF"), FontBytes("CG Times"));
  EXPECT_TRUE(Boxes().empty());
  // After a restart the WIN.INI entries bring the faces back.
  QzHostRestartMachine();
  EXPECT_EQ(dlg.IsFontInstalled(0), 1);
  EXPECT_EQ(dlg.IsFontInstalled(1), 1);
}

// Puts the font files of the fixture directory in place of the generated ones, so the family names
// inside them must match the faces in the plan.
TEST_F(FontsTest, TheMediaFontsInstall) {
  for (const Font& f : kFonts) {
    std::ifstream in(std::string(QZ_FIXTURE_FONT_DIR) + "/" + f.file, std::ios::binary);
    ASSERT_TRUE(in) << f.file;
    // The empty braces stand for the end-of-stream iterator, so the whole file is read.
    WriteFileAt(std::string(kSource) + f.file, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  CDrvSetupDlg dlg;
  PlanBothFonts(&dlg, 0);
  // Shows that the face is absent at first, so the 1 after the step comes from the install.
  EXPECT_EQ(dlg.IsFontInstalled(0), 0);
  EXPECT_EQ(dlg.InstallBarcodeFonts(), 1);
  EXPECT_EQ(dlg.IsFontInstalled(0), 1);
  EXPECT_EQ(dlg.IsFontInstalled(1), 1);
}

// The callback answers 0 to end the enumeration when the face is found and 1 to go on, so a result
// of 0 means a match.
TEST(FontFamilyEnumProc, EndsOnlyOnTheExactFaceName) {
  LOGFONTA lf = {};
  std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "CG Times");
  TEXTMETRICA tm = {};
  const struct {
    // Passed as the LPARAM and compared with the enumerated "CG Times". Other case, a shorter
    // prefix, a trailing space and an empty name must all let the search go on.
    const char* searched;
    int result;
  } cases[] = {{"CG Times", 0}, {"CG TIMES", 1}, {"CG Time", 1}, {"CG Times ", 1}, {"", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(FontFamilyEnumProc(&lf, &tm, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(c.searched)), c.result)
        << c.searched;
  }
}

}  // namespace
