// Drivers: GetPrinterDriverW levels and GetPrinterDriverDirectoryW.
#include "spooler_fixture.h"

#include <filesystem>

namespace {

using DriverTest = SpoolerTest;

// Ends in a backslash because InDriverDir appends the file name directly.
const char16_t kVersionDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// The full path a driver query is expected to give for a file that was registered by its bare
// name.
std::u16string InDriverDir(const char16_t* file) { return std::u16string(kVersionDir) + file; }

// The multi-sz list at p, entries in order.
std::vector<std::u16string> Entries(const WCHAR* p) {
  std::vector<std::u16string> out;
  // Each step skips an entry and its terminator, so after "QZLIB.DLL" p moves on by 9 + 1
  // characters. An empty entry ends the list, and a null p gives an empty result, as for a driver
  // without dependent files.
  for (; p != nullptr && *p != 0; p += std::char_traits<char16_t>::length(p) + 1) out.push_back(p);
  return out;
}

TEST_F(DriverTest, DriverInfo3GivesFullPaths) {
  HANDLE h = Open();
  DWORD needed = kSentinel;
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // The strings lie in the same buffer behind the record, so the size has to exceed the record
  // alone.
  ASSERT_GT(needed, sizeof(DRIVER_INFO_3W));
  // Kept apart from needed, which the later calls write again.
  const DWORD size = needed;
  std::vector<BYTE> shortBuffer = Filled(size - 1);
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, shortBuffer.data(), size - 1, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // A failed call leaves the caller's bytes as they were, although only one byte was missing.
  EXPECT_EQ(shortBuffer, Filled(size - 1));

  std::vector<BYTE> buffer = Filled(size);
  // The environment is given in different case on purpose: it is matched without regard to case,
  // and the record returns the usual spelling, "Windows x64".
  ASSERT_TRUE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"windows X64"), 3, buffer.data(), size, &needed));
  EXPECT_EQ(needed, size);
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_EQ(Text(info->pName), kDriver);
  EXPECT_EQ(Text(info->pEnvironment), u"Windows x64");
  EXPECT_EQ(Text(info->pDriverPath), InDriverDir(u"QZ907R.DLL"));
  EXPECT_EQ(Text(info->pDataFile), InDriverDir(u"QZ907R.DLL"));
  EXPECT_EQ(Text(info->pConfigFile), InDriverDir(u"QZ907R1.DLL"));
  EXPECT_EQ(Text(info->pHelpFile), InDriverDir(u"QZ907R.hlp"));
  EXPECT_EQ(Entries(info->pDependentFiles),
            (std::vector<std::u16string>{InDriverDir(u"QZLIB.DLL"), InDriverDir(u"QZBAR.DLL")}));
  EXPECT_EQ(Text(info->pMonitorName), u"QZ Language Monitor");
  EXPECT_EQ(Text(info->pDefaultDataType), u"RAW");
}

TEST_F(DriverTest, LowerLevelsAndUnsetMembers) {
  // A driver with only its three modules: the optional members are NULL.
  QzHostDriverRecord bare = {};
  bare.name = u"Bare";
  bare.version = 3;
  bare.driverFile = u"BARE.DLL";
  // A full path, unlike the two modules around it, to show that only bare names get the driver
  // folder put in front.
  bare.dataFile = u"C:\\Data\\BARE.GPD";
  bare.configFile = u"BAREUI.DLL";
  // The driver has to be there before the printer that names it is added.
  ASSERT_TRUE(QzHostAddPrinterDriver(&bare));
  ASSERT_TRUE(QzHostAddPrinter(u"Bare Printer", u"Bare", kPort, nullptr));
  HANDLE h = Open(u"Bare Printer");
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buffer.data(), (DWORD)buffer.size(), &needed));
  auto* three = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  // Members that were never set come back as null pointers, not as empty strings, so callers have
  // to test them before reading.
  EXPECT_EQ(three->pHelpFile, nullptr);
  EXPECT_EQ(three->pDependentFiles, nullptr);
  EXPECT_EQ(three->pMonitorName, nullptr);
  EXPECT_EQ(Text(three->pDataFile), u"C:\\Data\\BARE.GPD") << "a full path is kept";

  // The same buffer is used again for level 2, so the level 3 record and its strings are no longer
  // valid from here on.
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed));
  auto* two = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
  EXPECT_EQ(Text(two->pConfigFile), InDriverDir(u"BAREUI.DLL"));
  // The strings follow the record, each with its terminator.
  const size_t chars =
      (4 + 1) + (11 + 1) + (InDriverDir(u"BARE.DLL").size() + 1) + (16 + 1) + (InDriverDir(u"BAREUI.DLL").size() + 1);
  // The folder has 40 characters, so the sum is 5 + 12 + 49 + 17 + 51 = 134 characters, or 268
  // bytes after the record. An exact match means no padding and no string stored twice or left
  // out.
  EXPECT_EQ(needed, sizeof(DRIVER_INFO_2W) + 2 * chars);

  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 1, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(Text(reinterpret_cast<DRIVER_INFO_1W*>(buffer.data())->pName), u"Bare");
  // Level 1 holds only the name: "Bare" and its terminator are five characters, or 10 bytes.
  EXPECT_EQ(needed, sizeof(DRIVER_INFO_1W) + 2 * 5);
}

