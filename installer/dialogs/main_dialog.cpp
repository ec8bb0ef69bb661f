// The main dialog (template 102): construction, its port list, the driver
// entries in the list, and OnOK, which runs the sequence of the mode.
#include "installer/dialogs/main_dialog.h"

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/app/paths.h"
#include "installer/dialogs/messages.h"
#include "installer/services/monitors.h"
#include "installer/services/spooler_buffer.h"

char UsbHardwareIds[kUsbHardwareIdSlots][kUsbHardwareIdSize] = {};
int InstallLanguageMonitor = 1;

BEGIN_MESSAGE_MAP(CDrvSetupDlg, CDialog)
ON_LBN_SELCHANGE(IDC_PRINTER_LIST, OnSelchangePrinterList)
ON_BN_CLICKED(IDCANCEL, OnClickedCancel)
END_MESSAGE_MAP()

CDrvSetupDlg::CDrvSetupDlg(CWnd* parent) : CDialog(IDD_DRVSETUP_DIALOG, parent) {
  CurrentEntryIndex = -1;
  BuildPortList();
}

CDrvSetupDlg::~CDrvSetupDlg() = default;

void CDrvSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, Progress);
  DDX_Control(pDX, IDOK, OkButton);
  DDX_Control(pDX, IDCANCEL, CancelButton);
  DDX_Control(pDX, IDC_STATUS_LINE, StatusLine);
  DDX_Control(pDX, IDC_PRINTER_LIST, PrinterList);
}

void CDrvSetupDlg::BuildPortList() {
  PortList.clear();
  PortCount = 0;
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
  if (ports == nullptr) return;
  PortList.resize(count);
  for (DWORD i = 0; i < count; ++i) {
    if (ports[i].pDescription == nullptr) continue;
    CString entry = ports[i].pPortName != nullptr ? ports[i].pPortName : "";
    entry += "(";
    entry += ports[i].pDescription;
    entry += ")";
    PortList[i] = entry;
  }
  PortCount = count;
}

int CDrvSetupDlg::ReloadSection(const CString& section) {
  char directory[kPathBufferSize];
  GetAppDirectory(directory);
  return ReadDriverSection(&Plan, section, directory, theApp.InterfaceKinds);
}

void CDrvSetupDlg::ShowExplanation(UINT id) { SetDlgItemText(IDC_EXPLANATION, LoadText(id)); }

void CDrvSetupDlg::SetStatus(UINT id) { StatusLine.SetWindowText(id == 0 ? "" : (const char*)LoadText(id)); }

void CDrvSetupDlg::SetProgress(int position) { Progress.SetPos(position); }

BOOL CDrvSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  char directory[kPathBufferSize];
  GetAppDirectory(directory);
  if (ReadInstallPlan(&Plan, theApp.ModelIndex, theApp.SetupMode, directory) != 0) {
    for (int i = 0; i < kMaxDriverEntries && !Plan.DriverListTexts[i].IsEmpty(); ++i) {
      PrinterList.AddString(Plan.DriverListTexts[i]);
    }
  }
  Progress.SetPos(0);
  return TRUE;
}

void CDrvSetupDlg::OnSelchangePrinterList() {
  int index = PrinterList.GetCurSel();
  if (theApp.SetupMode == kSetupModeInstall && index != -1) {
    CurrentEntryIndex = index;
    SetDlgItemText(IDC_PRINTER_NAME, Plan.DriverListTexts[index]);
  }
  Invalidate();
}

void CDrvSetupDlg::OnOK() {
  if (theApp.SetupMode == kSetupModeUninstall) {
    RunUninstallSequence();
  } else {
    RunInstallSequence();
  }
}

void CDrvSetupDlg::OnClickedCancel() { OnCancel(); }
void CDrvSetupDlg::OnSysCommand(UINT id, LPARAM lParam) { CWnd::OnSysCommand(id, lParam); }
void CDrvSetupDlg::OnPaint() { CWnd::OnPaint(); }
HCURSOR CDrvSetupDlg::OnQueryDragIcon() { return (HCURSOR)Icon; }
void CDrvSetupDlg::OnSetfocusPrinterList() {}
void CDrvSetupDlg::OnSetfocusPrinterName() {}
void CDrvSetupDlg::OnKillfocusInput() {}
void CDrvSetupDlg::OnSpecialSetting() {}
