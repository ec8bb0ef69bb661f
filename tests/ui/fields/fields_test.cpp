// The number-field functions on a real dialog: the paper width pair 1053 and
// 1102 of the dialog test module, filed under dialog 114.
#include "host_test.h"
#include "platform/comctl.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/module.h"
#include "platform/user.h"
#include "ui/fields/number_fields.h"
#include "uimod/uimod_ids.h"

namespace {

// Runs the number-field functions against a live dialog and checks what the user would see: the
// edit text, the up-down's range and position, the message box and the focus. SetUp installs and
// loads the module, creates the dialog with a procedure that handles nothing beyond accepting
// WM_INITDIALOG, and initialises the pair to 53.0 mm. The tests then type into edit 1053 and read
// the effect on up-down 1102, the two controls being the shared state. Values are whole tenths of
// a millimetre, so 530 stands for 53.0.
INT_PTR CALLBACK QuietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

class FieldsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    qzhost::UiReset();
    // The module has to be installed under this path before LoadLibraryW can find it there.
    ASSERT_TRUE(QzHostInstallModule(QZ_UIMOD_PATH, u"C:\\Windows\\System32\\QZUIMOD.DLL"));
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\QZUIMOD.DLL");
    ASSERT_NE(module_, nullptr);
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, QuietProc, 0);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
    InitNumberField(dialog_, 114, 1102, 530, 1340, 530, kUnitTenthMm, true);
  }
  void TearDown() override {
    // The dialog is destroyed before the module that supplied its template is released.
    DestroyWindow(dialog_);
    FreeLibrary(module_);
    qzhost::UiReset();
    HostTest::TearDown();
  }
  std::u16string Shown() {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog_, 1053, text, 64);
    return text;
  }
  void Type(const char16_t* text) { SetDlgItemTextW(dialog_, 1053, text); }
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

}  // namespace

TEST_F(FieldsTest, AFieldShowsItsValueInItsUnitAndLimitsTyping) {
  EXPECT_EQ(Shown(), u"53.0");
  // The limit is the length of the longest value in range: 1340 is shown as 134.0, five
  // characters.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 1053, EM_GETLIMITTEXT, 0, 0), 5);
  // UDM_GETRANGE returns the maximum in the low word and the minimum in the high word, hence 1340
  // first.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 1102, UDM_GETRANGE, 0, 0), MAKELONG(1340, 530));
  // Below the minimum shows the minimum; above the maximum shows the value.
  InitNumberField(dialog_, 114, 1102, 530, 1340, 100, kUnitTenthMm, false);
  EXPECT_EQ(Shown(), u"53.0");
  InitNumberField(dialog_, 114, 1102, 530, 1340, 2000, kUnitTenthMm, false);
  EXPECT_EQ(Shown(), u"200.0");
  // Typing cannot go past the limit.
  ASSERT_TRUE(qzhost::UiType(GetDlgItem(dialog_, 1053), u"1234567.8"));
  EXPECT_EQ(Shown(), u"12345");
  // The result tells which side was missed: 2 is above the maximum, 1 below the minimum, 0 within
  // the range. Here 12345 mm is far above 134.0.
  EXPECT_EQ(CheckNumberFieldRange(dialog_, 114, 1053, kUnitTenthMm), 2);
  Type(u"12.0");
  EXPECT_EQ(CheckNumberFieldRange(dialog_, 114, 1053, kUnitTenthMm), 1);
  Type(u"100.0");
  EXPECT_EQ(CheckNumberFieldRange(dialog_, 114, 1053, kUnitTenthMm), 0);
}

TEST_F(FieldsTest, SwitchingUnitsGoesThereAndBack) {
  ConvertNumberFieldUnit(dialog_, 114, 1053, kUnitTenthMm, kUnitThousandthInch, 305);
  // 530 tenths of a millimetre are 530 / 254 * 1000 = 2086.6 thousandths of an inch, rounded to
  // 2087. The up-down's range is converted along with the text: 1340 becomes 5276.
  EXPECT_EQ(Shown(), u"2.087");
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 1102, UDM_GETRANGE, 0, 0), MAKELONG(5276, 2087));
  ConvertNumberFieldUnit(dialog_, 114, 1053, kUnitThousandthInch, kUnitTenthMm, 305);
  EXPECT_EQ(Shown(), u"53.0");
  EXPECT_EQ(GetNumberFieldValue(dialog_, 114, 1053, kUnitTenthMm), 530);
  EXPECT_EQ(GetNumberFieldValue(dialog_, 153, 1053, kUnitTenthMm), 0);  // a dialog without fields
}

