// Font files and resources on a fresh root: the family read from a font's
// name table, CreateScalableFontResourceA's .FOT, AddFontResourceA and
// RemoveFontResourceA, EnumFontFamiliesA/W over the session's fonts, and a
// restart that keeps only what WIN.INI names.
#include "fixture_font.h"
#include "host_test.h"
#include "platform/drawing.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Most tests here build a small TrueType font in memory with MakeFixtureFont, write it to the
// emulated drive, add it through the font calls and judge the outcome by the family list read back
// through FamiliesA. FixtureFont first checks the generated bytes themselves, so that a refusal in
// the later tests can be put down to the font calls and not to a malformed font. Be32 serves that
// check: it goes through uint8_t because a plain char may be signed, and it needs four readable
// bytes from the given position. The session's font list is the state that the calls, a restart
// and the forked processes share.
uint32_t Be32(const std::string& b, size_t at) {
  return ((uint32_t)(uint8_t)b[at] << 24) | ((uint32_t)(uint8_t)b[at + 1] << 16) | ((uint32_t)(uint8_t)b[at + 2] << 8) |
         (uint8_t)b[at + 3];
}

class FontResourcesTest : public HostTest {
 protected:
  // The base set-up comes first, then the folders, because the tests write fonts and resources
  // into them without creating anything themselves.
  void SetUp() override {
    HostTest::SetUp();
    CreateDirectoryA("C:\\Windows", nullptr);
    CreateDirectoryA("C:\\Windows\\Fonts", nullptr);
    CreateDirectoryA("C:\\Windows\\System32", nullptr);
    CreateDirectoryA("C:\\Media", nullptr);
  }

