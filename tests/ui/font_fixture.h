// The font pages and dialogs as a user meets them: printing preferences
// opened on the fixture's printer with the barcode dialog library in the
// printer-driver directory, the sheet and each dialog it opens driven by
// their own scripts, and the registered fonts read back as printer data.
#pragma once

#include "ui_fixture.h"

#include "platform/comctl.h"
#include "platform/drawing.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/user.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using qzhost::UiClick;
using qzhost::UiFocus;
using qzhost::UiPick;
using qzhost::UiSpin;
using qzhost::UiType;

inline constexpr const char16_t* kBarcodeLibraryPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZBAR.DLL";
inline constexpr int kCreateFontPageIndex = 4;
inline constexpr int kTrueTypePageIndex = 6;

class FontSheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
    ASSERT_TRUE(QzHostInstallModule(QZ_BARCODE_LIBRARY_MODULE, kBarcodeLibraryPath));
    callLog_ = root() + "/qzbar-calls.txt";
    setenv("QZBAR_CALL_LOG", callLog_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QZBAR_CALL_LOG");
    QzHostHideExport(nullptr, nullptr);
    qzhost::UiReset();
    UiTest::TearDown();
  }

  void RemoveBarcodeLibrary() {
    char path[4096];
    ASSERT_TRUE(QzHostMapPath(kBarcodeLibraryPath, path, sizeof path));
    ASSERT_EQ(std::remove(path), 0);
  }

  // The dialogs the sheet opens, in order; a dialog without a script is
  // cancelled as with Esc.
  void ThenDialog(std::function<void(HWND)> script) { dialogs_.push_back(std::move(script)); }

  // Opens the sheet (printing preferences unless mode says otherwise) on the
  // page, runs the script there and presses the button.
  LONG OnPage(int pageIndex, std::function<void(HWND page)> script, int button = PSBTN_OK,
              DWORD mode = DM_PROMPT | DM_COPY | DM_USER_DEFAULT) {
    bool sheetSeen = false;
    qzhost::UiSetActor([&, pageIndex, button](HWND window) {
      if (!sheetSeen) {
        sheetSeen = true;
        if (!qzhost::UiSheetSelect(window, pageIndex)) return;
        script(qzhost::UiSheetPage(window, pageIndex));
        qzhost::UiSheetPress(window, button);
        return;
      }
      if (dialogs_.empty()) return;
      auto next = std::move(dialogs_.front());
      dialogs_.pop_front();
      next(window);
    });
    std::u16string name = kUiPrinter;
    DriverDevMode out = {};
    LONG result = DocumentPropertiesW(nullptr, printer_, name.data(), &out.dm, nullptr, mode);
    qzhost::UiSetActor(nullptr);
    return result;
  }

  // The registered fonts as stored: the records of "CreateFont Data" and the
  // count "CreateFont Number" gives.
  std::vector<FontRecord> StoredFonts(int* count = nullptr) {
    std::vector<BYTE> number = Stored(u"CreateFont Number");
    if (count != nullptr) *count = number.size() == 6 ? number[0] | number[1] << 8 : -1;
    std::vector<BYTE> data = Stored(u"CreateFont Data");
    std::vector<FontRecord> fonts(data.size() / sizeof(FontRecord));
    if (!fonts.empty()) memcpy(fonts.data(), data.data(), fonts.size() * sizeof(FontRecord));
    return fonts;
  }

  // Registered fonts stored as the sheet stores them.
  void StoreFonts(const std::vector<FontRecord>& fonts) {
    const uint16_t number[3] = {(uint16_t)fonts.size(), 0x0D00, 0};
    Store(u"CreateFont Data", fonts.data(), fonts.size() * sizeof(FontRecord));
    Store(u"CreateFont Number", number, sizeof number);
  }

 public:
  static FontRecord Decoration(const char16_t* name, const char16_t* resident = u"X22") {
    FontRecord r = {};
    std::u16string n = name, res = resident;
    memcpy(r.RecordName, n.c_str(), n.size() * 2);
    memcpy(r.Deco.DecoFontName, n.c_str(), n.size() * 2);
    memcpy(r.Deco.ResiFontName, res.c_str(), res.size() * 2);
    r.Kind = kFontKindDecoration;
    r.Deco.Decorate = 1;
    r.Deco.Size = 256;
    r.Deco.SizeX = r.Deco.SizeY = 24;
    r.Deco.ExpandX = r.Deco.ExpandY = 1;
    r.Deco.Unit = 2;
    r.Deco.Pitch = 1;
    r.Deco.PrintNum = r.Deco.Incriment = r.Deco.ActivateData = 1;
    return r;
  }
  static FontRecord Barcode(const char16_t* name, int16_t kind = 400) {
    FontRecord r = {};
    std::u16string n = name;
    memcpy(r.RecordName, n.c_str(), n.size() * 2);
    memcpy(r.Bar.BarFontName, n.c_str(), n.size() * 2);
    r.Kind = kFontKindBarcode;
    r.Bar.FontCategory = 8200;
    r.Bar.BarcodeKind = kind;
    r.Bar.PrintNum = r.Bar.Incriment = r.Bar.ActiveData = 1;
    return r;
  }

 protected:
  // The barcode library's calls since the last look, GetBarName<K> left out.
  std::vector<std::string> LibraryCalls() {
    std::ifstream in(callLog_);
    std::vector<std::string> calls;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("GetBarName", 0) != 0) calls.push_back(line);
    }
    in.close();
    std::remove(callLog_.c_str());
    return calls;
  }

  static HWND Item(HWND window, int id) { return GetDlgItem(window, id); }
  static std::u16string Text(HWND window, int id) {
    WCHAR buffer[512] = {};
    GetDlgItemTextW(window, id, buffer, 512);
    return buffer;
  }
  static bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
  static bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
  static std::vector<std::u16string> ListItems(HWND window, int id) {
    std::vector<std::u16string> items;
    int n = (int)SendDlgItemMessageW(window, id, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      WCHAR buffer[128] = {};
      SendDlgItemMessageW(window, id, LB_GETTEXT, (WPARAM)i, (LPARAM)buffer);
      items.push_back(buffer);
    }
    return items;
  }
  static int ListSelection(HWND window, int id) { return (int)SendDlgItemMessageW(window, id, LB_GETCURSEL, 0, 0); }
  static std::u16string ComboText(HWND window, int id) {
    int s = (int)SendDlgItemMessageW(window, id, CB_GETCURSEL, 0, 0);
    WCHAR buffer[128] = {};
    if (s >= 0) SendDlgItemMessageW(window, id, CB_GETLBTEXT, (WPARAM)s, (LPARAM)buffer);
    return buffer;
  }
  // The message boxes shown since the last UiReset, as "caption|text".
  static std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> boxes;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "MessageBox") boxes.push_back(e.caption + u"|" + e.text);
    }
    return boxes;
  }

  std::deque<std::function<void(HWND)>> dialogs_;
  std::string callLog_;
};
