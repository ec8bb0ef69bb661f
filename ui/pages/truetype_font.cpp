// The TrueType-font page: the printer's two TrueType slots, each set up in
// the barcode-font dialog. It writes its own values at Apply and does not
// commit.
#include "platform/user.h"
#include "platform/wide.h"
#include "settings/font_records.h"
#include "settings/tables.h"
#include "ui/fields/units.h"
#include "ui/pages/create_font.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/launchers.h"
#include "ui/services/messages.h"
#include "ui/sheet/control_table.h"
#include "ui/sheet/pages.h"

namespace {

// Lists the two TrueType slots, lets the selected one be edited and writes the fonts at Apply. The
// SheetContext carries the state: EditSlot copies a slot into editFont, runs the font dialog on
// that copy and takes it back on OK. Until PSN_APPLY arrives the edits live only in the context's
// trueTypeFonts. The list row number is the slot number, so the filling order in
// InitTrueTypeFontPage and the index used by EditSlot must agree.
constexpr WORD kPageId = 157;
constexpr WORD kBarcodeDialog = 127;
constexpr WORD kSlotList = 1198;
constexpr WORD kSlotDetails = 1199;
constexpr WORD kBarcodeTrueTypeGroup = 1201;
constexpr WORD kBarcodeTrueTypeList = 1197;
constexpr WORD kBarcodeTrueTypeDetails = 1196;
constexpr UINT kStringNoFocus = 2970;
constexpr UINT kStringChooseFont = 2490;

// Only printing preferences set the slots up, for a user who may.
bool MayEdit(const SheetContext& c) { return c.uiMode == kUiModePreferences && c.permission != 0; }

// The slot list has no row here; InitTrueTypeFontPage enables it directly.
const ControlBinding kControls[] = {
    {kSlotDetails, ControlKind::Button, 0, nullptr, nullptr, MayEdit},
};

void InitTrueTypeFontPage(HWND page, SheetContext* context) {
  WCHAR text[256] = {};
  LoadMessageText(text, kStringNoFocus, 256);
  SetDlgItemTextW(page, kHelpLineControl, text);
  context->helpRows = FindHelpTable(kPageId);
  // The barcode TrueType fonts are never offered.
  HideControl(page, kBarcodeTrueTypeList);
  HideControl(page, kBarcodeTrueTypeGroup);
  HideControl(page, kBarcodeTrueTypeDetails);
  SendDlgItemMessageW(page, kSlotList, LB_RESETCONTENT, 0, 0);
  // Stored names count only as a pair. With a name in slot 0 and none in slot 1, both rows show
  // their TrueTypeDefaultTable names; the stored records stay as they are.
  bool named =
      context->trueTypeFonts[0].Deco.DecoFontName[0] != 0 && context->trueTypeFonts[1].Deco.DecoFontName[0] != 0;
  for (int i = 0; i < 2; ++i) {
    // A stored face name is cut at 31 characters if it lacks its terminator.
    WCHAR name[32] = {};
    WideCopy(name, 32, named ? context->trueTypeFonts[i].Deco.DecoFontName : TrueTypeDefaultTable[i]);
    // LB_INSERTSTRING does not sort, even in a list with the sort style, so row i stays slot i.
    SendDlgItemMessageW(page, kSlotList, LB_INSERTSTRING, (WPARAM)i, (LPARAM)name);
  }
  EnableWindow(GetDlgItem(page, kSlotList), TRUE);
  FillControls(page, kPageId, *context, kControls);
}

void EditSlot(HWND page, SheetContext* context) {
  LRESULT s = SendDlgItemMessageW(page, kSlotList, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives LB_ERR (-1) while nothing is selected; this check also keeps s within the
  // two-element array.
  if (s != 0 && s != 1) {
    ShowMessageById(page, kStringChooseFont, MB_ICONEXCLAMATION);
    return;
  }
  context->fontEditMode = kFontEditTrueType;
  context->fontEditIndex = (int16_t)s;
  // The dialog gets a copy, so any result but IDOK leaves the slot unchanged.
  context->editFont = context->trueTypeFonts[s];
  if (RunFontDialog(page, kBarcodeDialog, context) == IDOK) {
    context->trueTypeFonts[s] = context->editFont;
    NotifySheetChanged(page);
  }
  // The context has one helpRows pointer for whatever window is in use, so this page's rows are
  // set again after OK and Cancel alike.
  context->helpRows = FindHelpTable(kPageId);
}

bool HandleTrueTypeFontPage(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (msg == WM_NOTIFY && ((const NMHDR*)lParam)->code == PSN_APPLY) {
    bool loadsFonts = context->uiMode == kUiModeDocument || context->uiMode == kUiModePreferences;
    if (loadsFonts && context->permission) {
      // This set is written too, although its controls are hidden on this page.
      SaveBarcodeTrueTypeFonts(context->printer, context->printerName, context->barcodeTrueTypeFonts);
      WriteTrueTypeFontSlots(context->printer, context->printerName, context->trueTypeFonts);
      SaveCreateFontData(context->printer, context->printerName, context->decorationFontCount,
                         context->barcodeFontCount, context->decorationFonts, context->barcodeFonts);
    }
    // A dialog procedure hands a notification's answer back through DWLP_MSGRESULT; returning TRUE
    // alone would not carry it.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    *result = TRUE;
    return true;
  }
  if (msg != WM_COMMAND) return false;
  WORD id = LOWORD(wParam);
  if (id != kSlotList && id != kBarcodeTrueTypeList && id != kSlotDetails) return false;
  // Runs for every notification code of these controls, so a focus or selection change updates the
  // help as well as a click.
  ShowHelpLine(page, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity);
  if (id == kSlotDetails && HIWORD(wParam) == BN_CLICKED) EditSlot(page, context);
  *result = FALSE;
  return true;
}

const PageBehaviour kTrueTypeFontPage = {
    kPageId, false, false, InitTrueTypeFontPage, nullptr, nullptr, HandleTrueTypeFontPage};

}  // namespace

INT_PTR CALLBACK TrueTypeFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kTrueTypeFontPage, page, msg, wParam, lParam);
}
