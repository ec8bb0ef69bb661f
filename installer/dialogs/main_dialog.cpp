// The main dialog (template 102): construction, its port list, the two
// layouts and titles, the list of driver entries or of the printers to
// remove, the explanation line, the system menu's About box and the special
// settings. OnOK runs the sequence of the mode.
#include "installer/dialogs/main_dialog.h"

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/app/paths.h"
#include "installer/dialogs/about_dialog.h"
#include "installer/dialogs/messages.h"
#include "installer/dialogs/special_dialog.h"
#include "installer/services/maker_printer_list.h"
#include "installer/services/monitors.h"
#include "installer/services/spooler_buffer.h"

#include <cstring>
#include <memory>

char UsbHardwareIds[kUsbHardwareIdSlots][kUsbHardwareIdSize] = {};
int InstallLanguageMonitor = 1;

namespace {

// The window title of each system, in install and in uninstall mode.
struct TitleRow {
  int osCode;
  UINT install;
  UINT uninstall;
};
constexpr TitleRow kTitles[] = {
    {3, IDS_TITLE_INSTALL_2000, IDS_TITLE_UNINSTALL_2000},      {5, IDS_TITLE_INSTALL_XP, IDS_TITLE_UNINSTALL_XP},
    {6, IDS_TITLE_INSTALL_2003, IDS_TITLE_UNINSTALL_2003},      {7, IDS_TITLE_INSTALL_VISTA, IDS_TITLE_UNINSTALL_VISTA},
    {8, IDS_TITLE_INSTALL_2008, IDS_TITLE_UNINSTALL_2008},      {9, IDS_TITLE_INSTALL_7, IDS_TITLE_UNINSTALL_7},
    {10, IDS_TITLE_INSTALL_2008R2, IDS_TITLE_UNINSTALL_2008R2}, {11, IDS_TITLE_INSTALL_8, IDS_TITLE_UNINSTALL_8},
    {12, IDS_TITLE_INSTALL_2012, IDS_TITLE_UNINSTALL_2012},     {13, IDS_TITLE_INSTALL_81, IDS_TITLE_UNINSTALL_81},
    {14, IDS_TITLE_INSTALL_2012R2, IDS_TITLE_UNINSTALL_2012R2}, {15, IDS_TITLE_INSTALL_10, IDS_TITLE_UNINSTALL_10},
    {16, IDS_TITLE_INSTALL_2016, IDS_TITLE_UNINSTALL_2016},
};

// The title of the system and mode; "" for a system without a row.
CString WindowTitle(int osCode, int setupMode) {
  for (const TitleRow& row : kTitles) {
    if (row.osCode == osCode) return LoadText(setupMode == kSetupModeUninstall ? row.uninstall : row.install);
  }
  return CString();
}

// Copies a text into a hardware-id slot, cut to the slot.
void StoreHardwareId(int slot, const CString& id) {
  std::strncpy(UsbHardwareIds[slot], id, kUsbHardwareIdSize - 1);
  UsbHardwareIds[slot][kUsbHardwareIdSize - 1] = 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDrvSetupDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_LBN_SELCHANGE(IDC_PRINTER_LIST, OnSelchangePrinterList)
ON_LBN_SETFOCUS(IDC_PRINTER_LIST, OnSetfocusPrinterList)
ON_LBN_KILLFOCUS(IDC_PRINTER_LIST, OnKillfocusInput)
ON_EN_SETFOCUS(IDC_PRINTER_NAME, OnSetfocusPrinterName)
ON_EN_KILLFOCUS(IDC_PRINTER_NAME, OnKillfocusInput)
ON_BN_CLICKED(IDC_SPECIAL_SETTING, OnSpecialSetting)
ON_BN_CLICKED(IDCANCEL, OnClickedCancel)
END_MESSAGE_MAP()

CDrvSetupDlg::CDrvSetupDlg(CWnd* parent) : CDialog(IDD_DRVSETUP_DIALOG, parent) {
  if (theApp.ModelIndex == kDefaultModelIndex) {
    Icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_DRVSETUP));
    StoreHardwareId(0, LoadText(IDS_USB_HARDWARE_ID));
    StoreHardwareId(1, LoadText(IDS_USB_HARDWARE_ID_NONE));
  }
  Plan = InstallPlan();
  CurrentEntryIndex = -1;
  PortList.clear();
  PortCount = 0;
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
    // A port without a description keeps an empty entry, which no search finds.
    if (ports[i].pDescription == nullptr || ports[i].pDescription[0] == 0) continue;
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
  bool uninstall = theApp.SetupMode == kSetupModeUninstall;

