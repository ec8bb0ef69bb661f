// The port kind dialogs (templates 137 and 138).
#include "installer/dialogs/port_dialogs.h"

#include "installer/dialogs/port_choice_ids.h"

// Asks for one of two port kinds and writes the answer through the caller's pointer. The base
// class does all the work, and the derived dialogs supply only a template and a radio pair. Cancel
// leaves the caller's value as it was.
PortKindDialog::PortKindDialog(UINT templateId, int makerRadio, int normalRadio, int* result, int makerPorts,
                               CWnd* parent)
    : CDialog(templateId, parent),
      makerRadio_(makerRadio),
      normalRadio_(normalRadio),
      result_(result),
      makerPorts_(makerPorts) {}

void PortKindDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The maker's port is the recommended choice.
  if (!pDX->m_bSaveAndValidate) CheckRadioButton(makerRadio_, normalRadio_, makerRadio_);
}

// The base call comes first because it runs DoDataExchange, which checks the maker's radio.
// Without maker ports the choice is then moved to the normal radio.
BOOL PortKindDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (makerPorts_ == 0) {
    GetDlgItem(makerRadio_)->EnableWindow(FALSE);
    CheckDlgButton(makerRadio_, BST_UNCHECKED);
    CheckDlgButton(normalRadio_, BST_CHECKED);
  }
  return TRUE;
}

// The radios are read while the dialog is still open, before the base call ends it.
void PortKindDialog::OnOK() {
  if (IsDlgButtonChecked(makerRadio_) == BST_CHECKED) {
    *result_ = kMakerPort;
  } else if (IsDlgButtonChecked(normalRadio_) == BST_CHECKED) {
    *result_ = kNormalPort;
  }
  CDialog::OnOK();
}

comport::comport(int* result, int makerPorts, CWnd* parent)
    : PortKindDialog(IDD_SERIAL_PORT, IDC_SERIAL_MAKER_PORT, IDC_SERIAL_NORMAL_PORT, result, makerPorts, parent) {}

BEGIN_MESSAGE_MAP(Port, PortKindDialog)
ON_BN_CLICKED(IDOK, OnOK)
END_MESSAGE_MAP()

Port::Port(int* result, int makerPorts, CWnd* parent)
    : PortKindDialog(IDD_PARALLEL_PORT, IDC_PARALLEL_MAKER_PORT, IDC_PARALLEL_NORMAL_PORT, result, makerPorts, parent) {
}
