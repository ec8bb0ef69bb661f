// The standard controls through their messages, and as the user works them.
#include "user_fixture.h"

using qzhost::UiClick;
using qzhost::UiPick;
using qzhost::UiSpin;
using qzhost::UiType;

TEST_F(UserTest, ButtonsCheckAndAutomaticRadiosStayExclusiveInTheirGroup) {
  HWND dialog = OpenFields();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(UiClick(GetDlgItem(dialog, IDC_UNIT_INCH)));
  ASSERT_TRUE(UiClick(GetDlgItem(dialog, IDC_UNIT_DOT)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_UNIT_INCH), (UINT)BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_UNIT_DOT), (UINT)BST_CHECKED);
  // The check box outside the group is not touched by the radios.
  ASSERT_TRUE(UiClick(GetDlgItem(dialog, IDC_BOLD)));
  ASSERT_TRUE(UiClick(GetDlgItem(dialog, IDC_UNIT_MM)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BOLD), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_UNIT_DOT), (UINT)BST_UNCHECKED);
  // A disabled button cannot be pressed.
  EXPECT_FALSE(UiClick(GetDlgItem(dialog, 1099)));
  ASSERT_TRUE(CheckRadioButton(dialog, IDC_UNIT_MM, IDC_UNIT_DOT, IDC_UNIT_INCH));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_UNIT_MM), (UINT)BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_UNIT_INCH), (UINT)BST_CHECKED);
  std::vector<std::string> clicks;
  for (const std::string& line : DialogLog()) {
    if (line.find("BN_CLICKED") != std::string::npos) clicks.push_back(line);
  }
  EXPECT_EQ(clicks,
            (std::vector<std::string>{"1012 BN_CLICKED", "1013 BN_CLICKED", "1010 BN_CLICKED", "1011 BN_CLICKED"}));
}

TEST_F(UserTest, EditsNotifyChangesAndTheLimitCutsOnlyTyping) {
  HWND dialog = OpenFields();
  HWND edit = GetDlgItem(dialog, IDC_WIDTH);
  SendMessageW(edit, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
  DialogLog().clear();
  // The program may set more than the limit; the control tells its parent.
  ASSERT_TRUE(SetWindowTextW(edit, u"1234567"));
  EXPECT_EQ(Text(edit), u"1234567");
  EXPECT_EQ(DialogLog(), (std::vector<std::string>{"1053 EN_UPDATE", "1053 EN_CHANGE"}));
  DialogLog().clear();
  ASSERT_TRUE(UiType(edit, u"53.075"));
  EXPECT_EQ(Text(edit), u"53.07");
  EXPECT_EQ(DialogLog(), (std::vector<std::string>{"1053 EN_UPDATE", "1053 EN_CHANGE", "1053 EN_MAXTEXT"}));
  // The same text again changes nothing and says nothing.
  DialogLog().clear();
  ASSERT_TRUE(SetWindowTextW(edit, u"53.07"));
  EXPECT_TRUE(DialogLog().empty());
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_FALSE(UiType(edit, u"1"));
}

TEST_F(UserTest, ComboBoxesAddInsertFindAndPick) {
  HWND dialog = OpenFields();
  HWND combo = GetDlgItem(dialog, IDC_PAPER);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"A4"), 0);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"Letter"), 1);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM)u"フリーサイズ"), 0);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)u"B5"), 3);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, 9, (LPARAM)u"x"), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 2, 258), TRUE);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 258);
  // Exact search ignores case and wraps round from the item after the start.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"letter"), 2);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, 2, (LPARAM)u"LETTER"), 2);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, 0, (LPARAM)u"Lett"), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, 0, (LPARAM)u"Lett"), 2);
  WCHAR text[32];
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0), 6);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, (LPARAM)text), 6);
  EXPECT_EQ(std::u16string(text), u"フリーサイズ");
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);

  // Setting the selection says nothing; the user's pick says it all.
  DialogLog().clear();
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_TRUE(DialogLog().empty());
  ASSERT_TRUE(UiPick(combo, 3));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Text(combo), u"B5");
  EXPECT_EQ(DialogLog(), (std::vector<std::string>{"1053 EN_KILLFOCUS", "1020 CBN_SETFOCUS", "1020 CBN_DROPDOWN",
                                                   "1020 CBN_SELCHANGE", "1020 CBN_SELENDOK", "1020 CBN_CLOSEUP"}));
  EXPECT_FALSE(UiPick(combo, 4));
  // Deleting the selected item clears the selection.
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 3, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(UserTest, ListBoxesKeepTheSelectionAcrossInsertsAndNotifyPicks) {
  HWND dialog = OpenFields();
  HWND list = GetDlgItem(dialog, IDC_FONTS);
  for (const char16_t* name : {u"X20", u"X21", u"X22"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)name);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
  // An insert above the selection moves it down with its item.
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, (LPARAM)u"X19"), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  WCHAR text[16];
  SendMessageW(list, LB_GETTEXT, 2, (LPARAM)text);
  EXPECT_EQ(std::u16string(text), u"X21");
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 9, (LPARAM)text), LB_ERR);
  DialogLog().clear();
  ASSERT_TRUE(UiPick(list, 3));
  EXPECT_EQ(DialogLog().back(), "1021 1");  // LBN_SELCHANGE
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 3, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR);  // not a multiple-selection list
}

