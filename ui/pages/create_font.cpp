// The created-font page: the registered decoration and barcode fonts, their
// dialogs, and the printer data they are stored in.
#include "ui/pages/create_font.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/owned.h"
#include "settings/printer_data.h"
#include "settings/text.h"
#include "ui/fields/units.h"
#include "ui/services/help_line.h"
#include "ui/services/launchers.h"
#include "ui/services/messages.h"
#include "ui/sheet/control_table.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <iterator>

namespace {

// Edits two lists of created fonts held in the sheet context and writes such lists to the
// printer's data. A click is matched to a FontList, a set of control ids and member pointers, so
// the same functions serve both kinds of font. New and Change hand a copy, editFont, to a dialog
// and put it into the records only on IDOK; the page is then filled again from the context. Both
// lists share one ceiling, kFontArrayRecords. Saving stands apart from the page: it takes plain
// arrays and a printer handle.
const WCHAR kCreateFontNumber[] = WSTR("CreateFont Number");
const WCHAR kCreateFontData[] = WSTR("CreateFont Data");
const WCHAR kBarcodeTrueTypeFont[] = WSTR("Barcode Truetype Font");

constexpr WORD kPageId = 129;
constexpr WORD kDecorationDialog = 125;
constexpr WORD kBarcodeDialog = 127;

constexpr WORD kDecorationList = 1131;
constexpr WORD kNewDecoration = 1133;
constexpr WORD kChangeDecoration = 1047;
constexpr WORD kDeleteDecoration = 1048;
constexpr WORD kDecorationReference = 1179;
constexpr WORD kBarcodeList = 1132;
constexpr WORD kNewBarcode = 1049;
constexpr WORD kChangeBarcode = 1050;
constexpr WORD kDeleteBarcode = 1051;
constexpr WORD kBarcodeReference = 1178;
constexpr WORD kLimitText = 1186;

constexpr UINT kStringNoFocus = 2970;
constexpr UINT kStringLimit = 2410;
constexpr UINT kStringDeleteQuestion = 2102;
constexpr UINT kStringLeftOut = 2498;

// Longest name shown in a list or in the delete question, without its terminator.
constexpr int kNameCharacters = 31;
constexpr int kBarcodeTrueTypeRecords = 12;

// Layout of the stored count value. It is written and read as raw bytes, so the order and width of
// the fields are part of the stored format.
struct CreateFontNumber {
  uint16_t Count;
  uint16_t Version;
  uint16_t Reserved;
};
// AccessCreateFontNumber takes a stored value only if its size equals this struct's, so a change
// of size would make existing values read as 0.
static_assert(sizeof(CreateFontNumber) == 6);

// The lists change only in printing preferences, and only for a user who may.
bool MayEdit(const SheetContext& c) { return c.uiMode == kUiModePreferences && c.permission != 0; }
// Both New buttons share this rule because the ceiling applies to the sum: 40 decoration and 30
// barcode fonts leave no room for either kind.
bool CanAdd(const SheetContext& c) {
  return MayEdit(c) && (uint16_t)(c.decorationFontCount + c.barcodeFontCount) < kFontArrayRecords;
}
bool CanChangeDecoration(const SheetContext& c) { return MayEdit(c) && c.decorationFontCount > 0; }
bool CanChangeBarcode(const SheetContext& c) { return MayEdit(c) && c.barcodeFontCount > 0; }
// The reference boxes do not ask for printing preferences, only for permission and at least one
// font to refer to.
bool CanReferDecoration(const SheetContext& c) { return c.permission != 0 && c.decorationFontCount > 0; }
bool CanReferBarcode(const SheetContext& c) { return c.permission != 0 && c.barcodeFontCount > 0; }

// Buttons have no value, so their rows carry only the enable rule. The two check boxes go through
// the context, where NewFont looks for them. The list boxes have no row here; FillFontList fills
// them.
const ControlBinding kControls[] = {
    {kNewDecoration, ControlKind::Button, 0, nullptr, nullptr, CanAdd},
    {kChangeDecoration, ControlKind::Button, 0, nullptr, nullptr, CanChangeDecoration},
    {kDeleteDecoration, ControlKind::Button, 0, nullptr, nullptr, CanChangeDecoration},
    {kDecorationReference, ControlKind::Check, 0, [](const SheetContext& c) { return (int)c.decoFontReference; },
     [](SheetContext& c, int v) { c.decoFontReference = v != 0 ? 1 : 0; }, CanReferDecoration},
    {kNewBarcode, ControlKind::Button, 0, nullptr, nullptr, CanAdd},
    {kChangeBarcode, ControlKind::Button, 0, nullptr, nullptr, CanChangeBarcode},
    {kDeleteBarcode, ControlKind::Button, 0, nullptr, nullptr, CanChangeBarcode},
    {kBarcodeReference, ControlKind::Check, 0, [](const SheetContext& c) { return (int)c.barFontReference; },
     [](SheetContext& c, int v) { c.barFontReference = v != 0 ? 1 : 0; }, CanReferBarcode},
};

// One of the two lists of the page, with its controls.
struct FontList {
  WORD list;
  WORD newButton;
  WORD changeButton;
  WORD deleteButton;
  WORD reference;
  WORD dialog;
  // Member pointers rather than addresses, so one constant table works with whichever context a
  // page has.
  int16_t SheetContext::*count;
  FontRecord* SheetContext::*records;
  // The count of the other list, needed because the ceiling covers both together.
  int16_t SheetContext::*otherCount;
  uint16_t SheetContext::*referenceFlag;
};

// Functions tell the two tables apart by address. Pass these objects themselves by reference: a
// copy of kBarcodeFonts would be treated as a decoration list.
const FontList kDecorationFonts = {kDecorationList,
                                   kNewDecoration,
                                   kChangeDecoration,
                                   kDeleteDecoration,
                                   kDecorationReference,
                                   kDecorationDialog,
                                   &SheetContext::decorationFontCount,
                                   &SheetContext::decorationFonts,
                                   &SheetContext::barcodeFontCount,
                                   &SheetContext::decoFontReference};
const FontList kBarcodeFonts = {kBarcodeList,
                                kNewBarcode,
                                kChangeBarcode,
                                kDeleteBarcode,
                                kBarcodeReference,
                                kBarcodeDialog,
                                &SheetContext::barcodeFontCount,
                                &SheetContext::barcodeFonts,
                                &SheetContext::decorationFontCount,
                                &SheetContext::barFontReference};

const WCHAR* ListText(const FontList& which, const FontRecord& record) {
  return &which == &kBarcodeFonts ? record.Bar.BarFontName : record.RecordName;
}

// Refills one list; a list that would pass the 70 fonts with the other one is
// cut there, and the fonts cut off are counted for the page to say.
void FillFontList(HWND page, SheetContext* context, const FontList& which) {
  SendDlgItemMessageW(page, which.list, LB_RESETCONTENT, 0, 0);
  // A reference into the context, so the cut below also changes what the enable rules and later
  // edits see.
  int16_t& count = context->*which.count;
  const FontRecord* records = context->*which.records;
  if (records == nullptr) count = 0;
  for (int i = 0; i < count; ++i) {
    // With 40 fonts in each list, the decoration list is filled first and stops at i = 30, since
    // 40 + 30 reaches 70. Its count becomes 30 and 10 are added to fontsLeftOut; the barcode list
    // then fits whole.
    if (context->*which.otherCount + i >= kFontArrayRecords) {
      context->fontsLeftOut += count - i;
      count = (int16_t)i;
      break;
    }
    WCHAR name[kNameCharacters + 1] = {};
    WideCopy(name, kNameCharacters + 1, ListText(which, records[i]));
    // Inserting at i keeps list positions equal to record indexes, which SelectedPosition depends
    // on. LB_INSERTSTRING does not sort, even in a list with the sort style.
    SendDlgItemMessageW(page, which.list, LB_INSERTSTRING, (WPARAM)i, (LPARAM)name);
  }
  if (count > 0) SendDlgItemMessageW(page, which.list, LB_SETCURSEL, 0, 0);
}

void ShowLimitText(HWND page, const SheetContext* context) {
  WCHAR format[256] = {};
  LoadMessageText(format, kStringLimit, 256);
  WCHAR text[512] = {};
  FormatStringNW(text, 512, format, kFontArrayRecords);
  // fontsLeftOut is added to and not reset by a refill, so the second line stays once a list has
  // been cut.
  if (context->fontsLeftOut > 0) {
    WCHAR leftOut[256] = {};
    LoadMessageText(format, kStringLeftOut, 256);
    FormatStringNW(leftOut, 256, format, (int)context->fontsLeftOut);
    WideAppend(text, 512, WSTR("\n"));
    WideAppend(text, 512, leftOut);
  }
  SetDlgItemTextW(page, kLimitText, text);
}

void InitCreateFontPage(HWND page, SheetContext* context) {
  WCHAR text[256] = {};
  LoadMessageText(text, kStringNoFocus, 256);
  SetDlgItemTextW(page, kHelpLineControl, text);
  context->helpRows = FindHelpTable(kPageId);
  // The lists come before the limit text and the controls: filling can lower the counts and raise
  // fontsLeftOut, and both later steps read those.
  FillFontList(page, context, kDecorationFonts);
  FillFontList(page, context, kBarcodeFonts);
  ShowLimitText(page, context);
  FillControls(page, kPageId, *context, kControls);
}

int SelectedPosition(HWND page, const FontList& which, const SheetContext* context) {
  // Without a usable selection the first record is taken. Callers make sure the list is not empty
  // before they use the result as an index.
  LRESULT s = SendDlgItemMessageW(page, which.list, LB_GETCURSEL, 0, 0);
  int count = context->*which.count;
  return s == LB_ERR || s < 0 || s >= count ? 0 : (int)s;
}

void NewFont(HWND page, SheetContext* context, const FontList& which) {
  int16_t& count = context->*which.count;
  FontRecord* records = context->*which.records;
  // Asked again here although the button follows the same rule. A total below the ceiling also
  // keeps records[count] within an array of kFontArrayRecords entries.
  if (records == nullptr || !CanAdd(*context)) return;
  context->fontEditMode = kFontEditNew;
  // The barcode dialog sets up a new record itself.
  if (&which == &kDecorationFonts) memset(&context->editFont, 0, sizeof context->editFont);
  // -1 means that the new font has no record it was started from.
  context->fontEditIndex = -1;
  // With the reference box checked, the selected font serves as the template for the new one.
  if (context->*which.referenceFlag != 0 && count > 0) {
    context->fontEditIndex = (int16_t)SelectedPosition(page, which, context);
    context->editFont = records[context->fontEditIndex];
    // The template's record name is dropped, so the new font does not start under the name of an
    // existing one.
    memset(context->editFont.RecordName, 0, sizeof context->editFont.RecordName);
  }
  if (RunFontDialog(page, which.dialog, context) == IDOK) {
    // The new record goes behind the last one. The count rises after the copy, and a cancelled
    // dialog changes neither.
    records[count] = context->editFont;
    count = (int16_t)(count + 1);
    NotifySheetChanged(page);
  }
}

void ChangeFont(HWND page, SheetContext* context, const FontList& which) {
  FontRecord* records = context->*which.records;
  if (records == nullptr || context->*which.count <= 0) return;
  int position = SelectedPosition(page, which, context);
  context->fontEditMode = kFontEditChange;
  context->fontEditIndex = (int16_t)position;
  // The dialog works on a copy, so cancelling leaves the stored record as it was.
  context->editFont = records[position];
  if (RunFontDialog(page, which.dialog, context) == IDOK) {
    records[position] = context->editFont;
    NotifySheetChanged(page);
  }
}

void DeleteFont(HWND page, SheetContext* context, const FontList& which) {
  int16_t& count = context->*which.count;
  FontRecord* records = context->*which.records;
  if (records == nullptr || count <= 0) return;
  int position = SelectedPosition(page, which, context);
  WCHAR text[256] = {};
  // The name comes first and the question text is appended to it. At most 31 characters are
  // copied, which leaves the rest of the 256 for the question.
  WideCopy(text, kNameCharacters + 1, ListText(which, records[position]));
  WCHAR question[128] = {};
  LoadMessageText(question, kStringDeleteQuestion, 128);
  WideAppend(text, 256, question);
  WCHAR caption[128] = {};
  GetWindowTextW(page, caption, 128);
  if (MessageBoxW(page, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  // Later records move down one place to keep the array without gaps. Deleting position 1 of 4
  // moves 2 and 3 to 1 and 2, then clears slot 3.
  for (int i = position; i + 1 < count; ++i) records[i] = records[i + 1];
  memset(&records[count - 1], 0, sizeof(FontRecord));
  count = (int16_t)(count - 1);
  NotifySheetChanged(page);
}

bool HandleCreateFontPage(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (msg != WM_COMMAND) return false;
  WORD id = LOWORD(wParam);
  WORD code = HIWORD(wParam);
  // The lists are tested by id because they have no row in kControls. For any other control the
  // message is left unhandled and result is not touched.
  if (id != kDecorationList && id != kBarcodeList && FindBinding(id, kControls, std::size(kControls)) == nullptr) {
    return false;
  }
  *result = FALSE;
  ShowHelpLine(page, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity);
  // A list only updates the help line; its selection is read when a button needs it.
  if (code != BN_CLICKED || id == kDecorationList || id == kBarcodeList) return true;
  // The ids left at this point are the four of each list, so whatever is not a decoration control
  // belongs to the barcode fonts.
  const FontList& which =
      (id == kNewDecoration || id == kChangeDecoration || id == kDeleteDecoration || id == kDecorationReference)
          ? kDecorationFonts
          : kBarcodeFonts;
  if (id == which.reference) {
    // Stored at once, since NewFont reads the flag from the context and a refill sets the box from
    // it.
    context->*which.referenceFlag = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
    return true;
  }
  if (id == which.newButton) NewFont(page, context, which);
  if (id == which.changeButton) ChangeFont(page, context, which);
  if (id == which.deleteButton) DeleteFont(page, context, which);
  // The refill runs after a cancelled dialog too. It selects the first font again and sets the
  // enable states by the new counts; the flag marks the page as initialising for just that time.
  context->pageInitialising = TRUE;
  InitCreateFontPage(page, context);
  context->pageInitialising = FALSE;
  return true;
}

// There is no function for reading or leaving the page, because every click has already written
// its outcome to the context.
const PageBehaviour kCreateFontPage = {kPageId, true, true, InitCreateFontPage, nullptr, nullptr, HandleCreateFontPage};

}  // namespace

INT_PTR CALLBACK CreateFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG && lParam != 0) {
    auto* context = (SheetContext*)((const PROPSHEETPAGEW*)lParam)->lParam;
    // The context pointer travels in the lParam of the property sheet page and is checked before
    // anything is written through it.
    if (IsValidSheetContext(context)) {
      // Cleared before the message is passed on, so the page opens with both reference boxes off
      // and no font left in the edit copy.
      memset(&context->editFont, 0, sizeof context->editFont);
      context->decoFontReference = 0;
      context->barFontReference = 0;
    }
  }
  return HandlePageMessage(kCreateFontPage, page, msg, wParam, lParam);
}

