// The extended-processing page: cutting, tear-off and form overlays, and the
// printer's overlay list read and cleared through the communication library.
#include "ui/pages/extended.h"

#include "platform/comctl.h"
#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/printer_data.h"
#include "settings/text.h"
#include "ui/comm/library.h"
#include "ui/fields/number_fields.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"
#include "ui/sheet/control_table.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <iterator>

namespace {

// Shows and collects the settings for cutting, tear-off and form overlays, and keeps the list of
// overlays in step with the printer. FillPage puts the working settings into the controls, clicks
// run the enable rules again, LeavePage refuses bad overlay input, and ReadPage writes the
// controls back. The overlay list takes another path: it is fetched or cleared through the
// communication library, stored in the working printer settings and shown in the combo box. The
// settings change only after the printer call has succeeded.
constexpr WORD kPage = 117;

enum : WORD {
  kControlCut = 1195,
  kCuttingOn = 1083,
  kCuttingOff = 1084,
  kCutNumLabel = 1118,
  kCutNumEdit = 1082,
  kCutNumSpin = 1098,
  kEndCut = 1117,
  kEndTear = 1231,
  kOverlayNormal = 1089,
  kOverlayCall = 1085,
  kOverlayStoreRadio = 1086,
  kCallKeyLabel = 1119,
  kCallKeyCombo = 1112,
  kSaveKeyLabel = 1120,
  kSaveKeyEdit = 1087,
  kSaveKeySpin = 1185,
  kCommentLabel = 1121,
  kCommentEdit = 1088,
  kReadOverlays = 1180,
  kClearOverlays = 1061,
};

constexpr DWORD kHelpAtStart = 2971;
constexpr DWORD kMsgSaveKeyRange = 2221;
constexpr DWORD kMsgNoOverlays = 2223;
constexpr DWORD kMsgCommentTooLong = 2428;
constexpr DWORD kMsgCommentBadCharacter = 2429;
constexpr DWORD kMsgConfirmClear = 2424;
constexpr DWORD kMsgCleared = 2412;

constexpr int kCutNumMinimum = 1;
constexpr int kCutNumMaximum = 9999;
constexpr int16_t kCuttingOnValue = 1;
constexpr int kCommentChars = 16;      // what the edit takes
constexpr int kCommentBytes = 16;      // what the printer keeps, in code page 932
constexpr int kCommentReadChars = 33;  // read from the edit to be judged

// Two overloads, so that the enable rules can read a const context while the setters write to the
// same working copy.
const DriverDevMode& Dm(const SheetContext& c) { return c.working.DevMode; }
DriverDevMode& Dm(SheetContext& c) { return c.working.DevMode; }

bool HasCutter(const SheetContext& c) {
  return c.working.Printer.Mecha == kMechaCutter || c.working.Printer.Mecha == kMechaCutWhilePrinting;
}
// Checking ControlCut takes the other cutting options out of the user's hands, so they are free
// only while it is 0.
bool CutOptionsFree(const SheetContext& c) { return HasCutter(c) && Dm(c).ControlCut == 0; }
// A cut count has a meaning only with cutting on, so this narrows the rule above once more.
bool CutCountFree(const SheetContext& c) { return CutOptionsFree(c) && Dm(c).Cutting == kCuttingOnValue; }
bool TearOffFree(const SheetContext& c) { return c.working.Printer.Mecha == kMechaTearOff; }
bool CallFree(const SheetContext& c) { return Dm(c).Overlay == kOverlayRecall; }
bool StoreFree(const SheetContext& c) { return Dm(c).Overlay == kOverlayStore; }
// A printer that keeps one overlay takes it under key 1 only.
bool StoreKeyFree(const SheetContext& c) { return StoreFree(c) && c.working.Printer.OverlayKeyMax >= 2; }

// Rows without accessors are here for their enable rule alone; FillPage and ReadPage move their
// values by hand. Labels are listed so that they grey together with their fields. The kCuttingOff
// getter turns every value but 1 into 0, so a stored Cutting of 5, say, still selects one of the
// two radio buttons.
const ControlBinding kRows[] = {
    {kControlCut, ControlKind::Check, 0, [](const SheetContext& c) { return (int)Dm(c).ControlCut; },
     [](SheetContext& c, int v) { Dm(c).ControlCut = (int16_t)v; }, HasCutter},
    {kEndCut, ControlKind::Check, 0, [](const SheetContext& c) { return (int)Dm(c).EndCut; },
     [](SheetContext& c, int v) { Dm(c).EndCut = (int16_t)v; }, CutOptionsFree},
    {kCuttingOn, ControlKind::Radio, kCuttingOnValue, [](const SheetContext& c) { return (int)Dm(c).Cutting; },
     [](SheetContext& c, int v) { Dm(c).Cutting = (int16_t)v; }, CutOptionsFree},
    {kCuttingOff, ControlKind::Radio, 0,
     [](const SheetContext& c) { return Dm(c).Cutting == kCuttingOnValue ? (int)kCuttingOnValue : 0; },
     [](SheetContext& c, int v) { Dm(c).Cutting = (int16_t)v; }, CutOptionsFree},
    {kCutNumLabel, ControlKind::Check, 0, nullptr, nullptr, CutCountFree},
    {kCutNumEdit, ControlKind::NumberField, kCutNumSpin, nullptr, nullptr, CutCountFree},
    {kEndTear, ControlKind::Check, 0, [](const SheetContext& c) { return (int)Dm(c).EndTear; },
     [](SheetContext& c, int v) { Dm(c).EndTear = (int16_t)v; }, TearOffFree},
    {kOverlayNormal, ControlKind::Radio, kOverlayNone, [](const SheetContext& c) { return (int)Dm(c).Overlay; },
     [](SheetContext& c, int v) { Dm(c).Overlay = (int16_t)v; }, nullptr},
    {kOverlayCall, ControlKind::Radio, kOverlayRecall, [](const SheetContext& c) { return (int)Dm(c).Overlay; },
     [](SheetContext& c, int v) { Dm(c).Overlay = (int16_t)v; }, nullptr},
    {kOverlayStoreRadio, ControlKind::Radio, kOverlayStore, [](const SheetContext& c) { return (int)Dm(c).Overlay; },
     [](SheetContext& c, int v) { Dm(c).Overlay = (int16_t)v; }, nullptr},
    {kCallKeyLabel, ControlKind::Check, 0, nullptr, nullptr, CallFree},
    {kCallKeyCombo, ControlKind::ComboIndex, 0, nullptr, nullptr, CallFree},
    {kSaveKeyLabel, ControlKind::Check, 0, nullptr, nullptr, StoreFree},
    {kSaveKeyEdit, ControlKind::NumberField, kSaveKeySpin, nullptr, nullptr, StoreKeyFree},
    {kCommentLabel, ControlKind::Check, 0, nullptr, nullptr, StoreFree},
    {kCommentEdit, ControlKind::Check, 0, nullptr, nullptr, StoreFree},
};

// The highest key a list from the printer can hold: the model's, never more
// entries than the reply has.
int OverlayListLimit(const DriverSettings& settings) {
  int max = settings.Printer.OverlayKeyMax;
  if (max < 0) return 0;
  return max > kOverlayInfoEntries ? kOverlayInfoEntries : max;
}

// Limits the stored count to the size of the array, so loops over Overlays stay inside it even
// when the settings hold a negative or too large number.
int OverlayCount(const DriverSettings& settings) {
  int n = settings.Printer.OverlayNum;
  if (n < 0) return 0;
  return n > kMaxOverlays ? kMaxOverlays : n;
}

void ClearOverlayList(DriverSettings* settings) {
  // Count and entries are cleared together, so no old key or name remains behind a shorter list.
  settings->Printer.OverlayNum = 0;
  std::memset(settings->Printer.Overlays, 0, sizeof(settings->Printer.Overlays));
}

// The key of an entry: two ASCII digits, else 0 (which ends a list).
int OverlayKey(const OverlayInfoEntry& entry) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Both characters are tested before any arithmetic: 07 gives 7 and 12 gives 12, while a blank or
  // a single digit gives 0.
  if (!digit(entry.Key[0]) || !digit(entry.Key[1])) return 0;
  return (entry.Key[0] - '0') * 10 + (entry.Key[1] - '0');
}

