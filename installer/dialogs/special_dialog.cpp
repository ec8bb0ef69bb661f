// The special-settings dialog (template 140).
#include "installer/dialogs/special_dialog.h"

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/dialogs/messages.h"

#include <cstdlib>

// Edits the printer count and the language monitor choice. An accepted count goes straight into
// theApp, while the choice stays in flag_ for the caller to fetch after DoModal. Cancel changes
// neither.
BEGIN_MESSAGE_MAP(SpecialDlg, CDialog)
END_MESSAGE_MAP()

SpecialDlg::SpecialDlg(int flag, CWnd* parent) : CDialog(IDD_SPECIAL, parent), flag_(flag) {}

void SpecialDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NO_LANGUAGE_MONITOR, NoLanguageMonitor);
  // The count is read back by OnOK, which checks its range itself.
  if (!pDX->m_bSaveAndValidate) SetDlgItemInt(IDC_PRINTER_COUNT, (UINT)theApp.PrinterCount, FALSE);
}

BOOL SpecialDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Only the default model gets its box enabled and set from flag_; for others it keeps the
  // template's state.
  if (theApp.ModelIndex == kDefaultModelIndex) {
    NoLanguageMonitor.EnableWindow(TRUE);
    NoLanguageMonitor.SetCheck(flag_ == 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  return TRUE;
}

void SpecialDlg::OnOK() {
  CString text;
  GetDlgItemText(IDC_PRINTER_COUNT, text);
  // atoi gives 0 for empty or non-numeric text, so the range check refuses that too; 100 passes
  // and 101 does not.
  int count = std::atoi(text);
  if (count < 1 || count > kMaxPrinterCount) {
    CString message;
    message.Format(LoadText(IDS_COUNT_RANGE), kMaxPrinterCount);
    MessageBox(message, LoadText(IDS_COUNT_CAPTION), MB_ICONERROR);
    GetDlgItem(IDC_PRINTER_COUNT)->SetFocus();
    SendDlgItemMessageA(m_hWnd, IDC_PRINTER_COUNT, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(m_hWnd, IDC_PRINTER_COUNT, EM_SCROLLCARET, 0, 0);
    // Returning without the base OnOK keeps the dialog open for another try.
    return;
  }
  theApp.PrinterCount = count;
  bool leaveOut = NoLanguageMonitor.GetCheck() == BST_CHECKED;
  CDialog::OnOK();
  flag_ = leaveOut ? 0 : 1;
}
