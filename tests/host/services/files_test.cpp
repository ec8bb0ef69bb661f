// File search data, the attributes the host keeps, and moves delayed until
// the machine restarts.
#include "host_test.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/system.h"

#include <sys/stat.h>

#include <fcntl.h>

#include <fstream>

namespace {

// Exercises the host's file calls against real files under the test root: searching, attributes
// and their effect on copy and delete, and moves that wait for a restart. Put creates a file by
// its path below the root, and the tests then address it by its Windows path. Results are checked
// through the Win32 calls and, for times, through stat on the underlying file.
class FileServicesTest : public HostTest {
 protected:
  void Put(const std::string& rel, const std::string& text) { std::ofstream(root() + rel, std::ios::binary) << text; }
};

TEST_F(FileServicesTest, FindDataCarriesSizeTimeAndTheStoredName) {
  Put("/c/Windows/Temp/Label.PRN", "12345");
  // Both access and write time are set, with half a second included so that the conversion of the
  // fraction is tested too.
  struct timespec times[2] = {{1700000000, 500000000}, {1700000000, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root() + "/c/Windows/Temp/Label.PRN").c_str(), times, 0), 0);
  WIN32_FIND_DATAA data;
  HANDLE h =
      FindFirstFileExA("c:\\windows\\temp\\LABEL.prn", FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "Label.PRN");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  ULONGLONG t = ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
  // File times count 100 ns ticks from 1601. The Unix seconds are moved by the 11644473600 seconds
  // between 1601 and 1970 and multiplied by 10000000; the 500000000 ns add 5000000 ticks.
  EXPECT_EQ(t, (1700000000ULL + 11644473600ULL) * 10000000ULL + 5000000ULL);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(h));  // a search handle has its own close
  EXPECT_TRUE(FindClose(h));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(FindFirstFileExA("C:\\Windows\\Temp\\none", FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  SetLastError(0xdeadbeef);
  // The error depends on what is missing: the last name alone gives file not found, as above,
  // while a missing folder on the way gives path not found.
  EXPECT_EQ(FindFirstFileA("C:\\NoFolder\\none", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(FileServicesTest, AttributesGuardAgainstOverwriteAndDelete) {
  Put("/c/Windows/Temp/a.dll", "a");
  Put("/c/Windows/Temp/b.dll", "b");
  const char* a = "C:\\Windows\\Temp\\a.dll";
  const char* b = "C:\\Windows\\Temp\\b.dll";
  const DWORD guarded[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM};
  for (DWORD attribute : guarded) {
    // Each call replaces the whole set, so the flag of the previous round is gone. The archive bit
    // is reported although it was not passed.
    ASSERT_TRUE(SetFileAttributesA(b, attribute));
    EXPECT_EQ(GetFileAttributesA(b), attribute | FILE_ATTRIBUTE_ARCHIVE);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CopyFileA(a, b, FALSE)) << attribute;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  ASSERT_TRUE(SetFileAttributesA(b, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA(b));
  // NORMAL clears the guarding flags; after it only the archive bit is left.
  ASSERT_TRUE(SetFileAttributesA(b, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(b), (DWORD)FILE_ATTRIBUTE_ARCHIVE);

  // A copy keeps the source's attributes and last-write time.
  ASSERT_TRUE(SetFileAttributesA(a, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CopyFileA(a, "C:\\Windows\\Temp\\c.dll", FALSE));
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\Temp\\c.dll"),
            (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  struct stat sa, sc;
  ASSERT_EQ(stat((root() + "/c/Windows/Temp/a.dll").c_str(), &sa), 0);
  ASSERT_EQ(stat((root() + "/c/Windows/Temp/c.dll").c_str(), &sc), 0);
  // Whole seconds are compared; the fraction is not checked.
  EXPECT_EQ(sa.st_mtim.tv_sec, sc.st_mtim.tv_sec);
}

// A null target asks for deletion at restart. The first file is also read-only, which would refuse
// a direct DeleteFileA but must not stop the delayed one.
TEST_F(FileServicesTest, DelayedMovesWaitForTheRestart) {
  Put("/c/Windows/Temp/old.dll", "old");
  Put("/c/Windows/Temp/move.dll", "move");
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\Temp\\old.dll", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(MoveFileExA("C:\\Windows\\Temp\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_TRUE(MoveFileExA("C:\\Windows\\Temp\\move.dll", "C:\\Windows\\Temp\\moved.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
  // Still present: the call has only queued the work.
  EXPECT_NE(GetFileAttributesA("C:\\Windows\\Temp\\old.dll"), INVALID_FILE_ATTRIBUTES);

  // Windows keeps the list where every process (and the next boot) finds it.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null data pointer asks for type and size only, enough to show that the list exists as a
  // multi-string.
  EXPECT_EQ(RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_MULTI_SZ);
  RegCloseKey(key);

  QzHostRestartMachine();
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\Temp\\old.dll"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\Temp\\move.dll"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("C:\\Windows\\Temp\\moved.dll"), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // The restart uses up the list and removes the value, while its key stays and can be opened.
  EXPECT_EQ(RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  char temp[MAX_PATH];
  // On success the length excludes the terminator, so the 16 characters of the path give 16.
  EXPECT_EQ(GetTempPathA(sizeof(temp), temp), 16u);
  EXPECT_STREQ(temp, "C:\\Windows\\Temp\\");
  // A buffer of 16 is one short of the text with its terminator, so the call returns the size
  // needed, 17.
  EXPECT_EQ(GetTempPathA(16, temp), 17u);
}

}  // namespace
