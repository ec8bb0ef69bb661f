// The paper registration dialog (114): the label size, gap, printable area,
// print density of both sides and the unit of one paper, checked against the
// model's limits and stored on OK.
#include "ui/dialogs/paper_registration.h"

#include "platform/comctl.h"
#include "platform/drawing.h"
#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/papers.h"
#include "settings/tables.h"
#include "settings/text.h"
#include "ui/caps/tables.h"
#include "ui/dialogs/paper_preview.h"
#include "ui/fields/number_fields.h"
#include "ui/pages/paper.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/launchers.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"
#include "ui/sheet/pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using WideString = std::basic_string<WCHAR>;

// Controls of dialog 114.
constexpr int kName = 1115;
constexpr int kFrontRange = 1116;
constexpr int kBackRange = 1117;
constexpr int kFrontLevel = 1222;
constexpr int kBackLevel = 1223;
constexpr int kMillimetres = 1057;
constexpr int kInches = 1058;
constexpr int kLabelWidth = 1053;
constexpr int kLabelLength = 1080;
constexpr int kGap = 1054;
constexpr int kPrintableLeft = 1056;
constexpr int kPrintableTop = 1067;
constexpr int kPrintableWidth = 1070;
constexpr int kPrintableHeight = 1073;
constexpr int kPreview = 1180;
constexpr int kArrow = 1182;
constexpr int kFeedCaption = 1183;
constexpr int kWholeView = 1060;
constexpr int kReference = 3;

// InitPaperRegistrationDialog pairs this order with its array of values, so both have to change
// together. Membership also decides which commands go to OnLengthField.
constexpr int kLengthFields[] = {kLabelWidth,     kLabelLength,    kGap, kPrintableLeft, kPrintableTop,
                                 kPrintableWidth, kPrintableHeight};
// The up-down controls whose arrows rewrite their field at the next paint.
constexpr int kLengthSpins[] = {1102, 1103, 1104, 1106, 1107, 1108, 1109};

// Strings.
constexpr UINT kTitleFreeSize = 2100;
constexpr UINT kTitleEdit = 2101;
constexpr UINT kMessageTooManyPapers = 2200;
constexpr UINT kMessageWidthTooLarge = 2202;
constexpr UINT kMessageLengthTooLarge = 2203;
constexpr UINT kMessageSameName = 2212;
constexpr UINT kMessageNoName = 2222;
constexpr UINT kMessagePrintableHeight = 2226;
constexpr UINT kMessagePrintableWidth = 2228;
constexpr UINT kMessageNameTooLong = 2428;
constexpr UINT kMessageBadCharacter = 2429;

// The longest printable area of the model, in 0.1 mm and in 0.001 inch.
constexpr int16_t kMaxPrintableWidthMm = 1040;
// 1040 tenths of a millimetre are 4094.49 thousandths of an inch, rounded down; likewise 3000
// gives 11811.
constexpr int16_t kMaxPrintableWidthInch = 4094;
constexpr int16_t kMaxPrintableLengthMm = 3000;
constexpr int16_t kMaxPrintableLengthInch = 11811;
// A new paper's eye mark: 3.0 mm.
constexpr int16_t kNewEyeMark = 30;
// Names are stored as at most 63 bytes of code page 932 and a terminator.
constexpr int kNameBytes = 64;
// Includes the terminator. A character takes at least one byte in 932, so a name that keeps within
// 63 bytes also fits these 64 characters.
constexpr int kNameChars = 64;
constexpr UINT kCodePage932 = 932;

// The check of one length field: its limit words and the messages in mm and inch.
struct LimitCheck {
  int field;
  // Index of the minimum in the limit array; the maximum is the word after it.
  int minimumWord;
  UINT belowMm, belowInch, aboveMm, aboveInch;
};

int Selection(HWND dialog, int id) { return (int)SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0); }

WORD CheckedUnit(HWND dialog) {
  return IsDlgButtonChecked(dialog, kMillimetres) == BST_CHECKED ? kUnitTenthMm : kUnitThousandthInch;
}

void ShowHelp(HWND dialog, SheetContext* context, DWORD id) {
  ShowHelpLine(dialog, context->helpRows, id, (WORD)context->editPaper.Unit, context->working.Printer.HeadDensity);
}

// Back to the field, and the dialog result that keeps the dialog open.
void Refocus(HWND dialog, int field) {
  SendMessageW(dialog, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dialog, field), TRUE);
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
}