bool SaveCreateFontData(HANDLE printer, LPCWSTR printerName, int16_t decorationCount, int16_t barcodeCount,
                        const FontRecord* decorationFonts, const FontRecord* barcodeFonts) {
  // The buffer holds 70 records: whatever the lists hold, no more are copied.
  int decorations = decorationFonts == nullptr || decorationCount < 0 ? 0 : decorationCount;
  if (decorations > kFontArrayRecords) decorations = kFontArrayRecords;
  int barcodes = barcodeFonts == nullptr || barcodeCount < 0 ? 0 : barcodeCount;
  // Barcode fonts get what the decoration fonts leave: 50 and 30 are stored as 50 and 20.
  if (barcodes > kFontArrayRecords - decorations) barcodes = kFontArrayRecords - decorations;
  const int total = decorations + barcodes;
  OwnedGlobal<FontRecord> buffer = AllocOwnedGlobal<FontRecord>(sizeof(FontRecord) * kFontArrayRecords);
  if (buffer == nullptr) {
    // Without a buffer an empty set can still be stored, since it needs no records.
    if (total > 0) return false;
    // Two bytes are enough here: AccessCreateFontNumber returns 0 for a value of any size but six.
    const uint16_t zero = 0;
    SetPrinterDataBinary(printer, printerName, kCreateFontNumber, REG_BINARY, &zero, sizeof zero);
    SetPrinterDataBinary(printer, printerName, kCreateFontData, REG_BINARY, nullptr, 0);
    return true;
  }
  if (decorations > 0) memcpy(buffer.get(), decorationFonts, sizeof(FontRecord) * decorations);
  // Barcode records follow the decoration records directly, and the stored count is the total of
  // both.
  if (barcodes > 0) memcpy(buffer.get() + decorations, barcodeFonts, sizeof(FontRecord) * barcodes);
  AccessCreateFontNumber(printer, printerName, total, kAccessWrite);
  SetPrinterDataBinary(printer, printerName, kCreateFontData, REG_BINARY, buffer.get(),
                       (DWORD)(sizeof(FontRecord) * total));
  return true;
}

int AccessCreateFontNumber(HANDLE printer, LPCWSTR printerName, int count, int mode) {
  // The count is kept in 16 bits, and the driver version is stored beside it.
  CreateFontNumber value = {(uint16_t)count, GetDriverVersion(), 0};
  if (mode == kAccessWrite) {
    SetPrinterDataBinary(printer, printerName, kCreateFontNumber, REG_BINARY, &value, sizeof value);
    return 1;
  }
  DWORD stored = 0;
  // Cleared so that the write values set above cannot be taken for stored ones.
  memset(&value, 0, sizeof value);
  if (!ReadPrinterData(printer, printerName, kCreateFontNumber, &value, sizeof value, &stored) ||
      stored != sizeof value) {
    return 0;
  }
  return value.Count;
}

void SaveBarcodeTrueTypeFonts(HANDLE printer, LPCWSTR printerName, const FontRecord records[12]) {
  // All 12 records are written whatever they hold. The array size in the parameter is not enforced
  // by the language, so the caller must really have 12.
  SetPrinterDataBinary(printer, printerName, kBarcodeTrueTypeFont, REG_BINARY, records,
                       (DWORD)(sizeof(FontRecord) * kBarcodeTrueTypeRecords));
}
