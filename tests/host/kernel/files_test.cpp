// Files on the drive tree: dispositions and their errors, sharing, access,
// pointers and sizes, folders, copies and the folder queries.
#include "host_test.h"
#include "platform/kernel.h"
#include "platform/registry.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Drives the Win32 file calls with Windows paths and checks the outcome both through the API and
// directly in the host folder behind drive C. HostFile and WriteHostFile go around the API: one
// reads back what a call really left on disk, the other plants files that the API did not create.
// Handles are closed before the host file is read, so the content compared is the final one. Where
// an error code is checked, the last error is set to 0xdeadbeef first. The folder queries at the
// end need no files and use no fixture.
class FilesTest : public HostTest {
 protected:
  std::string HostFile(const std::string& rel) {
    std::ifstream in(root() + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // A file that cannot be opened gives "<missing>", while an empty one gives an empty string:
    // copying nothing marks s as failed, not in. The disposition cases depend on telling the two
    // apart.
    return in ? s.str() : "<missing>";
  }
  void WriteHostFile(const std::string& rel, const std::string& text) {
    std::ofstream(root() + rel, std::ios::binary) << text;
  }
};

TEST_F(FilesTest, WriteSeekReadRoundTrip) {
  HANDLE h = CreateFileW(u"C:\\Windows\\Temp\\Job.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The count outputs start with a junk value, so the numbers checked later must come from the
  // calls.
  DWORD written = 0xdeadbeef;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &written, nullptr));
  EXPECT_EQ(written, 10u);

  DWORD high = 0xdeadbeef;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  // Four bytes before the end of a 10-byte file is position 6, so the read below asks for 8 bytes
  // and gets only the last 4.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buf[8] = {};
  DWORD read = 0xdeadbeef;
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &read, nullptr));
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &read, nullptr)) << "end of file is not an error";
  EXPECT_EQ(read, 0u);

  SetLastError(0xdeadbeef);
  // 11 bytes before the end of a 10-byte file would be position -1.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(HostFile("/c/Windows/Temp/Job.bin"), "0123456789");
}

