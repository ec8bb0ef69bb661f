// Sheet contexts of printing preferences over the fixture's printer (and a
// second one), settings files in the host root read back as text, and the
// messages a save or load showed.
#pragma once

#include "ui_fixture.h"

#include "platform/host_user.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "settings/module.h"
#include "ui/backup/dialog.h"
#include "ui/backup/settings_file.h"
#include "ui/services/messages.h"
#include "ui/sheet/context.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline constexpr const char16_t* kSecondPrinter = u"QZ907R Label B";

// Tests make contexts with Context, change or save and load them, and then compare files, printer
// data and messages. The fixture owns the contexts it makes, so a test must not destroy them
// itself.
class BackupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
    SetModuleInstance(module_);
    CreateDirectoryA("C:\\Backup", nullptr);
  }
  void TearDown() override {
    // Teardown runs against the order of SetUp: the contexts go while the module instance and the
    // base fixture they were made under are still in place.
    for (SheetContext* c : contexts_) DestroySheetContext(c);
    SetModuleInstance(nullptr);
    qzhost::UiReset();
    UiTest::TearDown();
  }

  // A printing-preferences context, as the sheet makes it.
  SheetContext* Context(HANDLE printer, const char16_t* name, DWORD mode = DM_USER_DEFAULT) {
    // The header wants a non-const name, hence the copy. The mode becomes the header's fMode:
    // DM_USER_DEFAULT stands for printing preferences, 0 for an application's document properties.
    std::u16string copy = name;
    DOCUMENTPROPERTYHEADER header = {
        sizeof(DOCUMENTPROPERTYHEADER), 0, printer, copy.data(), nullptr, nullptr, 0, mode};
    SheetContext* c = CreateSheetContext(&header, nullptr);
    // A failed creation is not recorded, and the test gets the null to check.
    if (c != nullptr) contexts_.push_back(c);
    return c;
  }
  SheetContext* Context() { return Context(printer_, kUiPrinter); }

  // Adds and opens the printer on the first call; later calls return the same handle, so tests
  // that don't need a second printer don't pay for one.
  HANDLE SecondPrinter() {
    if (second_ == nullptr) {
      EXPECT_TRUE(AddPackagePrinter(kSecondPrinter, kPackageDriver.Name, u"USB002"));
      second_ = Open(kSecondPrinter, PRINTER_ALL_ACCESS);
    }
    return second_;
  }

  static std::string HostPath(const std::string& windowsRelative) { return windowsRelative; }
  // Reads in binary, so line ends stay as written. A missing file gives an empty string, just like
  // an empty one.
  std::string Bytes(const std::string& relative) {
    std::ifstream in(root() + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The file as text: its code page 932 bytes as UTF-16.
  std::u16string Text(const std::string& relative) {
    std::string bytes = Bytes(relative);
    // A code page 932 character takes one or two bytes and becomes one UTF-16 unit, so a unit for
    // each byte is enough: the four bytes of 設定 become two units. An empty file makes the
    // conversion return 0, and the result is cut to nothing.
    std::u16string out(bytes.size() + 1, u'\0');
    int n = MultiByteToWideChar(932, 0, bytes.data(), (int)bytes.size(), out.data(), (int)out.size());
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
  }
  // Writes UTF-8 text as code page 932 bytes.
  void WriteText(const std::string& relative, const std::string& utf8) {
    std::u16string wide = U16(utf8);
    // Two bytes for each UTF-16 unit is the most code page 932 needs, so three units get a buffer
    // of 7 with the spare byte. The resize then cuts it to what was written.
    std::string bytes(wide.size() * 2 + 1, '\0');
    int n =
        WideCharToMultiByte(932, 0, wide.data(), (int)wide.size(), bytes.data(), (int)bytes.size(), nullptr, nullptr);
    bytes.resize(n > 0 ? (size_t)n : 0);
    WriteBytes(relative, bytes);
  }
  void WriteBytes(const std::string& relative, const std::string& bytes) {
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the next call reads it.
    std::ofstream(root() + "/" + relative, std::ios::binary) << bytes;
  }

  // The texts of the message boxes shown since the last call.
  std::vector<std::u16string> Shown() {
    std::vector<std::u16string> texts;
    for (size_t i = seen_; i < qzhost::UiEvents().size(); ++i) {
      if (qzhost::UiEvents()[i].kind == "MessageBox") texts.push_back(qzhost::UiEvents()[i].text);
    }
    // Moves past events of other kinds as well. With two boxes among five events, the next call
    // starts at the sixth.
    seen_ = qzhost::UiEvents().size();
    return texts;
  }
  // Expected texts come from the loader by their number, so tests don't repeat the wording.
  static std::u16string Message(DWORD id) {
    WCHAR text[512] = {};
    LoadMessageText(text, id, 512);
    return text;
  }

  // Asks for the size first and then for the data. A missing value, a failed read and a value of
  // no bytes all come back as an empty vector.
  std::vector<BYTE> StoredOn(HANDLE printer, const char16_t* value) {
    std::u16string name = value;
    DWORD needed = 0, kind = 0;
    DWORD rc = GetPrinterDataW(printer, name.data(), &kind, nullptr, 0, &needed);
    if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return {};
    std::vector<BYTE> bytes(needed);
    if (needed > 0 && GetPrinterDataW(printer, name.data(), &kind, bytes.data(), needed, &needed) != ERROR_SUCCESS) {
      return {};
    }
    return bytes;
  }
  // A failed ASSERT leaves this helper but not the calling test, which goes on after recording the
  // failure.
  void StoreOn(HANDLE printer, const char16_t* value, const void* data, size_t size, DWORD type = REG_BINARY) {
    std::u16string name = value;
    ASSERT_EQ(SetPrinterDataW(printer, name.data(), type, (LPBYTE)data, (DWORD)size), (DWORD)ERROR_SUCCESS);
  }
  // A REG_DWORD under the printer's PrinterDriverData key; -1 when missing.
  long long Dword(const char16_t* printer, const char16_t* value) {
    std::u16string path =
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + std::u16string(printer) + u"\\PrinterDriverData";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD data = 0, size = sizeof data, type = 0;
    LSTATUS rc = RegQueryValueExW(key, value, nullptr, &type, (LPBYTE)&data, &size);
    RegCloseKey(key);
    // The wider type keeps a stored 0xFFFFFFFF (4294967295) apart from the -1 for a missing value.
    // A value of another type counts as missing too.
    return rc == ERROR_SUCCESS && type == REG_DWORD ? (long long)data : -1;
  }
  // Writes to the key Dword reads, creating it when it isn't there, without going through
  // SetPrinterDataW.
  void SetDword(const char16_t* printer, const char16_t* value, DWORD data) {
    std::u16string path =
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + std::u16string(printer) + u"\\PrinterDriverData";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, value, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
    RegCloseKey(key);
  }

  BOOL Save(SheetContext* c, const char16_t* path) {
    std::u16string p = path;
    return SaveOrLoadSettingsFile(nullptr, p.c_str(), c, kSettingsFileSave);
  }
  BOOL Load(SheetContext* c, const char16_t* path) {
    std::u16string p = path;
    return SaveOrLoadSettingsFile(nullptr, p.c_str(), c, kSettingsFileLoad);
  }

 public:
  // For the helpers of the test files.
  void StoreOnPublic(HANDLE printer, const char16_t* value, const void* data, size_t size) {
    StoreOn(printer, value, data, size);
  }

 protected:
  HANDLE second_ = nullptr;
  // Index of the first event that Shown has not yet looked at.
  size_t seen_ = 0;
  std::vector<SheetContext*> contexts_;
};
