// CMyInitDlg: the start dialog, where the user chooses install or uninstall
// beside the licence agreement.
#pragma once

#include "afx/afxwin.h"

class CMyInitDlg : public CDialog {
 public:
  // The mode is read at the start (1 selects uninstall, anything else
  // install) and written at OK (0 install, 1 uninstall); osCode is unused.
  CMyInitDlg(int* osCode, int* setupMode, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CEdit licence_;
  int* osCode_;
  int* setupMode_;
};
