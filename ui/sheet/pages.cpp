// The page table and the behaviour common to all pages. Each page's own
// controls and procedure are in ui/pages/, one file a page.
#include "ui/sheet/pages.h"

#include "platform/comctl.h"
#include "settings/font_records.h"
#include "settings/os_version.h"
#include "ui/fields/units.h"
#include "ui/pages/create_font.h"
#include "ui/services/help_line.h"

namespace {

// OsVersionCode from which pages tell the sheet about a change (Windows 2000).
constexpr int kOsTellsSheetOfChanges = 103;

bool IsChangeNotice(WPARAM wParam) {
  switch (HIWORD(wParam)) {
    case EN_CHANGE:
    case CBN_SELCHANGE:  // LBN_SELCHANGE has the same code
      return true;
    case BN_CLICKED:
      // OK and Cancel are clicks too, but they do not edit a setting.
      return LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL;
    default:
      return false;
  }
}

// A control that gets the focus shows its help line.
bool IsFocusNotice(WPARAM wParam) {
  UINT code = HIWORD(wParam);
  return code == EN_SETFOCUS || code == CBN_SETFOCUS || code == BN_SETFOCUS;
}

// PSN_APPLY of a page: the sheet's result and, where the mode loads them,
// the TrueType slots. Every page hears PSN_APPLY, but one OK or Apply stores
// once.
void ApplyPage(const PageBehaviour& behaviour, SheetContext* context) {
  // The flag is cleared when a page is left, so the first committing page of a round stores and
  // the others return here.
  if (!behaviour.commitsAtApply || context->committedThisApply) return;
  context->committedThisApply = TRUE;
  CommitSheetResult(context);
  bool loadsFonts = context->uiMode == kUiModeDocument || context->uiMode == kUiModePreferences;
  // The font data is written only with permission, whereas CommitSheetResult above is called
  // either way.
  if (loadsFonts && context->permission) {
    WriteTrueTypeFontSlots(context->printer, context->printerName, context->trueTypeFonts);
    SaveCreateFontData(context->printer, context->printerName, context->decorationFontCount, context->barcodeFontCount,
                       context->decorationFonts, context->barcodeFonts);
  }
}

}  // namespace

const SheetPage (&SheetPages())[7] {
  static const SheetPage pages[7] = {
      {145, VersionPageProc},    {111, PaperPageProc},   {110, OperationModePageProc}, {117, ExtendedPageProc},
      {129, CreateFontPageProc}, {102, UtilityPageProc}, {157, TrueTypeFontPageProc},
  };
  return pages;
}

SheetContext* PageContext(HWND page, const PageBehaviour& behaviour) {
  LONG_PTR stored = GetDialogContext(page);
  SheetContext* context = nullptr;
  // DWLP_USER has two layouts, and the page must pass the same behaviour here as at WM_INITDIALOG;
  // otherwise a context would be read as a PROPSHEETPAGEW or the reverse. Messages that arrive
  // before WM_INITDIALOG find 0 there, and no page record is read.
  if (behaviour.storesContext) {
    context = (SheetContext*)stored;
  } else if (stored != 0) {
    context = (SheetContext*)((const PROPSHEETPAGEW*)stored)->lParam;
  }
  return IsValidSheetContext(context) ? context : nullptr;
}

