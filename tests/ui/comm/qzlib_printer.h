// The printer behind the communication library's stand-in: the stand-in
// installed in the system directory, its state file, what it logged and the
// test prints it kept; and a user who drives the printing-preferences sheet
// and the dialogs it opens, one step per window.
#pragma once

#include "ui_fixture.h"

#include "platform/host.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/system.h"
#include "platform/user.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

inline constexpr const char16_t* kQzlibPath = u"C:\\Windows\\System32\\QZLIB.DLL";
inline constexpr const char16_t* kQzlibState = u"C:\\ProgramData\\QZLIB\\printer.ini";
inline constexpr const char16_t* kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

inline std::string HostFile(const char16_t* windowsPath) {
  char path[4096];
  if (!QzHostMapPath(windowsPath, path, sizeof path)) return {};
  return path;
}

inline std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::u16string Wide(const std::string& utf8) {
  WCHAR buffer[512] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, buffer, 512);
  return buffer;
}

class QzlibTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
    QzHostHideExport(u"QZLIB.DLL", nullptr);
    std::filesystem::create_directories(std::filesystem::path(HostFile(kQzlibState)).parent_path());
  }
  void TearDown() override {
    qzhost::UiReset();
    QzHostHideExport(u"QZLIB.DLL", nullptr);
    UiTest::TearDown();
  }

  static void InstallQzlib() { ASSERT_TRUE(QzHostInstallModule(QZ_QZLIB_MODULE, kQzlibPath)); }

  // One setting of the simulated printer (section Printer, Overlays or Faults).
  static void Set(const char16_t* section, const char16_t* key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), kQzlibState));
  }
  static void Unset(const char16_t* section, const char16_t* key) {
    WritePrivateProfileStringW(section, key, nullptr, kQzlibState);
  }
  static std::u16string Get(const char16_t* section, const char16_t* key) {
    WCHAR value[128] = {};
    GetPrivateProfileStringW(section, key, u"", value, 128, kQzlibState);
    return value;
  }

  // The stand-in's log: "attach", "detach", "EXPORT PRINTER", "document NAME SIZE".
  static std::vector<std::string> CallLog() {
    std::ifstream file(HostFile(u"C:\\ProgramData\\QZLIB\\calls.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  static void ClearCallLog() { std::filesystem::remove(HostFile(u"C:\\ProgramData\\QZLIB\\calls.log")); }

  // The test prints the printer received, in order.
  static std::vector<std::vector<BYTE>> Prints() {
    std::vector<std::vector<BYTE>> prints;
    for (int n = 1;; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "/%04d.prn", n);
      std::string path = HostFile(u"C:\\ProgramData\\QZLIB\\prints") + name;
      if (!std::filesystem::exists(path)) break;
      prints.push_back(ReadBytes(path));
    }
    return prints;
  }

  // The patterns where the package puts them: the driver directory.
  static void InstallPatterns() {
    for (const char* name : {"QZTP101.PRN", "QZTP102.PRN", "QZTP103.PRN"}) {
      std::u16string target = std::u16string(kDriverFolder) + Wide(name);
      std::filesystem::copy_file(std::string(QZ_TEST_PATTERN_DIR) + "/" + name, HostFile(target.c_str()),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  static std::vector<BYTE> Pattern(const char* name) {
    return ReadBytes(std::string(QZ_TEST_PATTERN_DIR) + "/" + name);
  }

  // The user: each shown window (the sheet, then each dialog it opens) takes
  // the next step.
  void Steps(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::deque<std::function<void(HWND)>>(steps.begin(), steps.end());
    qzhost::UiSetActor([this](HWND window) {
      if (steps_.empty()) return;
      auto step = steps_.front();
      steps_.pop_front();
      step(window);
    });
  }

  // Printing preferences opened through the spooler, with the output DEVMODE.
  LONG Preferences(DriverDevMode* out, DWORD extra = 0) {
    std::u16string name = kUiPrinter;
    return DocumentPropertiesW(nullptr, printer_, name.data(), &out->dm, nullptr,
                               DM_PROMPT | DM_COPY | DM_USER_DEFAULT | extra);
  }

  // Printing preferences on the utility page: the button opens its dialog,
  // act works in it and closes it (1209 when it does not), then the sheet's
  // button; out holds the DEVMODE OK handed back.
  LONG InDialog(WORD button, const std::function<void(HWND dialog)>& act, int sheetButton = PSBTN_OK,
                DriverDevMode* out = nullptr, DWORD extraMode = 0) {
    DriverDevMode local = {};
    Steps({[&, button, sheetButton](HWND sheet) {
             ASSERT_TRUE(qzhost::UiSheetSelect(sheet, kUtilityPageIndex));
             HWND page = qzhost::UiSheetPage(sheet, kUtilityPageIndex);
             EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, button)));
             qzhost::UiSheetPress(sheet, sheetButton);
           },
           [&](HWND dialog) {
             act(dialog);
             if (IsWindow(dialog)) qzhost::UiClick(GetDlgItem(dialog, 1209));
           }});
    return Preferences(out != nullptr ? out : &local, extraMode);
  }

  // The stored per-printer block, after a changed one was written.
  PrinterDataBlock StoredBlock() {
    std::vector<BYTE> bytes = Stored(u"Private DevMode");
    PrinterDataBlock block = {};
    if (bytes.size() == sizeof block) std::memcpy(&block, bytes.data(), sizeof block);
    return block;
  }
  void StoreBlock(const std::function<void(DriverSettings&)>& change) {
    DriverSettings s = Defaults();
    change(s);
    Store(u"Private DevMode", &s.Printer, sizeof(s.Printer));
  }

  // The message boxes shown since the last reset: "caption|text".
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> boxes;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "MessageBox") boxes.push_back(e.caption + u"|" + e.text);
    }
    return boxes;
  }

  static std::u16string Text(HWND window, int id) {
    WCHAR buffer[256] = {};
    GetDlgItemTextW(window, id, buffer, 256);
    return buffer;
  }
  static std::vector<std::u16string> Items(HWND window, int id, bool combo) {
    std::vector<std::u16string> items;
    HWND control = GetDlgItem(window, id);
    LRESULT n = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR buffer[256] = {};
      SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, (WPARAM)i, (LPARAM)buffer);
      items.push_back(buffer);
    }
    return items;
  }
  static bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
  static bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

  // Page index in the document sheets.
  static constexpr int kExtendedPageIndex = 3;
  static constexpr int kUtilityPageIndex = 5;

 private:
  std::deque<std::function<void(HWND)>> steps_;
};
