// The reference-paper dialog (121): the registered paper whose values the
// free-size paper being edited takes over.
#include "platform/user.h"
#include "ui/caps/tables.h"
#include "ui/dialogs/paper_registration.h"

namespace {

// Offers the registered papers by name and hands back the index of the chosen one in
// context->referencePaperIndex. Rows are added in paper order, so the row number doubles as the
// paper index and the list must keep its insertion order.
constexpr int kPaperList = 1113;

}  // namespace

INT_PTR CALLBACK ReferencePaperDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* context = (SheetContext*)lParam;
    if (!IsValidSheetContext(context)) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    SetDialogContext(dialog, DWLP_USER, (LONG_PTR)context);
    // Set before any choice, so Cancel leaves -1 too. The close box ends with IDOK, so the index,
    // not the dialog result, tells whether a paper was chosen.
    context->referencePaperIndex = -1;
    int count = context->working.Printer.PaperNum;
    for (int i = 0; i < count && i < kMaxPapers; ++i) {
      WCHAR name[kPaperNameChars] = {};
      GetPaperName(&context->working, i, name);
      SendDlgItemMessageW(dialog, kPaperList, CB_ADDSTRING, 0, (LPARAM)name);
    }
    SendDlgItemMessageW(dialog, kPaperList, CB_SETCURSEL, 0, 0);
    return TRUE;
  }
  auto* context = (SheetContext*)GetDialogContext(dialog);
  if (!IsValidSheetContext(context)) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected, so OK on an empty list
        // also means no paper.
        context->referencePaperIndex = (int16_t)SendDlgItemMessageW(dialog, kPaperList, CB_GETCURSEL, 0, 0);
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    case WM_CLOSE:
      // Closed without a choice: the index stays -1.
      EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}
