// The start dialog (template 132).
#include "installer/dialogs/start_dialog.h"

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/resource.h"

// Shows the licence text and lets the user pick install or uninstall. The caller's mode presets
// the radios and is overwritten only at OK, so Cancel leaves it unchanged.
CMyInitDlg::CMyInitDlg(int* osCode, int* setupMode, CWnd* parent)
    : CDialog(IDD_START, parent), osCode_(osCode), setupMode_(setupMode) {}

void CMyInitDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LICENCE_TEXT, licence_);
}

BOOL CMyInitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString title, licence;
  // The title id is an offset from the first one, so the titles must stay consecutive and in model
  // order.
  title.LoadString(IDS_MODEL_TITLE_FIRST + theApp.ModelIndex, AfxGetResourceHandle());
  SetWindowText(title);
  licence.LoadString(IDS_LICENCE, AfxGetResourceHandle());
  licence_.SetWindowText(licence);
  CheckRadioButton(IDC_MODE_INSTALL, IDC_MODE_UNINSTALL,
                   *setupMode_ == kSetupModeUninstall ? IDC_MODE_UNINSTALL : IDC_MODE_INSTALL);
  return TRUE;
}

// Uninstall is the result whenever the install radio is not checked.
void CMyInitDlg::OnOK() {
  *setupMode_ = IsDlgButtonChecked(IDC_MODE_INSTALL) == BST_CHECKED ? kSetupModeInstall : kSetupModeUninstall;
  CDialog::OnOK();
}
