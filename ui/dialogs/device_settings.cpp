// The device settings dialog: Mecha and MoveMode chosen or read from the
// printer, the head density, and the printer's firmware and font versions.
#include "ui/dialogs/device_settings.h"

#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/printer_data.h"
#include "settings/text.h"
#include "ui/comm/library.h"
#include "ui/services/controls.h"
#include "ui/fields/units.h"
#include "ui/pages/version.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <iterator>

// Shows the operation mode and head density held in the working settings and changes them there,
// either from the combo box or from a reply of the printer. Both ways store the mode through
// SetMecha, so that Mecha and MoveMode stay a pair. The dialog procedure gets its SheetContext
// during WM_INITDIALOG and ignores commands until there is one. The rows of OperationModeTable are
// also the rows of the combo box, so a selected row can be turned back into a mode by its index.
const ChoiceEntry OperationModeTable[] = {
    {2959, kMechaContinuous, ""},       {2960, kMechaTearOff, ""}, {2961, kMechaCutter, ""},
    {3020, kMechaCutWhilePrinting, ""}, {0, kChoiceEnd, ""},
};

const ChoiceEntry HeadDensityTable[] = {
    {2965, 305, ""},
    {0, kChoiceEnd, ""},
};

namespace {

enum : WORD {
  kModeCombo = 1035,
  kHeadDensityField = 1050,
  kReadModeButton = 1180,
  kReadVersionButton = 1181,
  kFirmwareText = 1186,
  kFontText = 1184,
  kBuildText = 1008,
  kCloseButton = 1209,
};

constexpr DWORD kHelpAtStart = 2971;
constexpr DWORD kMsgReadFailed = 2472;
constexpr DWORD kMsgDensityChanged = 2430;
constexpr DWORD kMsgDensityCheck = 2431;
constexpr DWORD kMsgModelChanged = 2433;
constexpr DWORD kMsgModelCheck = 2434;
// Must equal the rows of OperationModeTable before its kChoiceEnd row: it bounds both the filling
// of the combo box and the check of the selected row.
constexpr int kModeRows = 4;

// Maps a Mecha value to the MoveMode of the DEVMODE. Continuous has no case of its own: it takes
// the default, as does a value outside the table.
int16_t MoveModeOf(int mecha) {
  switch (mecha) {
    case kMechaTearOff:
      return kMoveModeTearOff;
    case kMechaCutter:
      return kMoveModeCutter;
    case kMechaCutWhilePrinting:
      return kMoveModeCutWhilePrinting;
    default:
      return kMoveModeContinuous;
  }
}

// Writes the mode to both places that hold it. Setting Mecha alone would leave the DEVMODE with
// the MoveMode of the mode before.
void SetMecha(SheetContext* context, int mecha) {
  context->working.Printer.Mecha = (int16_t)mecha;
  context->working.DevMode.MoveMode = MoveModeOf(mecha);
}

void ShowHelp(HWND dialog, const SheetContext* context, WORD id) {
  ShowHelpLine(dialog, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity);
}

// The row of the head density, row 0 for a density the table lacks.
int HeadDensityRow(int density) {
  for (int i = 0; HeadDensityTable[i].Value != kChoiceEnd; ++i) {
    if (HeadDensityTable[i].Value == density) return i;
  }
  return 0;
}

// Redraws both controls from the working settings, so it has to run after these have changed. The
// density is shown as a text of the message table, found through its row, not as a formatted
// number.
void ShowModeAndDensity(HWND dialog, const SheetContext* context) {
  SendDlgItemMessageW(dialog, kModeCombo, CB_SETCURSEL,
                      (WPARAM)FindChoice(OperationModeTable, context->working.Printer.Mecha), 0);
  WCHAR text[128];
  LoadMessageText(text, HeadDensityTable[HeadDensityRow(context->working.Printer.HeadDensity)].StringId,
                  (int)std::size(text));
  SetDlgItemTextW(dialog, kHeadDensityField, text);
}

// Two texts of the message table joined, in a box with the dialog's title.
void ShowJoinedWarning(HWND dialog, DWORD first, DWORD second) {
  WCHAR a[512];
  WCHAR b[512];
  // Each half holds at most 511 characters, so both and the terminator (1023) fit the 1024 of
  // text.
  WCHAR text[1024];
  LoadMessageText(a, first, (int)std::size(a));
  LoadMessageText(b, second, (int)std::size(b));
  FormatStringNW(text, std::size(text), WSTR("%s%s"), a, b);
  WCHAR caption[80] = {};
  GetWindowTextW(dialog, caption, (int)std::size(caption));
  MessageBoxW(dialog, text, caption, MB_ICONEXCLAMATION);
}

void ReadModeFromPrinter(HWND dialog, SheetContext* context) {
  // The old values are kept because the warnings below depend on whether the reply changed them.
  const int densityBefore = context->working.Printer.HeadDensity;
  const int mechaBefore = context->working.Printer.Mecha;
  ModeReply reply;
  SetWaitCursor(true);
  CommResult result = QueryPrinter(context, kModeQuery, &reply);
  SetWaitCursor(false);
  // A missing library or export gets a box of its own first, then the general read failure below
  // as well. After a failure the settings stay as they were.
  if (result == CommResult::NoLibrary) {
    MessageBoxW(dialog, WSTR("LoadLibrary Error!"), WSTR("DeviceDlgFunc"), MB_OK);
  } else if (result == CommResult::NoExport) {
    MessageBoxW(dialog, WSTR("GetProcAddress Error!"), WSTR("DeviceDlgFunc"), MB_OK);
  }
  if (result != CommResult::Ok) {
    ShowMessageById(dialog, kMsgReadFailed, MB_ICONHAND);
    return;
  }
  // The density comes from the table's first row, not from the reply: a stored 203 becomes 305
  // here and brings up the density warning, while a stored 305 passes silently.
  context->working.Printer.HeadDensity = (int16_t)HeadDensityTable[0].Value;
  // A mode above kMechaCutWhilePrinting has no row to show, so the current mode is kept.
  if (reply.Mode <= kMechaCutWhilePrinting) SetMecha(context, reply.Mode);
  NotifySheetChanged(dialog);
  if (context->working.Printer.HeadDensity != densityBefore) {
    ShowJoinedWarning(dialog, kMsgDensityChanged, kMsgDensityCheck);
  }
  if (context->working.Printer.Mecha != mechaBefore) ShowJoinedWarning(dialog, kMsgModelChanged, kMsgModelCheck);
  // Comes after the warnings, so the controls still show the old mode while those boxes are open.
  ShowModeAndDensity(dialog, context);
}

// An 8-bit text of the reply, cut at its NUL or at the end of its field.
void ShowReplyText(HWND dialog, WORD id, const char* field, size_t bytes) {
  WCHAR text[32];
  // strnlen stops at the field's size, since a text that fills its field has no NUL to end it.
  Cp932ToWide(field, (int)strnlen(field, bytes), text, (int)sizeof text);
  SetDlgItemTextW(dialog, id, text);
}

}  // namespace

