// The page table of the sheets and the behaviour every page shares.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

// One page of the table, in the order the sheet shows them.
struct SheetPage {
  WORD dialogId;
  DLGPROC procedure;
};

// The seven pages: Version (145), Paper (111), Operation mode (110),
// Extended processing (117), Created fonts (129), Utility (102) and
// TrueType fonts (157).
const SheetPage (&SheetPages())[7];

// What a page adds to the common behaviour; NULL members do nothing.
struct PageBehaviour {
  WORD dialogId;
  bool storesContext;  // DWLP_USER holds the context rather than the page record
  bool commitsAtApply;
  void (*fill)(HWND page, SheetContext* context);
  void (*read)(HWND page, SheetContext* context);
  // PSN_KILLACTIVE: false keeps the user on the page (the page has said why).
  bool (*leave)(HWND page, SheetContext* context);
  // The page's own messages, before the common behaviour; true when the page
  // handled the message and *result is the answer, false to go on with the
  // common behaviour (a page may act and still return false).
  bool (*handle)(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result);
};

// The common page behaviour: WM_INITDIALOG, PSN_SETACTIVE, PSN_KILLACTIVE,
// PSN_APPLY, PSN_RESET and the change notice of a control.
INT_PTR HandlePageMessage(const PageBehaviour& behaviour, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// The context of a page window; NULL for a window without a valid one.
SheetContext* PageContext(HWND page, const PageBehaviour& behaviour);

// The sub-dialogs the pages open get the sheet context as their
// WM_INITDIALOG parameter. BeginSheetDialog keeps it in DWLP_USER and fills
// the controls while pageInitialising is set; false for a context that is not
// valid. SheetDialogContext gives it back, NULL when the dialog has none.
bool BeginSheetDialog(HWND dialog, LPARAM lParam, void (*fill)(HWND dialog, SheetContext* context));
SheetContext* SheetDialogContext(HWND dialog);

INT_PTR CALLBACK VersionPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PaperPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OperationModePageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ExtendedPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CreateFontPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UtilityPageProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK TrueTypeFontPageProc(HWND, UINT, WPARAM, LPARAM);
