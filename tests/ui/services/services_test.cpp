// The services every page and dialog shares, with the module's own string
// table and page templates.
#include "ui_fixture.h"

#include "platform/host_user.h"
#include "platform/user.h"
#include "settings/module.h"
#include "ui/fields/units.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/launchers.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"

namespace {

// Answers WM_INITDIALOG with TRUE and leaves every other message to the dialog manager, so the
// page keeps the state its template gives it.
INT_PTR CALLBACK QuietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// Gives each test a real page, made from the module's template 111, as owner for messages and
// launchers and as the window whose help line is written. The module instance is set for the
// library during the test and cleared again in TearDown, so no later test inherits it.
class ServicesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
    // The library's texts are the loaded module's.
    SetModuleInstance(module_);
    page_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(111), nullptr, QuietProc, 0);
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    // The window goes first, while the base fixture that supplied its module is still set up.
    DestroyWindow(page_);
    SetModuleInstance(nullptr);
    qzhost::UiReset();
    UiTest::TearDown();
  }
  std::u16string HelpLine() {
    WCHAR text[512] = {};
    GetDlgItemTextW(page_, kHelpLineControl, text, 512);
    return text;
  }
  HWND page_ = nullptr;
};

}  // namespace

TEST_F(ServicesTest, HelpLinesQuoteTheirRangeInTheUsersUnit) {
  struct Case {
    WORD dialog;
    DWORD control;
    WORD unit;
    const char* text;
  };
  // Rows that share a control show one range converted: 53.0 mm / 25.4 gives 2.087 inch, and 27
  // dots at 305 per inch give 27 / 305 * 25.4 = 2.2 mm.
  const Case cases[] = {
      {114, 1053, kUnitThousandthInch, "用紙幅ｻｲｽﾞを設定します。（指定範囲2.087inchから5.276inchです。）"},
      {114, 1053, kUnitTenthMm, "用紙幅ｻｲｽﾞを設定します。（指定範囲53.0mmから134.0mmです。）"},
      {114, 1054, kUnitTenthMm,
       "ﾗﾍﾞﾙとﾗﾍﾞﾙの間のｻｲｽﾞ（ｷﾞｬｯﾌﾟｻｲｽﾞ）を設定します。（範囲は、0.0mmから8.0mmです。通常は3.0mmです）"},
      {114, 1056, kUnitThousandthInch, "ﾗﾍﾞﾙ左端からの印字禁止領域を設定します。（通常は 0.000inch です。）"},
      {111, 1099, kUnitPlain,
       "表面の印刷位置を決める原点の縦基点補正を設定します。（範囲は、-"
       "1200ﾄﾞｯﾄから1200ﾄﾞｯﾄです。）通常は「0」となります。"},
      {125, 1107, kUnitDots, "文字の幅を設定します。(範囲は、27ﾄﾞｯﾄから550ﾄﾞｯﾄです。）"},
      {125, 1107, kUnitTenthMm, "文字の幅を設定します。(範囲は、2.2mmから45.8mmです。）"},
      {117, 1089, kUnitPlain, "通常印刷を行ないます。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker text, so a call that returns TRUE without writing the line is caught.
    SetDlgItemTextW(page_, kHelpLineControl, u"before");
    EXPECT_TRUE(ShowHelpLine(page_, FindHelpTable(c.dialog), c.control, c.unit, 305));
    EXPECT_EQ(HelpLine(), U16(c.text));
  }
  // A row whose string does not exist empties the line; no row leaves it.
  SetDlgItemTextW(page_, kHelpLineControl, u"before");
  EXPECT_TRUE(ShowHelpLine(page_, FindHelpTable(110), 1192, kUnitPlain, 305));
  EXPECT_EQ(HelpLine(), u"");
  SetDlgItemTextW(page_, kHelpLineControl, u"before");
  EXPECT_FALSE(ShowHelpLine(page_, FindHelpTable(110), 4242, kUnitPlain, 305));
  // Shares one marker with the call above: if either the unknown control or the null table wrote
  // to the line, the check after them fails.
  EXPECT_FALSE(ShowHelpLine(page_, nullptr, 1192, kUnitPlain, 305));
  EXPECT_EQ(HelpLine(), u"before");
  int dialogs = 0;
  // A zero dialogId ends the table. The fixed count makes an added or dropped dialog show up here.
  for (const HelpLineTable* t = HelpLines(); t->dialogId != 0; ++t) ++dialogs;
  EXPECT_EQ(dialogs, 12);
}

TEST_F(ServicesTest, BuiltInMessagesWinOverTheStringTable) {
  // The message box takes its caption from the owner's window text, so the page gets one that can
  // be recognised.
  SetWindowTextW(page_, u"用紙");
  ShowMessageById(page_, 2411, MB_OK | MB_ICONINFORMATION);
  ASSERT_EQ(qzhost::UiEvents().size(), 1u);
  // 24 UTF-16 units reach exactly through the first line break; a half-width voicing mark counts
  // as a unit of its own.
  EXPECT_EQ(qzhost::UiEvents()[0].text.substr(0, 24), U16("ﾌｫｰﾑｵｰﾊﾞｰﾚｲﾃﾞｰﾀを送信しました。\n"));
  EXPECT_EQ(qzhost::UiEvents()[0].caption, u"用紙");
  EXPECT_EQ(qzhost::UiEvents()[0].type, (DWORD)(MB_OK | MB_ICONINFORMATION));
  // Real line breaks, where the string table holds a backslash and an n.
  WCHAR text[256];
  LoadMessageText(text, 2430, 256);
  EXPECT_NE(std::u16string(text).find(u'\n'), std::u16string::npos);
  EXPECT_EQ(std::u16string(text).find(u'\\'), std::u16string::npos);
  WCHAR table[256];
  // Reads the same id straight from the resource, to prove that the two sources differ and that
  // the text above did not come from the table.
  LoadStringW(module_, 2430, table, 256);
  EXPECT_NE(std::u16string(table).find(u"\\n"), std::u16string::npos);
  LoadMessageText(text, 9998, 256);  // 9999 is the test-print dialog's blank line
  EXPECT_EQ(text[0], 0);
  // The capacity includes the terminator: 5 leaves room for four characters, and the rest is cut
  // off.
  LoadMessageText(text, 2432, 5);
  EXPECT_EQ(std::u16string(text), U16("ファイル"));
}

TEST_F(ServicesTest, LockedControlsOnlyForAUserWithoutPermission) {
  HWND dialog =
      CreateWindowExW(0, u"#32770", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // For dialog 111 the first two ids are locked and 1167 is not, so the test can tell locking
  // single controls from disabling the whole dialog.
  for (int id : {1099, 1107, 1167}) {
    CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dialog, (HMENU)(INT_PTR)id, nullptr, nullptr);
  }
  SheetContext context = {};
  context.permission = 1;
  // The result tells whether the dialog has a row in the table, not whether anything was locked:
  // 111 gives TRUE with and without permission, 145 gives FALSE.
  EXPECT_TRUE(LockControlsWithoutPermission(dialog, &context, 111));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1099)));
  context.permission = 0;
  EXPECT_TRUE(LockControlsWithoutPermission(dialog, &context, 111));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1099)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1107)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1167)));
  EXPECT_FALSE(LockControlsWithoutPermission(dialog, &context, 145));
  // Control 1167 was still enabled just above, so the size of zero and the disabled state both
  // come from this call.
  HideControl(dialog, 1167);
  RECT r;
  GetClientRect(GetDlgItem(dialog, 1167), &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1167)));
  int dialogs = 0;
  for (const LockedControls* row = LockedControlTable(); row->dialogId != 0; ++row) ++dialogs;
  EXPECT_EQ(dialogs, 11);
  DestroyWindow(dialog);
}