// The message with the limit in the unit for %s, captioned with the title.
void ShowLimitMessage(HWND dialog, UINT messageId, int16_t limit, WORD unit) {
  WCHAR format[256] = {};
  LoadMessageText(format, messageId, 256);
  WCHAR value[kNumberTextLength];
  FormatLength(limit, value, unit);
  WCHAR text[320];
  FormatStringNW(text, 320, format, value);
  WCHAR title[128] = {};
  GetWindowTextW(dialog, title, 128);
  MessageBoxW(dialog, text, title, MB_ICONEXCLAMATION);
}

// Turns a side's level list off while its range is the printer's own setting. With no range
// selected the level stays enabled. It reads the current selections, so it can be called at any
// time after the lists are filled.
void EnableLevelLists(HWND dialog) {
  for (auto [range, level] : {std::pair{kFrontRange, kFrontLevel}, std::pair{kBackRange, kBackLevel}}) {
    int row = Selection(dialog, range);
    bool printerSetting = row >= 0 && GetNamedChoiceValue(DarknessRangeTable, row) == kPaperKindPrinterSetting;
    EnableWindow(GetDlgItem(dialog, level), printerSetting ? FALSE : TRUE);
  }
}

// The lists take the tables' order, since ReadDensities uses the selected row directly as a table
// row.
void FillChoiceLists(HWND dialog) {
  for (int id : {kFrontRange, kBackRange}) {
    SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
    for (const NamedChoiceEntry* row = DarknessRangeTable; row->Value != kChoiceEnd; ++row) {
      SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, (LPARAM)row->Name);
    }
  }
  for (int id : {kFrontLevel, kBackLevel}) {
    SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
    for (const ChoiceEntry* row = DarknessLevelTable; row->Value != kChoiceEnd; ++row) {
      WCHAR text[64] = {};
      LoadMessageText(text, row->StringId, 64);
      SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, (LPARAM)text);
    }
  }
}

// The selected rows of the four density lists; a list without a selection
// leaves its field.
void ReadDensities(HWND dialog, PaperEntry* paper) {
  int row;
  if ((row = Selection(dialog, kFrontRange)) >= 0) paper->PaperKind = GetNamedChoiceValue(DarknessRangeTable, row);
  if ((row = Selection(dialog, kBackRange)) >= 0) paper->PaperKind2 = GetNamedChoiceValue(DarknessRangeTable, row);
  if ((row = Selection(dialog, kFrontLevel)) >= 0) paper->Thickness = GetChoiceValue(DarknessLevelTable, row);
  if ((row = Selection(dialog, kBackLevel)) >= 0) paper->Thickness2 = GetChoiceValue(DarknessLevelTable, row);
}

int16_t FieldValue(HWND dialog, int field, WORD unit) {
  return (int16_t)GetNumberFieldValue(dialog, kPaperRegistrationDialog, (DWORD)field, unit);
}

void ShowFieldValue(HWND dialog, int field, int16_t value, WORD unit) {
  WCHAR text[kNumberTextLength];
  SetDlgItemTextW(dialog, field, FormatLength(value, text, unit));
}

// Any index that is not a registered paper, negative ones included, gives the free-size paper.
// Both PaperNum and kMaxPapers are checked, so a stored count above the array's size cannot lead
// outside it.
const PaperEntry& PaperAt(const DriverSettings& s, int index) {
  if (index >= 0 && index < s.Printer.PaperNum && index < kMaxPapers) return s.Printer.Papers[index];
  return s.DevMode.FreePaper;
}

// Copies at most 63 characters and fills the rest of the 64 with zeros, so nothing of a longer,
// earlier name stays behind in the record.
void CopyName(WCHAR* to, const WCHAR* from) {
  size_t n = 0;
  for (; n + 1 < (size_t)kNameChars && from[n] != 0; ++n) to[n] = from[n];
  for (; n < (size_t)kNameChars; ++n) to[n] = 0;
}

// Whether every character has a code of its own in 932: a character that
// Windows would write as another one by best fit (U+00A5 as a backslash)
// does not, nor one that becomes the default character.
bool HasCp932Codes(const WideString& text) {
  if (!IsCp932Encodable(text.c_str(), (int)text.size())) return false;
  // WideCharToMultiByte fails for a length of 0, so empty text is answered here.
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, text.c_str(), (int)text.size(), nullptr, 0, nullptr,
                              &usedDefault);
  return n > 0 && !usedDefault;
}

// Counts without a terminator, as the length is passed explicitly. 31 double-byte characters give
// 62 bytes and fit a name; 32 give 64 and do not.
int Cp932Bytes(const WideString& text) {
  if (text.empty()) return 0;
  return WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, text.c_str(), (int)text.size(), nullptr, 0, nullptr,
                             nullptr);
}

