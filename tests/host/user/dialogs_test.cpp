// Dialogs from templates: the language chosen, the controls and their
// geometry, modal loops with the user's actor, the dialog manager's
// DWLP_MSGRESULT, WM_NEXTDLGCTL and posted messages.
#include "user_fixture.h"

#include "platform/drawing.h"

namespace {

INT_PTR CALLBACK NotifyAnsweringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 77);
    return TRUE;
  }
  if (msg == WM_USER + 5) {
    DialogLog().push_back("posted " + std::to_string(wParam));
    return TRUE;
  }
  return LoggingDialogProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(UserTest, TheTemplateOfTheUserInterfaceLanguageIsChosen) {
  struct Case {
    WORD language;
    const char16_t* caption;
    bool hasSpin;
  };
  // Japanese where it exists; any other language falls to the neutral form.
  for (const Case& c : {Case{0x0411, u"用紙登録", true}, Case{0x0409, u"Paper registration", false},
                        Case{0x0407, u"Paper registration", false}}) {
    QzHostSetUiLanguage(c.language);
    HWND dialog = OpenFields();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog), c.caption);
    EXPECT_EQ(GetDlgItem(dialog, IDC_WIDTH_SPIN) != nullptr, c.hasSpin);
    DestroyWindow(dialog);
  }
}

TEST_F(UserTest, ControlsComeWithTheirClassesStylesAndPlaces) {
  HWND dialog = OpenFields();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(qzhost::UiDescribe(dialog),
            "[用紙登録]\n"
            "1167 Static \"\"\n"
            "1053 Edit \"0\"\n"
            "1102 msctls_updown32 \"\" pos=0 range=0..100\n"
            "1010 Button \"太字\"\n"
            "1011 Button \"mm\"\n"
            "1012 Button \"inch\"\n"
            "1013 Button \"dot\"\n"
            "1020 ComboBox \"\" items=0\n"
            "1021 ListBox \"\" items=0\n"
            "1060 Static \"\"\n"
            "1032 msctls_progress32 \"\" pos=0\n"
            "-1 Button \"単位\"\n"
            "1 Button \"OK\"\n"
            "2 Button \"キャンセル\"\n"
            "1099 Button \"無効\" disabled\n");
  // Dialog units become pixels with the dialog font's base units (6 x 13).
  RECT r;
  GetWindowRect(GetDlgItem(dialog, IDC_WIDTH), &r);
  RECT d;
  GetWindowRect(dialog, &d);
  EXPECT_EQ(r.left - d.left, 12);
  EXPECT_EQ(r.top - d.top, 13);
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_EQ(r.bottom - r.top, 19);
  // A radio button that names its style keeps only its kind of the default,
  // as the Windows build's compiler writes it.
  LONG style = GetWindowLongW(GetDlgItem(dialog, IDC_UNIT_MM), GWL_STYLE);
  EXPECT_EQ(style & (WS_GROUP | WS_TABSTOP | WS_CHILD | WS_VISIBLE), WS_GROUP | WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(style & BS_TYPEMASK, BS_AUTORADIOBUTTON);
  EXPECT_NE(GetWindowLongW(GetDlgItem(dialog, IDC_UNIT_INCH), GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, 1099), GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(UserTest, MissingOrBrokenTemplatesGiveNoDialog) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(999), nullptr, LoggingDialogProc, 0), -1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_BROKEN), nullptr, LoggingDialogProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_DOES_NOT_EXIST);
  EXPECT_TRUE(DialogLog().empty());  // no WM_INITDIALOG for a dialog that never was
}

TEST_F(UserTest, AModalDialogRunsTheActorAndDisablesItsOwner) {
  HWND owner = OpenFields();
  HWND seen = nullptr;
  bool ownerEnabled = true;
  qzhost::UiSetActor([&](HWND dialog) {
    seen = dialog;
    ownerEnabled = IsWindowEnabled(owner);
    qzhost::UiType(GetDlgItem(dialog, IDC_WIDTH), u"530");
    qzhost::UiClick(GetDlgItem(dialog, IDOK));
  });
  INT_PTR result = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), owner, LoggingDialogProc, 5);
  EXPECT_EQ(result, IDOK);
  EXPECT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));  // gone once the call returns
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(DialogLog().front(), "WM_INITDIALOG 5");
  EXPECT_EQ(DialogLog().back(), "1 BN_CLICKED");
  ASSERT_FALSE(qzhost::UiEvents().empty());
  EXPECT_EQ(qzhost::UiEvents().back().kind, "Dialog");
  EXPECT_EQ(qzhost::UiEvents().back().type, (DWORD)IDD_FIELDS);

  // Nobody acting: the dialog is cancelled as Esc would, and nested dialogs
  // meet the same actor.
  int calls = 0;
  qzhost::UiSetActor([&](HWND dialog) {
    if (++calls == 1) DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), dialog, LoggingDialogProc, 0);
  });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, LoggingDialogProc, 0), IDCANCEL);
  EXPECT_EQ(calls, 2);
}