void ShowHelp(HWND page, const SheetContext* context, WORD id) {
  ShowHelpLine(page, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity);
}

// WM_NEXTDLGCTL lets the dialog manager move the focus, which also updates the default button.
// SetFocus alone would not do that.
void MoveFocus(HWND page, WORD id) { SendMessageW(page, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(page, id), TRUE); }

// Empty text gives 0 and reading stops at the first character that is no digit, so callers that
// need a range must check it.
int EditInteger(HWND page, WORD id) {
  WCHAR text[40] = {};
  GetDlgItemTextW(page, id, text, (int)std::size(text));
  return (int)WideToInt(text);
}

int CodePage932Bytes(const WCHAR* text, int length) {
  // WideCharToMultiByte fails for a length of 0, so empty text is answered here.
  if (length <= 0) return 0;
  // With no output buffer the call only reports how many bytes the text would take.
  return WideCharToMultiByte(kCodePageShiftJis, 0, text, length, nullptr, 0, nullptr, nullptr);
}

// The comment as the page stores it: the characters whose code-page-932 form
// the graphics driver sends whole (at most 16 bytes), and never so many that
// the record loses its terminating NUL.
void CutSaveComment(const WCHAR* text, WCHAR (&out)[16]) {
  std::memset(out, 0, sizeof out);
  int bytes = 0;
  // At most 15 characters are taken, so the last element keeps the NUL from the memset.
  for (int n = 0; n < (int)std::size(out) - 1 && text[n] != 0; ++n) {
    // Counting one character at a time means that a two-byte character is kept whole or left out.
    // Of nine such characters, 18 bytes, the first eight are stored.
    bytes += CodePage932Bytes(&text[n], 1);
    if (bytes > kCommentBytes) break;
    out[n] = text[n];
  }
}