  CMenu* systemMenu = GetSystemMenu(FALSE);
  if (systemMenu != nullptr) {
    CString about = LoadText(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      systemMenu->AppendMenu(MF_SEPARATOR);
      systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(Icon, TRUE);
  SetIcon(Icon, FALSE);
  // This model does not register a status monitor at start-up.
  if (theApp.ModelIndex == kDefaultModelIndex) GetDlgItem(IDC_STATUS_MONITOR_STARTUP)->ShowWindow(SW_HIDE);

  char directory[kPathBufferSize];
  GetAppDirectory(directory);
  CString title;
  if (ReadInstallPlan(&Plan, theApp.ModelIndex, theApp.SetupMode, directory) != 0) {
    if (uninstall &&
        MessageBox(LoadText(IDS_SAVED_SETTINGS_QUESTION), LoadText(IDS_CAUTION), MB_YESNO | MB_ICONQUESTION) != IDYES) {
      MessageBox(LoadText(IDS_SAVE_SETTINGS_FIRST), LoadText(IDS_CAUTION), MB_ICONWARNING);
      PostQuitMessage(0);
    }
    title = WindowTitle(theApp.OsCode, theApp.SetupMode);
  }

  for (int i = 0; i < kMaxDriverEntries && !Plan.DriverListTexts[i].IsEmpty(); ++i) {
    if (!uninstall) {
      PrinterList.AddString(Plan.DriverListTexts[i]);
      continue;
    }
    // The maker's printers that run on this entry's driver.
    MakerPrinterList printers;
    if (printers.Enumerate() != 0) {
      for (int n = 0; n < printers.MakerCount(); ++n) {
        if (std::strcmp(printers.GetDriverName(n), Plan.DriverListTexts[i]) == 0) {
          PrinterList.AddString(printers.GetPrinterName(n));
        }
      }
    }
    printers.free();
  }
  SetWindowText(title);

  CRect dialog;
  GetWindowRect(dialog);
  if (uninstall) {
    SetDlgItemText(IDC_LIST_LABEL, LoadText(IDS_UNINSTALL_LIST_LABEL));
    // Everything below the upper line (name, special setting, explanation)
    // belongs to the install only and is cut off.
    CRect line;
    GetDlgItem(IDC_UPPER_LINE)->GetWindowRect(line);
    MoveWindow(dialog.left, dialog.top, dialog.Width(), line.top - dialog.top);
  } else {
    MoveWindow(10, 0, dialog.Width(), dialog.Height());
  }
  Progress.SetPos(0);
  return TRUE;
}

void CDrvSetupDlg::OnSelchangePrinterList() {
  // In an extended-selection list this is the line with the focus.
  int index = PrinterList.GetCurSel();
  if (theApp.SetupMode == kSetupModeInstall && index >= 0 && index < kMaxDriverEntries) {
    CurrentEntryIndex = index;
    // The entry's name is the proposed printer name, all of it selected.
    SetDlgItemText(IDC_PRINTER_NAME, Plan.DriverListTexts[index]);
    SendDlgItemMessageA(m_hWnd, IDC_PRINTER_NAME, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(m_hWnd, IDC_PRINTER_NAME, EM_SCROLLCARET, 0, 0);
    // One driver entry is installed at a time.
    if (PrinterList.GetSelCount() > 1) {
      PrinterList.SetSel(-1, FALSE);
      PrinterList.SetSel(index, TRUE);
    }
  }
  Invalidate();
}

void CDrvSetupDlg::OnSetfocusPrinterList() { ShowExplanation(IDS_EXPLAIN_PRINTER_LIST); }

void CDrvSetupDlg::OnSetfocusPrinterName() { ShowExplanation(IDS_EXPLAIN_PRINTER_NAME); }

void CDrvSetupDlg::OnKillfocusInput() { ShowExplanation(IDS_EXPLAIN_NONE); }

void CDrvSetupDlg::OnSpecialSetting() {
  auto dialog = std::make_unique<SpecialDlg>(InstallLanguageMonitor, this);
  if (dialog->DoModal() == IDOK) InstallLanguageMonitor = dialog->GetInstallFlag();
}

void CDrvSetupDlg::OnSysCommand(UINT id, LPARAM lParam) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CWnd::OnSysCommand(id, lParam);
}

void CDrvSetupDlg::OnPaint() {
  if (!IsIconic()) {
    CWnd::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
  int iconWidth = GetSystemMetrics(SM_CXICON);
  int iconHeight = GetSystemMetrics(SM_CYICON);
  CRect client;
  GetClientRect(client);
  DrawIcon(dc.GetSafeHdc(), (client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2, Icon);
}

HCURSOR CDrvSetupDlg::OnQueryDragIcon() { return (HCURSOR)Icon; }

void CDrvSetupDlg::OnOK() {
  if (theApp.SetupMode == kSetupModeUninstall) {
    RunUninstallSequence();
  } else {
    RunInstallSequence();
  }
}

void CDrvSetupDlg::OnClickedCancel() { OnCancel(); }
