// The operation-mode page: text colour, print speed, whether the driver's
// settings override the application's, and the machine-wide status protocol
// ("PRO") and one-job-at-a-time switch ("SyncPrint") under the printer's
// PrinterDriverData key, which the language monitor reads.
#include "ui/pages/operation_mode.h"

#include "platform/module.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/module.h"
#include "settings/tables.h"
#include "settings/text.h"
#include "ui/fields/units.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/text.h"
#include "ui/sheet/control_table.h"
#include "ui/sheet/pages.h"

#include <iterator>
#include <memory>
#include <type_traits>

namespace {

// Shows the operation-mode page and carries its choices into the working settings.
// InitOperationModePage first overwrites the protocol and sync members with the registry values,
// then lets kControls copy the working settings into the controls. Losing the page runs the same
// table backwards, and for an administrator with permission the two machine-wide values then go
// back to the registry. The working settings are thus the one place where registry, table and
// controls meet, which is why reading the registry must come before filling, and reading the
// controls before writing the registry.
constexpr WORD kDialogId = 110;
constexpr int kGradationText = 1024;
constexpr int kBlackText = 1028;
constexpr int kSpeedCombo = 1032;
constexpr int kHalftoneButton = 1192;
constexpr int kSyncCheck = 1207;
constexpr int kProtocolCombo = 1221;
constexpr int kDriverSettingsCheck = 1235;
constexpr UINT kStartHelpString = 2971;
// Upper bounds for the combo loops, which also stop at the table's kChoiceEnd row.
constexpr int kSpeedRows = 9;
constexpr int kProtocolRows = 3;

const WCHAR kProtocolValue[] = WSTR("PRO");
const WCHAR kSyncPrintValue[] = WSTR("SyncPrint");

// The printer's machine-wide values, beside the spooler's own printer data.
void DriverDataKeyPath(const SheetContext& context, WCHAR* path, size_t capacity) {
  // The fixed text takes 66 characters. Both callers pass 340-character buffers, which leaves 273
  // for the printer's name and one for the terminator.
  FormatStringNW(path, capacity, WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData"),
                 context.printerName);
}

// Lets a unique_ptr own the registry key, so it is closed on every return after a successful open.
// A null key is never passed here.
struct RegCloseKeyDeleter {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegCloseKeyDeleter>;

// Gives back absent when the key can't be opened, the value can't be read, or it isn't a four-byte
// REG_DWORD. It asks for read access only, so users without write rights still see the real value.
DWORD ReadDriverDataValue(const SheetContext& context, const WCHAR* name, DWORD absent) {
  WCHAR path[MAX_PATH + 80];
  DriverDataKeyPath(context, path, std::size(path));
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return absent;
  OwnedKey key(opened);
  DWORD value = 0;
  // Goes in as the room available and comes back as the bytes stored. A longer value makes the
  // query fail instead of overrunning the DWORD; a shorter one is caught by the size test.
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return absent;
  }
  return value;
}

// A key the user may not write leaves the value as it was.
void WriteDriverDataValue(const SheetContext& context, const WCHAR* name, DWORD value) {
  WCHAR path[MAX_PATH + 80];
  DriverDataKeyPath(context, path, std::size(path));
  HKEY created = nullptr;
  // Opens the key if it exists and creates it otherwise, so the first write needs no preparation.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &created, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  OwnedKey key(created);
  RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Application document properties, plain and advanced, show the protocol, the
// confirmation and the override switch without letting them change.
bool SheetMayChangeMachineSettings(const SheetContext& c) {
  return c.uiMode != kUiModeDocument && c.uiMode != kUiModeAdvanced;
}
// The mode is tested first, so the token check is skipped for sheets that may not change these
// values anyway.
bool MachineControlEnabled(const SheetContext& c) { return SheetMayChangeMachineSettings(c) && IsUserAdministrator(); }

// Only a user whose controls were open to change them writes the machine-wide
// values; anyone else would store what was read, over another user's change.
bool MayWriteMachineSettings(const SheetContext& c) { return MachineControlEnabled(c) && c.permission != 0; }

// Any nonzero setting counts as gray, so the result is one of the two values the radio rows carry.
int ColorTextOf(const SheetContext& c) {
  return c.working.DevMode.ColorText != 0 ? kColorTextGray : kColorTextBlackWhite;
}
void SetColorText(SheetContext& c, int v) { c.working.DevMode.ColorText = (int16_t)v; }
// The setting holds the table's value while the combo works with row numbers; this pair converts
// between them.
int SpeedRowOf(const SheetContext& c) { return FindChoice(SpeedTable, c.working.DevMode.PrintSpeed); }
void SetSpeedRow(SheetContext& c, int row) { c.working.DevMode.PrintSpeed = GetChoiceValue(SpeedTable, row); }
int CompulsoryOf(const SheetContext& c) { return c.working.DevMode.CompulsorySet; }
void SetCompulsory(SheetContext& c, int v) { c.working.DevMode.CompulsorySet = (int16_t)v; }
int ProtocolRowOf(const SheetContext& c) { return FindNamedChoiceIndex(ProtocolTable, c.working.DevMode.PRO); }
void SetProtocolRow(SheetContext& c, int row) { c.working.DevMode.PRO = GetNamedChoiceValue(ProtocolTable, row); }
int SyncOf(const SheetContext& c) { return c.working.DevMode.SYNC; }
// Reduces any nonzero value to kSyncPrintOn, unlike SetCompulsory, which stores what it is given.
void SetSync(SheetContext& c, int v) { c.working.DevMode.SYNC = (int16_t)(v != 0 ? kSyncPrintOn : kSyncPrintOff); }

// Each row gives the control, its kind, the value a radio button stands for, the getter and
// setter, and the condition for enabling it. Filling and reading use this same table, so a new
// setting needs one row here.
const ControlBinding kControls[] = {
    {kGradationText, ControlKind::Radio, kColorTextGray, ColorTextOf, SetColorText, nullptr},
    {kBlackText, ControlKind::Radio, kColorTextBlackWhite, ColorTextOf, SetColorText, nullptr},
    {kSpeedCombo, ControlKind::ComboIndex, 0, SpeedRowOf, SetSpeedRow, nullptr},
    {kDriverSettingsCheck, ControlKind::Check, 0, CompulsoryOf, SetCompulsory, SheetMayChangeMachineSettings},
    {kProtocolCombo, ControlKind::ComboIndex, 0, ProtocolRowOf, SetProtocolRow, MachineControlEnabled},
    {kSyncCheck, ControlKind::Check, 0, SyncOf, SetSync, MachineControlEnabled},
};

// Adds rows in table order, because the row number is later used as an index into the same table.
// The reset keeps a repeated fill from doubling the lists.
void FillCombos(HWND page) {
  SendDlgItemMessageW(page, kSpeedCombo, CB_RESETCONTENT, 0, 0);
  for (int row = 0; row < kSpeedRows && SpeedTable[row].Value != kChoiceEnd; ++row) {
    WCHAR text[64] = {};
    // A string that can't be loaded leaves an empty row, which still keeps the following rows in
    // step with SpeedTable.
    LoadStringW(GetModuleInstance(), SpeedTable[row].StringId, text, (int)std::size(text));
    SendDlgItemMessageW(page, kSpeedCombo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  SendDlgItemMessageW(page, kProtocolCombo, CB_RESETCONTENT, 0, 0);
  for (int row = 0; row < kProtocolRows && ProtocolTable[row].Value != kChoiceEnd; ++row) {
    SendDlgItemMessageW(page, kProtocolCombo, CB_ADDSTRING, 0, (LPARAM)ProtocolTable[row].Name);
  }
}

// Gives the public fill function a place in the kOperationModePage table.
void FillOperationModePage(HWND page, SheetContext* context) { InitOperationModePage(page, context); }

// PSN_KILLACTIVE: the controls into the working settings, and the machine-wide
// values into the registry whether the sheet is then confirmed or cancelled.
void ReadOperationModePage(HWND page, SheetContext* context) {
  // Must come before the registry writes, which take their values from the working settings and
  // not from the controls.
  ReadControls(page, kDialogId, *context, kControls);
  if (!MayWriteMachineSettings(*context)) return;
  int16_t protocol = context->working.DevMode.PRO;
  // Only the two Status5 variants are stored as they are; any other protocol value is written as
  // the default.
  DWORD stored = protocol == kStatusProtocolStatus5      ? kStatusProtocolStatus5
                 : protocol == kStatusProtocolStatus5Bcc ? kStatusProtocolStatus5Bcc
                                                         : kStatusProtocolDefault;
  WriteDriverDataValue(*context, kProtocolValue, stored);
  WriteDriverDataValue(*context, kSyncPrintValue, context->working.DevMode.SYNC != 0 ? kSyncPrintOn : kSyncPrintOff);
}

void ShowControlHelp(HWND page, const SheetContext* context, int control) {
  ShowHelpLine(page, context->helpRows, (DWORD)control, kUnitPlain, context->working.Printer.HeadDensity);
}

void AdjustHalftone(HWND page, SheetContext* context) {
  // A local copy, so the dialog is handed defaults it can't change for later calls. The adjustment
  // pointer, by contrast, leads straight into the working settings, so there is no result to copy
  // back.
  DEVHTINFO defaults = DefaultHalftoneInfo;
  DEVHTADJDATA data = {0, (DWORD)context->working.DevMode.dm.dmPrintQuality,
                       (DWORD)context->working.DevMode.dm.dmYResolution, &defaults, &context->working.Printer.HTInfo};
  // Without permission the dialog is told so through its last argument. Only a result of 1 or more
  // marks the sheet as changed.
  if (ShowHalftoneDialog(context, &data, context->permission != 0) >= 1) NotifySheetChanged(page);
}

// Returning false leaves the message to the common page handling; true means it ends here with
// *result.
bool HandleOperationModeMessage(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM, INT_PTR* result) {
  if (msg != WM_COMMAND) return false;
  int control = LOWORD(wParam);
  switch (control) {
    case kGradationText:
    case kBlackText:
    case kSyncCheck:
    case kDriverSettingsCheck:
      // The change notice follows in the common behaviour.
      if (HIWORD(wParam) == BN_CLICKED) ShowControlHelp(page, context, control);
      return false;
    case kHalftoneButton:
      if (HIWORD(wParam) != BN_CLICKED) return false;
      ShowControlHelp(page, context, control);
      AdjustHalftone(page, context);
      *result = TRUE;
      return true;
    default:
      return false;
  }
}

const PageBehaviour kOperationModePage = {
    kDialogId, false, true, FillOperationModePage, ReadOperationModePage, nullptr, HandleOperationModeMessage};

}  // namespace

bool IsUserAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators)) {
    return false;
  }
  BOOL member = FALSE;
  // A null token means the calling thread's own identity. The group must be enabled in the token,
  // so an administrator running without elevation under UAC gets false.
  BOOL checked = CheckTokenMembership(nullptr, administrators, &member);
  // The SID was allocated by the system and must be freed here on both outcomes of the check.
  FreeSid(administrators);
  return checked && member;
}

