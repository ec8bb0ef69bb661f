// File wrappers: forced and delayed deletion and the copy rules, over the
// host's files with their attributes and times.
#include "installer/services/files.h"

#include "installer_fixture.h"
#include "platform/host_modules.h"

#include <filesystem>

namespace {

constexpr char kDriverDir[] = "C:\\Windows\\System32\\spool\\drivers\\x64";
constexpr char kSystemDir[] = "C:\\Windows\\System32";
constexpr char kPackage[] = "C:\\Setup\\QZ907R\\Driver";

class FileWrappersTest : public InstallerTest {
 protected:
  static std::string At(const char* dir, const char* name) { return std::string(dir) + "\\" + name; }
  static DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
};

TEST_F(FileWrappersTest, DeleteFileForce) {
  std::string path = At(kSystemDir, "QZLIB.DLL");
  WriteFileAt(path, "lib");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileA(path.c_str()));  // what the force is for
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteFileForce(path.c_str()), 1);
  EXPECT_EQ(FileExists(path.c_str()), 0);

  EXPECT_EQ(DeleteFileForce(path.c_str()), 1);                   // a missing file is deleted
  EXPECT_EQ(DeleteFileForce("C:\\No\\Such\\Folder\\x.dll"), 1);  // so is one in a missing folder

  // A state that cannot be read is not taken for absence.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteFileForce("C:\\bad<name"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
}

TEST_F(FileWrappersTest, DeleteInFoldersAndAtRestart) {
  WriteFileAt(At(kDriverDir, "QZBAR.DLL"), "x");
  WriteFileAt(At(kDriverDir, "3\\QZBAR.DLL"), "x");
  WriteFileAt(At(kSystemDir, "QZLIB.DLL"), "x");
  EXPECT_EQ(DeleteDriverDirFile("QZBAR.DLL"), 1);
  EXPECT_EQ(FileExists(At(kDriverDir, "QZBAR.DLL").c_str()), 0);
  EXPECT_EQ(FileExists(At(kDriverDir, "3\\QZBAR.DLL").c_str()), 1);
  EXPECT_EQ(DeleteDriverDir3File("QZBAR.DLL"), 1);
  EXPECT_EQ(FileExists(At(kDriverDir, "3\\QZBAR.DLL").c_str()), 0);
  EXPECT_EQ(DeleteSystemDirFile("QZLIB.DLL"), 1);
  EXPECT_EQ(DeleteSystemDirFile("QZLIB.DLL"), 1);

  std::string driver = At(kDriverDir, "3\\QZ907R.DLL");
  WriteFileAt(driver, "driver");
  EXPECT_EQ(DeleteDriverFileAtReboot("QZ907R.DLL"), 1);
  EXPECT_EQ(DeleteDriverFileAtReboot("ABSENT.DLL"), 1);
  EXPECT_EQ(FileExists(driver.c_str()), 1);  // kept until the machine restarts
  QzHostRestartMachine();
  EXPECT_EQ(FileExists(driver.c_str()), 0);
}