TEST_F(DriverTest, DriverQueryErrors) {
  HANDLE h = Open();
  // Large enough for the answers, so that a short buffer cannot be the reason for the errors
  // below.
  std::vector<BYTE> buffer(1024);
  const struct {
    const char16_t* environment;
    DWORD level;
    DWORD error;
  } cases[] = {
      {nullptr, 0, ERROR_INVALID_LEVEL},
      {nullptr, 4, ERROR_INVALID_LEVEL},
      {u"Windows 3.1", 3, ERROR_INVALID_ENVIRONMENT},
      {u"Windows NT x86", 3, ERROR_UNKNOWN_PRINTER_DRIVER},  // installed for x64 only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // The call takes a pointer to non-const text, so the literal is copied into a string that can
    // be passed as one.
    std::u16string env = c.environment != nullptr ? c.environment : u"";
    DWORD needed = kSentinel;
    SetLastError(kSentinel);
    // A missing environment has to be passed as null, not as the empty string that env holds in
    // that case.
    EXPECT_FALSE(GetPrinterDriverW(h, c.environment ? env.data() : nullptr, c.level, buffer.data(),
                                   (DWORD)buffer.size(), &needed));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(DriverTest, DriverRecordIsStoredInTheRegistry) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\"
                          u"KOVA QZ907R",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR buffer[128] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Configuration File", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  // GetPrinterDriverW puts the folder in front when it answers; the stored value has none.
  EXPECT_EQ(std::u16string(buffer), u"QZ907R1.DLL") << "the record keeps the file name";
  // The query replaced size with the length of the value it read. "QZ907R1.DLL" with its
  // terminator takes 24 bytes, while the list below needs 10 + 10 + 1 characters, or 42 bytes, so
  // without the reset the next query would be told of too little room.
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, u"Dependent Files", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_MULTI_SZ);
  // Dependent files are stored as bare names too, in the order in which the driver query lists
  // them.
  EXPECT_EQ(Entries(buffer), (std::vector<std::u16string>{u"QZLIB.DLL", u"QZBAR.DLL"}));
  RegCloseKey(key);
}

TEST_F(DriverTest, DriverDirectoryOfEachEnvironment) {
  // No environment means the x64 one, so the first two cases share a directory.
  const struct {
    const char16_t* environment;
    const char16_t* directory;
  } cases[] = {
      {nullptr, u"C:\\Windows\\System32\\spool\\drivers\\x64"},
      {u"Windows x64", u"C:\\Windows\\System32\\spool\\drivers\\x64"},
      {u"Windows NT x86", u"C:\\Windows\\System32\\spool\\drivers\\W32X86"},
  };
  for (const auto& c : cases) {
    std::u16string expected = c.directory;
    std::u16string env = c.environment != nullptr ? c.environment : u"";
    LPWSTR envArg = c.environment != nullptr ? env.data() : nullptr;
    // Bytes with the terminator: the x64 path has 37 characters and needs 76 bytes, the W32X86
    // path has 40 and needs 82.
    const DWORD size = (DWORD)((expected.size() + 1) * 2);
    DWORD needed = kSentinel;
    SetLastError(kSentinel);
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, envArg, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, size);
    std::vector<BYTE> buffer = Filled(size);
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, envArg, 1, buffer.data(), size - 1, &needed));
    // Nothing of the path is written when the buffer is one byte short.
    EXPECT_EQ(buffer, Filled(size));
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, envArg, 1, buffer.data(), size, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buffer.data())), expected);
  }
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0;
  SetLastError(kSentinel);
  // The buffer is ample and the environment is the default, so only the level can be refused here.
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(u"Windows 3.1"), 1, buffer.data(),
                                          (DWORD)buffer.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);

  // The version folder the installer copies into exists in the host root.
  char path[1024];
  // Translates the Windows path to the one on the host's disk, which std::filesystem needs.
  ASSERT_TRUE(QzHostMapPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3", path, sizeof path));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
