// The utility page: which of its dialogs each sheet may open, and each button
// opening its dialog.
#include "comm/qzlib_printer.h"

namespace {

// Opens the utility page in sheets of different modes and through its buttons. One test reads the
// enabled state of four buttons inside a sheet step and cancels, then compares after the call
// returns; the other runs each dialog and searches the recorded UI events for its template id.
class UtilityPageTest : public QzlibTest {};

}  // namespace

TEST_F(UtilityPageTest, TestPrintAndSettingsFilesBelongToPrintingPreferences) {
  struct Case {
    const char* what;
    DWORD mode;
    // Same order as the button ids in the step below, so enabled[0] answers to deviceSettings and
    // enabled[3] to testPrint.
    bool deviceSettings, downloadFonts, settingsFile, testPrint;
  };
  const Case cases[] = {
      {"printing preferences", DM_PROMPT | DM_COPY | DM_USER_DEFAULT, true, true, true, true},
      {"document properties", DM_PROMPT | DM_COPY, true, true, false, false},
      {"preferences without permission", DM_PROMPT | DM_COPY | DM_USER_DEFAULT | DM_NOPERMISSION, true, false, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool enabled[4] = {};
    Steps({[&](HWND sheet) {
      qzhost::UiSheetSelect(sheet, kUtilityPageIndex);
      HWND page = qzhost::UiSheetPage(sheet, kUtilityPageIndex);
      const int buttons[4] = {1184, 1181, 1180, 1185};
      for (int i = 0; i < 4; ++i) enabled[i] = Enabled(page, buttons[i]);
      // The step has to close the sheet itself, as DocumentPropertiesW returns only after that.
      qzhost::UiSheetPress(sheet, PSBTN_CANCEL);
    }});
    std::u16string name = kUiPrinter;
    DriverDevMode out = {};
    DocumentPropertiesW(nullptr, printer_, name.data(), &out.dm, nullptr, c.mode);
    // Without DM_USER_DEFAULT the settings file and the test print are off; with DM_NOPERMISSION
    // added to it, the downloaded fonts and the settings file are off and the test print stays on.
    EXPECT_EQ(enabled[0], c.deviceSettings);
    EXPECT_EQ(enabled[1], c.downloadFonts);
    EXPECT_EQ(enabled[2], c.settingsFile);
    EXPECT_EQ(enabled[3], c.testPrint);
  }
}

TEST_F(UtilityPageTest, EachButtonOpensItsDialog) {
  const struct {
    WORD button;
    DWORD dialog;
    const char16_t* title;
  } cases[] = {{1184, 122, u"デバイスの設定"},
               {1181, 154, u"ダウンロードフォント・ロゴフォント情報"},
               {1185, 155, u"テスト印字"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Drops the previous row's events, so the search below sees only this row's dialog.
    qzhost::UiReset();
    std::u16string title;
    EXPECT_EQ(InDialog(c.button,
                       [&](HWND dialog) {
                         WCHAR text[128] = {};
                         GetWindowTextW(dialog, text, 128);
                         title = text;
                       }),
              IDOK);
    EXPECT_EQ(title, c.title);
    bool opened = false;
    // Searches all events, so the check does not depend on the dialog being the first or the last
    // one recorded.
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) opened |= e.kind == "Dialog" && e.type == c.dialog;
    EXPECT_TRUE(opened);
  }
}
