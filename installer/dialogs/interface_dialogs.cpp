// The interface dialogs (templates 136 and 169).
#include "installer/dialogs/interface_dialogs.h"

#include "installer/app/app.h"
#include "installer/app/os_version.h"
#include "installer/dialogs/messages.h"
#include "installer/dialogs/port_choice_ids.h"

namespace {

// Lets the user choose the printer's interface in one of two dialogs, with or without a USB radio.
// On opening, each dialog enables the radios that match the application's InterfaceKinds, then
// narrows them by makerPorts_. OnNext writes the checked choice through result_, which points to
// the caller's int and so must stay valid while the dialog runs.
struct InterfaceRadio {
  UINT kindName;  // string id of the kind name
  int radio;
};

// Disables every radio of the table, then enables those whose kind name
// one of the first four interface kinds of the driver's entry equals.
void EnableListedInterfaces(CWnd* dialog, const InterfaceRadio* radios, int count) {
  // GetDlgItem's result is used directly, so a table may name only radios that its own dialog has.
  for (int i = 0; i < count; ++i) dialog->GetDlgItem(radios[i].radio)->EnableWindow(FALSE);
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < count; ++i) {
      // The comparison is exact, including case, against the string table's text.
      if (theApp.InterfaceKinds[k] == LoadText(radios[i].kindName)) {
        dialog->GetDlgItem(radios[i].radio)->EnableWindow(TRUE);
      }
    }
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(Inter, CDialog)
ON_BN_CLICKED(IDC_NEXT, OnNext)
END_MESSAGE_MAP()

Inter::Inter(int* result, int makerPorts, CWnd* parent)
    : CDialog(IDD_INTER, parent), result_(result), makerPorts_(makerPorts) {}

void Inter::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INTERFACE_LAN, LanButton);
}

BOOL Inter::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches LanButton to its control; the uses of
  // LanButton below depend on that.
  CDialog::OnInitDialog();
  CheckRadioButton(IDC_INTERFACE_SERIAL, IDC_INTERFACE_USB, IDC_INTERFACE_SERIAL);
  static const InterfaceRadio kRadios[] = {{IDS_KIND_COM, IDC_INTERFACE_SERIAL},
                                           {IDS_KIND_LPT, IDC_INTERFACE_PARALLEL},
                                           {IDS_KIND_LAN, IDC_INTERFACE_LAN},
                                           {IDS_KIND_USB, IDC_INTERFACE_USB}};
  EnableListedInterfaces(this, kRadios, 4);
  // This has to follow the table, which would otherwise enable the radios again: with makerPorts_
  // 0, LAN and USB stay disabled even when the driver's entry lists them.
  if (makerPorts_ == 0) {
    LanButton.EnableWindow(FALSE);
    GetDlgItem(IDC_INTERFACE_USB)->EnableWindow(FALSE);
  }
  LanButton.SetWindowText(LoadText(IDS_LAN_INTERFACE));
  return TRUE;
}

// Writes the result before OnOK ends the dialog with IDOK. With no radio checked, *result_ keeps
// the value the caller gave it.
void Inter::OnNext() {
  if (IsDlgButtonChecked(IDC_INTERFACE_SERIAL) == BST_CHECKED) {
    *result_ = kInterfaceSerial;
  } else if (IsDlgButtonChecked(IDC_INTERFACE_PARALLEL) == BST_CHECKED) {
    *result_ = kInterfaceParallel;
  } else if (IsDlgButtonChecked(IDC_INTERFACE_LAN) == BST_CHECKED) {
    *result_ = kInterfaceLan;
  } else if (IsDlgButtonChecked(IDC_INTERFACE_USB) == BST_CHECKED) {
    *result_ = kInterfaceUsb;
  }
  CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(Inter_NoUsb, CDialog)
ON_BN_CLICKED(IDC_NEXT, OnNext)
ON_BN_CLICKED(IDC_END, OnEnd)
END_MESSAGE_MAP()

Inter_NoUsb::Inter_NoUsb(int* result, int makerPorts, CWnd* parent)
    : CDialog(IDD_INTER_NOUSB, parent), result_(result), makerPorts_(makerPorts) {}

void Inter_NoUsb::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INTERFACE_LAN, LanButton);
  DDX_Control(pDX, IDC_USB_NOTE, UsbNote);
}

BOOL Inter_NoUsb::OnInitDialog() {
  // Attaches LanButton and UsbNote through DoDataExchange, so it comes before both are used.
  CDialog::OnInitDialog();
  CheckRadioButton(IDC_INTERFACE_SERIAL, IDC_INTERFACE_LAN, IDC_INTERFACE_SERIAL);
  static const InterfaceRadio kRadios[] = {
      {IDS_KIND_COM, IDC_INTERFACE_SERIAL}, {IDS_KIND_LPT, IDC_INTERFACE_PARALLEL}, {IDS_KIND_LAN, IDC_INTERFACE_LAN}};
  EnableListedInterfaces(this, kRadios, 3);
  // Applied after the table for the same reason as in Inter; here LAN is the one radio it takes
  // away.
  if (makerPorts_ == 0) LanButton.EnableWindow(FALSE);
  LanButton.SetWindowText(LoadText(IDS_LAN_INTERFACE));
  // Only the XP and Vista codes select the older note; Server 2003 and Server 2008 have codes of
  // their own and get the other one.
  bool older = theApp.OsCode == kOsWindowsXp || theApp.OsCode == kOsVista;
  UsbNote.SetWindowText(LoadText(older ? IDS_USB_NOTE_OLDER : IDS_USB_NOTE));
  return TRUE;
}

void Inter_NoUsb::OnNext() {
  if (IsDlgButtonChecked(IDC_INTERFACE_SERIAL) == BST_CHECKED) {
    *result_ = kInterfaceSerial;
  } else if (IsDlgButtonChecked(IDC_INTERFACE_PARALLEL) == BST_CHECKED) {
    *result_ = kInterfaceParallel;
  } else if (IsDlgButtonChecked(IDC_INTERFACE_LAN) == BST_CHECKED) {
    *result_ = kInterfaceLan;
  }
  CDialog::OnOK();
}

// Ends the dialog with the same IDOK as OnNext and leaves *result_ unwritten, so a caller must
// look at EndChosen to tell the two buttons apart.
void Inter_NoUsb::OnEnd() {
  EndChosen = 1;
  CDialog::OnOK();
}