TEST_F(FileWrappersTest, CopyIfAbsentAndCheckDate) {
  WriteFileAt(At(kPackage, "QZLIB.DLL"), "new");
  SetWriteTime(At(kPackage, "QZLIB.DLL"), 1700000000);
  std::string target = At(kSystemDir, "QZLIB.DLL");

  // Absent: copied, with the source's time and without read-only.
  ASSERT_TRUE(SetFileAttributesA(At(kPackage, "QZLIB.DLL").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CopyFileCheckDate("QZLIB.DLL", kPackage, kSystemDir), 1);
  EXPECT_EQ(ReadFileAt(target), "new");
  EXPECT_EQ(Attributes(target) & FILE_ATTRIBUTE_READONLY, 0u);

  // Present with the same second: counts as copied.
  EXPECT_EQ(CopyFileCheckDate("QZLIB.DLL", kPackage, kSystemDir), 1);

  // Present with another date: nothing copied, and a failure of its own.
  WriteFileAt(target, "old");
  SetWriteTime(target, 1600000000);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CopyFileCheckDate("QZLIB.DLL", kPackage, kSystemDir), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadFileAt(target), "old");

  // Present and read-only: the attribute goes, the file stays.
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CopyFileIfAbsent("QZLIB.DLL", kPackage, kSystemDir), 1);
  EXPECT_EQ(ReadFileAt(target), "old");
  EXPECT_EQ(Attributes(target) & FILE_ATTRIBUTE_READONLY, 0u);

  // A missing source never counts as copied.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CopyFileCheckDate("QZNONE.DLL", kPackage, kSystemDir), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  WriteFileAt(At(kSystemDir, "ONLYHERE.DLL"), "x");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CopyFileCheckDate("ONLYHERE.DLL", kPackage, kSystemDir), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FileWrappersTest, CopyToSystemDirTakesTheSourceOnTheInstallersDrive) {
  WriteFileAt(At(kPackage, "QZPM_UI.DLL"), "ui");
  // The test program's own path has no drive letter, so a drive-less folder
  // stays as given, which the host resolves on C:.
  EXPECT_EQ(CopyToSystemDir("QZPM_UI.DLL", "\\Setup\\QZ907R\\Driver"), 1);
  EXPECT_EQ(ReadFileAt(At(kSystemDir, "QZPM_UI.DLL")), "ui");
  EXPECT_EQ(CopyToSystemDir("QZPM_UI.DLL", kPackage), 1);  // a folder with its drive is used as it is
}

TEST_F(FileWrappersTest, DriveLessSourcesAreOnTheProgramsDrive) {
  // The program runs from D:; the package's folder of the same name on C:
  // holds another file, which must not be taken.
  QzHostSetProgramPath(u"D:\\Setup\\DrvSetup.exe");
  std::filesystem::create_directories(root() + "/d");
  WriteFileAt("D:\\Setup\\QZ907R\\Driver\\QZ907R.DLL", "from D");
  WriteFileAt(At(kPackage, "QZ907R.DLL"), "from C");
  WriteFileAt("D:\\Setup\\QZ907R\\Driver\\QZLIB.DLL", "lib from D");
  WriteFileAt(At(kPackage, "QZLIB.DLL"), "lib from C");
  EXPECT_EQ(CopyToDriverDir("QZ907R.DLL", "\\Setup\\QZ907R\\Driver"), 1);
  EXPECT_EQ(ReadFileAt(At(kDriverDir, "QZ907R.DLL")), "from D");
  EXPECT_EQ(CopyToSystemDir("QZLIB.DLL", "\\Setup\\QZ907R\\Driver"), 1);
  EXPECT_EQ(ReadFileAt(At(kSystemDir, "QZLIB.DLL")), "lib from D");
  QzHostSetProgramPath(nullptr);
}

TEST_F(FileWrappersTest, CopyToDriverDirReplacesProtectedCopiesAndIgnoresTemp) {
  WriteFileAt(At(kPackage, "QZ907R.DLL"), "package");
  SetWriteTime(At(kPackage, "QZ907R.DLL"), 1700000000);
  // A file planted in the temporary folder with the same date is never used.
  WriteFileAt("C:\\Windows\\Temp\\QZ907R.DLL", "planted");
  SetWriteTime("C:\\Windows\\Temp\\QZ907R.DLL", 1700000000);
  std::string target = At(kDriverDir, "QZ907R.DLL");
  WriteFileAt(target, "stale");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  EXPECT_EQ(CopyToDriverDir("QZ907R.DLL", kPackage), 1);
  EXPECT_EQ(ReadFileAt(target), "package");
  EXPECT_EQ(Attributes(target) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_EQ(ReadFileAt("C:\\Windows\\Temp\\QZ907R.DLL"), "planted");  // left alone, not taken

  SetLastError(0xdeadbeef);
  EXPECT_EQ(CopyToDriverDir("QZNONE.DLL", kPackage), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FileWrappersTest, CopyToDriverDirReportsAFileInUse) {
  WriteFileAt(At(kPackage, "QZ907R1.DLL"), "package");
  std::string target = At(kDriverDir, "QZ907R1.DLL");
  WriteFileAt(target, "loaded");
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CopyToDriverDir("QZ907R1.DLL", kPackage), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);  // the install passes over 32
  CloseHandle(held);
  EXPECT_EQ(ReadFileAt(target), "loaded");
}

}  // namespace
