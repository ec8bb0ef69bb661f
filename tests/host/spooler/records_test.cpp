// The spooler keeps printer and driver records between calls: a change made
// through the spooler, straight in the registry or by another process is seen
// by the next query, and a driver added again as it is stored is left alone.
#include "host_test.h"
#include "printer_setup.h"
#include "platform/registry.h"
#include "platform/spool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kName = u"QZ907R Label";
const char16_t kPrinterKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R Label";
const char16_t kDriverKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\KOVA QZ907R";

// `printer_` stays open for the whole test and every query goes through it, while changes are made
// through handles of their own, the registry or a child process. A query must therefore notice
// changes its own handle had no part in.
class RecordsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(AddPackagePrinter(kName, kPackageDriver.Name, u"USB001"));
    // `OpenPrinterW` takes a non-const string, hence the writable copy.
    std::u16string name = kName;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  }
  void TearDown() override {
    // The handle is still null if set-up stopped before the open.
    if (printer_ != nullptr) ClosePrinter(printer_);
    HostTest::TearDown();
  }

  // The printer's comment and its driver's help file, as the spooler gives them.
  std::u16string Comment() {
    // The buffer is generous, so no sizing call is made. A failed call and a null pointer give
    // different marker texts, so neither can pass for an empty comment.
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    if (!GetPrinterW(printer_, 2, buffer.data(), (DWORD)buffer.size(), &needed)) return u"(failed)";
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pComment != nullptr ? info->pComment : u"(null)";
  }
  std::u16string HelpFile() {
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    if (!GetPrinterDriverW(printer_, nullptr, 3, buffer.data(), (DWORD)buffer.size(), &needed)) return u"(failed)";
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    return info->pHelpFile != nullptr ? info->pHelpFile : u"(null)";
  }

  // Reads the whole level 2 record, replaces one pointer and writes the record back, so the other
  // fields return as they were read.
  static bool SetComment(const char16_t* text) {
    std::u16string name = kName;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, &defaults)) return false;
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    bool ok = GetPrinterW(h, 2, buffer.data(), (DWORD)buffer.size(), &needed) != FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    // The record only points at this string, so it has to live until `SetPrinterW` has returned.
    std::u16string comment = text;
    info->pComment = comment.data();
    // A failed read is not written back, and the handle is closed either way.
    ok = ok && SetPrinterW(h, 2, buffer.data(), 0) != FALSE;
    ClosePrinter(h);
    return ok;
  }
  static bool SetRegistryString(const char16_t* keyPath, const char16_t* value, const char16_t* text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    std::u16string data = text;
    // The size is in bytes and includes the terminator: "two" is stored as (3 + 1) * 2 = 8 bytes.
    bool ok = RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             (DWORD)((data.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
  // Runs `body` in a forked child and reports its result through the exit status, 0 meaning true.
  // Changes to the child's ordinary memory do not reach the parent, so the parent can learn of a
  // change only from what is stored outside the process. The wait ensures the change is complete
  // before the next query.
  static bool InChild(const std::function<bool()>& body) {
    pid_t pid = fork();
    // `_exit` ends the child without running exit handlers or flushing stdio buffers it inherited
    // from the test process.
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Gives the last write time of the driver's key, or a zero time when the key cannot be opened.
  static FILETIME DriverKeyWritten() {
    HKEY key = nullptr;
    FILETIME written{};
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return written;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &written);
    RegCloseKey(key);
    return written;
  }

  HANDLE printer_ = nullptr;
};

TEST_F(RecordsTest, EveryWayOfChangingAPrinterOrDriverReachesTheNextQuery) {
  const std::u16string driverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  // The rows build on each other, so their order matters. The fourth changes the driver alone and
  // still expects "three" from the row before; the fifth changes the comment and still expects
  // OTHER.HLP.
  const struct {
    const char* how;
    std::function<bool()> change;
    std::u16string comment;
    std::u16string helpFile;
  } cases[] = {
      {"SetPrinterW here", [] { return SetComment(u"one"); }, u"one", driverDir + u"QZ907R.hlp"},
      {"the registry here", [] { return SetRegistryString(kPrinterKey, u"Description", u"two"); }, u"two",
       driverDir + u"QZ907R.hlp"},
      {"SetPrinterW in another process", [] { return InChild([] { return SetComment(u"three"); }); }, u"three",
       driverDir + u"QZ907R.hlp"},
      {"the driver's record in another process",
       [] { return InChild([] { return SetRegistryString(kDriverKey, u"Help File", u"OTHER.HLP"); }); }, u"three",
       driverDir + u"OTHER.HLP"},
      {"printer data in another process",
       [] {
         // The child makes two kinds of change in a row, first printer data through the spooler
         // and then the description straight in the registry. The parent must see the second even
         // though it came right after the first.
         return InChild([] {
           std::u16string name = kName;
           PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
           HANDLE h = nullptr;
           if (!OpenPrinterW(name.data(), &h, &defaults)) return false;
           DWORD v = 1;
           bool ok = SetPrinterDataW(h, const_cast<LPWSTR>(u"Any"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) ==
                     ERROR_SUCCESS;
           ClosePrinter(h);
           return ok && SetRegistryString(kPrinterKey, u"Description", u"four");
         });
       },
       u"four", driverDir + u"OTHER.HLP"},
  };
  // Each query asked twice, so the second one meets what the first kept.
  EXPECT_EQ(Comment(), u"");
  EXPECT_EQ(Comment(), u"");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Stops at the first failed change, because later rows expect its effect.
    ASSERT_TRUE(c.change());
    EXPECT_EQ(Comment(), c.comment);
    EXPECT_EQ(Comment(), c.comment);
    EXPECT_EQ(HelpFile(), c.helpFile);
    EXPECT_EQ(HelpFile(), c.helpFile);
  }
}

TEST_F(RecordsTest, ADriverAddedAgainAsStoredIsLeftAlone) {
  // The last write time shows whether the key was touched at all, which reading the values back
  // could not.
  FILETIME before = DriverKeyWritten();
  ASSERT_TRUE(AddPackageDriver());
  FILETIME after = DriverKeyWritten();
  EXPECT_EQ(after.dwLowDateTime, before.dwLowDateTime);
  EXPECT_EQ(after.dwHighDateTime, before.dwHighDateTime);
  // A stored value that differs is written again, from the record as added.
  ASSERT_TRUE(SetRegistryString(kDriverKey, u"Help File", u"OTHER.HLP"));
  // The registry holds the bare file name and the query returns it with the driver directory in
  // front. Checking it here proves the altered value was in effect before the driver is added
  // again.
  EXPECT_EQ(HelpFile(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\OTHER.HLP");
  ASSERT_TRUE(AddPackageDriver());
  EXPECT_EQ(HelpFile(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.hlp");
}

}  // namespace