void FillPage(HWND page, SheetContext* context) {
  DriverSettings& settings = context->working;
  WCHAR help[256];
  LoadMessageText(help, kHelpAtStart, (int)std::size(help));
  SetDlgItemTextW(page, kHelpLineControl, help);
  context->helpRows = FindHelpTable(kPage);
  FillControls(page, kPage, *context, kRows);
  InitNumberField(page, kPage, kCutNumSpin, kCutNumMinimum, kCutNumMaximum, settings.DevMode.CutNum, kUnitPlain, true);
  // Keys start at 1, so an unset key of 0 is shown as 1.
  int saveKey = settings.DevMode.SaveKey != 0 ? settings.DevMode.SaveKey : 1;
  InitNumberField(page, kPage, kSaveKeySpin, 1, settings.Printer.OverlayKeyMax, saveKey, kUnitPlain, true);
  SendDlgItemMessageW(page, kCommentEdit, EM_LIMITTEXT, kCommentChars, 0);
  // One element longer than the stored comment, so the text ends even if all 16 stored characters
  // are in use.
  WCHAR comment[kCommentChars + 1] = {};
  std::memcpy(comment, settings.DevMode.SaveComment, sizeof(settings.DevMode.SaveComment));
  SetDlgItemTextW(page, kCommentEdit, comment);
  FillOverlayList(page, &settings);
  // Comes last, so that the lock is applied over the enable states set by the steps before it.
  LockControlsWithoutPermission(page, context, kPage);
}

// The refusals of PSN_KILLACTIVE; true when the page may be left.
bool LeavePage(HWND page, SheetContext* context) {
  const DriverSettings& settings = context->working;
  // The checks look at the controls themselves, because the working settings may not have the
  // latest typing yet. Only the chosen overlay mode is judged.
  if (IsDlgButtonChecked(page, kOverlayStoreRadio) == BST_CHECKED) {
    int key = EditInteger(page, kSaveKeyEdit);
    if (key < 1 || key > settings.Printer.OverlayKeyMax) {
      ShowMessageById(page, kMsgSaveKeyRange, MB_ICONEXCLAMATION);
      MoveFocus(page, kSaveKeyEdit);
      return false;
    }
    // The buffer holds more than the edit's limit, so a text that is too long is seen as such and
    // not cut to a valid length.
    WCHAR comment[kCommentReadChars + 1] = {};
    GetDlgItemTextW(page, kCommentEdit, comment, (int)std::size(comment));
    int length = (int)WideLength(comment);
    DWORD refusal = 0;
    // Tested before the length, because a character without a code page 932 form would be counted
    // as its substitute.
    if (!IsCp932Encodable(comment, length)) {
      refusal = kMsgCommentBadCharacter;
    } else if (CodePage932Bytes(comment, length) > kCommentBytes) {
      refusal = kMsgCommentTooLong;
    }
    if (refusal != 0) {
      ShowMessageById(page, refusal, MB_ICONHAND);
      MoveFocus(page, kCommentEdit);
      return false;
    }
  }
  // Recall needs a stored overlay to name, so an empty list keeps the user on the page.
  if (IsDlgButtonChecked(page, kOverlayCall) == BST_CHECKED && OverlayCount(settings) == 0) {
    ShowMessageById(page, kMsgNoOverlays, MB_ICONHAND);
    MoveFocus(page, kOverlayCall);
    return false;
  }
  return true;
}

