// Dialog 153 as a user drives it: the remembered names, browsing, the save and
// load buttons with their messages; and a printer's whole configuration
// copied to a second printer through a file from printing preferences.
#include "backup_fixture.h"

#include "platform/comctl.h"
#include "platform/commdlg.h"
#include "platform/compstui.h"
#include "platform/host_user.h"
#include "ui/services/launchers.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <functional>

using qzhost::UiClick;
using qzhost::UiType;

namespace {

// Text beyond MAX_PATH characters would be cut here; the paths these tests use are shorter.
std::u16string TextOf(HWND window, int control) {
  WCHAR text[MAX_PATH + 1] = {};
  GetDlgItemTextW(window, control, text, MAX_PATH + 1);
  return text;
}

// Tells dialog 153 from the property sheet it was opened over, since one actor can be called for
// both windows; the save button is the mark.
bool IsSettingsDialog(HWND window) { return GetDlgItem(window, kSaveButton) != nullptr; }

}  // namespace

// Two dialogs run in turn. The first saves and loads through one file, and the second, on a new
// context, shows that the names came from the printer's data and that a refused name is reported.
TEST_F(BackupTest, DialogSavesAndLoadsUnderTheNamesItRemembers) {
  // A path longer than the 130 characters the older 260-byte value held.
  const std::u16string folder = u"C:\\Backup\\" + std::u16string(120, u'd');
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // 10 characters of root folder, 120 of d and 7 for the rest make 137, so the stored name takes
  // (137 + 1) * 2 = 276 bytes. The Japanese name also takes the path beyond ASCII.
  const std::u16string path = folder + u"\\設定.ini";
  SheetContext* c = Context();
  ASSERT_NE(c, nullptr);
  c->working.DevMode.Copies = 4;
  // The actor plays the user while the dialog is up, so it has to be set before RunModalDialog,
  // which returns only when the dialog has closed.
  qzhost::UiSetActor([&](HWND w) {
    UiType(GetDlgItem(w, kSaveNameField), path);
    UiClick(GetDlgItem(w, kSaveButton));
    // Spoils the settings between save and load. Otherwise the checks for 4 copies and the
    // signature would pass even if loading did nothing.
    c->working.DevMode.Copies = 1;
    c->working.DevMode.Signature = 0;
    UiType(GetDlgItem(w, kLoadNameField), path);
    UiClick(GetDlgItem(w, kLoadButton));
    UiClick(GetDlgItem(w, kCloseButton));
  });
  // The close button ends the dialog with 1; the WM_CLOSE in the second dialog ends it with 2.
  EXPECT_EQ(RunModalDialog(module_, nullptr, kSettingsFileDialog, SettingsFileDlgProc, (LPARAM)c), 1);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{Message(kMsgSaved), Message(kMsgLoaded)}));
  EXPECT_EQ(c->working.DevMode.Copies, 4);
  EXPECT_EQ(c->working.DevMode.Signature, kDevModeSignature);
  for (const char16_t* value : {u"BackupFile Write Name", u"BackupFile Read Name"}) {
    std::vector<BYTE> stored = Stored(value);
    ASSERT_EQ(stored.size(), (path.size() + 1) * 2);
    EXPECT_EQ(std::u16string((const char16_t*)stored.data()), path);
  }

  // A new sheet shows both names, whole; a failed save says so.
  SheetContext* next = Context();
  std::u16string shownSave, shownLoad;
  qzhost::UiSetActor([&](HWND w) {
    // Both fields are read before any typing, which would replace the remembered names.
    shownSave = TextOf(w, kSaveNameField);
    shownLoad = TextOf(w, kLoadNameField);
    UiType(GetDlgItem(w, kSaveNameField), u"C:\\Backup\\name.txt");
    UiClick(GetDlgItem(w, kSaveButton));
    SendMessageW(w, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(RunModalDialog(module_, nullptr, kSettingsFileDialog, SettingsFileDlgProc, (LPARAM)next), 2);
  EXPECT_EQ(shownSave, path);
  EXPECT_EQ(shownLoad, path);
  // Shown already passed the saved and loaded messages above, so just the two of this dialog are
  // left: the refused name first, then the failed save.
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{Message(kMsgBadFileName), Message(kMsgSaveFailed)}));
}