  // The families EnumFontFamiliesA lists, in order.
  static std::vector<std::string> FamiliesA(const char* name = nullptr) {
    std::vector<std::string> out;
    // The lambda captures nothing, so it can serve as a plain function pointer; the result vector
    // has to travel through the LPARAM instead. Returning 1 keeps the enumeration going. A null
    // name asks for every family, while a name limits the list to that family.
    EnumFontFamiliesA(
        nullptr, name,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM p) {
          EXPECT_EQ(type, (DWORD)TRUETYPE_FONTTYPE);
          reinterpret_cast<std::vector<std::string>*>(p)->push_back(lf->lfFaceName);
          return 1;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
  }
  static int Count(const std::vector<std::string>& families, const std::string& family) {
    return (int)std::count(families.begin(), families.end(), family);
  }
};

TEST(FixtureFont, TablesAreSortedAndCheckSummed) {
  std::string font = MakeFixtureFont({"CG Times"});
  ASSERT_GE(font.size(), 12u);
  EXPECT_EQ(Be32(font, 0), 0x00010000u);
  int tables = ((uint8_t)font[4] << 8) | (uint8_t)font[5];
  EXPECT_EQ(tables, 10);
  std::string previous;
  for (int i = 0; i < tables; ++i) {
    // The table directory follows the 12-byte header with 16 bytes per table: tag, checksum,
    // offset and length, four bytes each. The third entry (i = 2) therefore starts at byte 44.
    size_t entry = 12 + 16 * (size_t)i;
    std::string tag = font.substr(entry, 4);
    // The strict comparison also rules out a repeated tag. The empty start value sorts before any
    // tag, so the first entry passes.
    EXPECT_LT(previous, tag);
    previous = tag;
    uint32_t offset = Be32(font, entry + 8), length = Be32(font, entry + 12);
    // This must stop the test before substr, which would silently shorten a table that runs past
    // the end of the font.
    ASSERT_LE(offset + length, font.size()) << tag;
    EXPECT_EQ(offset % 4, 0u) << tag;
    std::string table = font.substr(offset, length);
    if (tag == "head") {
      EXPECT_EQ(Be32(table, 12), 0x5F0F3CF5u);
      table.replace(8, 4, 4, '\0');  // a table's checksum counts checkSumAdjustment as 0
    }
    EXPECT_EQ(Be32(font, entry + 4), TrueTypeChecksum(table)) << tag;
  }
  // checkSumAdjustment holds this constant minus the sum of the file taken with that field as 0,
  // so summing the finished file gives the constant itself.
  EXPECT_EQ(TrueTypeChecksum(font), 0xB1B0AFBAu);
}

TEST_F(FontResourcesTest, TheFamilyComesFromTheNameTable) {
  FixtureFontLayout both, macOnly, windowsOnly, noNameTable, noRecords;
  macOnly.windowsNames = false;
  windowsOnly.macintoshNames = false;
  noNameTable.nameTable = false;
  // The table itself stays in this layout; only the records of both platforms are left out, which
  // is a different case from having no table at all.
  noRecords.windowsNames = noRecords.macintoshNames = false;
  // Also the source of the "cut short" case. A directory of ten tables ends at 12 + 16 * 10 = 172,
  // so the first 200 bytes keep the directory whole while most of the table data it points to is
  // gone.
  std::string font = MakeFixtureFont({"Both Records"});
  const struct {
    const char* name;
    std::string bytes;
    const char* family;  // nullptr: refused
  } cases[] = {
      {"both", font, "Both Records"},
      {"mac", MakeFixtureFont({"Mac Record"}, macOnly), "Mac Record"},
      {"windows", MakeFixtureFont({"Windows Record"}, windowsOnly), "Windows Record"},
      {"no name table", MakeFixtureFont({"No Table"}, noNameTable), nullptr},
      {"no family record", MakeFixtureFont({"No Records"}, noRecords), nullptr},
      {"cut short", font.substr(0, 200), nullptr},
      {"not a font", "[fonts]\r\nThis is text.\r\n", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same path, which is why an accepted font is removed again before
    // the next round.
    WriteFileAt("C:\\Media\\TEST.TTF", c.bytes);
    // A value no call sets, so an error left by an earlier case cannot satisfy the check below.
    SetLastError(0xdeadbeef);
    int added = AddFontResourceA("C:\\Media\\TEST.TTF");
    if (c.family != nullptr) {
      EXPECT_EQ(added, 1);
      EXPECT_EQ(FamiliesA(c.family), std::vector<std::string>{c.family});
      EXPECT_TRUE(RemoveFontResourceA("C:\\Media\\TEST.TTF"));
    } else {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    }
    EXPECT_EQ(FamiliesA("No Table"), std::vector<std::string>{});
  }
  SetLastError(0xdeadbeef);
  // A file that is absent gives a different error from one that exists but cannot be read as a
  // font.
  EXPECT_EQ(AddFontResourceA("C:\\Media\\MISSING.TTF"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FontResourcesTest, AResourceNamesItsFontFileInTheGivenFolder) {
  WriteFileAt("C:\\Windows\\System32\\CGTIMES.TTF", MakeFixtureFont({"CG Times"}));
  ASSERT_TRUE(
      CreateScalableFontResourceA(0, "C:\\Windows\\System32\\CGTIMES.FOT", "CGTIMES.TTF", "C:\\Windows\\System32"));
  std::string resource = ReadFileAt("C:\\Windows\\System32\\CGTIMES.FOT");
  EXPECT_EQ(resource.size(), 1120u);
  EXPECT_EQ(FamiliesA("CG Times"), std::vector<std::string>{});  // made, not added

  EXPECT_EQ(AddFontResourceA("C:\\Windows\\System32\\CGTIMES.FOT"), 1);
  EXPECT_EQ(FamiliesA("CG Times"), std::vector<std::string>{"CG Times"});
  // Added again, it stays one family; removed, it is gone.
  EXPECT_EQ(AddFontResourceA("C:\\WINDOWS\\system32\\cgtimes.fot"), 1);
  // The second add spelled the path in other letter case, so paths must be matched without regard
  // to case for the family to stay single.
  EXPECT_EQ(Count(FamiliesA(), "CG Times"), 1);
  // One removal is enough after two adds: adds of the same file are not counted.
  EXPECT_TRUE(RemoveFontResourceA("C:\\Windows\\System32\\CGTIMES.FOT"));
  EXPECT_EQ(Count(FamiliesA(), "CG Times"), 0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(RemoveFontResourceA("C:\\Windows\\System32\\CGTIMES.FOT"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  // The resource reads the font when it is added: without the file, nothing.
  DeleteFileA("C:\\Windows\\System32\\CGTIMES.TTF");
  SetLastError(0xdeadbeef);
  // The .FOT still exists here, so the error refers to the font file it names.
  EXPECT_EQ(AddFontResourceA("C:\\Windows\\System32\\CGTIMES.FOT"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FontResourcesTest, CreatingAResourceFails) {
  WriteFileAt("C:\\Media\\GOOD.TTF", MakeFixtureFont({"Good"}));
  FixtureFontLayout noNameTable;
  noNameTable.nameTable = false;
  WriteFileAt("C:\\Media\\NONAME.TTF", MakeFixtureFont({"No Name"}, noNameTable));
  WriteFileAt("C:\\Media\\TAKEN.FOT", "already here");
  // Each row has one thing wrong. ELSEWHERE names a font that does exist, but in another folder
  // than the one given, which shows that the folder argument decides where to look.
  const struct {
    const char* resource;
    const char* file;
    const char* folder;
    DWORD error;
  } cases[] = {
      {"C:\\Media\\TAKEN.FOT", "GOOD.TTF", "C:\\Media", ERROR_FILE_EXISTS},
      {"C:\\Media\\MISSING.FOT", "MISSING.TTF", "C:\\Media", ERROR_FILE_NOT_FOUND},
      {"C:\\Media\\NONAME.FOT", "NONAME.TTF", "C:\\Media", ERROR_INVALID_DATA},
      {"C:\\Media\\ELSEWHERE.FOT", "GOOD.TTF", "C:\\Windows", ERROR_FILE_NOT_FOUND},
      {"C:\\Media\\EMPTY.FOT", "", "C:\\Media", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resource);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CreateScalableFontResourceA(0, c.resource, c.file, c.folder));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(ReadFileAt("C:\\Media\\TAKEN.FOT"), "already here");
  // A refused call must not leave a partly written resource behind.
  for (const char* made : {"C:\\Media\\MISSING.FOT", "C:\\Media\\NONAME.FOT", "C:\\Media\\ELSEWHERE.FOT"}) {
    EXPECT_EQ(GetFileAttributesA(made), INVALID_FILE_ATTRIBUTES) << made;
  }
  // A font named with its folder needs none.
  EXPECT_TRUE(CreateScalableFontResourceA(0, "C:\\Media\\GOOD.FOT", "C:\\Media\\GOOD.TTF", nullptr));
  // Adding it shows that the font's full path was stored in a form that can be found again.
  EXPECT_EQ(AddFontResourceA("C:\\Media\\GOOD.FOT"), 1);
}

TEST_F(FontResourcesTest, EnumerationListsEachFamilyOnceAndStopsOnZero) {
  WriteFileAt("C:\\Windows\\Fonts\\ONE.TTF", MakeFixtureFont({"Family One"}));
  WriteFileAt("C:\\Windows\\Fonts\\TWO.TTF", MakeFixtureFont({"Family Two"}));
  // A second file with the same family name but another style; it must not produce a second entry.
  WriteFileAt("C:\\Windows\\Fonts\\TWOBOLD.TTF", MakeFixtureFont({"Family Two", "Bold"}));
  // A name without a folder is found in the Fonts folder.
  for (const char* file : {"ONE.TTF", "TWO.TTF", "TWOBOLD.TTF"}) EXPECT_EQ(AddFontResourceA(file), 1) << file;

  std::vector<std::string> all = FamiliesA();
  EXPECT_EQ(Count(all, "Family One"), 1);
  EXPECT_EQ(Count(all, "Family Two"), 1);
  EXPECT_EQ(Count(all, "Arial"), 1);  // the system's families stay
  EXPECT_EQ(FamiliesA("Family Two"), std::vector<std::string>{"Family Two"});
  // Unlike file paths, family names are matched with regard to letter case.
  EXPECT_EQ(FamiliesA("family two"), std::vector<std::string>{});

  // The callback's 0 ends the enumeration and is its result.
  struct Stop {
    std::string at;
    int calls = 0;
  } stop{"Family One"};
  int result = EnumFontFamiliesA(
      nullptr, nullptr,
      [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM p) {
        Stop* s = reinterpret_cast<Stop*>(p);
        ++s->calls;
        return lf->lfFaceName == s->at ? 0 : 1;
      },
      reinterpret_cast<LPARAM>(&stop));
  EXPECT_EQ(result, 0);
  // The expected count comes from the full list taken above: a family at index 3 is reached on the
  // fourth call. This relies on both enumerations using the same order.
  EXPECT_EQ(stop.calls, (int)(std::find(all.begin(), all.end(), "Family One") - all.begin()) + 1);

  // The wide enumeration sees the same families.
  int wide = 0;
  EnumFontFamiliesW(
      nullptr, u"Family One",
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) {
        EXPECT_EQ(std::u16string(lf->lfFaceName), u"Family One");
        ++*reinterpret_cast<int*>(p);
        return 1;
      },
      reinterpret_cast<LPARAM>(&wide));
  EXPECT_EQ(wide, 1);
}

TEST_F(FontResourcesTest, ARestartKeepsTheFontsWinIniNames) {
  WriteFileAt("C:\\Windows\\System32\\KEPT.TTF", MakeFixtureFont({"Kept"}));
  WriteFileAt("C:\\Windows\\System32\\LOST.TTF", MakeFixtureFont({"Lost"}));
  ASSERT_EQ(AddFontResourceA("C:\\Windows\\System32\\KEPT.TTF"), 1);
  ASSERT_EQ(AddFontResourceA("C:\\Windows\\System32\\LOST.TTF"), 1);
  // The entry gives a bare file name although the font lies in System32, so the restart has to
  // search that folder too.
  ASSERT_TRUE(WritePrivateProfileStringA("fonts", "Kept", "KEPT.TTF", "C:\\Windows\\WIN.INI"));
  // No such file is written. A dead entry must not keep the restart from loading the other one.
  ASSERT_TRUE(WritePrivateProfileStringA("fonts", "Gone", "GONE.TTF", "C:\\Windows\\WIN.INI"));

  QzHostRestartMachine();
  std::vector<std::string> all = FamiliesA();
  EXPECT_EQ(Count(all, "Kept"), 1);
  EXPECT_EQ(Count(all, "Lost"), 0);
}

TEST_F(FontResourcesTest, ProcessesAddingAtOnceLoseNoFont) {
  constexpr int kProcesses = 4, kFontsEach = 5;
  for (int p = 0; p < kProcesses; ++p) {
    for (int f = 0; f < kFontsEach; ++f) {
      std::string name = "P" + std::to_string(p) + "F" + std::to_string(f);
      // All files are written before the first fork, so the processes compete only over adding
      // fonts.
      WriteFileAt(("C:\\Windows\\Fonts\\" + name + ".TTF").c_str(), MakeFixtureFont({name}));
    }
  }
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int added = 0;
      for (int f = 0; f < kFontsEach; ++f) {
        added += AddFontResourceA(("P" + std::to_string(p) + "F" + std::to_string(f) + ".TTF").c_str());
      }
      // _exit ends the child without running the fixture's tear-down or exit handlers inherited
      // from the parent. The exit status carries the result, because a failed expectation in a
      // child would not reach the parent's test report.
      _exit(added == kFontsEach ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED is tested first: a child killed by a signal has no meaningful exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> all = FamiliesA();
  for (int p = 0; p < kProcesses; ++p) {
    for (int f = 0; f < kFontsEach; ++f) {
      // Exactly one catches both a font lost to another process's update and one listed twice.
      EXPECT_EQ(Count(all, "P" + std::to_string(p) + "F" + std::to_string(f)), 1) << p << " " << f;
    }
  }
}

}  // namespace