void ReadPage(HWND page, SheetContext* context) {
  DriverSettings& settings = context->working;
  // Must run first: the branches below depend on the Overlay value that it takes from the radio
  // buttons.
  ReadControls(page, kPage, *context, kRows);
  // UDM_GETPOS returns the position in the low word and an error flag in the high word.
  settings.DevMode.CutNum = (int16_t)LOWORD(SendDlgItemMessageW(page, kCutNumSpin, UDM_GETPOS, 0, 0));
  // Only the fields of the chosen mode are stored; those of the other mode keep their earlier
  // values.
  if (settings.DevMode.Overlay == kOverlayRecall) {
    LRESULT selected = SendDlgItemMessageW(page, kCallKeyCombo, CB_GETCURSEL, 0, 0);
    // With nothing selected CB_GETCURSEL returns -1, and CallKey stays as it is. A valid position
    // serves directly as an index into Overlays, in the order FillOverlayList added them.
    if (selected >= 0 && selected < OverlayCount(settings)) {
      settings.DevMode.CallKey = (int16_t)settings.Printer.Overlays[selected].Key;
    }
  } else if (settings.DevMode.Overlay == kOverlayStore) {
    WCHAR comment[kCommentReadChars + 1] = {};
    GetDlgItemTextW(page, kCommentEdit, comment, (int)std::size(comment));
    CutSaveComment(comment, settings.DevMode.SaveComment);
    settings.DevMode.SaveKey = (int16_t)EditInteger(page, kSaveKeyEdit);
  }
}

// The enable rules after a click, from the page's own check states.
void FollowClick(HWND page, SheetContext* context) {
  // The rules look at the working settings, so the new check states have to be stored before they
  // are applied.
  ReadControls(page, kPage, *context, kRows);
  ApplyEnableRules(page, *context, kRows);
}

bool HandleMessage(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  *result = FALSE;
  if (msg == WM_NOTIFY) {
    const NMHDR* hdr = (const NMHDR*)lParam;
    // The arrows of the cut count mark the sheet as changed. FALSE in result lets the up-down
    // control carry out the step.
    if (hdr->code == UDN_DELTAPOS && hdr->idFrom == kCutNumSpin) NotifySheetChanged(page);
    // Notifications are left unhandled here, so the shared page handler still receives them.
    return false;
  }
  if (msg != WM_COMMAND) return false;
  WORD id = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  switch (id) {
    case kControlCut:
    case kCuttingOn:
    case kCuttingOff:
    case kOverlayNormal:
    case kOverlayCall:
    case kOverlayStoreRadio:
      // These six controls decide which others are enabled, so their clicks end in FollowClick.
      if (code != BN_CLICKED) return false;
      ShowHelp(page, context, id);
      NotifySheetChanged(page);
      FollowClick(page, context);
      return true;
    // No enable rule depends on these two boxes, so it is enough to report the change; ReadPage
    // collects their values.
    case kEndCut:
    case kEndTear:
      if (code != BN_CLICKED) return false;
      ShowHelp(page, context, id);
      NotifySheetChanged(page);
      return true;
    case kCutNumEdit:
      // The flag is tested first, so text set while the page is being filled is neither validated
      // nor stored as if it had been typed.
      if (code == EN_UPDATE && !context->pageInitialising && ValidateIntegerFieldText(page, kPage, kCutNumEdit)) {
        context->working.DevMode.CutNum = (int16_t)EditInteger(page, kCutNumEdit);
      }
      return false;
    case kSaveKeyEdit:
      ValidateIntegerFieldText(page, kPage, kSaveKeyEdit);
      return false;
    case kReadOverlays:
      if (code != BN_CLICKED) return false;
      ShowHelp(page, context, id);
      ReadOverlayListFromPrinter(page, context, &context->working);
      return true;
    case kClearOverlays:
      if (code != BN_CLICKED) return false;
      ShowHelp(page, context, id);
      // The order matters: nothing is sent to the printer without the user's OK, and success is
      // reported only after the clearing has worked.
      if (ShowMessageById(page, kMsgConfirmClear, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK &&
          ClearPrinterOverlays(page, context, &context->working)) {
        ShowMessageById(page, kMsgCleared, MB_ICONINFORMATION);
      }
      return true;
    default:
      return false;
  }
}

// Fill, read, leave and message functions, in that order, for the shared page handler to call.
const PageBehaviour kExtendedPage = {kPage, false, true, FillPage, ReadPage, LeavePage, HandleMessage};

}  // namespace