// The limits are made in 0.1 mm and then brought to the unit of editPaper, so this has to run
// after editPaper is filled or replaced and before the fields take their ranges.
void BuildPaperLimits(SheetContext* context) {
  GetPaperLimits(&context->working, context->paperLimits);
  if (context->editPaper.Unit == kUnitThousandthInch) ConvertPaperLimits(context->paperLimits, kLimitsToInch);
}

void ReadFields(HWND dialog, SheetContext* context) {
  if (context->working.DevMode.Position == 1) {
    ReadPaperFieldsCentered(dialog, &context->editPaper);
  } else {
    ReadPaperFieldsExplicit(dialog, &context->editPaper);
  }
}

// The checks of OK and of the whole view; false when one showed its message.
bool CheckFields(HWND dialog, SheetContext* context) {
  if (!CheckPaperSizeLimits(dialog, context->paperLimits, (WORD)context->editPaper.Unit,
                            context->working.DevMode.Position)) {
    return false;
  }
  ReadFields(dialog, context);
  return CheckPrintableArea(dialog, &context->working, &context->editPaper);
}

// Stores editPaper where the edit mode says: appended to the papers, over the selected paper, or
// as the free-size paper. The name and the fields must pass first; a failed check returns with the
// dialog still open. The free-size paper has a fixed name, so its name is not checked.
void OnOk(HWND dialog, SheetContext* context) {
  DriverSettings& s = context->working;
  int16_t mode = context->paperEditMode;
  if (mode == kPaperEditNew && s.Printer.PaperNum >= kMaxPapers) {
    // The page does not open the dialog for a 21st paper; nor is one stored.
    ShowMessageById(dialog, kMessageTooManyPapers, MB_ICONEXCLAMATION);
    return;
  }
  if (mode != kPaperEditFreeSize) {
    WCHAR name[kNameChars] = {};
    // The paper being edited may keep its own name, so its index is left out of the comparison; a
    // new paper is compared with all of the registered ones.
    int own = mode == kPaperEditNew ? kNewPaperIndex : context->selectedPaperIndex;
    if (!ValidatePaperName(dialog, &s, name, own)) return;
    CopyName(context->editPaper.PaperName, name);
  }
  if (!CheckFields(dialog, context)) return;
  if (mode == kPaperEditNew) {
    context->editPaper.UserDef = 1;
    s.Printer.Papers[s.Printer.PaperNum] = context->editPaper;
    s.Printer.PaperNum = (int16_t)(s.Printer.PaperNum + 1);
  } else if (mode == kPaperEditRegistered) {
    int i = context->selectedPaperIndex;
    if (i < 0 || i >= s.Printer.PaperNum || i >= kMaxPapers) return;
    s.Printer.Papers[i] = context->editPaper;
  } else {
    // A reference paper brings its own name along; the free-size paper keeps its.
    CopyName(context->editPaper.PaperName, FreeSizePaperName);
    s.DevMode.FreePaper = context->editPaper;
  }
  EndDialog(dialog, IDOK);
}

// Changes the whole dialog from one unit to the other: the paper, the limits and the texts of the
// fields. These have to change together, because later reads interpret the fields by
// editPaper.Unit and limit messages quote the limits in it.
void OnUnitClicked(HWND dialog, SheetContext* context) {
  WORD unit = CheckedUnit(dialog);
  ShowHelp(dialog, context, unit == kUnitTenthMm ? kMillimetres : kInches);
  WORD old = (WORD)context->editPaper.Unit;
  // A click on the unit already in use must stop here, or values would be converted a second time.
  if (unit == old) return;
  ConvertPaperUnits(&context->editPaper, &context->working, unit);
  ConvertPaperLimits(context->paperLimits, unit == kUnitThousandthInch ? kLimitsToInch : kLimitsToMm);
  // Drops the field noted for the next paint, so that OnPaint does not rework a field on the
  // strength of an edit made before the conversion.
  context->spinRefreshPending = 0;
  context->focusedLengthField = 0;
  ConvertPaperFieldsUnit(dialog, old, unit, context->working.Printer.HeadDensity);
  context->editPaper.Unit = (int16_t)unit;
}

// Replaces the edited paper with a registered one picked in another dialog. An index outside the
// registered papers leaves everything as it was.
void OnReference(HWND dialog, SheetContext* context) {
  RunUtilityDialog(dialog, kReferencePaperDialog, context);
  int i = context->referencePaperIndex;
  if (i < 0 || i >= context->working.Printer.PaperNum || i >= kMaxPapers) return;
  context->editPaper = context->working.Printer.Papers[i];
  // The picked paper may be in the other unit, so the limits are rebuilt before the fields are set
  // up again.
  BuildPaperLimits(context);
  // While this is set, OnLengthField ignores the change notices that filling the fields causes.
  // Passing false for first leaves the typed name and the filled lists alone.
  context->pageInitialising = TRUE;
  InitPaperRegistrationDialog(context, dialog, false);
  context->pageInitialising = FALSE;
}

