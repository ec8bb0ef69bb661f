// Windows of the framework: the objects attached to window handles, message
// maps, the window calls on the A entry points, controls and menus.
#include "afx/afxwin.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Attached objects, and the temporary ones made for handles nobody attached.
std::map<HWND, CWnd*>& Permanent() {
  // The map is allocated once and not destroyed at exit, so a static CWnd whose destructor runs
  // late can still call Detach.
  static auto* map = new std::map<HWND, CWnd*>();
  return *map;
}

std::map<HWND, std::unique_ptr<CWnd>>& Temporary() {
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>();
  return *map;
}

std::map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus() {
  static auto* map = new std::map<HMENU, std::unique_ptr<CMenu>>();
  return *map;
}

bool TakesEntry(const AFX_MSGMAP_ENTRY& e, UINT message, WPARAM wParam) {
  if (e.nMessage != message) return false;
  if (message != WM_COMMAND) return true;
  UINT id = LOWORD(wParam);
  // For commands the low word of wParam is the control or menu id and the high word the
  // notification code. The id range is inclusive at both ends; a single id has nID equal to
  // nLastID.
  return e.nCode == HIWORD(wParam) && id >= e.nID && id <= e.nLastID;
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, {.vv = nullptr}}};
  // The null base pointer ends the walk in FindMessageEntry, and the lone AfxSig_end entry makes
  // this map match nothing.
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the object's own map before those of its base classes, each in table order. The first
// match wins, so a derived class's entry hides the base's entry for the same message or command.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, WPARAM wParam) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (TakesEntry(*e, message, wParam)) return e;
    }
  }
  return nullptr;
}

CWnd::~CWnd() {
  // Only the link to the handle is removed; the window itself is not destroyed.
  if (m_hWnd != nullptr) Detach();
}

// Prefers the attached object. Otherwise it makes a plain CWnd, kept in the temporary map and
// returned again for the same handle; the map owns it, so callers must not delete it.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  auto found = Permanent().find(hwnd);
  if (found != Permanent().end()) return found->second;
  auto& temporary = Temporary()[hwnd];
  if (!temporary) {
    temporary = std::make_unique<CWnd>();
    // Set directly instead of through Attach, which would enter the wrapper in the permanent map
    // as if it were the window's real object.
    temporary->m_hWnd = hwnd;
  }
  return temporary.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  // An object holds one handle at a time; it must be detached before it can take another.
  if (hwnd == nullptr || m_hWnd != nullptr) return FALSE;
  m_hWnd = hwnd;
  Permanent()[hwnd] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  auto found = Permanent().find(hwnd);
  // The entry is erased only if it belongs to this object. A temporary wrapper can hold the same
  // handle as an attached object and must not unregister it.
  if (found != Permanent().end() && found->second == this) Permanent().erase(found);
  m_hWnd = nullptr;
  return hwnd;
}

void CWnd::SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

int CWnd::GetWindowText(char* buffer, int size) const { return ::GetWindowTextA(m_hWnd, buffer, size); }

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLengthA(m_hWnd);
  ::GetWindowTextA(m_hWnd, text.GetBuffer(length), length + 1);
  // The reported length can be larger than the text actually copied, so the string is trimmed at
  // the terminator.
  text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::DestroyWindow() {
  // Detaching first means m_hWnd is already null while Windows sends the destruction messages.
  HWND hwnd = Detach();
  return hwnd != nullptr && ::DestroyWindow(hwnd);
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return (HICON)SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)icon);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

int CWnd::GetDlgItemText(int id, CString& text) const {
  // Cleared first, so a missing control yields an empty text along with the 0.
  text.Empty();
  CWnd* item = GetDlgItem(id);
  if (item == nullptr) return 0;
  item->GetWindowText(text);
  return text.GetLength();
}

// Checks ids from first to last inclusive; 0 means that no button in the range is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id) {
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  }
  return 0;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) const {
  if (caption == nullptr) caption = AfxGetApp() != nullptr ? AfxGetApp()->m_pszAppName : nullptr;
  return ::MessageBoxA(m_hWnd, text, caption, type);
}

// Runs DoDataExchange in the given direction: TRUE reads the controls into the members, FALSE
// writes the members to the controls. The result is FALSE if the exchange was marked as failed.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return exchange.failed() ? FALSE : TRUE;
}

// Performs no default processing itself. The flag makes OnWndMsg report the message as unhandled,
// so AfxDlgProc returns FALSE and the dialog manager acts; the 0 is only a placeholder.
LRESULT CWnd::Default() {
  m_defaultRequested = true;
  return 0;
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, wParam);
  if (e == nullptr) return false;
  m_defaultRequested = false;
  *result = 0;
  // The signature tells which member of the function pointer union was stored. A map entry must
  // pair the two correctly, or the handler is called with the wrong arguments.
  switch (e->nSig) {
    case AfxSig_vv:
      (this->*e->pfn.vv)();
      break;
    case AfxSig_vwl:
      (this->*e->pfn.vwl)((UINT)wParam, lParam);
      break;
    case AfxSig_hv:
      *result = (LRESULT)(this->*e->pfn.hv)();
      break;
    case AfxSig_lwl:
      *result = (this->*e->pfn.lwl)(wParam, lParam);
      break;
    default:
      return false;
  }
  // A handler that ran but called Default() counts as not having handled the message.
  bool handled = !m_defaultRequested;
  m_defaultRequested = false;
  return handled;
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
  SendMessage(EM_SETSEL, (WPARAM)start, (LPARAM)end);
  // EM_SETSEL does not bring the caret into view by itself.
  if (!noScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD first = 0, last = 0;
  // Positions come back through the pointers because the message's return value has only 16 bits
  // for each.
  SendMessage(EM_GETSEL, (WPARAM)&first, (LPARAM)&last);
  start = (int)first;
  end = (int)last;
}

void CListBox::GetText(int index, CString& text) const {
  int length = GetTextLen(index);
  // LB_GETTEXTLEN gives LB_ERR, which is -1, for an index outside the list.
  if (length < 0) {
    text.Empty();
    return;
  }
  // LB_GETTEXT writes as many bytes as LB_GETTEXTLEN gave, and the terminator.
  SendMessage(LB_GETTEXT, (WPARAM)index, (LPARAM)text.GetBuffer(length));
  text.ReleaseBuffer();
}

// Follows the temporary half of CWnd::FromHandle: one wrapper per handle, owned by the map, and
// null for a null handle.
CMenu* CMenu::FromHandle(HMENU menu) {
  if (menu == nullptr) return nullptr;
  auto& temporary = TemporaryMenus()[menu];
  if (!temporary) {
    temporary = std::make_unique<CMenu>();
    temporary->m_hMenu = menu;
  }
  return temporary.get();
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  // With no buffer the call only returns the length. The flags decide whether item is a position
  // or a command id, so both calls must pass the same ones.
  int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
  if (length <= 0) {
    text.Empty();
    return 0;
  }
  int n = ::GetMenuStringA(m_hMenu, item, text.GetBuffer(length), length + 1, flags);
  text.ReleaseBuffer();
  return n;
}

// To be created while handling WM_PAINT, since BeginPaint also validates the update region. The
// handle is copied so that the destructor can end the paint on the same window even if the CWnd is
// detached meanwhile.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

// EndPaint needs the same PAINTSTRUCT that BeginPaint filled, so m_ps must stay unchanged for the
// object's lifetime.
CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
