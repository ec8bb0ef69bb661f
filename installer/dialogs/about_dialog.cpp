// The About box (template 100).
#include "installer/dialogs/about_dialog.h"

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/dialogs/messages.h"

// Fills the About box with its icon and text when the dialog opens, and hands wheel messages to
// the default handling.
BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
END_MESSAGE_MAP()

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (theApp.ModelIndex != kDefaultModelIndex) return FALSE;
  // LoadIconA returns a shared icon, so it needs no DestroyIcon.
  HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_DRVSETUP));
  SendDlgItemMessageA(m_hWnd, IDC_ABOUT_ICON, STM_SETICON, (WPARAM)icon, 0);
  SetDlgItemText(IDC_ABOUT_TEXT, LoadText(IDS_ABOUT_TEXT));
  return TRUE;
}

LRESULT CAboutDlg::OnMouseWheel(WPARAM wParam, LPARAM lParam) { return Default(); }
