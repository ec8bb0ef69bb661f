// CAboutDlg: the About box the system menu opens, with the model's icon and
// the tool's version text.
#pragma once

#include "afx/afxwin.h"
#include "installer/dialogs/main_dialog_ids.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

 protected:
  // FALSE, with nothing changed, for a model without a row.
  BOOL OnInitDialog() override;
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