TEST_F(UserTest, UpDownControlsDriveTheirBuddyAndAskBeforeMoving) {
  HWND dialog = OpenFields();
  HWND spin = GetDlgItem(dialog, IDC_WIDTH_SPIN);
  HWND edit = GetDlgItem(dialog, IDC_WIDTH);
  // UDS_AUTOBUDDY took the edit created just before it.
  EXPECT_EQ((HWND)SendMessageW(spin, UDM_GETBUDDY, 0, 0), edit);
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(1340, 530));
  EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(1340, 530));
  struct Case {
    int set;
    int pos;
    const char16_t* shown;
  };
  // Positions are kept inside the range, and the buddy shows them.
  for (const Case& c : {Case{700, 700, u"700"}, Case{2000, 1340, u"1340"}, Case{-5, 530, u"530"}}) {
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(c.set, 0));
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), c.pos) << c.set;
    EXPECT_EQ(Text(edit), c.shown) << c.set;
  }
  // The position is what the buddy shows; a text that is no number is an error.
  SetWindowTextW(edit, u"900");
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS, 0, 0), MAKELONG(900, 0));
  SetWindowTextW(edit, u"9x");
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS, 0, 0), MAKELONG(900, 1));
  SetWindowTextW(edit, u"1339");

  DialogLog().clear();
  ASSERT_TRUE(UiSpin(spin, 2));
  EXPECT_EQ(Text(edit), u"1340");  // the second press stops at the maximum
  RefuseSpin() = true;
  ASSERT_TRUE(UiSpin(spin, -1));
  EXPECT_EQ(Text(edit), u"1340");
  std::vector<std::string> asks;
  for (const std::string& line : DialogLog()) {
    if (line.rfind("UDN_DELTAPOS", 0) == 0) asks.push_back(line);
  }
  EXPECT_EQ(asks, (std::vector<std::string>{"UDN_DELTAPOS 1339 1", "UDN_DELTAPOS 1340 1", "UDN_DELTAPOS 1340 -1"}));
  EXPECT_EQ(SendMessageW(spin, UDM_SETBASE, 10, 0), 10);
  EXPECT_EQ(SendMessageW(spin, UDM_SETBASE, 7, 0), 0);
}

TEST_F(UserTest, ProgressBarsStayInTheirRange) {
  HWND dialog = OpenFields();
  HWND bar = GetDlgItem(dialog, IDC_PROGRESS);
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 30, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 150, 0), 30);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
  SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 10));
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  SendMessageW(bar, PBM_SETSTEP, 4, 0);
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 8);
  SendMessageW(bar, PBM_STEPIT, 0, 0);  // past the end starts again
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 2);
}

TEST_F(UserTest, AnEditKeepsItsSelection) {
  HWND dialog = OpenFields();
  ASSERT_NE(dialog, nullptr);
  HWND edit = GetDlgItem(dialog, IDC_WIDTH);
  SetWindowTextW(edit, u"12345");
  auto selection = [&] {
    DWORD start = 0xdeadbeef, end = 0xdeadbeef;
    LRESULT packed = SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(packed, MAKELONG(start, end));
    return std::to_string(start) + "," + std::to_string(end);
  };
  EXPECT_EQ(selection(), "0,0");  // set by the program: the caret at the start
  const struct {
    int start, end;
    const char* selection;
  } cases[] = {
      {0, -1, "0,5"}, {2, 4, "2,4"},  {4, 2, "2,4"},
      {1, 99, "1,5"}, {-1, 0, "5,5"},  // no selection, the caret stays where the last one ended
      {7, 3, "3,5"},  {0, 0, "0,0"},
  };
  for (const auto& c : cases) {
    SendMessageW(edit, EM_SETSEL, (WPARAM)c.start, (LPARAM)c.end);
    EXPECT_EQ(selection(), c.selection) << c.start << "," << c.end;
  }
  SendMessageW(edit, EM_SETSEL, 0, -1);
  ASSERT_TRUE(qzhost::UiType(edit, u"42"));
  EXPECT_EQ(selection(), "2,2");  // typed: the caret after the text
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetWindowTextW(edit, u"7");
  EXPECT_EQ(selection(), "0,0");
}
