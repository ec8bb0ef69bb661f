// Registry: size contracts of queries and enumeration, names without case,
// access rights, deletion rules, the A forms, key depth, and the store in the
// host root across reloads, processes writing at once and damaged files.
#include "host_test.h"
#include "platform/kernel.h"
#include "platform/registry.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// OpenFailures and the first read in DwordValueUnderPrinterDriverData expect this key to be absent
// while other tests create it, so a root must not carry over from one test to the next.
const WCHAR kPrinterData[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R\\PrinterDriverData";

class RegistryTest : public HostTest {
 protected:
  // Opens the key or makes it, with missing levels in between, as Create(parent, u"A\\B\\C")
  // shows. A failure is recorded without stopping the caller, which then gets whatever handle the
  // call left. The caller closes the handle.
  HKEY Create(HKEY parent, const std::u16string& path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  // Stores the text with its terminator, so "abc" takes (3 + 1) * 2 = 8 bytes. The ASSERT leaves
  // only this helper when it fails; the calling test goes on.
  void SetString(HKEY key, const std::u16string& name, const std::u16string& text) {
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             (DWORD)((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
  }
  // Looks the key up by path on each call instead of using a held handle, so tests can compare
  // both routes. An absent key, an absent value, a wrong type and a wrong size all give the
  // fallback, so callers pass one that differs from the value they expect.
  DWORD ReadDword(const WCHAR* path, const WCHAR* name, DWORD fallback) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
    DWORD value = fallback, type = 0, size = sizeof(value);
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == 4 ? value : fallback;
  }
};

TEST_F(RegistryTest, QueryProbesTheSizeExactlyOneLessOneMore) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest");
  SetString(key, u"Name", u"abc");  // 8 bytes with the terminator

  // Both outputs start as junk to show that the probe fills them. A null data pointer with a size
  // pointer asks for the size alone.
  DWORD type = 0xdeadbeef, size = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(GetLastError(), 0xdeadbeefu) << "registry calls leave the last error alone";

  // The value needs 8 bytes: 7 must fail, 8 and 9 must succeed, and in all three cases the size
  // comes back as 8. The byte at buf[given] is the first one outside the stated buffer and has to
  // keep its 0xCC fill.
  for (DWORD given : {7u, 8u, 9u}) {
    BYTE buf[16];
    std::memset(buf, 0xCC, sizeof(buf));
    size = given;
    LSTATUS status = RegQueryValueExW(key, u"Name", nullptr, &type, buf, &size);
    EXPECT_EQ(size, 8u) << given;
    if (given < 8) {
      EXPECT_EQ(status, ERROR_MORE_DATA);
    } else {
      EXPECT_EQ(status, ERROR_SUCCESS);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"abc");
    }
    EXPECT_EQ(buf[given], 0xCC) << "written past a buffer of " << given;
  }

  // Stored as given: a size without the terminator stays without it.
  ASSERT_EQ(RegSetValueExW(key, u"Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"xy"), 4), ERROR_SUCCESS);
  // Two UTF-16 units make 4 bytes; a terminator added on the way in or out would make this 6.
  size = 0;
  RegQueryValueExW(key, u"Bare", nullptr, nullptr, nullptr, &size);
  EXPECT_EQ(size, 4u);

  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  BYTE b;
  // A data buffer without a size pointer says nothing about its capacity, so the call is refused
  // instead of writing to it.
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, &b, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepIt) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest\\MixedCase");
  SetString(key, u"ValueName", u"1");
  RegCloseKey(key);

  HKEY again = nullptr;
  DWORD disposition = 0;
  // The path differs in case and ends in a backslash, yet must lead to the key made above. The
  // disposition proves that no second key was created beside it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\QZTEST\\mixedcase\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(again, u"VALUENAME", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  SetString(again, u"valuename", u"2");  // replaces, keeps the first spelling

  WCHAR name[32];
  // The count goes in as the buffer's capacity in characters and comes out as the name's length,
  // so it has to be set again before each further call.
  DWORD count = 32;
  ASSERT_EQ(RegEnumValueW(again, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"ValueName");
  count = 32;
  // Nothing at index 1 means that the write under "valuename" replaced the value instead of adding
  // a second one.
  EXPECT_EQ(RegEnumValueW(again, 1, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(again);

  HKEY parent;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\qztest", 0, KEY_READ, &parent), ERROR_SUCCESS);
  count = 32;
  ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"MixedCase");
  // "MixedCase" has 9 characters; the returned length leaves out the terminator, and the key keeps
  // its first spelling although it was opened in lower case.
  EXPECT_EQ(count, 9u);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, OpenFailures) {
  // A junk handle shows that a failed open sets the output to null instead of leaving it alone.
  HKEY key = reinterpret_cast<HKEY>(0x1234);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrinterData, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(GetLastError(), 0xdeadbeefu);
  // Each of these calls fails for a different reason and must be told apart by its status: a
  // leading backslash in the path, a made-up key handle in an open and in a close, and a null
  // output pointer.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4444), u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x4444)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

// The driver's protocol value: absent key or value reads as the default, the
// value written with KEY_READ | KEY_WRITE reads back.
TEST_F(RegistryTest, DwordValueUnderPrinterDriverData) {
  EXPECT_EQ(ReadDword(kPrinterData, u"PRO", 2), 2u);
  HKEY key = Create(HKEY_LOCAL_MACHINE, kPrinterData, KEY_READ | KEY_WRITE);
  // The key now exists without the value, which has to read as the fallback just as the absent key
  // did one step earlier.
  EXPECT_EQ(ReadDword(kPrinterData, u"PRO", 2), 2u);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"PRO", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  // The fallback stays 2, so the result 1 can only come from the stored value.
  EXPECT_EQ(ReadDword(kPrinterData, u"PRO", 2), 1u);
}

TEST_F(RegistryTest, HandleRightsAreEnforced) {
  HKEY writer = Create(HKEY_CURRENT_USER, u"Software\\QzTest");
  // The creating handle had full access. It is closed so that the handles below have just the
  // rights they are opened with.
  RegCloseKey(writer);
  HKEY reader;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QzTest", 0, KEY_READ, &reader), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(reader, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  HKEY child;
  EXPECT_EQ(RegCreateKeyExW(reader, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  // No value "x" exists yet, but the answer is access denied and not file not found: the rights of
  // the handle are checked before the name is looked up.
  EXPECT_EQ(RegDeleteValueW(reader, u"x"), ERROR_ACCESS_DENIED);
  RegCloseKey(reader);

  // KEY_SET_VALUE alone is enough to write a value but not to read it. Even the size probe below,
  // which asks for no data, is refused.
  HKEY setter;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QzTest", 0, KEY_SET_VALUE, &setter), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(setter, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(setter, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  RegCloseKey(setter);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndInvalidatesHandles) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest");
  HKEY child = Create(parent, u"Child");
  // The key still has the subkey Child, and RegDeleteKeyW removes only keys without subkeys. The
  // child has to go first.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_FILE_NOT_FOUND);

  DWORD v = 1;
  // The child's handle was open when its key was deleted. It still counts as a handle, so using it
  // gives ERROR_KEY_DELETED and not ERROR_INVALID_HANDLE, and closing it succeeds.
  EXPECT_EQ(RegSetValueExW(child, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

  Create(parent, u"A\\B\\C");
  // This succeeds where RegDeleteKeyW refused, because it takes the subkeys along. The parent
  // handle is still open meanwhile and is closed normally at the end.
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest"), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest\\A", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, EnumerationAndKeyInfo) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzEnum");
  // The subkeys are made in the order beta, Alpha, gamma, so the sorted list expected below cannot
  // be creation order.
  for (const char16_t* sub : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(Create(key, sub));
  SetString(key, u"Second", u"xyz");  // values come back in creation order
  BYTE blob[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(RegSetValueExW(key, u"A", 0, REG_BINARY, blob, 5), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  WCHAR name[8];
  // The loop has no bound of its own and ends at ERROR_NO_MORE_ITEMS. The count is declared inside
  // it because each call overwrites it: after "beta" it would hold 4, too small for "gamma".
  for (DWORD i = 0;; ++i) {
    DWORD count = 8;
    LSTATUS status = RegEnumKeyExW(key, i, name, &count, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));

  // "Alpha" needs 6 characters with its terminator.
  DWORD count = 5;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  count = 6;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The capacity of 6 passed in includes the terminator, while the length of 5 coming back does
  // not.
  EXPECT_EQ(count, 5u);

  DWORD type = 0, size = 3;
  BYTE data[16];
  count = 8;
  // The name fits but the data does not: "xyz" with its terminator takes 8 bytes against the 3
  // offered. The status reports this and the size returns what is needed.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &count, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  count = 8;
  size = sizeof(data);
  ASSERT_EQ(RegEnumValueW(key, 1, name, &count, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"A");
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  EXPECT_EQ(size, 5u);

  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxSubKey, 5u) << "characters, without the terminator";
  // The two values are "Second" and "A", so the longest name has 6 characters. The largest data is
  // the 8 bytes of "xyz" with its terminator, ahead of the 5-byte blob.
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxName, 6u);
  EXPECT_EQ(maxData, 8u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AnsiFormsConvertThrough932) {
  const char name932[] = "\x93\xFA\x96\x7B";          // 日本
  const char data932[] = "\x83\x65\x83\x58\x83\x67";  // テスト
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QzAnsi", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  // The data is three characters of two bytes each plus the terminator, so sizeof gives 7. Stored
  // as UTF-16 this becomes four units, or 8 bytes, which the wide query below reports.
  ASSERT_EQ(RegSetValueExA(key, name932, 0, REG_SZ, reinterpret_cast<const BYTE*>(data932), sizeof(data932)),
            ERROR_SUCCESS);

  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"日本", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u) << "three characters and the terminator in UTF-16";
  WCHAR wide[8];
  size = sizeof(wide);
  RegQueryValueExW(key, u"日本", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size);
  EXPECT_EQ(std::u16string(wide), u"テスト");

  // The A query reports the size of the converted text, 7 bytes, and not the 8 bytes that are
  // stored. Sizes from the W form and the A form are therefore not interchangeable.
  size = 0;
  ASSERT_EQ(RegQueryValueExA(key, name932, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 7u);
  char back[8];
  // Six bytes would hold the three characters but not the terminator, so this is still too small
  // and the size returns as 7.
  size = 6;
  EXPECT_EQ(RegQueryValueExA(key, name932, nullptr, nullptr, reinterpret_cast<BYTE*>(back), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  size = 7;
  ASSERT_EQ(RegQueryValueExA(key, name932, nullptr, nullptr, reinterpret_cast<BYTE*>(back), &size), ERROR_SUCCESS);
  EXPECT_STREQ(back, data932);

  char enumName[8];
  DWORD count = sizeof(enumName);
  ASSERT_EQ(RegEnumValueA(key, 0, enumName, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(count, 4u) << "bytes of the 932 name";
  EXPECT_STREQ(enumName, name932);
  RegCloseKey(key);
}

TEST_F(RegistryTest, PersistsInTheRootAndReloads) {
  // This key gets no values, so it has to survive the reload by itself. The space and the percent
  // sign in the path must come back unchanged.
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Persist\\Empty%Key");
  RegCloseKey(key);
  key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Persist");
  // The empty name is the key's default value; the query after the reload asks for the same value
  // with a null name.
  SetString(key, u"", u"default value");
  // A backslash separates levels in key paths only. In a value name it is an ordinary character,
  // like the spaces and the equals sign.
  SetString(key, u"with space = and \\", u"日本語");
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(root() + "/registry.db"));

  QzHostSetRoot(root().c_str());  // closes the store; the next call opens it again
  HKEY reopened;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Persist\\Empty%Key", 0, KEY_READ, &reopened),
            ERROR_SUCCESS);
  RegCloseKey(reopened);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Persist", 0, KEY_READ, &reopened), ERROR_SUCCESS);
  WCHAR text[32];
  DWORD size = sizeof(text);
  ASSERT_EQ(RegQueryValueExW(reopened, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"default value");
  size = sizeof(text);
  // Asking in capitals after the reload shows that names are matched without case in a store read
  // back from disk too.
  ASSERT_EQ(RegQueryValueExW(reopened, u"WITH SPACE = AND \\", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"日本語");
  RegCloseKey(reopened);
}

// A tool closes the store before it copies a root (the log moved into the
// store file, which then holds the registry alone) or removes one (the log
// left as it is); the next registry call opens the store again either way.
TEST_F(RegistryTest, ClosingTheStoreForACopyOrARemoval) {
  // Opens and closes its own handle on each call, so no key handle from this test is open when the
  // store is closed.
  auto setDword = [](const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Close", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  // A missing log counts as size 0, so the check after closing with TRUE holds whether the log was
  // emptied or removed.
  auto logSize = [&] {
    std::error_code ec;
    auto size = std::filesystem::file_size(root() + "/registry.db-wal", ec);
    return ec ? 0 : size;
  };
  setDword(u"first", 1);
  // This must come before the copy: only registry.db is copied, so anything still in the log would
  // be missing from it.
  ASSERT_TRUE(QzHostCloseRegistry(TRUE));
  EXPECT_EQ(logSize(), 0u);
  const std::string copy = root() + "/copy";
  std::filesystem::create_directory(copy);
  std::filesystem::copy_file(root() + "/registry.db", copy + "/registry.db");

  // The read opens the store again after the close, without a call to set the root.
  EXPECT_EQ(ReadDword(u"SOFTWARE\\Qz Close", u"first", 0), 1u);
  setDword(u"second", 2);
  ASSERT_TRUE(QzHostCloseRegistry(FALSE));
  EXPECT_GT(logSize(), 0u) << "the log was emptied for a root about to go";
  // The value written before the close with FALSE is still found, although the log was not moved
  // into the store file.
  EXPECT_EQ(ReadDword(u"SOFTWARE\\Qz Close", u"second", 0), 2u);

  // The copy holds the registry as it was when copied: "first" reads as 1, while "second" was
  // written later to the original only and gives the fallback 0.
  QzHostSetRoot(copy.c_str());
  EXPECT_EQ(ReadDword(u"SOFTWARE\\Qz Close", u"first", 0), 1u);
  EXPECT_EQ(ReadDword(u"SOFTWARE\\Qz Close", u"second", 0), 0u);
  QzHostSetRoot(root().c_str());
  EXPECT_EQ(ReadDword(u"SOFTWARE\\Qz Close", u"second", 0), 2u);
}

// A root without a store gets a new one, whether nothing is there, an empty
// file a process left before laying it out, or the emptied log of a store
// that was removed; it holds the hive roots and keeps what is written.
TEST_F(RegistryTest, NewStoresStartWithTheHiveRootsAndKeepWrites) {
  namespace fs = std::filesystem;
  const std::string store = root() + "/registry.db";
  // Each case has a label for the failure trace and a function that puts the starting files in
  // place.
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"nothing", [] {}},
      {"an empty file", [&] { std::ofstream(store, std::ios::binary); }},
      {"the emptied log of a removed store", [&] { std::ofstream(store + "-wal", std::ios::binary); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The store has to be closed before its files are removed. An open connection would go on
    // using the removed files, and the state prepared by the case would not be what the next call
    // meets.
    QzHostSetRoot(root().c_str());
    for (const char* f : {"", "-wal", "-shm"}) fs::remove(store + f);
    c.make();
    HKEY key = nullptr;
    // The first registry call of the round, which opens the store. The test never made this key,
    // so it must come with a new store.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    const struct {
      HKEY hive;
      DWORD subKeys;
    } hives[] = {{HKEY_LOCAL_MACHINE, 1}, {HKEY_CURRENT_USER, 0}, {HKEY_USERS, 0}, {HKEY_CURRENT_CONFIG, 0}};
    for (const auto& h : hives) {
      // Starts at 99 so that an expected count of 0 has to be written by the call. The only subkey
      // at the top of a new store is SOFTWARE under HKEY_LOCAL_MACHINE.
      DWORD subKeys = 99;
      EXPECT_EQ(RegQueryInfoKeyW(h.hive, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
                ERROR_SUCCESS);
      EXPECT_EQ(subKeys, h.subKeys);
    }
    key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzNew");
    SetString(key, u"v", u"kept");
    RegCloseKey(key);
    QzHostSetRoot(root().c_str());  // closes the store; the next call opens it again
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzNew", 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR text[16] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"kept");
    RegCloseKey(key);
    // An empty store or log counts as new and not as damaged, so nothing may be set aside here.
    EXPECT_FALSE(fs::exists(store + ".corrupt"));
  }
}

// A process reads a key's values together at its first look into the key:
// every value comes back whole under any case of its name, a large one and
// those of a key with very many values included, and a missing one is missing.
TEST_F(RegistryTest, ValuesReadTogetherKeepTheirData) {
  // Fills n bytes with i * 7 + seed, cut to a byte: seed 1 gives 1, 8, 15 and so on. As 7 is odd,
  // all 256 byte values appear before the pattern repeats, so shifted or truncated data shows.
  // Different seeds keep the values distinct.
  auto bytes = [](size_t n, int seed) {
    std::vector<BYTE> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = (BYTE)(i * 7 + seed);
    return data;
  };
  HKEY few = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTogether\\Few");
  HKEY many = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTogether\\Many");
  // Each entry is stored under name and later read as asked, which differs in case only. The sizes
  // run from 0 to 100000 bytes, and inMany picks the key with few values or the one with many.
  const struct {
    bool inMany;
    std::u16string name;
    std::u16string asked;
    DWORD type;
    std::vector<BYTE> data;
  } values[] = {
      {false, u"Small", u"SMALL", REG_BINARY, bytes(16, 1)},
      {false, u"Empty", u"empty", REG_BINARY, {}},
      {false, u"Limit", u"limit", REG_BINARY, bytes(4096, 2)},
      {false, u"Large", u"lArGe", REG_BINARY, bytes(100000, 3)},
      {true, u"v0", u"V0", REG_DWORD, bytes(4, 4)},
      {true, u"v99", u"V99", REG_DWORD, bytes(4, 5)},
  };
  for (const auto& v : values) {
    ASSERT_EQ(RegSetValueExW(v.inMany ? many : few, v.name.c_str(), 0, v.type, v.data.data(), (DWORD)v.data.size()),
              ERROR_SUCCESS);
  }
  for (int i = 1; i < 300; ++i) {  // v99 comes last in the order of names
    // v99 was already written from the table with its own bytes, and writing it here would replace
    // them. With v0 and v99 the key ends up with 300 values, v0 to v299, so v300 is the first
    // missing name.
    if (i == 99) continue;
    DWORD d = (DWORD)i;
    std::string n = "v" + std::to_string(i);
    std::u16string name(n.begin(), n.end());
    ASSERT_EQ(RegSetValueExW(many, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4), ERROR_SUCCESS);
  }
  RegCloseKey(few);
  RegCloseKey(many);
  // The same reads run twice: first in the process state the writes left behind, then after the
  // store was closed and has to be read again.
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "read by a new process" : "read by the writer");
    if (reopened) QzHostSetRoot(root().c_str());  // the caches start empty
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTogether\\Few", 0, KEY_READ, &few), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTogether\\Many", 0, KEY_READ, &many), ERROR_SUCCESS);
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(v.asked.begin(), v.asked.end()));
      HKEY key = v.inMany ? many : few;
      // One spare byte keeps the buffer from being empty for the value without data. After the
      // resize to the returned size, a byte too many or too few makes the comparison fail.
      std::vector<BYTE> out(v.data.size() + 1, 0xEE);
      DWORD type = 0, size = (DWORD)out.size();
      ASSERT_EQ(RegQueryValueExW(key, v.asked.c_str(), nullptr, &type, out.data(), &size), ERROR_SUCCESS);
      EXPECT_EQ(type, v.type);
      out.resize(size);
      EXPECT_EQ(out, v.data);
    }
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(few, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(many, u"v300", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(few);
    RegCloseKey(many);
  }
}

TEST_F(RegistryTest, AnotherProcessSeesChangesBothWays) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kPrinterData);
  DWORD parentValue = 7;
  ASSERT_EQ(RegSetValueExW(key, u"FromParent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&parentValue), 4),
            ERROR_SUCCESS);

  // The child inherits the open key handle, which must work in both processes after the fork.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reads the parent's value through its own open handle and
    // answers with a value of its own.
    DWORD seen = 0, size = 4;
    // The exit code tells which step failed: 2 for the read, 3 for the write. _exit leaves without
    // running the exit handlers inherited from the test program.
    if (RegQueryValueExW(key, u"FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(&seen), &size) != 0) _exit(2);
    // 7 * 6 gives the 42 expected by the parent, so the answer also proves that the child read the
    // right value.
    DWORD answer = seen * 6;
    if (RegSetValueExW(key, u"FromChild", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer), 4) != 0) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  // The parent's tree was loaded before the child wrote; the next call notices.
  DWORD answer = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&answer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(answer, 42u);
  RegCloseKey(key);
}

// What this process read before is not what it reads after another process
// wrote: a changed value, a value that appeared, and a deleted key, all
// through handles opened before the other process ran.
TEST_F(RegistryTest, ReadsThroughOldHandlesSeeAnotherProcessWrites) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzSeen\\Inner");
  HKEY outer = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzSeen");
  DWORD value = 1;
  ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  // Reads through the handle opened at the start, while ReadDword finds the key again by path.
  // Both routes are checked after each change.
  auto read = [&](const WCHAR* name, DWORD* out) {
    DWORD size = 4;
    return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size);
  };
  DWORD seen = 0;
  ASSERT_EQ(read(u"v", &seen), ERROR_SUCCESS);
  EXPECT_EQ(seen, 1u);
  // Asking for "w" before it exists matters: a remembered miss must not hide the value that the
  // child writes later.
  EXPECT_EQ(read(u"w", &seen), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadDword(u"SOFTWARE\\QzSeen\\Inner", u"v", 0), 1u);

  // Runs the body in a forked process and waits for it, so its writes are finished on return. The
  // result is true only if the fork worked and the child exited normally with code 0.
  auto inChild = [](const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // The child works on its own copy of this process's memory, so the parent can learn of the new
  // values only through the store.
  ASSERT_TRUE(inChild([&] {
    DWORD two = 2, three = 3;
    return RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4) == ERROR_SUCCESS &&
           RegSetValueExW(key, u"w", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 4) == ERROR_SUCCESS;
  }));
  ASSERT_EQ(read(u"v", &seen), ERROR_SUCCESS);
  EXPECT_EQ(seen, 2u);
  ASSERT_EQ(read(u"w", &seen), ERROR_SUCCESS);
  EXPECT_EQ(seen, 3u);
  EXPECT_EQ(ReadDword(u"SOFTWARE\\QzSeen\\Inner", u"v", 0), 2u);

  ASSERT_TRUE(inChild([] { return RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzSeen\\Inner") == ERROR_SUCCESS; }));
  // The old handle reports its key as deleted, while the lookup by path finds nothing and gives
  // the fallback.
  EXPECT_EQ(read(u"v", &seen), ERROR_KEY_DELETED);
  EXPECT_EQ(ReadDword(u"SOFTWARE\\QzSeen\\Inner", u"v", 0), 0u);
  DWORD subKeys = 99;
  ASSERT_EQ(RegQueryInfoKeyW(outer, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Inner was the only subkey, so the count read through the older handle of the outer key drops
  // to 0.
  EXPECT_EQ(subKeys, 0u);
  RegCloseKey(key);
  RegCloseKey(outer);
}

// What this process read stays served through its own writes, changed where
// they changed it; a write that finds another process committed since the
// reads does not carry them over.
TEST_F(RegistryTest, OwnWritesKeepTheReadsCurrent) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzOwnWrites");
  // Returns the value, or 1000 plus the status on failure. A missing value thus reads as 1000 + 2
  // = 1002, which cannot be mistaken for the small numbers written here.
  auto read = [&](const WCHAR* name) -> DWORD {
    DWORD value = 0, size = 4;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return status == ERROR_SUCCESS ? value : 1000 + (DWORD)status;
  };
  auto write = [&](const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  };
  ASSERT_EQ(write(u"v", 1), ERROR_SUCCESS);
  EXPECT_EQ(read(u"v"), 1u);
  EXPECT_EQ(read(u"w"), 1000u + ERROR_FILE_NOT_FOUND);
  // Written as "V" but read back as "v": the write has to change what was remembered under the
  // other spelling. The write of "w" likewise has to undo the miss just read.
  ASSERT_EQ(write(u"V", 2), ERROR_SUCCESS);
  ASSERT_EQ(write(u"w", 3), ERROR_SUCCESS);
  EXPECT_EQ(read(u"v"), 2u);
  EXPECT_EQ(read(u"W"), 3u);
  ASSERT_EQ(RegDeleteValueW(key, u"w"), ERROR_SUCCESS);
  EXPECT_EQ(read(u"w"), 1000u + ERROR_FILE_NOT_FOUND);
  HKEY deeper = Create(key, u"Inner\\Deeper");
  DWORD size = 0;
  // The miss is read before the tree is deleted. Afterwards the same query must say that the key
  // is gone and not repeat the earlier file not found.
  EXPECT_EQ(RegQueryValueExW(deeper, u"x", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegDeleteTreeW(key, u"Inner"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(deeper, u"x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(deeper);
  // Deleting the subtree leaves the values of the key itself as they were.
  EXPECT_EQ(read(u"v"), 2u);
  EXPECT_EQ(read(u"w"), 1000u + ERROR_FILE_NOT_FOUND);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(write(u"v", 4) == ERROR_SUCCESS && write(u"w", 5) == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A write of this process's own elsewhere, after the other process's.
  HKEY other = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzOwnWrites2");
  DWORD six = 6;
  // Nothing is read between the child's exit and this write, so the write is the first to meet the
  // child's commit. If it kept the earlier reads, "v" would still be 2 and "w" missing.
  ASSERT_EQ(RegSetValueExW(other, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&six), 4), ERROR_SUCCESS);
  EXPECT_EQ(read(u"v"), 4u);
  EXPECT_EQ(read(u"w"), 5u);
  RegCloseKey(other);
  RegCloseKey(key);
}

// A key another process deleted and made again is found anew by its path,
// however often this process opened it before.
TEST_F(RegistryTest, KeysRemadeByAnotherProcessAreFoundByPath) {
  // Creates the path where needed and stores the value. It returns a bool instead of asserting, so
  // the child process can turn the result into its exit code.
  auto write = [](DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzRemade\\Inner", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    bool ok = RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  };
  ASSERT_TRUE(write(1));
  // Looks the path up once before the child runs, so this process may already know where the old
  // key is.
  EXPECT_EQ(ReadDword(u"SOFTWARE\\QzRemade\\Inner", u"v", 0), 1u);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The tree is removed from QzRemade down, so both levels are made anew. The parent's next read
    // has to reach the new key with 2, not the old one with 1 or the fallback 0.
    bool ok = RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzRemade") == ERROR_SUCCESS && write(2);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadDword(u"SOFTWARE\\QzRemade\\Inner", u"v", 0), 2u);
}

// A store that is not this registry's database is set aside, whatever it is,
// without hanging on a FIFO or reading a device, and the registry works on.
TEST_F(RegistryTest, DamagedStoreStartsEmptyAndIsSetAside) {
  const std::string store = root() + "/registry.db";
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X");
  SetString(key, u"a", u"some data to fill a page or two");
  RegCloseKey(key);
  QzHostSetRoot(root().c_str());  // closes the store: everything is in the main file
  // The intact store, kept in memory. The cases below derive their damaged files from it, so every
  // round starts from the same bytes.
  std::string good;
  {
    std::ifstream in(store, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(good.size(), 4096u);
  // Everything after the first 4096 bytes is inverted. The start of the file stays as it was, so
  // the damage lies behind an intact header.
  std::string flipped = good;
  for (size_t i = 4096; i < flipped.size(); ++i) flipped[i] = (char)~flipped[i];

  // The root pages of the layout, in the order a new store creates them:
  // keys, sqlite_sequence, keys_by_parent, vals, vals_by_key, changes.
  auto rootFlipped = [&](int page) {
    // Inverts a single page of a fresh copy and writes it out as the store. Pages count from 1 and
    // take 4096 bytes, so page 2 covers offsets 4096 to 8191. The page numbers in the cases follow
    // the order above: keys is 2, keys_by_parent 4, vals 5, vals_by_key 6 and changes 7.
    std::string one = good;
    for (size_t i = (size_t)(page - 1) * 4096; i < (size_t)page * 4096 && i < one.size(); ++i) one[i] = (char)~one[i];
    std::ofstream(store, std::ios::binary) << one;
  };
  // Seven full pages are needed, or flipping page 7 would change nothing and its case would test
  // an intact store.
  ASSERT_GE(good.size(), 7u * 4096);

  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"keys root flipped", [&] { rootFlipped(2); }},
      {"key index root flipped", [&] { rootFlipped(4); }},
      {"values root flipped", [&] { rootFlipped(5); }},
      {"value index root flipped", [&] { rootFlipped(6); }},
      {"change count root flipped", [&] { rootFlipped(7); }},
      {"text", [&] { std::ofstream(store, std::ios::binary) << "not a registry\n"; }},
      {"cut in half", [&] { std::ofstream(store, std::ios::binary) << good.substr(0, good.size() / 2); }},
      {"pages flipped", [&] { std::ofstream(store, std::ios::binary) << flipped; }},
      {"another layout",
       [&] {
         std::string other = good;
         other[63] = 7;  // the header's user version, big-endian at offset 60
         std::ofstream(store, std::ios::binary) << other;
       }},
      {"directory", [&] { fs::create_directory(store); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(store.c_str(), 0644), 0); }},
      {"link to a device", [&] { fs::create_symlink("/dev/zero", store); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the store of the round before, so that its files can be replaced.
    QzHostSetRoot(root().c_str());
    for (const char* f :
         {"/registry.db", "/registry.db-wal", "/registry.db-shm", "/registry.db.corrupt", "/registry.db.corrupt-wal"}) {
      std::error_code ec;
      // The entry set aside in an earlier round may be a directory, hence remove_all; a symbolic
      // link is removed itself and not followed. Names that do not exist are no error here.
      fs::remove_all(root() + f, ec);
    }
    c.make();
    // This call opens the store and meets the damage. The key X was in the intact store, so its
    // absence shows that the registry started empty instead of using parts of the old file.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // symlink_status looks at the entry itself, so for the link to a device the link is checked
    // and not its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(root() + "/registry.db.corrupt")));
    key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Y");  // and the registry works on
    RegCloseKey(key);
    // Reopening shows that the replacement store was really written to disk and is not taken for
    // damaged in its turn.
    QzHostSetRoot(root().c_str());
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Y", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
}

// Keys lie at most 512 levels below their hive, as on Windows; a deep tree
// is created, enumerated and deleted without recursion.
TEST_F(RegistryTest, KeyDepthIsLimited) {
  HKEY software = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE");  // level 1
  std::u16string path;
  // Adds 511 names for levels 2 to 512, joined by backslashes. With SOFTWARE as level 1, the last
  // key lies exactly on the limit.
  for (int level = 2; level <= 512; ++level) path += (path.empty() ? u"" : u"\\") + std::u16string(u"k");
  HKEY deepest = nullptr;
  ASSERT_EQ(RegCreateKeyExW(software, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deepest, nullptr),
            ERROR_SUCCESS);
  HKEY deeper = reinterpret_cast<HKEY>(0x1234);
  // One level more is refused through the deepest handle and, below, through a longer path from
  // SOFTWARE. Both would reach level 513, so the depth counts from the hive and not from the
  // handle used.
  EXPECT_EQ(RegCreateKeyExW(deepest, u"one more", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
            ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(deeper, nullptr);
  EXPECT_EQ(
      RegCreateKeyExW(software, (path + u"\\x").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
      ERROR_FILENAME_EXCED_RANGE);
  // Still no subkey under the deepest key: the refused creations left nothing behind.
  DWORD subKeys = 9;
  ASSERT_EQ(RegQueryInfoKeyW(deepest, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(RegDeleteTreeW(software, u"k"), ERROR_SUCCESS);
  DWORD v = 1;
  // The deletion started 511 levels up the tree, and the handle at the bottom has to notice it.
  EXPECT_EQ(RegSetValueExW(deepest, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
  RegCloseKey(deepest);
  RegCloseKey(software);
}

// Processes writing at once lose nothing of each other's, and one killed in
// the middle of its writes leaves the store readable with what it finished.
TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcesses = 8;
  constexpr int kValues = 40;
  std::vector<pid_t> children;
  // All children are started before any is waited for, so that their writes can overlap.
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HKEY key = nullptr;
      std::u16string own = u"SOFTWARE\\QzShared\\P" + std::u16string(1, (char16_t)(u'A' + p));
      // ERROR_SUCCESS is 0, so any other status ends the child. The exit codes 2, 3 and 4 name the
      // step that failed.
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, own.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        _exit(2);
      RegCloseKey(key);
      // All children create or open this same key, possibly at once. Their values are counted in
      // one place later, so they must all end up in a single key.
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzShared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr))
        _exit(3);
      for (int i = 0; i < kValues; ++i) {
        DWORD v = (DWORD)(p * 1000 + i);
        // The names must differ without regard to case. The last character runs from '0' up to 'W'
        // for i = 39, which includes no lower-case letter. From 50 values on it would reach 'a',
        // which is the same name as the one with 'A', and the total would no longer match.
        std::u16string name = u"v" + std::u16string(1, (char16_t)(u'A' + p)) + std::u16string(1, (char16_t)(u'0' + i));
        if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4)) _exit(4);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Then one that writes until it is killed.
  int ready[2];
  // Through the pipe the victim reports that its first round of writes is done, so the kill cannot
  // come before there is something to find.
  ASSERT_EQ(pipe(ready), 0);
  pid_t victim = fork();
  ASSERT_GE(victim, 0);
  if (victim == 0) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzVictim", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::vector<BYTE> blob(3000, 0x5A);
    for (DWORD i = 0;; ++i) {
      RegSetValueExW(key, u"count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
      RegSetValueExW(key, u"blob", 0, REG_BINARY, blob.data(), (DWORD)blob.size());
      // Only the first round signals; the loop then goes on writing until the process is killed.
      if (i == 0 && write(ready[1], "x", 1) != 1) _exit(5);
    }
  }
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  // Gives the victim time for further rounds, so that the kill falls at an arbitrary point of its
  // writes.
  usleep(20000);
  kill(victim, SIGKILL);
  // Waits until the victim is really gone before the store is examined.
  waitpid(victim, nullptr, 0);
  close(ready[0]);
  close(ready[1]);

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzShared", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD subKeys = 0, values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Eight subkeys, PA to PH, and 8 * 40 = 320 values: one lost write would lower a count.
  EXPECT_EQ(subKeys, (DWORD)kProcesses);
  EXPECT_EQ(values, (DWORD)(kProcesses * kValues));
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzVictim", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  // Only the presence of the value is checked, because the round in which the kill came is
  // unknown.
  EXPECT_EQ(RegQueryValueExW(key, u"count", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Reads served from the caches follow the root's shared change count: a
// count that moved without a commit (a writer killed on the way) only costs
// a snapshot, a write by another process is seen at once, and a process that
// ends leaves the store in its main file.
TEST_F(RegistryTest, CachedReadsFollowTheSharedChangeCount) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzCount");
  SetString(key, u"v", u"first");
  // Returns the stored text, or a marker that matches no expected text when the query fails. The
  // buffer is zeroed first.
  auto read = [&]() -> std::u16string {
    WCHAR text[32] = {};
    DWORD size = sizeof(text);
    if (RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) {
      return u"(failed)";
    }
    return text;
  };
  auto inChild = [](const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  EXPECT_EQ(read(), u"first");
  // Reading twice covers both the read that may have to go to the store and the one that can be
  // answered from what it left behind. Each later state is read twice for the same reason.
  EXPECT_EQ(read(), u"first");
  {
    // Opening for both input and output neither creates nor empties the file, so good() also shows
    // that the count file is there.
    std::fstream count(root() + "/registry.changes", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(count.good());
    // The length is given because the bytes include a zero. The stream closes at the end of the
    // block, so the bytes are in the file before the next read.
    count.write("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x00", 8);
  }
  EXPECT_EQ(read(), u"first");
  EXPECT_EQ(read(), u"first");
  // The child changes the value after the count was overwritten. The parent has to notice this as
  // well, so the count must still work from its new state.
  ASSERT_TRUE(inChild([&] {
    std::u16string text = u"second";
    return RegSetValueExW(key, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          (DWORD)((text.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
  }));
  EXPECT_EQ(read(), u"second");
  EXPECT_EQ(read(), u"second");
  RegCloseKey(key);

  // A process alone on its root, ending through exit().
  std::string own = root() + "/own";
  std::filesystem::create_directory(own);
  QzHostSetRoot(root().c_str());  // closes this process's store, so the child inherits no connection
  // The child ends through exit(), which flushes the stdio buffers. Output still buffered at the
  // fork would be written by both processes.
  std::fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Changes the root in the child only; the parent keeps its own setting.
    QzHostSetRoot(own.c_str());
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzOwn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr)) {
      _exit(2);
    }
    // exit() runs the exit handlers, which _exit() in the other children skips. The state of the
    // files checked below belongs to this way of ending.
    exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(own + "/registry.db"));
  // The log is kept for the next process, emptied into the main file.
  std::error_code ec;
  // The log must exist and be empty: for a missing file, file_size returns the largest possible
  // value and not 0, so the check fails then too.
  EXPECT_EQ(std::filesystem::file_size(own + "/registry.db-wal", ec), 0u);
}

}  // namespace