// Handles focus and edits of a length field. Gaining focus shows the field's illustration in place
// of the preview; losing it clears the picture. When focus goes from one length field to another,
// the loss is reported first, so the new illustration is not wiped.
void OnLengthField(HWND dialog, SheetContext* context, int field, UINT code) {
  if (context->pageInitialising) return;
  WORD unit = (WORD)context->editPaper.Unit;
  switch (code) {
    case EN_SETFOCUS:
      // Otherwise the next WM_DRAWITEM would draw the label over the illustration.
      context->previewShown = 0;
      context->illustrationBitmap = FindIllustration(kPaperRegistrationDialog, (DWORD)field);
      DrawBitmapInControl(dialog, context->illustrationBitmap, kPreview);
      ShowHelp(dialog, context, (DWORD)field);
      break;
    case EN_KILLFOCUS:
      ClearPreview(GetDlgItem(dialog, kPreview));
      context->focusedLengthField = (WORD)field;
      OnPaperFieldEdit(dialog, EN_KILLFOCUS, (DWORD)field, unit);
      break;
    case EN_CHANGE:
      // Noted for OnPaint, which reformats this field when no spin refresh is waiting.
      context->focusedLengthField = (WORD)field;
      OnPaperFieldEdit(dialog, EN_CHANGE, (DWORD)field, unit);
      break;
    default:
      break;
  }
}

bool IsLengthField(int id) {
  return std::find(std::begin(kLengthFields), std::end(kLengthFields), id) != std::end(kLengthFields);
}

void OnCommand(HWND dialog, SheetContext* context, int id, UINT code) {
  bool initialising = context->pageInitialising != FALSE;
  if (IsLengthField(id)) {
    OnLengthField(dialog, context, id, code);
    return;
  }
  switch (id) {
    case kFrontRange:
    case kBackRange:
      if (code == CBN_SETFOCUS && !initialising) ShowHelp(dialog, context, (DWORD)id);
      // Runs for any notice of the range lists, not just a changed selection, as it depends on
      // nothing but the current rows.
      EnableLevelLists(dialog);
      break;
    case kName:
      if (code == EN_SETFOCUS && !initialising) ShowHelp(dialog, context, (DWORD)id);
      break;
    case kFrontLevel:
    case kBackLevel:
      if (code == CBN_SETFOCUS && !initialising) ShowHelp(dialog, context, (DWORD)id);
      break;
    case kMillimetres:
    case kInches:
      if (code == BN_CLICKED) OnUnitClicked(dialog, context);
      break;
    case kWholeView:
      if (code != BN_CLICKED) break;
      ShowHelp(dialog, context, (DWORD)id);
      // The check also reads the fields into editPaper, so the picture shows what is typed now and
      // not what was last read.
      if (!CheckFields(dialog, context)) break;
      context->illustrationBitmap = kPreviewBackgroundBitmap;
      // Kept so that OnDrawItem can draw the label again when the control is repainted.
      context->previewShown = 1;
      DrawPaperPreview(dialog, context, &context->editPaper, kPreview);
      break;
    case kReference:
      if (code == BN_CLICKED) OnReference(dialog, context);
      break;
    case IDOK:
      OnOk(dialog, context);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
    default:
      break;
  }
}

