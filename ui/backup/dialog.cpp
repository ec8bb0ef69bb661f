// Dialog 153: the file names of the last save and load, browsing for a file,
// and the save and load buttons with their messages.
#include "ui/backup/dialog.h"

#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/module.h"
#include "settings/printer_data.h"
#include "ui/backup/settings_file.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"

#include <cstring>
#include <iterator>

namespace {

// Runs the dialog that saves the sheet's settings to a file or loads them back. Both paths live in
// the SheetContext: they are filled from printer data once, shown in the edit fields at start-up,
// and taken from the field again before a browse, save or load, so typed text counts. The dialog
// procedure keeps the context pointer in the window's DWLP_USER slot and passes button clicks on
// with a flag that picks the save or the load side. SaveOrLoadSettingsFile does the file work.
constexpr WORD kHelpStart = 2971;
constexpr WORD kFileFilter = 2262;
constexpr DWORD kSaveFlags = OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
constexpr DWORD kOpenFlags = OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;

const WCHAR kBackupWriteValue[] = WSTR("BackupFile Write Name");
const WCHAR kBackupReadValue[] = WSTR("BackupFile Read Name");

// Null when the stored pointer fails validation, as it can for a message that arrives before
// WM_INITDIALOG has stored it; callers must check.
SheetContext* DialogContext(HWND window) {
  SheetContext* context = reinterpret_cast<SheetContext*>(GetDialogContext(window));
  return IsValidSheetContext(context) ? context : nullptr;
}

void HelpLine(HWND window, SheetContext* context, int control) {
  ShowHelpLine(window, context->helpRows, (DWORD)control, 3, context->working.Printer.HeadDensity);
}

WCHAR* RememberedName(SheetContext* context, bool save) {
  return save ? context->backupWritePath : context->backupReadPath;
}

// The field's text, whole and terminated, as the remembered name.
void TakeFieldText(HWND window, int field, WCHAR* name) {
  // Clearing first means an empty field gives an empty name and no tail of a longer earlier path
  // stays behind it.
  memset(name, 0, MAX_PATH * sizeof(WCHAR));
  GetDlgItemTextW(window, field, name, MAX_PATH);
  name[MAX_PATH - 1] = 0;
}

void ReadRememberedName(SheetContext* context, const WCHAR* value, WCHAR* name) {
  memset(name, 0, MAX_PATH * sizeof(WCHAR));
  DWORD needed = 0;
  if (!ReadPrinterData(context->printer, context->printerName, value, name, MAX_PATH * sizeof(WCHAR), &needed)) {
    // A failed read may have left part of a value in the buffer, so the name goes back to empty.
    memset(name, 0, MAX_PATH * sizeof(WCHAR));
  }
  // Stored data need not end in a NUL; forcing the last element keeps at most MAX_PATH - 1
  // characters.
  name[MAX_PATH - 1] = 0;
}

void OnInitDialog(HWND window, SheetContext* context) {
  // Must run before the fields are filled below, since they show the context's names.
  LoadRememberedSettingsFileNames(context);
  WCHAR text[256] = {};
  LoadStringW(GetModuleInstance(), kHelpStart, text, (int)std::size(text));
  SetDlgItemTextW(window, kHelpLineControl, text);
  context->helpRows = FindHelpTable(kSettingsFileDialog);
  if (context->uiMode != kUiModePreferences) EnableWindow(GetDlgItem(window, kLoadButton), FALSE);
  SendDlgItemMessageW(window, kLoadNameField, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SendDlgItemMessageW(window, kSaveNameField, EM_LIMITTEXT, MAX_PATH - 1, 0);
  SetDlgItemTextW(window, kLoadNameField, context->backupReadPath);
  SetDlgItemTextW(window, kSaveNameField, context->backupWritePath);
  LockControlsWithoutPermission(window, context, kSettingsFileDialog);
}

void OnSaveOrLoad(HWND window, SheetContext* context, bool save) {
  HelpLine(window, context, save ? kSaveButton : kLoadButton);
  WCHAR* name = RememberedName(context, save);
  TakeFieldText(window, save ? kSaveNameField : kLoadNameField, name);
  // The name points into the context, so the typed path stays remembered even when the save or
  // load fails.
  const BOOL done = SaveOrLoadSettingsFile(window, name, context, save ? kSettingsFileSave : kSettingsFileLoad);
  if (save) {
    ShowMessageById(window, done ? kMsgSaved : kMsgSaveFailed, done ? MB_ICONINFORMATION : MB_ICONHAND);
    return;
  }
  if (!done) {
    ShowMessageById(window, kMsgLoadFailed, MB_ICONHAND);
    return;
  }
  ShowMessageById(window, kMsgLoaded, MB_ICONINFORMATION);
  NotifySheetChangedNoPage(window);
  // Whatever the load left in this field, the working DEVMODE ends up with the expected signature.
  context->working.DevMode.Signature = kDevModeSignature;
}

void OnBrowse(HWND window, SheetContext* context, bool save) {
  const int field = save ? kSaveNameField : kLoadNameField;
  HelpLine(window, context, save ? kSaveBrowseButton : kLoadBrowseButton);
  // Typed text becomes the remembered name first, so browsing starts from it; after a cancel it is
  // still remembered and the field is left alone.
  TakeFieldText(window, field, RememberedName(context, save));
  if (BrowseSettingsFile(window, context, save)) SetDlgItemTextW(window, field, RememberedName(context, save));
}

}  // namespace

void LoadRememberedSettingsFileNames(SheetContext* context) {
  // Later calls on the same context keep the names typed or chosen since. The flag is set even
  // when a read failed, so there is no second attempt.
  if (context->backupPathsLoaded) return;
  ReadRememberedName(context, kBackupReadValue, context->backupReadPath);
  ReadRememberedName(context, kBackupWriteValue, context->backupWritePath);
  context->backupPathsLoaded = TRUE;
}

BOOL GetSettingsFileTitle(HWND, const WCHAR* path, WCHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return FALSE;
  memset(buffer, 0, (size_t)size * sizeof(WCHAR));
  // GetFileTitleW takes the size as a WORD; 65536 would be cut to 0 by the cast below.
  if (path == nullptr || size > 0xFFFF) return FALSE;
  // Zero means success here; a nonzero result means an invalid name or a buffer that is too small.
  if (GetFileTitleW(path, buffer, (WORD)size) != 0) {
    memset(buffer, 0, (size_t)size * sizeof(WCHAR));
    return FALSE;
  }
  buffer[size - 1] = 0;
  return TRUE;
}

BOOL BrowseSettingsFile(HWND window, SheetContext* context, bool save) {
  WCHAR* remembered = RememberedName(context, save);
  WCHAR file[MAX_PATH] = {};
  WCHAR directory[MAX_PATH] = {};
  bool haveDirectory = false;
  if (HasVisibleText(remembered)) {
    GetSettingsFileTitle(window, remembered, file, MAX_PATH);
    const size_t length = WideLength(remembered);
    const size_t title = WideLength(file);
    // The directory is the path without its title: for "C:\set\a.ini" (12 characters) and the
    // title "a.ini" (5), the first 7, "C:\set\", are copied. The zeroed buffer supplies the
    // terminator.
    if (title > 0 && title < length) {
      memcpy(directory, remembered, (length - title) * sizeof(WCHAR));
    } else {
      // Reached when there is no title, or when the title is the whole text, as with a bare
      // "a.ini".
      GetSystemDirectoryW(directory, MAX_PATH);
    }
    directory[MAX_PATH - 1] = 0;
    haveDirectory = true;
  }
  WCHAR filter[128] = {};
  const int n = LoadStringW(GetModuleInstance(), kFileFilter, filter, (int)std::size(filter) - 1);
  if (n > 0) {
    // The string's own last character serves as its separator: "INI|*.ini|" becomes two
    // NUL-terminated parts, and the zeroed rest of the buffer adds the closing NUL. It is read
    // before the loop because the loop overwrites it.
    const WCHAR last = filter[n - 1];
    for (int i = 0; i < n; ++i) {
      if (filter[i] == last) filter[i] = 0;
    }
  }
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = haveDirectory ? directory : nullptr;
  ofn.lpstrDefExt = WSTR("ini");
  ofn.Flags = save ? kSaveFlags : kOpenFlags;
  const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  // The dialog worked on a local copy, so a cancel leaves the remembered name untouched.
  if (!chosen) return FALSE;
  file[MAX_PATH - 1] = 0;
  memset(remembered, 0, MAX_PATH * sizeof(WCHAR));
  WideCopy(remembered, MAX_PATH, file);
  return TRUE;
}

INT_PTR CALLBACK SettingsFileDlgProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetDialogContext(window, DWLP_USER, lParam);
    SheetContext* context = DialogContext(window);
    if (context != nullptr) OnInitDialog(window, context);
    return TRUE;
  }
  if (msg == WM_CLOSE) {
    EndDialog(window, 2);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  SheetContext* context = DialogContext(window);
  if (context == nullptr) return FALSE;
  const int control = LOWORD(wParam);
  const int code = HIWORD(wParam);
  switch (control) {
    case kSaveButton:
    case kLoadButton:
      // Other notifications from these buttons are reported as handled but do nothing.
      if (code == BN_CLICKED) OnSaveOrLoad(window, context, control == kSaveButton);
      return TRUE;
    case kSaveBrowseButton:
    case kLoadBrowseButton:
      if (code == BN_CLICKED) OnBrowse(window, context, control == kSaveBrowseButton);
      return TRUE;
    case kSaveNameField:
    case kLoadNameField:
      if (code == EN_SETFOCUS) HelpLine(window, context, control);
      return TRUE;
    case kCloseButton:
      if (code == BN_CLICKED) EndDialog(window, 1);
      return TRUE;
    default:
      return FALSE;
  }
}
