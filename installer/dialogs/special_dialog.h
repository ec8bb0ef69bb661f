// SpecialDlg: the special settings of an install, the number of printers it
// creates and whether the language monitor is left out.
#pragma once

#include "afx/afxwin.h"
#include "installer/dialogs/main_dialog_ids.h"

// The most printers one install creates.
constexpr int kMaxPrinterCount = 100;

class SpecialDlg : public CDialog {
 public:
  // flag: InstallLanguageMonitor as it is now.
  SpecialDlg(int flag, CWnd* parent);

  // 1: install the language monitor; 0: "Not install Language Monitor".
  int GetInstallFlag() const { return flag_; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Takes a count of 1..100 into the application, else asks again.
  void OnOK() override;

  CButton NoLanguageMonitor;

  DECLARE_MESSAGE_MAP()

 private:
  int flag_;
};