// Prepares the dialog in a fixed order: context, edited paper, limits, fields. The context is
// attached first because filling the controls sends notices back to the dialog procedure, which
// needs it. pageInitialising is set throughout, so that those notices are not taken for edits by
// the user.
void OnInitDialog(HWND dialog, SheetContext* context) {
  SetDialogContext(dialog, DWLP_USER, (LONG_PTR)context);
  context->previewShown = 0;
  context->pageInitialising = TRUE;
  WCHAR help[256] = {};
  LoadMessageText(help, kHelpLineDefaultString, 256);
  SetDlgItemTextW(dialog, kHelpLineControl, help);
  context->helpRows = FindHelpTable(kPaperRegistrationDialog);
  // Holds typing to 63 characters. It counts characters, not bytes, so the length in 932 is still
  // checked on OK.
  SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, kNameChars - 1, 0);
  DriverSettings& s = context->working;
  WCHAR title[128] = {};
  switch (context->paperEditMode) {
    case kPaperEditRegistered:
      LoadMessageText(title, kTitleEdit, 128);
      SetWindowTextW(dialog, title);
      context->editPaper = PaperAt(s, context->selectedPaperIndex);
      HideControl(dialog, kReference);
      break;
    case kPaperEditFreeSize:
      LoadMessageText(title, kTitleFreeSize, 128);
      SetWindowTextW(dialog, title);
      EnableWindow(GetDlgItem(dialog, kName), FALSE);
      context->editPaper = s.DevMode.FreePaper;
      CopyName(context->editPaper.PaperName, FreeSizePaperName);
      break;
    default:
      context->editPaper = {};
      // A new paper can start from the selected one, but with an empty name, as a second paper of
      // the same name would be refused. Otherwise it starts from the fixed defaults.
      if (context->useReferenceData) {
        context->editPaper = PaperAt(s, context->selectedPaperIndex);
        CopyName(context->editPaper.PaperName, WSTR(""));
      } else {
        SetNewPaperDefaults(&context->editPaper);
      }
      HideControl(dialog, kReference);
      break;
  }
  BuildPaperLimits(context);
  InitPaperRegistrationDialog(context, dialog, true);
  context->spinRefreshPending = 0;
  context->focusedLengthField = 0;
  context->pendingSpinField = 0;
  context->illustrationBitmap = kPreviewBackgroundBitmap;
  ClearPreview(GetDlgItem(dialog, kPreview));
  context->pageInitialising = FALSE;
}

// Does the field work that was put off from a notice. A waiting spin refresh goes first and is
// cleared once done; pendingSpinField holds the id of the up-down control, not of its edit field.
void OnPaint(HWND dialog, SheetContext* context) {
  WORD unit = (WORD)context->editPaper.Unit;
  if (context->spinRefreshPending) {
    RestorePaperFieldFromSpin(dialog, context->pendingSpinField, unit);
    context->spinRefreshPending = 0;
  } else if (context->focusedLengthField != 0) {
    ReformatPaperField(dialog, context->focusedLengthField, unit);
  }
}

void OnDrawItem(HWND dialog, SheetContext* context, const DRAWITEMSTRUCT* item) {
  // Changes of focus or selection alone need no redraw, as the pictures look the same in either
  // state.
  if (item->itemAction != ODA_DRAWENTIRE) return;
  if (item->CtlID == (UINT)kPreview) {
    DrawBitmapInControl(dialog, context->illustrationBitmap, kPreview);
    // Comes after the bitmap, over which the label is drawn.
    if (context->previewShown) DrawPaperPreview(dialog, context, &context->editPaper, kPreview);
  }
  if (item->CtlID == (UINT)kPreview || item->CtlID == (UINT)kArrow) {
    // The arrow is redrawn after the preview too, not just when its own control asks.
    DrawBitmapInControl(dialog, kFeedArrowBitmap, kArrow);
  }
}

}  // namespace

void GetPaperLimits(const DriverSettings* settings, int16_t limits[kPaperLimitWords]) {
  int density = settings != nullptr ? settings->Printer.HeadDensity : 0;
  // 99 dots of eye mark at the head density; a density of 0 allows none.
  int16_t eyeMark = density > 0 ? (int16_t)((99 * 254 + density / 2) / density) : 0;
  // Pairs of minimum and maximum in 0.1 mm. Their order has to match the kLimit indices by which
  // GetPaperFieldLimits and CheckPaperSizeLimits pick a pair. The first pair allows label widths
  // from 53.0 to 134.0 mm.
  const int16_t values[kPaperLimitWords] = {530, 1340,       330, 4300,     0,   80,   0,   eyeMark,
                                            0,   1340 - 300, 0,   4300 - 0, 500, 1040, 300, 3000};
  std::copy(std::begin(values), std::end(values), limits);
}

// Converts in place, rounding to the nearest: 1340 becomes (1340000 + 127) / 254 = 5276, and 5276
// goes back to (1340104 + 500) / 1000 = 1340. The array carries no mark of its unit, so the caller
// has to know which one it holds.
void ConvertPaperLimits(int16_t limits[kPaperLimitWords], int direction) {
  for (int i = 0; i < kPaperLimitWords; ++i) {
    uint32_t x = (uint16_t)limits[i];
    limits[i] = (int16_t)(direction == kLimitsToInch ? (x * 1000 + 127) / 254 : (x * 254 + 500) / 1000);
  }
}