TEST_F(FilesTest, Dispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    std::string contentAfter;
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
    // Clears what the previous case left, under either spelling, since names match without regard
    // to case. The result is ignored because there may be nothing to delete.
    DeleteFileW(u"C:\\f.txt");
    if (c.exists) WriteHostFile("/c/f.txt", "old");
    SetLastError(0xdeadbeef);
    // The path differs in case from the planted f.txt, so the existing file must be found by a
    // match that ignores case.
    HANDLE h = CreateFileW(u"c:\\F.TXT", GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // The error is checked after successful opens as well. CREATE_ALWAYS and OPEN_ALWAYS succeed
    // on an existing file and still report ERROR_ALREADY_EXISTS, and the other successes must
    // replace the 0xdeadbeef with ERROR_SUCCESS.
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // An existing file keeps its name; a new one takes the caller's spelling.
    EXPECT_EQ(HostFile(c.exists ? "/c/f.txt" : "/c/F.TXT"), c.contentAfter);
  }

  SetLastError(0xdeadbeef);
  // A missing folder on the way gives a different error from a missing file in a folder that
  // exists.
  EXPECT_EQ(CreateFileW(u"C:\\NoSuchFolder\\f.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileW(u"C:\\Windows", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << "a folder opens only with backup semantics";
}

TEST_F(FilesTest, SharingAndAccess) {
  // This handle shares reading only, and while it is open that decides what the later opens and
  // the deletion may do.
  HANDLE reader = CreateFileW(u"C:\\s.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  HANDLE second = CreateFileW(u"C:\\s.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "readers that share reading coexist";
  CloseHandle(second);

  SetLastError(0xdeadbeef);
  // Sharing is tested both ways: the new handle would allow the reader, but the reader does not
  // allow writing.
  EXPECT_EQ(CreateFileW(u"C:\\s.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  SetLastError(0xdeadbeef);
  // Deleting needs FILE_SHARE_DELETE from every open handle, and the reader did not grant it.
  EXPECT_FALSE(DeleteFileW(u"C:\\s.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);

  DWORD n = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // A refused write still stores its count, replacing the junk value with 0.
  EXPECT_EQ(n, 0u);

  EXPECT_TRUE(CloseHandle(reader));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CloseHandle(reader));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(reader, &n, 1, &n, nullptr));
  // The deletion refused earlier works now, so closing the handle has released its hold on the
  // file.
  EXPECT_TRUE(DeleteFileW(u"C:\\s.txt"));
}

TEST_F(FilesTest, CloseHandleRefusesARegistryKey) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QzTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  SetLastError(0xdeadbeef);
  // A registry key is also a handle value, but it belongs to RegCloseKey. The refusal must leave
  // the key open, which the successful RegCloseKey below shows.
  EXPECT_FALSE(CloseHandle(key));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(FilesTest, FoldersAttributesCopyAndMove) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Sub", nullptr));
  SetLastError(0xdeadbeef);
  // Only the case differs from the folder just made, so it counts as the same name.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\WINDOWS\\system32\\SPOOL\\drivers\\x64\\3\\sub", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  SetLastError(0xdeadbeef);
  // Only the last part of a path is created; a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\Child", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

  WriteHostFile("/c/Windows/System32/spool/drivers/x64/3/Sub/QZ907R.DLL", "dll");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Sub"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(
      GetFileAttributesA("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Sub\\qz907r.dll") & FILE_ATTRIBUTE_DIRECTORY,
      0u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\nothing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Sub"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);

  const std::u16string dll = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Sub\\QZ907R.DLL";
  // The last argument TRUE means fail if the target exists, so the same call succeeds once and is
  // refused the second time.
  EXPECT_TRUE(CopyFileW(dll.c_str(), u"C:\\Windows\\Temp\\copy.dll", TRUE));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CopyFileW(dll.c_str(), u"C:\\Windows\\Temp\\copy.dll", TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  SetLastError(0xdeadbeef);
  // A move never replaces an existing target, and its error differs from the one the copy gives in
  // the same situation.
  EXPECT_FALSE(MoveFileW(dll.c_str(), u"C:\\Windows\\Temp\\copy.dll"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileW(dll.c_str(), u"C:\\Windows\\Temp\\moved.dll"));
  EXPECT_EQ(HostFile("/c/Windows/Temp/moved.dll"), "dll");
  // Succeeds because the move took away the only file; the copy had left the original in place.
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\Sub"));
}

TEST_F(FilesTest, AnsiPathsAre932) {
  const char name932[] = "C:\\\x93\xFA\x96\x7B.txt";  // C:\日本.txt
  HANDLE h = CreateFileA(name932, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The host name is the UTF-8 form of the 932 bytes. An empty string means the file exists with
  // no content, since a missing one would give "<missing>".
  EXPECT_EQ(HostFile("/c/日本.txt"), "");
  EXPECT_TRUE(DeleteFileW(u"C:\\日本.txt"));
}

TEST(FolderQueries, TwoCallContract) {
  struct Case {
    const char* name;
    UINT (*query)(LPWSTR, UINT);
    std::u16string expected;
  };
  // GetTempPathW takes the size before the buffer, the other way round from the two folder calls,
  // so a lambda swaps the arguments to fit the common signature. Its path is also the one that
  // ends in a backslash.
  const Case cases[] = {
      {"windows", GetWindowsDirectoryW, u"C:\\Windows"},
      {"system", GetSystemDirectoryW, u"C:\\Windows\\System32"},
      {"temp", [](LPWSTR b, UINT n) { return (UINT)GetTempPathW(n, b); }, u"C:\\Windows\\Temp\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UINT len = (UINT)c.expected.size();
    WCHAR buf[64];
    // C:\Windows has 10 characters. A size of 10 leaves no room for the terminator and returns 11,
    // while sizes of 11 and 12 both return 10.
    for (UINT size : {len, len + 1, len + 2}) {
      for (WCHAR& w : buf) w = 0xBEEF;
      UINT result = c.query(buf, size);
      if (size <= len) {
        EXPECT_EQ(result, len + 1) << "too small: the size needed, terminator included";
        // When the buffer is too small, its first element must keep the filler, so not even a cut
        // path or an empty string is written.
        EXPECT_EQ(buf[0], 0xBEEF);
      } else {
        EXPECT_EQ(result, len);
        EXPECT_EQ(std::u16string(buf), c.expected);
      }
    }
  }
  char a[16];
  EXPECT_EQ(GetWindowsDirectoryA(a, sizeof(a)), 10u);
  EXPECT_STREQ(a, "C:\\Windows");
}

}  // namespace
