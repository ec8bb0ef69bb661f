// The spooler's public calls that add, change and remove drivers and printers,
// with the package's modules: the size and error contracts, the printer-name
// rule, and the configuration module's part in them.
#include "host_test.h"
#include "printer_setup.h"
#include "platform/ddiui.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "settings/records.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kName = u"QZ907R Label";

// Each test starts with the package's driver installed and no printer, and adds the printers it
// needs through the public calls.
class PrinterChangesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // driver being there.
    ASSERT_TRUE(AddPackageDriver());
  }

  // Fills in what AddPrinterW needs at level 2, so that a test can change one member and provoke
  // one error. The structure keeps the caller's name pointer and makes no copy, so the text must
  // outlive its use. The casts are needed because the members are not const.
  PRINTER_INFO_2W Info(const char16_t* name) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pPortName = const_cast<LPWSTR>(u"USB001");
    info.pDriverName = const_cast<LPWSTR>(kPackageDriver.Name);
    info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    return info;
  }

  // The record is taken by value, so the call works on a local copy and the test can use its own
  // again. A null server name means the local machine.
  HANDLE Add(PRINTER_INFO_2W info) { return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)); }

  // The keys under the spooler's printers key.
  static std::vector<std::u16string> PrinterKeys() {
    HKEY key = nullptr;
    std::vector<std::u16string> names;
    // A key that does not exist gives an empty list, the same answer as a key without subkeys.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return names;
    }
    for (DWORD i = 0;; ++i) {
      WCHAR name[256];
      // The count goes in as the buffer's size and comes back as the name's length without the
      // terminator, so it has to be set again for each name.
      DWORD chars = 256;
      // Running out of subkeys is reported as an error code too and is the normal way out of the
      // loop.
      if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, chars);
    }
    RegCloseKey(key);
    return names;
  }
};