// Looks up the pair of a length field in whatever unit the array holds. A control without limits
// gets 0 for both.
void GetPaperFieldLimits(const int16_t limits[kPaperLimitWords], DWORD control, int* maximum, int* minimum) {
  int word = -1;
  switch (control) {
    case kLabelWidth:
      word = kLimitLabelWidth;
      break;
    case kLabelLength:
      word = kLimitLabelLength;
      break;
    case kGap:
      word = kLimitGap;
      break;
    case kPrintableLeft:
      word = kLimitPrintableLeft;
      break;
    case kPrintableTop:
      word = kLimitPrintableTop;
      break;
    case kPrintableWidth:
      word = kLimitPrintableWidth;
      break;
    case kPrintableHeight:
      word = kLimitPrintableHeight;
      break;
    default:
      break;
  }
  *minimum = word < 0 ? 0 : limits[word];
  *maximum = word < 0 ? 0 : limits[word + 1];
}

// Values in 0.1 mm: a label of 115.0 by 303.0 mm with a gap of 3.0 mm and a printable area of
// 104.0 by 300.0 mm. Fields not named here keep their contents, so the caller clears the entry
// first.
void SetNewPaperDefaults(PaperEntry* entry) {
  entry->PaperKind = 1;
  entry->Thickness = 4;
  entry->PaperKind2 = 1;
  entry->Thickness2 = 4;
  entry->LabelWidth = 1150;
  entry->LabelHeight = 3030;
  entry->GapSize = 30;
  entry->EyeMarkSize = kNewEyeMark;
  entry->PrintableLeft = 0;
  entry->PrintableTop = 0;
  entry->PrintableWidth = 1040;
  entry->PrintableHeight = 3000;
  entry->Unit = kUnitTenthMm;
  entry->PaperName[0] = 0;
}

// Puts editPaper into the controls. It expects paperLimits in the paper's unit, since each field
// gets its range along with its value. With first false it is a refill: the name and the list
// entries stay and just selections and values change.
void InitPaperRegistrationDialog(SheetContext* context, HWND dialog, bool first) {
  const PaperEntry& p = context->editPaper;
  if (first) {
    SetDlgItemTextW(dialog, kName, p.PaperName);
    FillChoiceLists(dialog);
  }
  SendDlgItemMessageW(dialog, kFrontRange, CB_SETCURSEL, (WPARAM)FindNamedChoiceIndex(DarknessRangeTable, p.PaperKind),
                      0);
  SendDlgItemMessageW(dialog, kBackRange, CB_SETCURSEL, (WPARAM)FindNamedChoiceIndex(DarknessRangeTable, p.PaperKind2),
                      0);
  SendDlgItemMessageW(dialog, kFrontLevel, CB_SETCURSEL, (WPARAM)FindChoice(DarknessLevelTable, p.Thickness), 0);
  SendDlgItemMessageW(dialog, kBackLevel, CB_SETCURSEL, (WPARAM)FindChoice(DarknessLevelTable, p.Thickness2), 0);
  EnableLevelLists(dialog);
  const int16_t values[] = {p.LabelWidth,   p.LabelHeight,    p.GapSize,        p.PrintableLeft,
                            p.PrintableTop, p.PrintableWidth, p.PrintableHeight};
  for (size_t i = 0; i < std::size(kLengthFields); ++i) {
    int maximum = 0, minimum = 0;
    GetPaperFieldLimits(context->paperLimits, (DWORD)kLengthFields[i], &maximum, &minimum);
    InitNumberField(dialog, kPaperRegistrationDialog,
                    GetNumberFieldSpin(kPaperRegistrationDialog, (DWORD)kLengthFields[i]), minimum, maximum, values[i],
                    (WORD)p.Unit, first);
  }
  CheckDlgButton(dialog, kMillimetres, p.Unit == kUnitTenthMm ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kInches, p.Unit == kUnitTenthMm ? BST_UNCHECKED : BST_CHECKED);
  bool centred = context->working.DevMode.Position == 1;
  // When centred, the printable width is worked out from the label and the gap is not read, so
  // neither can be edited. Left, top and height are derived or fixed in both readers and stay
  // disabled.
  EnableWindow(GetDlgItem(dialog, kGap), centred ? FALSE : TRUE);
  EnableWindow(GetDlgItem(dialog, kPrintableWidth), centred ? FALSE : TRUE);
  EnableWindow(GetDlgItem(dialog, kPrintableLeft), FALSE);
  EnableWindow(GetDlgItem(dialog, kPrintableTop), FALSE);
  EnableWindow(GetDlgItem(dialog, kPrintableHeight), FALSE);
}