TEST_F(UserTest, TheDialogManagerAnswersWithTheMessageResult) {
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, NotifyAnsweringProc, 0);
  ASSERT_NE(dialog, nullptr);
  opened_.push_back(dialog);
  NMHDR hdr = {dialog, 0, 0};
  EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, 0, (LPARAM)&hdr), 77);
  // WM_NEXTDLGCTL with a control moves the focus there.
  HWND paper = GetDlgItem(dialog, IDC_PAPER);
  DialogLog().clear();
  SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)paper, TRUE);
  EXPECT_EQ(GetFocus(), paper);
  EXPECT_EQ(DialogLog(), (std::vector<std::string>{"1053 EN_KILLFOCUS", "1020 CBN_SETFOCUS"}));
  // Posted messages wait for the loop.
  DialogLog().clear();
  ASSERT_TRUE(PostMessageW(dialog, WM_USER + 5, 3, 0));
  EXPECT_TRUE(DialogLog().empty());
  UpdateWindow(dialog);
  EXPECT_EQ(DialogLog(), (std::vector<std::string>{"posted 3"}));
}

TEST_F(UserTest, AQuitMessageEndsEveryModalLoopUntilTaken) {
  int acted = 0;
  qzhost::UiSetActor([&](HWND dialog) {
    ++acted;
    qzhost::UiClick(GetDlgItem(dialog, IDOK));
  });
  PostQuitMessage(0);
  // Posted before the dialog: it opens, hears WM_INITDIALOG and ends with 0
  // before the user can act; the next loop meets the same quit.
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, LoggingDialogProc, 0), 0);
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, LoggingDialogProc, 0), 0);
  EXPECT_EQ(acted, 0);
  EXPECT_EQ(DialogLog().front(), "WM_INITDIALOG 0");

  // Posted by the dialog's user: the loop ends once the actor returns.
  qzhost::UiReset();
  qzhost::UiSetActor([&](HWND dialog) {
    ++acted;
    PostQuitMessage(3);
  });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, LoggingDialogProc, 0), 0);
  EXPECT_EQ(acted, 1);
  // Forgotten with the rest of the user's state.
  qzhost::UiReset();
  qzhost::UiSetActor([&](HWND dialog) { qzhost::UiClick(GetDlgItem(dialog, IDOK)); });
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, LoggingDialogProc, 0), IDOK);
}

namespace {

HICON DragIcon() { return (HICON)(ULONG_PTR)0x7710; }

INT_PTR CALLBACK DragIconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_QUERYDRAGICON) return (INT_PTR)DragIcon();
  return LoggingDialogProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(UserTest, WindowIconsAndTheDragIcon) {
  HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, DragIconProc, 0);
  ASSERT_NE(dialog, nullptr);
  opened_.push_back(dialog);
  HICON big = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
  HICON small = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));
  EXPECT_EQ(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageW(dialog, WM_SETICON, ICON_BIG, (LPARAM)big), 0);
  EXPECT_EQ(SendMessageW(dialog, WM_SETICON, ICON_SMALL, (LPARAM)small), 0);
  EXPECT_EQ((HICON)SendMessageW(dialog, WM_SETICON, ICON_BIG, (LPARAM)small), big);  // the one it replaced
  EXPECT_EQ((HICON)SendMessageW(dialog, WM_GETICON, ICON_BIG, 0), small);
  EXPECT_EQ((HICON)SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), small);
  // The dialog procedure's own return value answers WM_QUERYDRAGICON.
  EXPECT_EQ((HICON)SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0), DragIcon());

  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  SetLastError(0xdeadbeef);
  HDC dc = GetDC(dialog);
  EXPECT_FALSE(DrawIcon(dc, 0, 0, big));  // nothing is drawn on this host
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
  ReleaseDC(dialog, dc);
}
