// The main dialog as the user meets it: its two layouts and titles, the
// driver entries or the printers to remove, the selection, the explanation
// line, the system menu's About box, the special settings, the error box and
// the port list.
#include "installer/dialogs/main_dialog.h"

#include "installer/dialogs/messages.h"
#include "installer/services/maker_printer_list.h"
#include "main_dialog_fixture.h"
#include "platform/registry.h"
#include "platform/spool_ports.h"

#include <algorithm>

namespace {

using qzhost::UiEvent;

// Opens the real main dialog on the emulated host and plays the user in it. A test first sets
// theApp's fields, the UI language, INI files or printers, since the dialog is built from them
// inside Run; the callback given to Run then acts and checks while the window is up. Dialogs
// opened from it go to the second callback. Message boxes and dialogs are recorded as events and
// are read through Shown after Run has returned. Two tests do without Run, because they check
// helper functions or what the constructor alone fills in.
TEST_F(MainDialogTest, LayoutAndTitleFollowTheModeAndTheSystem) {
  const struct {
    int mode;
    int osCode;
    WORD language;
    // Empty for the codes -1 and 4, which get no title at all. The layout checks still hold for
    // those rows.
    std::u16string title;
  } cases[] = {
      {kSetupModeInstall, 3, 0x0409, u"Printer driver installation for Windows2000."},
      {kSetupModeUninstall, 5, 0x0409, u"Printer driver uninstallation for Windows XP."},
      {kSetupModeInstall, 9, 0x0409, u"Printer driver installation for Windows 7."},
      {kSetupModeUninstall, 10, 0x0409, u"Printer driver uninstallation for Windows Server2008 R2."},
      {kSetupModeInstall, 15, 0x0409, u"Printer driver installation for Windows 10."},
      {kSetupModeUninstall, 16, 0x0409, u"Printer driver uninstallation for Windows Server 2016."},
      {kSetupModeInstall, 15, 0x0411, u"Windows10用プリンタドライバのインストールを行います。"},
      {kSetupModeUninstall, 12, 0x0411, u"WindowsServer2012用プリンタドライバの削除を行います。"},
      {kSetupModeInstall, -1, 0x0409, u""},
      {kSetupModeUninstall, 4, 0x0409, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.osCode);
    // Language, mode and system code must be in place before Run, which constructs and shows the
    // dialog; the title is already expected when the callback starts.
    QzHostSetUiLanguage(c.language);
    theApp.SetupMode = c.mode;
    theApp.OsCode = c.osCode;
    Run([&](CDrvSetupDlg& dialog, HWND window) {
      EXPECT_EQ(Text(window), c.title);
      RECT frame, line, explanation;
      // The three rectangles are all in screen coordinates, so the frame's edges can be compared
      // directly with those of its controls.
      GetWindowRect(window, &frame);
      GetWindowRect(GetDlgItem(window, IDC_UPPER_LINE), &line);
      GetWindowRect(GetDlgItem(window, IDC_EXPLANATION), &explanation);
      if (c.mode == kSetupModeUninstall) {
        // Cut at the upper line: name, special setting and explanation are gone.
        EXPECT_EQ(frame.bottom, line.top);
        // The label is compared in English only; the Japanese rows check the title and the layout.
        if (c.language == 0x0409) {
          EXPECT_EQ(ItemText(window, IDC_LIST_LABEL), u"The below-mentioned all printer is deleted.");
        }
      } else {
        EXPECT_EQ(frame.left, 10);
        EXPECT_EQ(frame.top, 0);
        EXPECT_GE(frame.bottom, explanation.bottom);
        if (c.language == 0x0409) {
          EXPECT_EQ(ItemText(window, IDC_LIST_LABEL), u"Selection of printer");
        }
      }
      // Holds in both modes: the start-up box stays hidden and the progress bar stands at 0 until
      // something is installed or deleted.
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, IDC_STATUS_MONITOR_STARTUP)));
      EXPECT_EQ(SendMessageW(GetDlgItem(window, IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
    });
  }
}

TEST_F(MainDialogTest, AModelWithoutARowShowsNothingAndAsksNothing) {
  // Index 5 has no row in the model table, so neither a title nor entries can be found for it.
  theApp.ModelIndex = 5;
  for (int mode : {kSetupModeInstall, kSetupModeUninstall}) {
    theApp.SetupMode = mode;
    Run([&](CDrvSetupDlg& dialog, HWND window) {
      EXPECT_EQ(Text(window), u"");
      EXPECT_TRUE(ListLines(GetDlgItem(window, IDC_PRINTER_LIST)).empty());
    });
  }
  // The events cover both runs. An uninstall with a known model would have left one question here,
  // so the empty list shows that the dialog gives up before asking.
  EXPECT_TRUE(Shown("MessageBox").empty());
}

TEST_F(MainDialogTest, SelectingAnEntryProposesItsNameFullySelected) {
  Run([&](CDrvSetupDlg& dialog, HWND window) {
    HWND list = GetDlgItem(window, IDC_PRINTER_LIST);
    ASSERT_EQ(ListLines(list), std::vector<std::u16string>{u"KOVA QZ907R"});
    // -1 stands for no chosen entry; showing the list does not choose its first line.
    EXPECT_EQ(dialog.CurrentEntryIndex, -1);
    ASSERT_TRUE(qzhost::UiPick(list, 0));
    EXPECT_EQ(dialog.CurrentEntryIndex, 0);
    HWND name = GetDlgItem(window, IDC_PRINTER_NAME);
    EXPECT_EQ(Text(name), u"KOVA QZ907R");
    // 99 is a value the edit field cannot report here, so a message that left the variables alone
    // would fail. The name "KOVA QZ907R" has 11 characters, hence the selection from 0 to 11.
    DWORD start = 99, end = 99;
    SendMessageW(name, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 11u);
  });
}

TEST_F(MainDialogTest, OnlyTheCaretLineStaysSelected) {
  // Replaces the fixture's INI before the dialog reads it. Each DriverName line becomes one list
  // line, which gives the three lines needed to pick two and leave one.
  WriteFileAt("C:\\Setup\\QZ907R\\64DRV.INI",
              "[Driver]\r\nProvider=KOVA\r\nDriverName1=KOVA QZ907R,QZ907R\r\nDriverName2=KOVA QZ907R Copy,QZ907R\r\n"
              "DriverName3=KOVA QZ907R Spare,QZ907R\r\nSourceFilePath=QZ907R\\Driver\r\n");
  Run([&](CDrvSetupDlg& dialog, HWND window) {
    HWND list = GetDlgItem(window, IDC_PRINTER_LIST);
    ASSERT_EQ(ListLines(list).size(), 3u);
    ASSERT_TRUE(qzhost::UiPick(list, 2));
    // Ctrl+click adds a line to the extended selection.
    qzhost::UiSetKeyDown(VK_CONTROL, true);
    ASSERT_TRUE(qzhost::UiPick(list, 1));
    // Released at once, so that the key state does not reach later input.
    qzhost::UiSetKeyDown(VK_CONTROL, false);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(dialog.CurrentEntryIndex, 1);
    EXPECT_EQ(ItemText(window, IDC_PRINTER_NAME), u"KOVA QZ907R Copy");
  });
}

TEST_F(MainDialogTest, UninstallListsThePackagesPrintersOnly) {
  AddDriver(u"KOVA QZ907R");
  AddDriver(u"Other Maker 5");
  // Begins with the maker's name in another case and is not the package's driver, so the maker
  // list takes it and the dialog does not.
  AddDriver(u"kova QZ100");
  ASSERT_TRUE(QzHostAddPrinter(u"A Label", u"KOVA QZ907R", u"LPT1:", nullptr));
  ASSERT_TRUE(QzHostAddPrinter(u"B Other", u"Other Maker 5", u"LPT1:", nullptr));
  ASSERT_TRUE(QzHostAddPrinter(u"C Label", u"KOVA QZ907R", u"LPT2:", nullptr));
  ASSERT_TRUE(QzHostAddPrinter(u"D Lower", u"kova QZ100", u"LPT1:", nullptr));
  ASSERT_TRUE(QzHostAddPrinter(u"E Shared", u"KOVA QZ907R", u"LPT1:", nullptr));
  // The network bit alone decides: the printer is left out although it is also marked local and
  // uses the package's driver.
  ASSERT_TRUE(QzHostSetPrinterAttributes(u"E Shared", PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_LOCAL));

  // The maker's printers: every driver that begins with the maker's name,
  // whatever its case, but no network printer.
  MakerPrinterList printers;
  ASSERT_EQ(printers.Enumerate(), 1);
  EXPECT_EQ(printers.PrinterCount(), 5);
  // Of the five printers, "B Other" falls out by its driver and "E Shared" by its network bit. A,
  // C and D remain in that order, so "D Lower" has index 2.
  ASSERT_EQ(printers.MakerCount(), 3);
  EXPECT_EQ(std::string(printers.GetPrinterName(2)), "D Lower");
  EXPECT_EQ(std::string(printers.GetDriverName(2)), "kova QZ100");
  // Indexes outside 0 to 2, here one past the end and one before the start, give an empty string
  // and not a null pointer, which std::string could not take.
  EXPECT_EQ(std::string(printers.GetPrinterName(3)), "");
  EXPECT_EQ(std::string(printers.GetDriverName(-1)), "");
  printers.free();
  EXPECT_EQ(printers.PrinterCount(), 0);

  // The dialog lists those on the package's own driver.
  theApp.SetupMode = kSetupModeUninstall;
  Run([&](CDrvSetupDlg& dialog, HWND window) {
    // Stricter than the maker list: "D Lower" is missing because its driver is kova QZ100.
    EXPECT_EQ(ListLines(GetDlgItem(window, IDC_PRINTER_LIST)), (std::vector<std::u16string>{u"A Label", u"C Label"}));
    // A selection here chooses no driver entry.
    ASSERT_TRUE(qzhost::UiPick(GetDlgItem(window, IDC_PRINTER_LIST), 0));
    EXPECT_EQ(dialog.CurrentEntryIndex, -1);
  });
  std::vector<UiEvent> boxes = Shown("MessageBox");
  // The question comes once for the whole run, and picking a line does not bring it up again.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Is driver setting information saved?");
  EXPECT_EQ(boxes[0].caption, u"Caution");
  EXPECT_EQ(boxes[0].type, (DWORD)(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(MainDialogTest, PrinterAttributesAndLocalNames) {
  AddDriver(u"KOVA QZ907R");
  ASSERT_TRUE(QzHostAddPrinter(u"Label", u"KOVA QZ907R", u"LPT1:", nullptr));
  ASSERT_TRUE(QzHostSetPrinterAttributes(u"Label", PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(GetPrinterAttributes("Label"), (DWORD)(PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_LOCAL));
  // An unknown printer reads as 0, that is, with no attribute bits set.
  EXPECT_EQ(GetPrinterAttributes("Missing"), 0u);

  // A name is local when it holds no backslash character, wherever that would stand, so the empty
  // name is local and "Label\" is not. The test must go by characters and not by bytes: in code
  // page 932 the byte 5C after 83 is the second half of one character.
  const struct {
    const char* name;
    int local;
  } names[] = {
      {"", 1},
      {"Label", 1},
      {"\\\\server\\Label", 0},
      {"\x83\x5C", 1},     // a double-byte character whose second byte is a backslash
      {"\x83\x5C\\x", 0},  // followed by one of its own
      {"Label\\", 0},
  };
  for (const auto& n : names) EXPECT_EQ(IsLocalPrinterName(n.name), n.local) << n.name;
}

TEST_F(MainDialogTest, TheExplanationFollowsTheFocus) {
  Run([&](CDrvSetupDlg& dialog, HWND window) {
    // The list and the name field come twice, so the text must be set again on each change of
    // focus. OK stands for a control without a text of its own, which brings back the general
    // sentence.
    const struct {
      int control;
      std::u16string text;
    } steps[] = {
        {IDC_PRINTER_LIST, u"Select printer model to install."},
        {IDC_PRINTER_NAME, u"Can be named to the printer , or please use this name."},
        {IDOK, u"Displays the description of entry field which is selected."},
        {IDC_PRINTER_NAME, u"Can be named to the printer , or please use this name."},
        {IDC_PRINTER_LIST, u"Select printer model to install."},
    };
    for (const auto& s : steps) {
      ASSERT_TRUE(qzhost::UiFocus(GetDlgItem(window, s.control)));
      EXPECT_EQ(ItemText(window, IDC_EXPLANATION), s.text) << s.control;
    }
  });
}

TEST_F(MainDialogTest, SpecialSettingsCheckTheCount) {
  const struct {
    std::u16string typed;
    bool accepted;
  } cases[] = {{u"0", false}, {u"101", false}, {u"", false}, {u"1", true}, {u"100", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    // Drops the events of the previous case, so that the boxes counted below belong to this one.
    qzhost::UiReset();
    // 7 is neither the default nor one of the typed values, so it shows both that the field starts
    // from the stored count and that a refused value leaves that count alone.
    theApp.PrinterCount = 7;
    bool opened = false;
    Run([&](CDrvSetupDlg& dialog,
            HWND window) { ASSERT_TRUE(qzhost::UiClick(GetDlgItem(window, IDC_SPECIAL_SETTING))); },
        [&](HWND special) {
          opened = true;
          HWND count = GetDlgItem(special, IDC_PRINTER_COUNT);
          EXPECT_EQ(Text(count), u"7");
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(special, IDC_NO_LANGUAGE_MONITOR)));
          EXPECT_EQ(IsDlgButtonChecked(special, IDC_NO_LANGUAGE_MONITOR), (UINT)BST_UNCHECKED);
          ASSERT_TRUE(qzhost::UiType(count, c.typed));
          ASSERT_TRUE(qzhost::UiClick(GetDlgItem(special, IDOK)));
          // An accepted OK has already hidden the window when the click returns, while a refused
          // one leaves it open.
          EXPECT_EQ(IsWindowVisible(special), c.accepted ? FALSE : TRUE);
          if (c.accepted) return;
          // Asked again, with the field ready to be typed over.
          EXPECT_EQ(GetFocus(), count);
          DWORD start = 99, end = 99;
          SendMessageW(count, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
          EXPECT_EQ(start, 0u);
          // The whole refused text is selected: 3 characters for "101", none for the empty field.
          EXPECT_EQ(end, (DWORD)c.typed.size());
          // The refused dialog is still open and has to be closed by hand; Cancel also keeps the
          // count at 7.
          qzhost::UiClick(GetDlgItem(special, IDCANCEL));
        });
    EXPECT_TRUE(opened);
    std::vector<UiEvent> boxes = Shown("MessageBox");
    if (c.accepted) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(theApp.PrinterCount, std::stoi(std::string(c.typed.begin(), c.typed.end())));
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, u"Up to 1~100 printers can be installed.");
      EXPECT_EQ(boxes[0].caption, u"Installation counter exaggerated");
      EXPECT_EQ(boxes[0].type, (DWORD)MB_ICONERROR);
      EXPECT_NE(boxes[0].owner, nullptr);
      EXPECT_EQ(theApp.PrinterCount, 7);
    }
    EXPECT_EQ(InstallLanguageMonitor, 1);
  }
}

TEST_F(MainDialogTest, SpecialSettingsLeaveOutTheLanguageMonitor) {
  // OK with the box checked, then the box shows it; Cancel keeps it; OK
  // with the box cleared brings the monitor back.
  const struct {
    // The box has the opposite sense of the flag: checked means InstallLanguageMonitor 0. Step one
    // checks it and sets 0, step two clears it but cancels, step three confirms it untouched, and
    // step four clears it and sets 1. Each step starts from the flag the one before left.
    bool click;
    int button;
    UINT checkedBefore;
    int flag;
  } steps[] = {
      {true, IDOK, BST_UNCHECKED, 0},
      {true, IDCANCEL, BST_CHECKED, 0},
      {false, IDOK, BST_CHECKED, 0},
      {true, IDOK, BST_CHECKED, 1},
  };
  for (const auto& s : steps) {
    // Every step runs a new main dialog, so the choice has to live in the global flag and not in a
    // dialog object.
    Run([&](CDrvSetupDlg& dialog, HWND window) { qzhost::UiClick(GetDlgItem(window, IDC_SPECIAL_SETTING)); },
        [&](HWND special) {
          EXPECT_EQ(IsDlgButtonChecked(special, IDC_NO_LANGUAGE_MONITOR), s.checkedBefore);
          if (s.click) qzhost::UiClick(GetDlgItem(special, IDC_NO_LANGUAGE_MONITOR));
          qzhost::UiClick(GetDlgItem(special, s.button));
        });
    EXPECT_EQ(InstallLanguageMonitor, s.flag);
  }
  // OK was pressed three times without touching the count, which therefore keeps its value.
  EXPECT_EQ(theApp.PrinterCount, 1);
}

TEST_F(MainDialogTest, SystemMenuOpensTheAboutBox) {
  // LoadIcon hands out a shared handle, so loading the same resource again gives the same value
  // and the icons below can be compared by handle.
  HICON icon = LoadIconA(theApp.m_hInstance, MAKEINTRESOURCEA(IDI_DRVSETUP));
  ASSERT_NE(icon, nullptr);
  std::u16string aboutText;
  HICON aboutIcon = nullptr;
  Run(
      [&](CDrvSetupDlg& dialog, HWND window) {
        HMENU menu = GetSystemMenu(window, FALSE);
        ASSERT_NE(menu, nullptr);
        int count = GetMenuItemCount(menu);
        // The two added items are looked up from the end of the menu, so there must be at least
        // two.
        ASSERT_GE(count, 2);
        EXPECT_EQ(GetMenuItemID(menu, count - 2), (UINT)-1);  // the separator
        EXPECT_EQ(GetMenuItemID(menu, count - 1), (UINT)IDM_ABOUTBOX);
        WCHAR item[64] = {};
        GetMenuStringW(menu, IDM_ABOUTBOX, item, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(item), u"Version infomation(DrvSetup) (&A)...");

        EXPECT_EQ((HICON)SendMessageW(window, WM_GETICON, ICON_BIG, 0), icon);
        EXPECT_EQ((HICON)SendMessageW(window, WM_GETICON, ICON_SMALL, 0), icon);
        EXPECT_EQ((HICON)SendMessageW(window, WM_QUERYDRAGICON, 0, 0), icon);

        // Another system command must pass by the About box; the count of two dialogs below would
        // show a second one.
        SendMessageW(window, WM_SYSCOMMAND, SC_MOVE, 0);
        // Returns only when the About box is closed, which the second callback does with OK.
        SendMessageW(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
      },
      [&](HWND about) {
        // Kept in outer variables, since the window is gone by the time they are compared.
        aboutText = ItemText(about, IDC_ABOUT_TEXT);
        aboutIcon = (HICON)SendDlgItemMessageW(about, IDC_ABOUT_ICON, STM_GETICON, 0, 0);
        qzhost::UiClick(GetDlgItem(about, IDOK));
      });
  std::vector<UiEvent> dialogs = Shown("Dialog");
  ASSERT_EQ(dialogs.size(), 2u);  // the main dialog, then the About box only once
  EXPECT_EQ(dialogs[1].type, (DWORD)IDD_ABOUTBOX);
  EXPECT_EQ(dialogs[1].text, u"About DrvSetup");
  EXPECT_EQ(aboutText, u"QZ907R Install Tool Version 13.0.0.30");
  EXPECT_EQ(aboutIcon, icon);
}

TEST_F(MainDialogTest, ErrorMessagesFormatOnlyANumber) {
  const struct {
    UINT id;
    // 0 means there is no number, and the text is shown exactly as stored, with its %d. Other
    // values, negative ones too, are put in its place.
    int number;
    std::u16string text;
  } cases[] = {
      {IDS_INSTALL_ERROR, 0, u"An error occurred during installation.(%d)"},
      {IDS_INSTALL_ERROR, 1797, u"An error occurred during installation.(1797)"},
      {IDS_DELETE_ERROR, -5, u"An error occurred during the delete operation.(-5)"},
      {IDS_NOT_SELECTED, 0, u"Printer is not selected."},
  };
  HWND owner = nullptr;
  Run([&](CDrvSetupDlg& dialog, HWND window) {
    owner = window;
    for (const auto& c : cases) ShowErrorMessage(&dialog, c.id, c.number);
  });
  std::vector<UiEvent> boxes = Shown("MessageBox");
  // One box for each call and in the order of the calls, so the index pairs a box with its row.
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].text, cases[i].text);
    EXPECT_EQ(boxes[i].caption, u"KOVA printer installation tool");
    EXPECT_EQ(boxes[i].type, (DWORD)(MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_OK));
    EXPECT_EQ(boxes[i].owner, owner);
  }
}

TEST_F(MainDialogTest, PortsWithoutDescriptionLeaveAnEmptyEntry) {
  DWORD needed = 0, returned = 0;
  EnumPortsA(nullptr, 2, nullptr, 0, &needed, &returned);  // the spooler's own ports exist first
  HKEY key = nullptr;
  // Adds the port straight to the Local Port monitor's registry key, so X9: exists without any
  // description.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port\\Ports\\X9:", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // The constructor alone reads the ports; the dialog is never shown here.
  CDrvSetupDlg dialog(nullptr);
  EXPECT_EQ(dialog.PortCount, dialog.PortList.size());
  EXPECT_GE(dialog.PortCount, 2u);
  auto has = [&](const char* entry) {
    return std::count_if(dialog.PortList.begin(), dialog.PortList.end(),
                         [&](const CString& e) { return std::string(e) == entry; });
  };
  EXPECT_EQ(has("LPT1:(Local Port)"), 1);
  // The port without a description keeps its place in the list as an empty string, not as "X9:()",
  // and PortCount includes it.
  EXPECT_EQ(has(""), 1);
  EXPECT_EQ(has("X9:()"), 0);

  // The dialog's model row gives the USB hardware ids of its entries.
  EXPECT_STREQ(UsbHardwareIds[0], "USB\\Vid_1A2B&Pid_0105");
  EXPECT_STREQ(UsbHardwareIds[1], "----------------------");
  EXPECT_EQ(dialog.CurrentEntryIndex, -1);
}

}  // namespace