TEST_F(ServicesTest, LaunchersAndTheWaitCursor) {
  // 156 has a template but no launcher: nothing is shown.
  EXPECT_EQ(RunUtilityDialog(page_, 156, nullptr), 2);
  // 114 is a dialog with help lines, but the font launcher does not open it and gives the same
  // result of 2.
  EXPECT_EQ(RunFontDialog(page_, 114, nullptr), 2);
  EXPECT_TRUE(qzhost::UiEvents().empty());
  SetWaitCursor(true);
  // 32514 is IDC_WAIT and 32512, expected below, is IDC_ARROW.
  EXPECT_EQ(qzhost::UiCursorId(), 32514);
  SetWaitCursor(false);
  EXPECT_EQ(qzhost::UiCursorId(), 32512);
}

TEST_F(ServicesTest, TextAndChoiceHelpers) {
  struct Visible {
    const char* text;
    bool visible;
  };
  // The literal before the "a" is split because a hex escape takes in every hex digit that
  // follows, and "a" is one.
  for (const Visible& c : {Visible{"", false}, Visible{"  ", false}, Visible{"\xE3\x80\x80\xE3\x80\x80", false},
                           Visible{"\xE3\x80\x80"
                                   "a",
                                   true},
                           Visible{" x ", true}}) {
    EXPECT_EQ(HasVisibleText(U16(c.text).c_str()), c.visible) << c.text;
  }
  EXPECT_TRUE(HasVisibleText(u"漢"));
  EXPECT_FALSE(HasVisibleText(nullptr));
  EXPECT_TRUE(IsCp932Encodable(u"漢字?ｱ", 4));
  EXPECT_FALSE(IsCp932Encodable(u"a가", 2));  // code page 932 has no Hangul
  // Only the given number of characters is examined: the Hangul is the second one, so a length of
  // 1 passes, and a length of 0 passes for any text.
  EXPECT_TRUE(IsCp932Encodable(u"a가", 1));
  EXPECT_TRUE(IsCp932Encodable(u"가", 0));
  WCHAR wide[4];
  const char kana[] = "\xB1\xB2\xB3\xB4";
  // The room is given in bytes: 8 bytes hold four characters, one is kept for the terminator, so
  // three of the four input bytes are converted.
  EXPECT_EQ(Cp932ToWide(kana, 4, wide, sizeof wide), 3);
  EXPECT_EQ(std::u16string(wide), u"ｱｲｳ");
  EXPECT_EQ(wide[3], 0);
  const NamedChoiceEntry named[] = {{u"a", 5, ""}, {u"b", 7, ""}, {u"", kChoiceEnd, ""}};
  EXPECT_EQ(FindNamedChoiceIndex(named, 7), 1);
  // A value not in the table yields index 0, the same answer as for the first entry, so the index
  // alone does not tell a caller that the value was unknown.
  EXPECT_EQ(FindNamedChoiceIndex(named, 8), 0);
  EXPECT_EQ(GetNamedChoiceValue(named, 1), 7);
  const ChoiceEntry choices[] = {{1, 3, ""}, {2, 9, ""}};
  EXPECT_EQ(GetChoiceValue(choices, 1), 9);
}
