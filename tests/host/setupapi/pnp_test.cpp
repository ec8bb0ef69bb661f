// Plug-and-Play driver updates over the device entries, recorded for tests,
// and SetupAPI's plain file copy.
#include "host_test.h"
#include "platform/host_services.h"
#include "platform/newdev.h"
#include "platform/setup.h"

#include <string>

namespace {

// Runs driver updates and plain file copies against a host root that stands for one machine. SetUp
// writes a small INF that serves both tests, as the update's driver package and as the source of
// the copies. The update test adds one device entry, runs a table of calls and then reads the log
// of those calls back by index. The log belongs to the root, so switching roots shows an empty
// one.
class PnpTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    CreateDirectoryA("C:\\Media", nullptr);
    HANDLE h = CreateFileA("C:\\Media\\QZ907R.INF", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // The length is the nine characters of the section name plus CR and LF, without the literal's
    // terminator.
    ASSERT_TRUE(WriteFile(h, "[Version]\r\n", 11, &written, nullptr));
    CloseHandle(h);
  }
};

TEST_F(PnpTest, UpdatesReachOnlyPresentDevicesAndAreRecorded) {
  ASSERT_TRUE(QzHostAddDevice(u"USB\\VID_1A2B&PID_0105\\5&1F&0&2", u"{36FC9E60-C465-11CF-8056-444553540000}"));
  const struct {
    const char* hardwareId;
    const char* inf;
    DWORD flags;
    BOOL result;
    DWORD error;
  } cases[] = {
      // Hardware ids compare without regard to case, as the system's do.
      {"USB\\Vid_1A2B&Pid_0105", "C:\\Media\\QZ907R.INF", INSTALLFLAG_FORCE, TRUE, ERROR_SUCCESS},
      {"USB\\Vid_1A2B&Pid_0999", "C:\\Media\\QZ907R.INF", INSTALLFLAG_FORCE, FALSE, ERROR_NO_SUCH_DEVINST},
      {"USB\\Vid_1A2B&Pid_0105", "C:\\Media\\MISSING.INF", INSTALLFLAG_FORCE, FALSE, ERROR_FILE_NOT_FOUND},
      {"USB\\Vid_1A2B&Pid_0105", "C:\\Media\\QZ907R.INF", 0x100, FALSE, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    // Starts as TRUE so that the check after a successful call proves the call itself cleared it.
    BOOL reboot = TRUE;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(UpdateDriverForPlugAndPlayDevicesA(nullptr, c.hardwareId, c.inf, c.flags, &reboot), c.result)
        << c.hardwareId << " " << c.inf;
    EXPECT_EQ(GetLastError(), c.error) << c.hardwareId << " " << c.inf;
    if (c.result) {
      EXPECT_FALSE(reboot);
    }
  }
  // Refused calls are logged as well: one success and three failures give four records.
  ASSERT_EQ(QzHostGetPnpUpdateCount(), 4u);
  QzHostPnpUpdate update{};
  // Records count from zero in call order, so index 1 is the second case, the absent device, and
  // index 4 is already past the end.
  ASSERT_TRUE(QzHostGetPnpUpdate(1, &update));
  EXPECT_EQ(std::u16string(update.hardwareId), u"USB\\Vid_1A2B&Pid_0999");
  EXPECT_EQ(std::u16string(update.infPath), u"C:\\Media\\QZ907R.INF");
  EXPECT_EQ(update.flags, (DWORD)INSTALLFLAG_FORCE);
  EXPECT_FALSE(update.result);
  EXPECT_FALSE(QzHostGetPnpUpdate(4, &update));

  // Another root is another machine.
  std::string other = root() + "-other";
  std::filesystem::create_directories(other);
  QzHostSetRoot(other.c_str());
  EXPECT_EQ(QzHostGetPnpUpdateCount(), 0u);
  // The test's own root becomes current again before the other folder is deleted, so the host is
  // not left on a root that is gone.
  QzHostSetRoot(root().c_str());
  std::filesystem::remove_all(other);
}

TEST_F(PnpTest, DecompressOrCopyCopiesThePlainFile) {
  EXPECT_EQ(SetupDecompressOrCopyFileA("C:\\Media\\QZ907R.INF", "C:\\Windows\\System32\\drivers\\QZ907R.SYS", nullptr),
            (DWORD)ERROR_SUCCESS);
  // The name is looked up in different case from the one the copy was given, so this also checks
  // that paths ignore case.
  EXPECT_NE(GetFileAttributesA("C:\\Windows\\System32\\DRIVERS\\qz907r.sys"), INVALID_FILE_ATTRIBUTES);
  // Over an existing file, too.
  EXPECT_EQ(SetupDecompressOrCopyFileA("C:\\Media\\QZ907R.INF", "C:\\Windows\\System32\\drivers\\QZ907R.SYS", nullptr),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(SetupDecompressOrCopyFileA("C:\\Media\\MISSING.SYS", "C:\\Windows\\System32\\drivers\\X.SYS", nullptr),
            (DWORD)ERROR_FILE_NOT_FOUND);
  // A missing target folder is told apart from a missing source file, which gives
  // ERROR_FILE_NOT_FOUND above.
  EXPECT_EQ(SetupDecompressOrCopyFileA("C:\\Media\\QZ907R.INF", "C:\\NoSuchFolder\\X.SYS", nullptr),
            (DWORD)ERROR_PATH_NOT_FOUND);
}

}  // namespace