// Browses once for saving, with a name in the field and a file picked, and once for loading, with
// an empty field and a cancel. The event log then shows what each file dialog was asked with.
TEST_F(BackupTest, BrowsingStartsAtTheRememberedFile) {
  SheetContext* c = Context();
  std::u16string field;
  qzhost::UiSetActor([&](HWND w) {
    UiType(GetDlgItem(w, kSaveNameField), u"C:\\Backup\\old.ini");
    // The answer is queued before the click, because the click opens the file dialog and comes
    // back only after it was answered.
    qzhost::UiPushFileAnswer(u"C:\\Backup\\picked.ini");
    UiClick(GetDlgItem(w, kSaveBrowseButton));
    field = TextOf(w, kSaveNameField);
    UiType(GetDlgItem(w, kLoadNameField), u"");
    qzhost::UiPushFileAnswer(u"");  // cancelled
    UiClick(GetDlgItem(w, kLoadBrowseButton));
    UiClick(GetDlgItem(w, kCloseButton));
  });
  RunModalDialog(module_, nullptr, kSettingsFileDialog, SettingsFileDlgProc, (LPARAM)c);
  EXPECT_EQ(field, u"C:\\Backup\\picked.ini");
  // The picked file has to reach the context as well as the field.
  EXPECT_EQ(std::u16string(c->backupWritePath), u"C:\\Backup\\picked.ini");
  std::vector<qzhost::UiEvent> asked;
  // Shown keeps message boxes only, so the file dialogs are picked out of the event log itself.
  for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
    if (e.kind == "GetSaveFileName" || e.kind == "GetOpenFileName") asked.push_back(e);
  }
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, "GetSaveFileName");
  // The dialog is offered the bare file name, not the whole path typed in the field.
  EXPECT_EQ(asked[0].text, u"old.ini");
  // Saving asks before it replaces a file, while loading below accepts only a file that exists.
  EXPECT_EQ(asked[0].type, (DWORD)(OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_EQ(asked[1].kind, "GetOpenFileName");
  EXPECT_EQ(asked[1].text, u"");
  EXPECT_EQ(asked[1].type, (DWORD)(OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
}

// Opens the dialog once for each mode and compares which buttons are enabled. The last case keeps
// DM_USER_DEFAULT and adds DM_NOPERMISSION, so it shows that the missing permission outweighs a
// mode that allows both.
TEST_F(BackupTest, ButtonsFollowTheModeAndThePermission) {
  struct Case {
    DWORD mode;
    bool save, load;
  };
  const Case cases[] = {
      {DM_USER_DEFAULT, true, true},
      {0, true, false},  // application document properties: no load
      {DM_USER_DEFAULT | DM_NOPERMISSION, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    SheetContext* c = Context(printer_, kUiPrinter, k.mode);
    // Starting from false, an actor that never ran would fail the first case, which expects both
    // buttons enabled.
    bool save = false, load = false;
    // The buttons are asked inside the actor because the window exists only while RunModalDialog
    // runs.
    qzhost::UiSetActor([&](HWND w) {
      save = IsWindowEnabled(GetDlgItem(w, kSaveButton));
      load = IsWindowEnabled(GetDlgItem(w, kLoadButton));
    });
    RunModalDialog(module_, nullptr, kSettingsFileDialog, SettingsFileDlgProc, (LPARAM)c);
    EXPECT_EQ(save, k.save);
    EXPECT_EQ(load, k.load);
  }
}

// The README's flow: printing preferences of printer A, utility page, save;
// printing preferences of printer B, utility page, load, OK.
TEST_F(BackupTest, CopyAPrintersConfigurationToAnotherThroughAFile) {
  DriverSettings a = Defaults();
  a.Printer.PaperNum = 2;
  // With PaperNum at 2 the list holds Papers[0] from the defaults and this entry.
  a.Printer.Papers[1] = Paper(u"小ラベル", 600, 400);
  a.Printer.Papers[1].Thickness2 = 2;
  a.Printer.Mecha = 0;
  Store(u"Private DevMode", &a.Printer, sizeof a.Printer);
  uint8_t number[6] = {0, 0, 1, 0, 0, 0};
  Store(u"FONT_NUM", number, sizeof number);
  StoredFontRecord record = {};
  // The count matches the two entries of the codes array below, and the single chunk matches the
  // one value FONT1_CODE01. The three have to agree when codes are added here.
  record.CodeCount = 2;
  record.Height = 20;
  Store(u"FONT1_DATA", &record, sizeof record);
  int16_t chunks = 1;
  Store(u"FONT1_CODE_NUM", &chunks, sizeof chunks);
  StoredFontCode codes[2] = {{0x41, 10, 10}, {0x42, 12, 12}};
  Store(u"FONT1_CODE01", codes, sizeof codes);
  SetDword(kUiPrinter, u"PRO", 0);
  SetDword(kUiPrinter, u"SyncPrint", 1);
  // The test writes none of the values above to this printer, so finding them there at the end
  // shows that the file carried them.
  HANDLE b = SecondPrinter();

  // Plays one round of printing preferences. The actor runs nested: called for the sheet, it opens
  // dialog 153, which calls it again with the dialog's window, and the first branch saves or loads
  // and closes. The outer call then presses OK on the sheet.
  auto viaPreferences = [&](HANDLE printer, const char16_t* name, bool save, DriverDevMode* out) {
    qzhost::UiSetActor([&](HWND w) {
      if (IsSettingsDialog(w)) {
        UiType(GetDlgItem(w, save ? kSaveNameField : kLoadNameField), u"C:\\Backup\\printer.ini");
        UiClick(GetDlgItem(w, save ? kSaveButton : kLoadButton));
        UiClick(GetDlgItem(w, kCloseButton));
        return;
      }
      // The utility page's button: the dialog on the page's context.
      ASSERT_TRUE(qzhost::UiSheetSelect(w, 5));
      HWND page = qzhost::UiSheetPage(w, 5);
      const PageBehaviour utility = {102, false, true, nullptr, nullptr};
      SheetContext* context = PageContext(page, utility);
      ASSERT_NE(context, nullptr);
      RunUtilityDialog(page, kSettingsFileDialog, context);
      // OK comes after dialog 153 has closed, so what was loaded into the context is in place when
      // the sheet applies it.
      qzhost::UiSheetPress(w, PSBTN_OK);
    });
    std::u16string copy = name;
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer, copy.data(), &out->dm, nullptr, DM_PROMPT | DM_COPY | DM_USER_DEFAULT),
        IDOK);
  };
  DriverDevMode outA = {}, outB = {};
  // The order matters: the first round writes the file that the second one reads.
  viaPreferences(printer_, kUiPrinter, true, &outA);
  viaPreferences(b, kSecondPrinter, false, &outB);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{Message(kMsgSaved), Message(kMsgLoaded)}));

  // Compares just the driver's private bytes. The public DEVMODEW in front carries the device
  // name, which differs between the two printers.
  EXPECT_EQ(memcmp((const BYTE*)&outA + sizeof(DEVMODEW), (const BYTE*)&outB + sizeof(DEVMODEW),
                   sizeof(DriverDevMode) - sizeof(DEVMODEW)),
            0);
  for (const char16_t* value :
       {u"Private DevMode", u"Agfa TrueType Font", u"FONT_NUM", u"FONT1_DATA", u"FONT1_CODE_NUM", u"FONT1_CODE01"}) {
    SCOPED_TRACE(std::string(value, value + std::char_traits<char16_t>::length(value)));
    EXPECT_EQ(StoredOn(b, value), Stored(value));
  }
  // These two were set straight in the registry of the first printer. On the second a missing
  // value would read as -1, so the 0 shows a value that was written.
  EXPECT_EQ(Dword(kSecondPrinter, u"PRO"), 0);
  EXPECT_EQ(Dword(kSecondPrinter, u"SyncPrint"), 1);
}
