// The installer's path helpers and GProfile, with code page 932 names whose
// trail bytes look like backslashes.
#include "installer/app/paths.h"
#include "installer/app/profile.h"

#include "installer_fixture.h"

namespace {

// "表" (0x95 0x5C) and "ソ" (0x83 0x5C) end in the backslash's byte.
const std::string kTable = "\x95\x5C";
const std::string kSo = "\x83\x5C";

// Each row gives a path and what the four helpers make of it. DirectoryOf keeps the closing
// backslash and AppDirectoryOf drops it; a bare file name has neither, and a server path has no
// drive. In the third row both 0x5C trail bytes belong to characters, so the only separator is the
// one after "C:".
TEST(InstallerPaths, SplitAtTheLastRealBackslash) {
  const struct {
    std::string path;
    std::string file, directory, appDirectory, drive;
  } cases[] = {
      {"C:\\Setup\\DrvSetup.exe", "DrvSetup.exe", "C:\\Setup\\", "C:\\Setup", "C:"},
      {"D:\\" + kTable + "\\" + kSo + ".exe", kSo + ".exe", "D:\\" + kTable + "\\", "D:\\" + kTable, "D:"},
      {"C:\\" + kTable + kSo, kTable + kSo, "C:\\", "C:", "C:"},
      {"DrvSetup.exe", "DrvSetup.exe", "", "", ""},
      {"\\\\server\\share\\DrvSetup.exe", "DrvSetup.exe", "\\\\server\\share\\", "\\\\server\\share", ""},
  };
  for (const auto& c : cases) {
    CString path(c.path.c_str());
    EXPECT_EQ(std::string(FileNameOf(path)), c.file) << c.path;
    EXPECT_EQ(std::string(DirectoryOf(path)), c.directory) << c.path;
    EXPECT_EQ(std::string(AppDirectoryOf(path)), c.appDirectory) << c.path;
    EXPECT_EQ(std::string(DriveOf(path)), c.drive) << c.path;
  }
}

TEST(InstallerPaths, FoldersWithADriveOrServerStayAsGiven) {
  EXPECT_EQ(std::string(OnInstallerDrive("C:\\Setup\\QZ907R")), "C:\\Setup\\QZ907R");
  EXPECT_EQ(std::string(OnInstallerDrive("\\\\srv\\pkg")), "\\\\srv\\pkg");
}

class ProfileTest : public InstallerTest {};

TEST_F(ProfileTest, PathsAndReads) {
  EXPECT_EQ(std::string(GProfile("x.ini", "C:\\Setup").path()), "C:\\Setup\\x.ini");
  EXPECT_EQ(std::string(GProfile("x.ini", "C:\\Setup\\").path()), "C:\\Setup\\x.ini");
  // An empty folder still gets its separator, so the path starts with a backslash.
  EXPECT_EQ(std::string(GProfile("x.ini", "").path()), "\\x.ini");
  // The name is appended as it stands; the ".\" in it is not resolved.
  EXPECT_EQ(std::string(GProfile(".\\QZ907R\\64DRV.INI", "C:\\Setup").path()), "C:\\Setup\\.\\QZ907R\\64DRV.INI");
  std::string dir = "C:\\" + kTable;
  EXPECT_EQ(std::string(GProfile("x.ini", dir.c_str()).path()), dir + "\\x.ini");  // the trail byte is no backslash

  WriteFileAt("C:\\Setup\\x.ini", "[Printer]\r\nMaxCount=31\r\nLong=" + std::string(300, 'L') + "\r\n");
  GProfile profile("x.ini", "C:\\Setup");
  // Names the section for the reads below that pass only a key; it has to come before them.
  profile.SetSection("Printer");
  EXPECT_EQ(profile.GetInt("MaxCount", 0), 31);
  // The 300 stored characters come back cut to 259. A null default is allowed and makes a missing
  // key read as empty text.
  EXPECT_EQ(profile.GetString("Long", nullptr).GetLength(), 259);
  EXPECT_EQ(std::string(profile.GetString("Missing", nullptr)), "");
  EXPECT_TRUE(profile.WriteString("Printer", "MaxCount", "18"));
  // Reading 18 in place of 31 shows that the write reached what later reads use.
  EXPECT_EQ(profile.GetInt("Printer", "MaxCount", 0), 18);
}

}  // namespace