void InitOperationModePage(HWND page, SheetContext* context) {
  WCHAR help[256] = {};
  LoadStringW(GetModuleInstance(), kStartHelpString, help, (int)std::size(help));
  SetDlgItemTextW(page, kHelpLineControl, help);
  // Set before any click can arrive, since ShowControlHelp looks its text up in these rows.
  context->helpRows = FindHelpTable(kDialogId);
  FillCombos(page);
  // The machine-wide values are read afresh each time the page is shown.
  context->working.DevMode.PRO = (int16_t)ReadDriverDataValue(*context, kProtocolValue, (DWORD)kStatusProtocolDefault);
  // A missing value counts as off. Both reads precede FillControls, which would otherwise show the
  // values the sheet held before.
  context->working.DevMode.SYNC = (int16_t)ReadDriverDataValue(*context, kSyncPrintValue, (DWORD)kSyncPrintOff);
  // The halftone button is offered in preferences mode alone.
  if (context->uiMode != kUiModePreferences) HideControl(page, kHalftoneButton);
  FillControls(page, kDialogId, *context, kControls);
  // Comes after filling, so the lock has the last word on which controls are usable.
  LockControlsWithoutPermission(page, context, kDialogId);
}

INT_PTR CALLBACK OperationModePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kOperationModePage, page, msg, wParam, lParam);
}
