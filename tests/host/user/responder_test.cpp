// The scripted responder: message boxes, file dialogs, GetFileTitleW, the
// shell, the halftone dialog of "htui" and broadcasts, each recorded.
#include "user_fixture.h"

#include "platform/commdlg.h"
#include "platform/compstui.h"

using qzhost::UiEvents;

// Checks that calls which would normally wait for a user return an answer by themselves and leave
// an event behind. With nothing pushed, a message box gives its default button and a file dialog
// counts as cancelled; a UiPush call made beforehand supplies another answer. The tests then read
// UiEvents().back(), so these checks must come before the next recorded call.
TEST_F(UserTest, MessageBoxesAnswerTheirDefaultButtonUnlessTold) {
  struct Case {
    UINT type;
    int answer;
  };
  // The default is the first button unless a flag moves it: the second of Yes and No is IDNO, the
  // third of Yes, No and Cancel is IDCANCEL.
  for (const Case& c : {Case{MB_OK | MB_ICONHAND, IDOK}, Case{MB_OKCANCEL, IDOK}, Case{MB_YESNO, IDYES},
                        Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                        Case{MB_RETRYCANCEL, IDRETRY}}) {
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.type;
  }
  // Without this the box below would answer IDOK, its first button.
  qzhost::UiPushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"用紙幅の設定が間違っています。", nullptr, MB_OKCANCEL | MB_ICONEXCLAMATION),
            IDCANCEL);
  const qzhost::UiEvent& last = UiEvents().back();
  EXPECT_EQ(last.kind, "MessageBox");
  EXPECT_EQ(last.text, u"用紙幅の設定が間違っています。");
  // The call passed a null caption, and the event holds the title that Windows shows in that case.
  EXPECT_EQ(last.caption, u"Error");
  EXPECT_EQ(last.type, (DWORD)(MB_OKCANCEL | MB_ICONEXCLAMATION));
  EXPECT_EQ(last.answer, IDCANCEL);
  MessageBeep(0);
  EXPECT_EQ(UiEvents().back().kind, "MessageBeep");
}

TEST_F(UserTest, FileDialogsAreCancelledOrGivenTheScriptedPath) {
  WCHAR file[32] = u"backup.ini";
  WCHAR title[16] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 32;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = 16;
  ofn.lpstrTitle = u"開く";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Zero is what tells a cancelled dialog from a failed one, as both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // the user cancelled
  EXPECT_EQ(UiEvents().back().text, u"backup.ini");
  EXPECT_EQ(UiEvents().back().caption, u"開く");
  EXPECT_EQ(UiEvents().back().type, (DWORD)(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));

  qzhost::UiPushFileAnswer(u"C:\\data\\label.ini");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\data\\label.ini");
  // Both offsets count characters from the start of the path: "C:\data\" takes 0 to 7, so the name
  // starts at 8, and the extension starts at 14, just after the dot at 13.
  EXPECT_EQ(ofn.nFileOffset, 8);
  EXPECT_EQ(ofn.nFileExtension, 14);
  EXPECT_EQ(std::u16string(title), u"label.ini");
  EXPECT_EQ(UiEvents().back().kind, "GetSaveFileName");

  // A name longer than the buffer: the first word says what it needs.
  qzhost::UiPushFileAnswer(u"C:\\a\\much-longer-name-than-fits.ini");
  ofn.nMaxFile = 8;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
  // The path has 35 characters and needs one more for the terminating null, so 36 is reported
  // against a limit of 8.
  EXPECT_EQ(*(WORD*)file, 36);
}

TEST_F(UserTest, FileTitles) {
  struct Case {
    const char16_t* path;
    WORD size;
    short result;
    const char16_t* title;
  };
  // "settings.ini" has 12 characters, so a size of 12 lacks room for the null and the needed 13
  // comes back. A path ending in a backslash or holding a wildcard names no file and gives -1.
  for (const Case& c : {Case{u"C:\\dir\\settings.ini", 32, 0, u"settings.ini"},
                        Case{u"settings.ini", 32, 0, u"settings.ini"}, Case{u"C:\\dir\\settings.ini", 12, 13, u""},
                        Case{u"C:\\dir\\", 32, -1, u""}, Case{u"C:\\dir\\*.ini", 32, -1, u""}}) {
    // Zeroed for each case, so a call that fails and writes nothing compares equal to the empty
    // title.
    WCHAR buffer[32] = {};
    EXPECT_EQ(GetFileTitleW(c.path, buffer, c.size), c.result);
    EXPECT_EQ(std::u16string(buffer), c.title);
  }
}

TEST_F(UserTest, TheShellAndTheHalftoneDialogAreRecorded) {
  HINSTANCE h = ShellExecuteW(nullptr, u"open", u"https://example.invalid/manual", nullptr, nullptr, SW_SHOW);
  // ShellExecuteW reports success by a value above 32; lower ones are error codes, not handles.
  EXPECT_GT((INT_PTR)h, 32);
  EXPECT_EQ(UiEvents().back().kind, "ShellExecute");
  EXPECT_EQ(UiEvents().back().caption, u"open");
  EXPECT_EQ(UiEvents().back().type, (DWORD)SW_SHOW);

  HMODULE htui = LoadLibraryW(u"htui");
  ASSERT_NE(htui, nullptr);
  auto adjust = (PFN_HTUI_DEVICECOLORADJUSTMENTW)(void (*)())GetProcAddress(htui, "HTUI_DeviceColorAdjustmentW");
  ASSERT_NE(adjust, nullptr);
  DEVHTINFO info = {};
  DEVHTADJDATA data = {0, 305, 305, &info, nullptr};
  WCHAR name[] = u"KOVA QZ907R";
  // Shown read-only, the dialog cannot report a change.
  qzhost::UiPushHalftoneAnswer(1);
  // The last member of data is null here, which makes the dialog read-only, so the pushed 1 comes
  // back as 0.
  EXPECT_EQ(adjust(name, &data), 0);
  EXPECT_EQ(UiEvents().back().type, 0u);
  data.pAdjHTInfo = &info;
  qzhost::UiPushHalftoneAnswer(1);
  // Both pushed answers are 1, so this result does not show whether the read-only call used up its
  // own.
  EXPECT_EQ(adjust(name, &data), 1);
  EXPECT_EQ(UiEvents().back().text, u"KOVA QZ907R");
  // The adjust pointer must not be called after this, as it points into the library.
  FreeLibrary(htui);

  DWORD_PTR result = 0xdeadbeef;
  EXPECT_TRUE(
      SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, (LPARAM)u"KOVA QZ907R", SMTO_ABORTIFHUNG, 300, &result));
  EXPECT_EQ(UiEvents().back().kind, "Broadcast");
  EXPECT_EQ(UiEvents().back().type, (DWORD)WM_DEVMODECHANGE);
  // The text comes from the string passed in lParam, and the type above is the message number.
  EXPECT_EQ(UiEvents().back().text, u"KOVA QZ907R");
}
