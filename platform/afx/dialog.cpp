// Modal dialogs from templates, the dialog procedure that hands messages to
// the dialog object's map, and the data exchange with the controls.
#include "afx/afxwin.h"

#include <cerrno>
#include <cstdlib>

namespace {

INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    // Attaching comes before OnInitDialog, whose data exchange looks up controls through m_hWnd.
    dialog->Attach(hwnd);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, (LONG_PTR)dialog);
    return dialog->OnInitDialog();
  }
  auto* window = reinterpret_cast<CWnd*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no object has been
  // stored yet; FALSE leaves them to the default handling.
  if (window == nullptr) return FALSE;
  LRESULT result = 0;
  if (!window->OnWndMsg(message, wParam, lParam, &result)) return FALSE;
  // These few return their value from the dialog procedure itself.
  if (message == WM_QUERYDRAGICON) return (INT_PTR)result;
  ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, (LONG_PTR)result);
  return TRUE;
}

// The button's kind among the radio kinds.
bool IsRadio(HWND hwnd) {
  LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  // The button kinds are numbers within the mask, not separate flags, so the masked value is
  // compared whole.
  UINT kind = (UINT)style & BS_TYPEMASK;
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  INT_PTR result =
      ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), parent, AfxDlgProc, (LPARAM)this);
  // DialogBoxParamA returns after the window is gone, so the map entry is dropped before Windows
  // can reuse the handle. If the dialog was never created, nothing was attached.
  if (m_hWnd != nullptr) Detach();
  return result;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::GotoDlgCtrl(CWnd* control) {
  // TRUE says that wParam is a window handle. Unlike a bare SetFocus, this message also lets the
  // dialog manager update the default button.
  if (control != nullptr) SendMessage(WM_NEXTDLGCTL, (WPARAM)control->m_hWnd, TRUE);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  // TRUE lets the dialog manager set the initial focus; an override that sets the focus itself
  // returns FALSE.
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange keeps the dialog open so the user can correct the entry.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (control == nullptr) Fail();
  return control;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // The exchange runs on every UpdateData in either direction, so a control attached by an earlier
  // pass is left alone.
  if (control.m_hWnd != nullptr) return;
  HWND hwnd = pDX->PrepareCtrl(id);
  if (hwnd != nullptr) control.Attach(hwnd);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND hwnd = pDX->PrepareCtrl(id);
  if (hwnd == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = (int)::SendMessageA(hwnd, BM_GETCHECK, 0, 0);
  } else {
    ::SendMessageA(hwnd, BM_SETCHECK, (WPARAM)value, 0);
  }
}

// The value is the zero-based position among the group's radio buttons, and id must name the first
// of them. -1 means none is checked; when loading, it clears them all.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  HWND hwnd = pDX->PrepareCtrl(id);
  if (hwnd == nullptr) return;
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group runs from its first button up to the next control that starts a group.
  int index = 0;
  for (HWND button = hwnd; button != nullptr; button = ::GetWindow(button, GW_HWNDNEXT)) {
    // The first button normally carries WS_GROUP itself, so it is exempt from the test that ends
    // the walk.
    if (button != hwnd && (::GetWindowLongW(button, GWL_STYLE) & WS_GROUP)) break;
    // Other controls between the buttons take no index: with a label between two radios, the
    // second radio is still 1.
    if (!IsRadio(button)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (value < 0 && ::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  HWND hwnd = pDX->PrepareCtrl(id);
  if (hwnd == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    CWnd::FromHandle(hwnd)->GetWindowText(value);
  } else {
    ::SetWindowTextA(hwnd, value);
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  HWND hwnd = pDX->PrepareCtrl(id);
  if (hwnd == nullptr) return;
  if (!pDX->m_bSaveAndValidate) {
    CString text;
    text.Format("%d", value);
    ::SetWindowTextA(hwnd, text);
    return;
  }
  CString text;
  CWnd::FromHandle(hwnd)->GetWindowText(text);
  const char* start = text;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long number = std::strtol(start, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  // Anything but blanks after the digits is refused: "12 " passes, while "12a" and "2147483648" do
  // not.
  if (end == start || *end != 0 || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
    AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    ::SetFocus(hwnd);
    pDX->Fail();
    return;
  }
  // Written only after the checks pass, so a rejected entry leaves the member's old value.
  value = (int)number;
}