namespace {

// A missing library or export has the same message for every operation; only a failed call uses
// the text of the caller. Ok shows nothing, so any result may be passed in.
void ShowCommLibraryError(HWND window, CommResult result, DWORD failedMessage) {
  switch (result) {
    case CommResult::Ok:
      return;
    case CommResult::NoLibrary:
      ShowMessageById(window, kMsgLibraryMissing, MB_ICONHAND);
      return;
    case CommResult::NoExport:
      ShowMessageById(window, kMsgExportMissing, MB_ICONHAND);
      return;
    case CommResult::Failed:
      ShowMessageById(window, failedMessage, MB_ICONHAND);
      return;
  }
}

}  // namespace

void FillOverlayList(HWND window, const DriverSettings* settings) {
  SendDlgItemMessageW(window, kCallKeyCombo, CB_RESETCONTENT, 0, 0);
  int selected = -1;
  int count = OverlayCount(*settings);
  for (int i = 0; i < count; ++i) {
    const OverlayEntry& entry = settings->Printer.Overlays[i];
    // One element longer than the stored name, which may fill its field without a terminator.
    WCHAR name[std::size(entry.Name) + 1] = {};
    std::memcpy(name, entry.Name, sizeof(entry.Name));
    WCHAR line[64];
    // Key 7 with the name LOGO is listed as 07:LOGO.
    FormatStringNW(line, std::size(line), WSTR("%02d:%s"), (int)entry.Key, name);
    SendDlgItemMessageW(window, kCallKeyCombo, CB_ADDSTRING, 0, (LPARAM)line);
    // If a key occurs twice, the first entry is selected.
    if (entry.Key == settings->DevMode.CallKey && selected < 0) selected = i;
  }
  // A CallKey that is not in the list falls back to the first entry on screen only; the setting
  // itself changes when ReadPage stores the selection. An empty list gets no selection.
  if (count > 0) SendDlgItemMessageW(window, kCallKeyCombo, CB_SETCURSEL, (WPARAM)(selected < 0 ? 0 : selected), 0);
}

void ReadOverlayListFromPrinter(HWND window, SheetContext* context, DriverSettings* settings) {
  // Left without initial values: its entries are read only after the query has returned Ok.
  OverlayInfoReply reply;
  SetWaitCursor(true);
  CommResult result = QueryPrinter(context, kOverlayQuery, &reply);
  SetWaitCursor(false);
  if (result != CommResult::Ok) {
    // What the page shows stays until a read succeeds.
    ShowCommLibraryError(window, result, kMsgOverlayReadFailed);
    return;
  }
  ClearOverlayList(settings);
  const int limit = OverlayListLimit(*settings);
  for (int i = 0; i < limit; ++i) {
    const OverlayInfoEntry& entry = reply.Entries[i];
    int key = OverlayKey(entry);
    // The first key that is unreadable, 0 or above the limit ends the list. With a limit of 8, the
    // keys 01, 03, 00, 05 store two overlays, and 05 is not reached.
    if (key < 1 || key > limit) break;
    OverlayEntry& stored = settings->Printer.Overlays[i];
    stored.Key = (uint16_t)key;
    WCHAR name[std::size(stored.Name) + 1];
    // strnlen bounds the length, because a comment may fill its whole field without a NUL.
    Cp932ToWide(entry.Comment, (int)strnlen(entry.Comment, sizeof(entry.Comment)), name, (int)sizeof name);
    std::memcpy(stored.Name, name, sizeof(stored.Name));
    // Raised with each stored entry from the 0 that ClearOverlayList set, so the count matches the
    // filled part of the array.
    ++settings->Printer.OverlayNum;
  }
  FillOverlayList(window, settings);
}

bool ClearPrinterOverlays(HWND window, SheetContext* context, DriverSettings* settings) {
  SetWaitCursor(true);
  CommResult result = ClearPrinterOverlayStore(context);
  SetWaitCursor(false);
  if (result != CommResult::Ok) {
    ShowCommLibraryError(window, result, kMsgOverlayClearFailed);
    return false;
  }
  // The local list is emptied only once the printer has confirmed, so after a failure the page
  // still shows the last known overlays.
  ClearOverlayList(settings);
  FillOverlayList(window, settings);
  return true;
}

// Gives code outside this file access to the same fill that the page table uses.
void InitExtendedPage(HWND window, SheetContext* context) { FillPage(window, context); }

// All messages take the shared route, which gets this page's own functions from kExtendedPage.
INT_PTR CALLBACK ExtendedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kExtendedPage, page, msg, wParam, lParam);
}