TEST_F(FieldsTest, PaperFieldsAcceptDigitsAndOnePoint) {
  Type(u"53");
  ReformatPaperField(dialog_, 1053, kUnitTenthMm);
  EXPECT_EQ(Shown(), u"53.0");
  Type(u"53.05");
  // The second decimal is dropped and not rounded, so 53.05 reads as 530.
  EXPECT_EQ(GetNumberFieldValue(dialog_, 114, 1053, kUnitTenthMm), 530);
  struct Case {
    const char16_t* text;
    WORD unit;
    bool accepted;
  };
  for (const Case& c :
       {Case{u"  60.5", kUnitTenthMm, true}, Case{u"", kUnitTenthMm, true}, Case{u"6.0.5", kUnitTenthMm, false},
        Case{u"6 0", kUnitTenthMm, false}, Case{u"60.5", kUnitDots, false}, Case{u"605", kUnitDots, true}}) {
    // Each case starts from position 700, which gives a refused text a known value to fall back
    // to: 70.0 in tenths of a millimetre, 700 in dots.
    SendDlgItemMessageW(dialog_, 1102, UDM_SETPOS, 0, MAKELPARAM(700, 0));
    Type(c.text);
    EXPECT_EQ(ValidateLengthFieldText(dialog_, 114, 1053, c.unit), c.accepted) << (int)c.text[0];
    // A refused text is replaced by the up-down position.
    if (!c.accepted) {
      EXPECT_EQ(Shown(), c.unit == kUnitTenthMm ? u"70.0" : u"700");
    }
  }
  // Leaving a valid field moves the up-down position to it.
  Type(u"61.2");
  // Losing the focus is what commits the text: 61.2 becomes position 612.
  OnPaperFieldEdit(dialog_, EN_KILLFOCUS, 1053, kUnitTenthMm);
  BOOL failed = FALSE;
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 1102, UDM_GETPOS32, 0, (LPARAM)&failed), 612);
}

TEST_F(FieldsTest, IntegerFieldsRefuseLettersAndRestoreThePosition) {
  // The pair under dialog 111's ids 1099/1101 does not exist in this
  // template; dialog 114's pair serves as an integer field here.
  HWND spin = GetDlgItem(dialog_, 1102);
  // With UDS_SETBUDDYINT the up-down writes its position into the edit as a plain integer, so the
  // restored text below is 600 and not 60.0.
  SetWindowLongW(spin, GWL_STYLE, GetWindowLongW(spin, GWL_STYLE) | UDS_SETBUDDYINT);
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(600, 0));
  Type(u"-12");
  EXPECT_TRUE(ValidateIntegerFieldText(dialog_, 114, 1053));
  Type(u"1-2");
  EXPECT_TRUE(ValidateIntegerFieldText(dialog_, 114, 1053));  // the characters pass; the value reads up to the sign
  Type(u"12a");
  EXPECT_FALSE(ValidateIntegerFieldText(dialog_, 114, 1053));
  EXPECT_EQ(Shown(), u"600");
}

TEST_F(FieldsTest, ARangeErrorKeepsTheFieldAndThePage) {
  // The focus starts on another control, so finding it on 1053 afterwards shows that the call
  // moved it.
  SetFocus(GetDlgItem(dialog_, IDC_PAPER));
  EXPECT_EQ(ShowRangeError(dialog_, 1, 1053, 1, 2, 530, 1340, kUnitTenthMm), 0);
  ASSERT_EQ(qzhost::UiEvents().size(), 1u);
  EXPECT_EQ(qzhost::UiEvents()[0].kind, "MessageBox");
  EXPECT_EQ(qzhost::UiEvents()[0].caption, u"用紙登録");
  EXPECT_EQ(qzhost::UiEvents()[0].type, (DWORD)MB_ICONEXCLAMATION);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, 1053));
  // A message result of 1 is how a property page refuses PSN_KILLACTIVE, which keeps the page
  // active.
  EXPECT_EQ(GetWindowLongPtrW(dialog_, DWLP_MSGRESULT), 1);
}