TEST_F(PrinterChangesTest, AddPrinterRefusals) {
  std::u16string tooLong(221, u'p');
  // Each row breaks one member and leaves the others valid, so the error can be put down to that
  // member alone.
  struct Case {
    const char* what;
    std::u16string name;
    const char16_t* driver;
    const char16_t* processor;
    DWORD error;
  } cases[] = {
      {"backslash", u"..\\..\\Environments\\Evil", kPackageDriver.Name, u"winprint", ERROR_INVALID_PRINTER_NAME},
      {"slash", u"Label/Evil", kPackageDriver.Name, u"winprint", ERROR_INVALID_PRINTER_NAME},
      {"comma", u"Label,LPT1:", kPackageDriver.Name, u"winprint", ERROR_INVALID_PRINTER_NAME},
      {"empty", u"", kPackageDriver.Name, u"winprint", ERROR_INVALID_PRINTER_NAME},
      {"too long", tooLong, kPackageDriver.Name, u"winprint", ERROR_INVALID_PRINTER_NAME},
      {"unknown driver", u"Label", u"Other Driver", u"winprint", ERROR_UNKNOWN_PRINTER_DRIVER},
      {"no print processor", u"Label", kPackageDriver.Name, nullptr, ERROR_UNKNOWN_PRINTPROCESSOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record points into the row's own strings, which live as long as the table.
    PRINTER_INFO_2W info = Info(c.name.c_str());
    info.pDriverName = const_cast<LPWSTR>(c.driver);
    info.pPrintProcessor = const_cast<LPWSTR>(c.processor);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(Add(info), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    // A refused printer must leave no key behind. As no row adds one, the list stays empty through
    // the whole loop.
    EXPECT_TRUE(PrinterKeys().empty());
  }
  PRINTER_INFO_2W info = Info(kName);
  SetLastError(0xdeadbeef);
  // The record itself would be accepted, as the add below shows, so only the level is refused.
  EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  // Takes the administrator's right away for one call. It has to be given back, or the add that
  // follows would be refused too.
  QzHostSetPrinterAdministrator(FALSE);
  EXPECT_EQ(Add(info), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  QzHostSetPrinterAdministrator(TRUE);
  HANDLE h = Add(info);
  ASSERT_NE(h, nullptr);
  // Closing the handle leaves the printer in place, so adding the same name again finds it there.
  ClosePrinter(h);
  EXPECT_EQ(Add(info), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINTER_ALREADY_EXISTS);
}

// A driver whose configuration module cannot be loaded cannot initialise a
// printer: the printer is not added.
TEST_F(PrinterChangesTest, AddPrinterNeedsTheConfigurationModule) {
  QzHostDriverRecord bare = {};
  bare.name = u"Bare";
  bare.version = 3;
  bare.driverFile = u"BARE.DLL";
  bare.dataFile = u"BARE.DLL";
  bare.configFile = u"BAREUI.DLL";
  // Registering the driver succeeds although its configuration module cannot be loaded. The
  // failure appears only when a printer is added, which is when the module is needed.
  ASSERT_TRUE(QzHostAddPrinterDriver(&bare));
  PRINTER_INFO_2W info = Info(u"Bare Printer");
  info.pDriverName = const_cast<LPWSTR>(u"Bare");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(Add(info), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  // The check comes after the module failed to load, so a key made earlier in the call would have
  // to be gone again.
  EXPECT_TRUE(PrinterKeys().empty());
}

// The printer's DEVMODE goes through the module: the given one converted,
// a level-8 change too; the two-call size protocol of GetPrinterW.
TEST_F(PrinterChangesTest, DefaultDevModeGoesThroughTheModule) {
  // Only the public part is filled in: dmDriverExtra stays 0 and the driver's own members are
  // zero. What comes back must have them set, which shows that the module converted the structure.
  DriverDevMode given = {};
  given.dm.dmSpecVersion = DM_SPECVERSION;
  given.dm.dmSize = sizeof(DEVMODEW);
  // The module is told through dmFields which members count; orientation is the one given here.
  given.dm.dmFields = DM_ORIENTATION;
  given.dm.dmOrientation = DMORIENT_LANDSCAPE;
  PRINTER_INFO_2W info = Info(kName);
  info.pDevMode = &given.dm;
  HANDLE h = Add(info);
  ASSERT_NE(h, nullptr);
  // Both levels must return the same DEVMODE, each through its own structure.
  for (DWORD level : {2u, 8u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0xdeadbeef;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // 16 bytes more than needed, filled with a pattern, to show a write past the size that was
    // asked for.
    std::vector<BYTE> buffer(needed + 16, 0xCC);
    DWORD short1 = needed - 1;
    EXPECT_FALSE(GetPrinterW(h, level, buffer.data(), short1, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // This also holds the reported size: if the failed call had changed needed, the two vectors
    // would differ in length.
    EXPECT_EQ(buffer, std::vector<BYTE>(needed + 16, 0xCC));
    ASSERT_TRUE(GetPrinterW(h, level, buffer.data(), needed, &needed));
    // The call was given exactly the needed size, so the 16 bytes after it must keep their
    // pattern.
    for (size_t i = needed; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC);
    const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
    ASSERT_NE(dm, nullptr);
    // The size is now that of the public part and the driver's part together, although the given
    // DEVMODE claimed only the public one.
    EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, sizeof(DriverDevMode));
    // Orient belongs to the driver's part and was zero in the input, so landscape can only have
    // come from dmOrientation.
    EXPECT_EQ(reinterpret_cast<const DriverDevMode*>(dm)->Orient, DMORIENT_LANDSCAPE);
    EXPECT_EQ(reinterpret_cast<const DriverDevMode*>(dm)->Signature, kDevModeSignature);
  }
  given.dm.dmOrientation = DMORIENT_PORTRAIT;
  PRINTER_INFO_8W change = {&given.dm};
  // The handle from AddPrinterW may change the printer, so it needs no second opening. The input
  // still claims no driver part, and Orient must follow the new orientation here as well.
  ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&change), 0));
  std::vector<BYTE> buffer(2048);
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterW(h, 8, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(reinterpret_cast<const DriverDevMode*>(reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode)->Orient,
            DMORIENT_PORTRAIT);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetPrinterW(h, 1, buffer.data(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  ClosePrinter(h);
  HANDLE user = nullptr;
  std::u16string name = kName;
  // Without printer defaults the handle carries no right to administer. The level-8 change is the
  // one accepted above, so the refusal comes from the handle, and deleting is refused for the same
  // reason.
  ASSERT_TRUE(OpenPrinterW(name.data(), &user, nullptr));
  EXPECT_FALSE(SetPrinterW(user, 8, reinterpret_cast<LPBYTE>(&change), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeletePrinter(user));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  ClosePrinter(user);
}

TEST_F(PrinterChangesTest, DeletePrinterRemovesItsKey) {
  HANDLE h = Add(Info(kName));
  ASSERT_NE(h, nullptr);
  // Counted before the delete, so that the empty list at the end means the key was there and has
  // gone.
  EXPECT_EQ(PrinterKeys().size(), 1u);
  EXPECT_TRUE(DeletePrinter(h));
  // Deleting does not close the handle; that is still up to the caller.
  ClosePrinter(h);
  EXPECT_TRUE(PrinterKeys().empty());
  // OpenPrinterW takes a pointer that is not const, hence the copy.
  std::u16string name = kName;
  HANDLE again = nullptr;
  EXPECT_FALSE(OpenPrinterW(name.data(), &again, nullptr));
}

// The driver files come from the printer-driver directory into its version folder.
TEST_F(PrinterChangesTest, AddPrinterDriverCopiesItsFiles) {
  char path[4096];
  // Turns the Windows path into the file's path on the host, so it can be opened with a stream.
  // The file should be there already, since SetUp added the driver.
  ASSERT_TRUE(QzHostMapPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R1.DLL", path, sizeof(path)));
  EXPECT_TRUE(std::ifstream(path).good());
  DRIVER_INFO_3W info = {};
  info.cVersion = 3;
  info.pName = const_cast<LPWSTR>(u"Other");
  info.pDriverPath = const_cast<LPWSTR>(u"QZ907R.DLL");
  info.pDataFile = const_cast<LPWSTR>(u"QZ907R.DLL");
  // The other files exist, so the one that is missing must be enough to refuse the driver.
  info.pConfigFile = const_cast<LPWSTR>(u"MISSING.DLL");
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  info.pConfigFile = const_cast<LPWSTR>(u"QZ907R1.DLL");
  EXPECT_FALSE(AddPrinterDriverExW(nullptr, 4, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  // A name that is a step up in the directory tree is refused as a bad argument, not looked up and
  // reported as missing.
  info.pConfigFile = const_cast<LPWSTR>(u"..");
  EXPECT_FALSE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  HANDLE h = Add(Info(kName));
  ASSERT_NE(h, nullptr);
  DWORD needed = 0;
  std::vector<BYTE> buffer(4096);
  // The printer uses the package's driver and not the refused "Other", so the record shows what
  // SetUp stored: full paths into the version folder instead of bare file names.
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buffer.data(), (DWORD)buffer.size(), &needed));
  const DRIVER_INFO_3W* stored = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(std::u16string(stored->pConfigFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R1.DLL");
  EXPECT_EQ(std::u16string(stored->pHelpFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.hlp");
  EXPECT_EQ(std::u16string(stored->pDefaultDataType), u"RAW");
  ClosePrinter(h);
}

// Adding the driver again with every file to be copied: a version-folder file
// that is a copy of the staged one (its size and modification time) stays,
// whatever else; one that differs is replaced by a copy that keeps the staged
// file's time, and no temporary file is left behind.
TEST_F(PrinterChangesTest, AddingTheDriverAgainCopiesOnlyAFileThatDiffers) {
  // Drive C: is the directory c under the host root. The staged file lies in the driver directory,
  // the installed one in its version folder 3.
  const std::string staged = root() + "/c/Windows/System32/spool/drivers/x64/QZ907R.hlp";
  const std::string installed = root() + "/c/Windows/System32/spool/drivers/x64/3/QZ907R.hlp";
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Sets the access and modification times together, to whole seconds, so that the comparison of
  // times below is exact.
  auto setTime = [](const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  };
  struct stat st;
  // Checked before reading, as a missing file would read as an empty string and make the rows
  // below meaningless.
  ASSERT_EQ(stat(staged.c_str(), &st), 0);
  const std::string help = read(staged);
  // The two times are 1000000000 and 2000000000 seconds. A row states what lies in both places
  // before the call, whether the installed file must be a new one afterwards, and the bytes it
  // must then hold.
  struct Case {
    const char* what;
    std::string stagedBytes, installedBytes;
    time_t stagedTime, installedTime;
    bool replaced;
    std::string after;
  } cases[] = {
      {"the same bytes and time", help, help, 2000000000, 2000000000, false, help},
      {"the same bytes at another time", help, help, 2000000000, 1000000000, false, help},
      {"other bytes of the same size", std::string(help.size(), 'n'), help, 2000000000, 1000000000, true,
       std::string(help.size(), 'n')},
      {"a longer file", help + "v2", help, 2000000000, 2000000000, true, help + "v2"},
      // Taken as the copy it claims to be: a file is not read when its size and
      // time are the staged one's.
      {"other bytes of the same size and time", std::string(help.size(), 'n'), help, 2000000000, 2000000000, false,
       help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary and closes at the end of the statement. The times can be set only
    // after that, since a later write would move them again.
    std::ofstream(staged, std::ios::binary | std::ios::trunc) << c.stagedBytes;
    std::ofstream(installed, std::ios::binary | std::ios::trunc) << c.installedBytes;
    ASSERT_TRUE(setTime(staged, c.stagedTime));
    ASSERT_TRUE(setTime(installed, c.installedTime));
    struct stat before, after;
    ASSERT_EQ(stat(installed.c_str(), &before), 0);
    ASSERT_TRUE(AddStagedPackageDriver());
    ASSERT_EQ(stat(installed.c_str(), &after), 0);
    // The inode number tells a file that was replaced from one that was kept, even when both would
    // hold the same bytes.
    EXPECT_EQ(before.st_ino != after.st_ino, c.replaced);
    EXPECT_EQ(read(installed), c.after);
    // Holds for kept files too. In the second row the bytes are equal but the installed time is
    // 1000000000; the file stays and its time moves up to 2000000000, so the next comparison can
    // do without reading it.
    EXPECT_EQ(after.st_mtim.tv_sec, c.stagedTime);
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root() + "/c/Windows/System32/spool/drivers/x64/3")) {
    // A name with something added after ".hlp" would be a temporary copy left in the folder.
    EXPECT_EQ(entry.path().string().find(".hlp."), std::string::npos) << entry.path();
    ++files;
  }
  // Makes sure the loop looked at a folder with files in it, since an empty one would pass the
  // check above without testing anything.
  EXPECT_GE(files, 3u);
}

TEST_F(PrinterChangesTest, PrinterDataKeysStayInsideThePrinter) {
  HANDLE h = Add(Info(kName));
  ASSERT_NE(h, nullptr);
  DWORD type = 0, needed = 0;
  BYTE data[16];
  // The test writes no data itself, so this value must have been put there when the printer was
  // added.
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"SPLUserModePrinterDriver", &type, data, sizeof(data), &needed),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(needed, 14u);
  // The keys are a step up, a step up after a valid start, a path with an empty part between two
  // backslashes, and one with a forward slash. Each must be refused as an argument and not
  // reported as a key that was not found.
  for (const char16_t* key : {u"..", u"PrinterDriverData\\..\\..", u"a\\\\b", u"a/b"}) {
    EXPECT_EQ(GetPrinterDataExW(h, key, u"Name", &type, data, sizeof(data), &needed), (DWORD)ERROR_INVALID_PARAMETER)
        << std::string(key, key + std::char_traits<char16_t>::length(key));
  }
  // An unknown printer gives -1, the call's failure value.
  EXPECT_EQ(DeviceCapabilitiesW(u"No Such Printer", nullptr, DC_PAPERS, nullptr, nullptr), -1);
  ClosePrinter(h);
}

}  // namespace