void InitDeviceSettingsDialog(HWND dialog, SheetContext* context) {
  context->helpRows = FindHelpTable(kDeviceSettingsDialog);
  WCHAR text[256];
  LoadMessageText(text, kHelpAtStart, (int)std::size(text));
  SetDlgItemTextW(dialog, kHelpLineControl, text);
  SendDlgItemMessageW(dialog, kModeCombo, CB_RESETCONTENT, 0, 0);
  // Rows are added in table order; the CBN_SELCHANGE branch of the dialog procedure relies on list
  // index and table index being the same.
  for (int i = 0; i < kModeRows; ++i) {
    LoadMessageText(text, OperationModeTable[i].StringId, (int)std::size(text));
    SendDlgItemMessageW(dialog, kModeCombo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ShowModeAndDensity(dialog, context);
  EnableWindow(GetDlgItem(dialog, kHeadDensityField), FALSE);
  LockControlsWithoutPermission(dialog, context, kDeviceSettingsDialog);
}

void ShowPrinterVersion(HWND dialog, SheetContext* context) {
  // GetKeyState is negative while a key is down: the driver's build text appears when Shift and
  // Ctrl are both held as the versions are read.
  if (GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0)
    SetDlgItemTextW(dialog, kBuildText, GetDriverBuildText());
  VersionReply reply;
  SetWaitCursor(true);
  CommResult result = QueryPrinter(context, kVersionQuery, &reply);
  SetWaitCursor(false);
  // Failed shows the read message and Ok fills both texts; with a missing library or export the
  // texts stay as they are.
  if (result == CommResult::Failed) {
    ShowMessageById(dialog, kMsgReadFailed, MB_ICONHAND);
  } else if (result == CommResult::Ok) {
    ShowReplyText(dialog, kFirmwareText, reply.Firmware, sizeof reply.Firmware);
    ShowReplyText(dialog, kFontText, reply.Font, sizeof reply.Font);
  }
}

INT_PTR CALLBACK DeviceSettingsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    BeginSheetDialog(dialog, lParam, InitDeviceSettingsDialog);
    return TRUE;
  }
  if (msg == WM_CLOSE) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  SheetContext* context = SheetDialogContext(dialog);
  if (context == nullptr || msg != WM_COMMAND) return FALSE;
  WORD id = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  switch (id) {
    case kModeCombo:
      ShowHelp(dialog, context, id);
      if (code == CBN_SELCHANGE && !context->pageInitialising) {
        LRESULT row = SendDlgItemMessageW(dialog, kModeCombo, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is selected, which must not become a table index.
        if (row >= 0 && row < kModeRows) {
          SetMecha(context, GetChoiceValue(OperationModeTable, (int)row));
          NotifySheetChangedNoPage(dialog);
        }
      }
      return TRUE;
    case kReadModeButton:
      if (code != BN_CLICKED) return FALSE;
      ShowHelp(dialog, context, id);
      ReadModeFromPrinter(dialog, context);
      return TRUE;
    case kReadVersionButton:
      if (code != BN_CLICKED) return FALSE;
      ShowHelp(dialog, context, id);
      ShowPrinterVersion(dialog, context);
      return TRUE;
    case kCloseButton:
    case IDCANCEL:
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}