INT_PTR HandlePageMessage(const PageBehaviour& behaviour, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* psp = (const PROPSHEETPAGEW*)lParam;
    SheetContext* context = psp != nullptr ? (SheetContext*)psp->lParam : nullptr;
    if (!IsValidSheetContext(context)) return TRUE;
    SetDialogContext(page, DWLP_USER, behaviour.storesContext ? (LONG_PTR)context : (LONG_PTR)psp);
    // Filling an edit makes it send EN_CHANGE. While this is set WM_COMMAND does not pass that on,
    // so merely opening a page does not mark the sheet as changed.
    context->pageInitialising = TRUE;
    if (behaviour.fill != nullptr) behaviour.fill(page, context);
    context->helpRows = FindHelpTable(behaviour.dialogId);
    context->pageInitialising = FALSE;
    return TRUE;
  }
  SheetContext* context = PageContext(page, behaviour);
  if (context == nullptr) return FALSE;
  INT_PTR result = FALSE;
  // Runs ahead of the common handling, so a page can replace the answer to any message that
  // follows initialisation.
  if (behaviour.handle != nullptr && behaviour.handle(page, context, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_NOTIFY: {
      const NMHDR* hdr = (const NMHDR*)lParam;
      switch (hdr->code) {
        case PSN_SETACTIVE:
          // Another page may have changed the settings.
          context->pageInitialising = TRUE;
          if (behaviour.fill != nullptr) behaviour.fill(page, context);
          context->pageInitialising = FALSE;
          SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_KILLACTIVE:
          // Asked before anything is read: a refusal leaves the working settings and the commit
          // flag untouched. TRUE in DWLP_MSGRESULT keeps the page active.
          if (behaviour.leave != nullptr && !behaviour.leave(page, context)) {
            SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
            return TRUE;
          }
          if (behaviour.read != nullptr) behaviour.read(page, context);
          // Must follow read, so that it works with the values the page has just stored.
          RefreshPublicDevMode(context);
          // A new OK or Apply round begins with the page being left.
          context->committedThisApply = FALSE;
          // A dialog procedure's return value only says that the notification was handled; the
          // property sheet takes the answer from DWLP_MSGRESULT.
          SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
          return TRUE;
        case PSN_APPLY:
          // The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so the controls
          // have already been read and only storing is left.
          ApplyPage(behaviour, context);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
          return TRUE;
        case PSN_RESET:
          return FALSE;
        default:
          return FALSE;
      }
    }
    case WM_COMMAND:
      if (IsFocusNotice(wParam)) {
        // The page's counts and offsets are quoted as plain numbers.
        ShowHelpLine(page, context->helpRows, LOWORD(wParam), kUnitPlain, context->working.Printer.HeadDensity);
      } else if (!context->pageInitialising && IsChangeNotice(wParam)) {
        NotifySheetChanged(page);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

bool NotifySheetChanged(HWND page) {
  // PSM_CHANGED enables the Apply button. The page's parent must be the property sheet itself. The
  // result is true even when nothing is sent.
  if (GetOsVersionCode() >= kOsTellsSheetOfChanges) SendMessageW(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
  return true;
}

bool NotifySheetChangedNoPage(HWND window) {
  // The same message without a page handle; the window's parent must still be the sheet.
  if (GetOsVersionCode() >= kOsTellsSheetOfChanges) SendMessageW(GetParent(window), PSM_CHANGED, 0, 0);
  return true;
}

void SetDialogContext(HWND window, int index, LONG_PTR value) { SetWindowLongPtrW(window, index, value); }

LONG_PTR GetDialogContext(HWND window) { return GetWindowLongPtrW(window, DWLP_USER); }

bool BeginSheetDialog(HWND dialog, LPARAM lParam, void (*fill)(HWND dialog, SheetContext* context)) {
  auto* context = (SheetContext*)lParam;
  // On false nothing is stored and fill does not run.
  if (!IsValidSheetContext(context)) return false;
  SetDialogContext(dialog, DWLP_USER, (LONG_PTR)context);
  context->pageInitialising = TRUE;
  fill(dialog, context);
  context->pageInitialising = FALSE;
  return true;
}

SheetContext* SheetDialogContext(HWND dialog) {
  auto* context = (SheetContext*)GetDialogContext(dialog);
  return IsValidSheetContext(context) ? context : nullptr;
}

INT_PTR RunModalDialog(HINSTANCE instance, HWND parent, WORD dialogId, DLGPROC procedure, LPARAM lParam) {
  // Returns only when the dialog has closed, with the value given to EndDialog, or -1 if it could
  // not be created. For a dialog that uses BeginSheetDialog, lParam must be the sheet context.
  return DialogBoxParamW(instance, MAKEINTRESOURCEW(dialogId), parent, procedure, lParam);
}
