// Registry: size contracts of queries and enumeration, names without case,
// access rights, deletion rules, the A forms, and persistence in the host root
// across reloads, processes and damaged files.
#include "host_test.h"
#include "platform/kernel.h"
#include "platform/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const WCHAR kPrinterData[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R\\PrinterDriverData";

class RegistryTest : public HostTest {
 protected:
  HKEY Create(HKEY parent, const std::u16string& path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  void SetString(HKEY key, const std::u16string& name, const std::u16string& text) {
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             (DWORD)((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
  }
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

  DWORD type = 0xdeadbeef, size = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(GetLastError(), 0xdeadbeefu) << "registry calls leave the last error alone";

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
  size = 0;
  RegQueryValueExW(key, u"Bare", nullptr, nullptr, nullptr, &size);
  EXPECT_EQ(size, 4u);

  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  BYTE b;
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, &b, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepIt) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest\\MixedCase");
  SetString(key, u"ValueName", u"1");
  RegCloseKey(key);

  HKEY again = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\QZTEST\\mixedcase\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(again, u"VALUENAME", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  SetString(again, u"valuename", u"2");  // replaces, keeps the first spelling

  WCHAR name[32];
  DWORD count = 32;
  ASSERT_EQ(RegEnumValueW(again, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"ValueName");
  count = 32;
  EXPECT_EQ(RegEnumValueW(again, 1, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(again);

  HKEY parent;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\qztest", 0, KEY_READ, &parent), ERROR_SUCCESS);
  count = 32;
  ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"MixedCase");
  EXPECT_EQ(count, 9u);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, OpenFailures) {
  HKEY key = reinterpret_cast<HKEY>(0x1234);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrinterData, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(GetLastError(), 0xdeadbeefu);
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
  EXPECT_EQ(ReadDword(kPrinterData, u"PRO", 2), 2u);
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"PRO", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadDword(kPrinterData, u"PRO", 2), 1u);
}

TEST_F(RegistryTest, HandleRightsAreEnforced) {
  HKEY writer = Create(HKEY_CURRENT_USER, u"Software\\QzTest");
  RegCloseKey(writer);
  HKEY reader;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QzTest", 0, KEY_READ, &reader), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(reader, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  HKEY child;
  EXPECT_EQ(RegCreateKeyExW(reader, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reader, u"x"), ERROR_ACCESS_DENIED);
  RegCloseKey(reader);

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
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_FILE_NOT_FOUND);

  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(child, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

  Create(parent, u"A\\B\\C");
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest"), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzTest\\A", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, EnumerationAndKeyInfo) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QzEnum");
  for (const char16_t* sub : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(Create(key, sub));
  SetString(key, u"Second", u"xyz");  // values come back in creation order
  BYTE blob[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(RegSetValueExW(key, u"A", 0, REG_BINARY, blob, 5), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  WCHAR name[8];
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
  EXPECT_EQ(count, 5u);

  DWORD type = 0, size = 3;
  BYTE data[16];
  count = 8;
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
  ASSERT_EQ(RegSetValueExA(key, name932, 0, REG_SZ, reinterpret_cast<const BYTE*>(data932), sizeof(data932)),
            ERROR_SUCCESS);

  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"日本", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u) << "three characters and the terminator in UTF-16";
  WCHAR wide[8];
  size = sizeof(wide);
  RegQueryValueExW(key, u"日本", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size);
  EXPECT_EQ(std::u16string(wide), u"テスト");

  size = 0;
  ASSERT_EQ(RegQueryValueExA(key, name932, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 7u);
  char back[8];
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
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Persist\\Empty%Key");
  RegCloseKey(key);
  key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qz Persist");
  SetString(key, u"", u"default value");
  SetString(key, u"with space = and \\", u"日本語");
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(root() + "/registry.dat"));

  QzHostSetRoot(root().c_str());  // drops the tree; the next call loads the file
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
  ASSERT_EQ(RegQueryValueExW(reopened, u"WITH SPACE = AND \\", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"日本語");
  RegCloseKey(reopened);
}

TEST_F(RegistryTest, AnotherProcessSeesChangesBothWays) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kPrinterData);
  DWORD parentValue = 7;
  ASSERT_EQ(RegSetValueExW(key, u"FromParent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&parentValue), 4),
            ERROR_SUCCESS);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reads the parent's value through its own open handle and
    // answers with a value of its own.
    DWORD seen = 0, size = 4;
    if (RegQueryValueExW(key, u"FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(&seen), &size) != 0) _exit(2);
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

TEST_F(RegistryTest, DamagedFileStartsEmptyAndIsSetAside) {
  const std::string cases[] = {
      "",
      "not a registry\n",
      "QZHOST-REGISTRY 1\nK HKLM SOFTWARE\\X\nV :a 4 0100",  // cut before the trailer
      "QZHOST-REGISTRY 1\nK HKLM SOFTWARE\\X\nV :a 4 01zz\nEND 1 1\n",
      "QZHOST-REGISTRY 1\nK HKLM SOFTWARE\\X\nV :a 4 01000000\nEND 1 2\n",
      "QZHOST-REGISTRY 1\nV :a 4 01000000\nEND 0 1\n",  // value before any key
      "QZHOST-REGISTRY 1\nK HKXX SOFTWARE\nEND 1 0\n",
      "QZHOST-REGISTRY 1\nK HKLM SOFTWARE\\%4\nEND 1 0\n",
      std::string("QZHOST-REGISTRY 1\n\0\xFF\x01garbage", 28),
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    std::filesystem::remove(root() + "/registry.dat.corrupt");
    std::ofstream(root() + "/registry.dat", std::ios::binary) << content;
    QzHostSetRoot(root().c_str());
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::exists(root() + "/registry.dat.corrupt"));
    key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Y");  // and the registry works on
    RegCloseKey(key);
    QzHostSetRoot(root().c_str());
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Y", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Y"), ERROR_SUCCESS);
  }
}

}  // namespace
