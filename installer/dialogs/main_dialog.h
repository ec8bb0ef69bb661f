// CDrvSetupDlg: the installer's main window. In install mode the user picks a
// driver entry and names the printer; in uninstall mode the user sees the
// maker's printers of the package's drivers. "To next" runs the install or
// the uninstall sequence inside OnOK.
#pragma once

#include "afx/afxwin.h"
#include "installer/dialogs/main_dialog_ids.h"
#include "installer/plan/install_plan.h"

#include <vector>

// Slots of USB hardware ids, 30 bytes each, of the model's driver entries.
constexpr int kUsbHardwareIdSlots = 3;
constexpr int kUsbHardwareIdSize = 30;
extern char UsbHardwareIds[kUsbHardwareIdSlots][kUsbHardwareIdSize];
// 1: the language monitor and the port monitors are installed (the default);
// 0 after "Not install Language Monitor" in the special settings.
extern int InstallLanguageMonitor;

class CDrvSetupDlg : public CDialog {
 public:
  explicit CDrvSetupDlg(CWnd* parent = nullptr);
  ~CDrvSetupDlg() override;

  // Rebuilds PortList and PortCount from the local spooler's ports.
  void BuildPortList();
  // Sets the explanation line to a string-table text.
  void ShowExplanation(UINT id);
  // The step texts and positions the sequences show.
  void SetStatus(UINT id);  // 0 empties the line
  void SetProgress(int position);

  // ---- install sequence
  void RunInstallSequence();
  int InstallPortMonitors();
  int InstallWdmDrivers();
  int InstallPrinterDriver(int* nameClash);
  short GetNextPrinterNumber();
  void WritePrinterDriverDefaults();
  void WriteDriverVersionValue();

  // ---- fonts
  int InstallBarcodeFonts();
  int InstallTrueTypeFont(const char* file, const char* source, const char* target, const char* face);
  int IsFontInstalled(int entry);

  // ---- uninstall sequence
  void RunUninstallSequence();
  int PreparePrintersForRemoval(int osCode);
  int RemovePrintersAndDriver(int osCode);
  int RemovePortMonitors(int osCode);
  int RemoveLanguageMonitor();

  // The driver INI's entries and the section loaded last; the sequences
  // reload sections through ReloadSection.
  int ReloadSection(const CString& section);

  CProgressCtrl Progress;
  CButton OkButton;
  CButton CancelButton;
  CStatic StatusLine;
  std::vector<CString> PortList;  // "port(description)", or "" without description
  UINT PortCount = 0;
  HICON Icon = nullptr;
  CString PrinterName;
  InstallPlan Plan;
  int CurrentEntryIndex = -1;
  int PartialUninstall = 0;
  std::vector<CString> RecordedInstanceIds;
  std::vector<CString> RecordedQueueIds;
  CListBox PrinterList;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // The install or the uninstall sequence, by the application's mode.
  void OnOK() override;

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnSelchangePrinterList();
  void OnSetfocusPrinterList();
  void OnSetfocusPrinterName();
  void OnKillfocusInput();
  void OnSpecialSetting();
  void OnClickedCancel();

  DECLARE_MESSAGE_MAP()
};