// Reads the label size and derives the printable area: as large as the label, up to the model's
// maximum, and in the middle across. A width of 1150 gives a printable width of 1040 and a left
// edge of 55; a width of 900 gives 900 and 0. The gap keeps its earlier value.
void ReadPaperFieldsCentered(HWND dialog, PaperEntry* paper) {
  ReadDensities(dialog, paper);
  // Field texts are in the unit the paper had so far, so it is taken before Unit is set from the
  // buttons.
  WORD unit = (WORD)paper->Unit;
  paper->LabelWidth = FieldValue(dialog, kLabelWidth, unit);
  paper->LabelHeight = FieldValue(dialog, kLabelLength, unit);
  paper->Unit = (int16_t)CheckedUnit(dialog);
  bool mm = paper->Unit == kUnitTenthMm;
  paper->PrintableWidth = std::min<int16_t>(paper->LabelWidth, mm ? kMaxPrintableWidthMm : kMaxPrintableWidthInch);
  paper->PrintableHeight = std::min<int16_t>(paper->LabelHeight, mm ? kMaxPrintableLengthMm : kMaxPrintableLengthInch);
  paper->PrintableTop = 0;
  paper->PrintableLeft = (int16_t)((paper->LabelWidth - paper->PrintableWidth) / 2);
  paper->Reserved150 = 0;
}

// Reads the gap and printable width as well, and derives the left edge and the height. A label
// 2000 long with a gap of 30 gives a height of 1970; from 3030 it gives 3000, the most allowed in
// 0.1 mm.
void ReadPaperFieldsExplicit(HWND dialog, PaperEntry* paper) {
  ReadDensities(dialog, paper);
  WORD unit = (WORD)paper->Unit;
  paper->LabelWidth = FieldValue(dialog, kLabelWidth, unit);
  paper->LabelHeight = FieldValue(dialog, kLabelLength, unit);
  paper->GapSize = FieldValue(dialog, kGap, unit);
  paper->PrintableWidth = FieldValue(dialog, kPrintableWidth, unit);
  // A printable width above the label's gives 0 here and not a negative edge; CheckPrintableArea
  // then refuses the paper, for instance with 0 + 1000 against a label of 900.
  paper->PrintableLeft = (int16_t)std::max(0, (paper->LabelWidth - paper->PrintableWidth) / 2);
  bool mm = unit == kUnitTenthMm;
  paper->PrintableHeight =
      (int16_t)std::min<int>(paper->LabelHeight - paper->GapSize, mm ? kMaxPrintableLengthMm : kMaxPrintableLengthInch);
  paper->PrintableTop = 0;
  // The derived values go back to their disabled fields, which the user cannot fill in.
  ShowFieldValue(dialog, kPrintableLeft, paper->PrintableLeft, unit);
  ShowFieldValue(dialog, kPrintableHeight, paper->PrintableHeight, unit);
  paper->Unit = (int16_t)CheckedUnit(dialog);
  paper->Reserved150 = 0;
}

// Stops at the first field out of range, shows its message and returns the focus to it. The limits
// are used for the text of the message, so they have to be in the same unit as the fields.
// Printable sizes and the gap are checked for position 0 alone.
bool CheckPaperSizeLimits(HWND dialog, const int16_t limits[kPaperLimitWords], WORD unit, int position) {
  if (position == 0) {
    for (auto [field, message] :
         {std::pair{kPrintableWidth, kMessagePrintableWidth}, std::pair{kPrintableHeight, kMessagePrintableHeight}}) {
      if (CheckNumberFieldRange(dialog, kPaperRegistrationDialog, (DWORD)field, unit) != 0) {
        ShowMessageById(dialog, message, MB_ICONEXCLAMATION);
        Refocus(dialog, field);
        return false;
      }
    }
  }
  const LimitCheck checks[] = {
      {kLabelWidth, kLimitLabelWidth, 2204, 2208, 2206, 2210},
      {kLabelLength, kLimitLabelLength, 2205, 2209, 2207, 2211},
      {kGap, kLimitGap, 2219, 2220, 2217, 2218},
  };
  bool inch = unit == kUnitThousandthInch;
  for (const LimitCheck& c : checks) {
    if (c.field == kGap && position != 0) continue;
    int which = CheckNumberFieldRange(dialog, kPaperRegistrationDialog, (DWORD)c.field, unit);
    if (which == 0) continue;
    bool below = which == 1;
    UINT message = below ? (inch ? c.belowInch : c.belowMm) : (inch ? c.aboveInch : c.aboveMm);
    // A width of 1400 in 0.1 mm is above its range: the message is 2206 and the limit quoted is
    // the second of the pair, 1340.
    ShowLimitMessage(dialog, message, limits[c.minimumWord + (below ? 0 : 1)], unit);
    Refocus(dialog, c.field);
    return false;
  }
  return true;
}

