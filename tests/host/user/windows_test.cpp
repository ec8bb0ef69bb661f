// Window records: creation by class, the text protocol, parent and children,
// window words, subclassing, focus notifications and destruction.
#include "user_fixture.h"

namespace {

// Creates windows of the built-in classes and the module's field dialog, then checks what the
// window calls report and in which order messages arrive. CountingButton stands in front of a
// button's own procedure, notes clicks and destruction in DestroyLog, and passes every message on
// through g_buttonProc. The test that subclasses must clear that static log and fill g_buttonProc
// itself. The focus test reads the fixture's DialogLog instead.
std::vector<std::string>& DestroyLog() {
  static std::vector<std::string> log;
  return log;
}

// Holds the procedure that the subclassing replaced. CountingButton forwards to it without a
// check, so it has to be set before the button gets its next message.
WNDPROC g_buttonProc = nullptr;

// A subclass that counts clicks and then lets the button do its work.
LRESULT CALLBACK CountingButton(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BM_CLICK) DestroyLog().push_back("subclass click");
  if (msg == WM_DESTROY) DestroyLog().push_back("destroy " + std::to_string(GetDlgCtrlID(hwnd)));
  return CallWindowProcW(g_buttonProc, hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(UserTest, WindowsOfTheBuiltInClassesKeepTheirRecord) {
  HWND parent = CreateWindowExW(0, u"#32770", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  // Only the parent goes on the list that TearDown destroys, since a window's children are
  // destroyed with it.
  opened_.push_back(parent);
  HWND edit =
      CreateWindowExW(0, u"edit", u"abc", WS_CHILD | WS_VISIBLE, 10, 20, 50, 12, parent, (HMENU)42, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetParent(edit), parent);
  EXPECT_EQ(GetDlgItem(parent, 42), edit);
  EXPECT_EQ(GetDlgCtrlID(edit), 42);
  WCHAR cls[32];
  // The window was asked for as "edit": class names match in any case, and the registered spelling
  // comes back.
  EXPECT_EQ(GetClassNameW(edit, cls, 32), 4);
  EXPECT_EQ(std::u16string(cls), u"Edit");
  RECT r;
  ASSERT_TRUE(GetClientRect(edit, &r));
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 12);
  ASSERT_TRUE(GetWindowRect(edit, &r));
  // The parent stands at 0,0, so the child's position within it is also its position on the
  // screen.
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);

  // The text protocol: the count excludes the terminator, a short buffer cuts.
  EXPECT_EQ(GetWindowTextLengthW(edit), 3);
  WCHAR two[3] = {u'x', u'x', u'x'};
  // Room for 3 holds "ab" and the terminator. The array starts as all x, so the zero at its end
  // must come from the call.
  EXPECT_EQ(GetWindowTextW(edit, two, 3), 2);
  EXPECT_EQ(std::u16string(two), u"ab");
  ASSERT_TRUE(SetDlgItemTextW(parent, 42, u"-17"));
  BOOL ok = FALSE;
  EXPECT_EQ((int)GetDlgItemInt(parent, 42, &ok, TRUE), -17);
  EXPECT_TRUE(ok);
  // Read as unsigned, "-17" is no number: the result is 0, and ok, still TRUE from the call
  // before, must be turned to FALSE.
  EXPECT_EQ(GetDlgItemInt(parent, 42, &ok, FALSE), 0u);
  EXPECT_FALSE(ok);

  // Presets an error code unlike the expected one, so the check below proves that the failing call
  // set it.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_CHILD, 0, 0, 1, 1, parent, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_DOES_NOT_EXIST);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetDlgItem(parent, 99), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CONTROL_ID_NOT_FOUND);
}

TEST_F(UserTest, StateWordsAndSubclassing) {
  HWND parent =
      CreateWindowExW(0, u"#32770", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  opened_.push_back(parent);
  HWND button = CreateWindowExW(0, u"Button", u"b", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50, 12, parent,
                                (HMENU)5, nullptr, nullptr);
  EXPECT_FALSE(EnableWindow(button, FALSE));  // it was enabled
  EXPECT_FALSE(IsWindowEnabled(button));
  // EnableWindow returns whether the window was disabled before, hence TRUE this time.
  EXPECT_TRUE(EnableWindow(button, TRUE));
  EXPECT_TRUE(IsWindowVisible(button));
  ShowWindow(parent, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(button));  // a hidden parent hides its children
  ShowWindow(parent, SW_SHOW);

  // The return value is the previous one, 0 in a new window.
  EXPECT_EQ(SetWindowLongPtrW(button, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(button, GWLP_USERDATA), 1234);
  // Dialog words exist only on dialogs.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SetWindowLongPtrW(button, DWLP_USER, 1), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
  EXPECT_EQ(SetWindowLongPtrW(parent, DWLP_USER, 99), 0);
  EXPECT_EQ(GetWindowLongPtrW(parent, DWLP_USER), 99);

  DestroyLog().clear();
  g_buttonProc = (WNDPROC)SetWindowLongPtrW(button, GWLP_WNDPROC, (LONG_PTR)CountingButton);
  ASSERT_NE(g_buttonProc, nullptr);
  ASSERT_TRUE(qzhost::UiClick(button));
  // An auto check box toggles in its class procedure, so the check mark shows that CountingButton
  // forwarded the click.
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);  // the class still did its part
  // The button goes down with its parent and gets WM_DESTROY while its id can still be read, which
  // logs "destroy 5".
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_EQ(DestroyLog(), (std::vector<std::string>{"subclass click", "destroy 5"}));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(IsWindow(button));
  EXPECT_EQ(GetWindowTextLengthW(button), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(UserTest, FocusMovesWithTheNotificationsOfBothControls) {
  HWND dialog = OpenFields();
  ASSERT_NE(dialog, nullptr);
  HWND width = GetDlgItem(dialog, IDC_WIDTH);
  HWND paper = GetDlgItem(dialog, IDC_PAPER);
  // WM_INITDIALOG answered TRUE: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), width);
  // Two moves, from width to paper and back, give four lines: in each move the control that loses
  // the focus reports before the one that gains it.
  ASSERT_TRUE(qzhost::UiFocus(paper));
  ASSERT_TRUE(qzhost::UiFocus(width));
  EXPECT_EQ(DialogLog(), (std::vector<std::string>{"1053 EN_KILLFOCUS", "1020 CBN_SETFOCUS", "1020 CBN_KILLFOCUS",
                                                   "1053 EN_SETFOCUS"}));
  // Static texts and disabled controls never take the focus.
  EXPECT_FALSE(qzhost::UiFocus(GetDlgItem(dialog, IDC_HELPLINE)));
  EXPECT_FALSE(qzhost::UiFocus(GetDlgItem(dialog, 1099)));
  EXPECT_EQ(GetFocus(), width);
}