// Compares the far edges of the printable area with the label; an edge exactly on the label's
// still fits. If both directions fail, the width is reported. Call it after the fields have been
// read, since it looks at the paper and not at the controls.
bool CheckPrintableArea(HWND dialog, const DriverSettings*, const PaperEntry* paper) {
  bool widthFits = paper->PrintableLeft + paper->PrintableWidth <= paper->LabelWidth;
  bool lengthFits = paper->PrintableTop + paper->PrintableHeight <= paper->LabelHeight;
  if (widthFits && lengthFits) return true;
  ShowMessageById(dialog, widthFits ? kMessageLengthTooLarge : kMessageWidthTooLarge, MB_ICONEXCLAMATION);
  return false;
}

// Checks in turn that the name is not blank, is not taken, can be written in 932 and is short
// enough, and reports the first failure. name has to hold 64 characters and is written on success
// alone.
bool ValidatePaperName(HWND dialog, const DriverSettings* settings, WCHAR* name, int ownIndex) {
  // The whole text, however long: a name is refused, never cut.
  HWND field = GetDlgItem(dialog, kName);
  int length = field != nullptr ? GetWindowTextLengthW(field) : 0;
  WideString text((size_t)std::max(length, 0) + 1, u'\0');
  if (length > 0) GetWindowTextW(field, text.data(), length + 1);
  // GetWindowTextLength may report more than the text has, so the string is cut at its NUL;
  // otherwise trailing zeros would spoil the comparisons.
  text.resize(WideLength(text.c_str()));
  UINT message = 0;
  if (!HasVisibleText(text.c_str())) {
    message = kMessageNoName;
  } else {
    // The free-size name is taken even though no registered paper need carry it. Names are
    // compared exactly, so a difference in case makes another name.
    bool taken = text == WideString(FreeSizePaperName);
    for (int i = 0; !taken && i < settings->Printer.PaperNum && i < kMaxPapers; ++i) {
      taken = i != ownIndex && text == WideString(settings->Printer.Papers[i].PaperName);
    }
    if (taken) {
      message = kMessageSameName;
    } else if (!HasCp932Codes(text)) {
      message = kMessageBadCharacter;
    } else if (Cp932Bytes(text) >= kNameBytes) {
      message = kMessageNameTooLong;
    }
  }
  if (message != 0) {
    ShowMessageById(dialog, message, MB_ICONEXCLAMATION);
    Refocus(dialog, kName);
    return false;
  }
  CopyName(name, text.c_str());
  return true;
}

void ConvertPaperFieldsUnit(HWND dialog, WORD oldUnit, WORD newUnit, int density) {
  for (int field :
       {kLabelWidth, kLabelLength, kGap, kPrintableTop, kPrintableLeft, kPrintableHeight, kPrintableWidth}) {
    ConvertNumberFieldUnit(dialog, kPaperRegistrationDialog, (DWORD)field, oldUnit, newUnit, density);
  }
}

INT_PTR RunPaperRegistration(HWND page, SheetContext* context) {
  return RunUtilityDialog(page, kPaperRegistrationDialog, context);
}

// Routes messages to the handlers once WM_INITDIALOG has attached a valid context; an invalid one
// closes the dialog as cancelled. Messages that arrive without a context are left to the dialog
// manager.
INT_PTR CALLBACK PaperRegistrationDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* context = (SheetContext*)lParam;
    if (!IsValidSheetContext(context)) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    OnInitDialog(dialog, context);
    return TRUE;
  }
  SheetContext* context = SheetDialogContext(dialog);
  if (context == nullptr) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* hdr = (const NMHDR*)lParam;
      if (hdr->code != UDN_DELTAPOS) return FALSE;
      if (std::find(std::begin(kLengthSpins), std::end(kLengthSpins), (int)hdr->idFrom) != std::end(kLengthSpins)) {
        // UDN_DELTAPOS comes before the up-down control moves. The field is therefore noted and
        // handled in a posted WM_PAINT, after the move that the FALSE below allows.
        context->pendingSpinField = (WORD)hdr->idFrom;
        context->spinRefreshPending = 1;
        PostMessageW(dialog, WM_PAINT, 0, 0);
      }
      return FALSE;
    }
    case WM_PAINT:
      OnPaint(dialog, context);
      // FALSE lets the dialog manager do the normal painting, which also validates the window.
      return FALSE;
    case WM_DRAWITEM:
      OnDrawItem(dialog, context, (const DRAWITEMSTRUCT*)lParam);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID((HWND)lParam) != kFeedCaption) return FALSE;
      SetBkColor((HDC)wParam, RGB(255, 255, 255));
      // The returned brush paints the caption's background and has to match the text background
      // set above. A stock brush needs no deleting.
      return (INT_PTR)GetStockObject(WHITE_BRUSH);
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}
