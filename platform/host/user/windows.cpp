// Window records: creation and destruction, parent and children, text,
// style and state, rectangles, window words and the keyboard focus.
#include "user/user_internal.h"

#include "host_internal.h"
#include "platform/kernel.h"

#include <algorithm>
#include <map>

namespace qzhost::user {
namespace {

// Holds the windows in one process-wide table from handle value to owned record and builds the
// Win32 window calls on it. Peek and Find resolve a handle and treat a destroyed record as absent.
// CreateChild links a record into the table and its parent before sending WM_CREATE; DestroyWindow
// takes the children first, marks records destroyed and frees them once no destruction or window
// procedure is running. Sent messages can run code that destroys windows, so records are looked up
// again afterwards where still needed. The focus is a single handle in the same table.
struct Table {
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  uintptr_t next = 0x10010;  // handle values are never reused
  HWND focus = nullptr;
};

// Allocated once and never deleted, so the table stays usable while other static objects are torn
// down at exit.
Table& Windows() {
  static auto* table = new Table();
  return *table;
}

struct ClassEntry {
  const char16_t* name;
  WindowKind kind;
  WNDPROC proc;
};

// CreateChild searches this list by procedure to find the class name, so each entry needs a
// procedure of its own.
const ClassEntry kClasses[] = {
    {u"#32770", WindowKind::Dialog, DialogProc},
    {u"Button", WindowKind::Button, ButtonProc},
    {u"Edit", WindowKind::Edit, EditProc},
    {u"Static", WindowKind::Static, StaticProc},
    {u"ComboBox", WindowKind::ComboBox, ComboBoxProc},
    {u"ListBox", WindowKind::ListBox, ListBoxProc},
    {u"msctls_updown32", WindowKind::UpDown, UpDownProc},
    {u"msctls_progress32", WindowKind::Progress, ProgressProc},
    {u"QzPropertySheet", WindowKind::Sheet, SheetProc},
};

bool Focusable(const Window* w) {
  // A disabled or hidden ancestor rules out the focus just as the window's own style does.
  for (const Window* p = w; p != nullptr; p = Peek(p->parent)) {
    if ((p->style & WS_DISABLED) || !(p->style & WS_VISIBLE)) return false;
  }
  return w->kind != WindowKind::Static && w->kind != WindowKind::Progress && w->kind != WindowKind::UpDown &&
         !(w->kind == WindowKind::Button && (w->style & BS_TYPEMASK) == BS_GROUPBOX);
}

// The focus notification a control sends its parent.
void NotifyFocus(Window* w, bool gained) {
  switch (w->kind) {
    case WindowKind::Edit:
      NotifyParent(w, gained ? EN_SETFOCUS : EN_KILLFOCUS);
      break;
    case WindowKind::ComboBox:
      NotifyParent(w, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
      break;
    case WindowKind::ListBox:
      // List boxes notify only with LBS_NOTIFY; edits and combo boxes do so whatever their style.
      if (w->style & LBS_NOTIFY) NotifyParent(w, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
      break;
    default:
      break;
  }
}

}  // namespace

Window* Peek(HWND hwnd) {
  auto& table = Windows().windows;
  auto it = table.find((uintptr_t)hwnd);
  // A destroyed record can still be in the table until FreeDestroyedWindows runs, so finding the
  // key is not enough.
  if (it == table.end() || it->second->destroyed) return nullptr;
  return it->second.get();
}

Window* Find(HWND hwnd) {
  Window* w = Peek(hwnd);
  if (w == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

int& DispatchDepth() {
  static int depth = 0;
  return depth;
}

// The map iterates in key order and handle values only grow, so this order is the creation order.
std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& [key, w] : Windows().windows) {
    if (!w->destroyed) out.push_back(w->handle);
  }
  return out;
}

// *kind is written only on a match, so a caller must test the returned procedure before reading
// it.
WNDPROC ClassProcedure(const std::u16string& className, WindowKind* kind) {
  for (const ClassEntry& c : kClasses) {
    if (NamesEqual(className, c.name)) {
      *kind = c.kind;
      return c.proc;
    }
  }
  return nullptr;
}

HWND CreateChild(HWND parent, const std::u16string& className, const std::u16string& text, DWORD style, DWORD exStyle,
                 const RECT& rect, int id, HINSTANCE instance) {
  WindowKind kind;
  WNDPROC proc = ClassProcedure(className, &kind);
  if (proc == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  Window* parentWindow = nullptr;
  // A bad parent handle fails here, before a record exists, with the last error set by Find.
  if (parent != nullptr && (parentWindow = Find(parent)) == nullptr) return nullptr;
  Table& table = Windows();
  auto w = std::make_unique<Window>();
  w->handle = (HWND)table.next;
  // Handles advance by 4: 0x10010, then 0x10014, then 0x10018.
  table.next += 4;
  w->kind = kind;
  for (const ClassEntry& c : kClasses) {
    if (c.proc == proc) w->className = c.name;
  }
  w->id = id;
  w->style = style;
  w->exStyle = exStyle;
  w->rect = rect;
  w->parent = parent;
  w->instance = instance;
  w->proc = proc;
  w->readOnly = (kind == WindowKind::Edit) && (style & ES_READONLY);
  // The handle is copied out because the move on the next line leaves w empty.
  HWND h = w->handle;
  table.windows[(uintptr_t)h] = std::move(w);
  if (parentWindow != nullptr) parentWindow->children.push_back(h);
  // The class takes its text through WM_SETTEXT, as its creation would.
  Window* created = Peek(h);
  if (kind == WindowKind::Edit || kind == WindowKind::ComboBox) {
    created->text = text;
  } else {
    StoreText(created, text.c_str());
  }
  SendMessageW(h, WM_CREATE, 0, 0);
  // A WM_CREATE handler may have destroyed the window, so the earlier pointer is not reused.
  created = Peek(h);
  if (created != nullptr) created->dirty = true;
  return h;
}

// Visibility is tested along the whole parent chain, the enabled state on the control alone.
Window* ActionTarget(HWND control, WindowKind kind) {
  Window* w = Peek(control);
  if (w == nullptr || w->kind != kind || !IsWindowVisible(control) || !IsWindowEnabled(control)) return nullptr;
  return w;
}

// Focus handlers and pumped messages can destroy the control, so callers must go on with the
// returned pointer, not one they held before.
Window* FocusForAction(HWND control) {
  SetFocus(control);
  Pump();
  return Peek(control);
}

void NotifyParent(Window* w, UINT code) {
  if (w->parent == nullptr) return;
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), (LPARAM)w->handle);
}

void StoreText(Window* w, const WCHAR* text) {
  w->text = text == nullptr ? std::u16string() : std::u16string(text);
  w->dirty = true;
}

int CopyOut(const std::u16string& text, WCHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  // One place is kept for the terminator: a capacity of 4 takes at most 3 characters.
  int n = (int)std::min<size_t>(text.size(), (size_t)capacity - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                       int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam) {
  if (lpClassName == nullptr || IS_INTRESOURCE(lpClassName)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  RECT rect = {X, Y, X + nWidth, Y + nHeight};
  // hMenu carries the control id only for WS_CHILD windows; others get id 0.
  int id = (dwStyle & WS_CHILD) ? (int)(INT_PTR)hMenu : 0;
  return CreateChild(hWndParent, lpClassName, lpWindowName == nullptr ? u"" : lpWindowName, dwStyle, dwExStyle, rect,
                     id, hInstance);
}

static BOOL DestroyWindowAndChildren(HWND hWnd, Window* w);

namespace {

// A destroyed window stays in the table, unseen by Peek, until no window
// procedure runs; then the outermost DestroyWindow frees them all, so the
// table does not grow with every dialog a long-lived process has shown.
int destroyDepth = 0;

void FreeDestroyedWindows() {
  // An outer DestroyWindow or a running window procedure may still hold a pointer to a destroyed
  // record, so both counters must be 0 before anything is freed.
  if (destroyDepth != 0 || DispatchDepth() != 0) return;
  auto& table = Windows().windows;
  for (auto it = table.begin(); it != table.end();) it = it->second->destroyed ? table.erase(it) : std::next(it);
}

}  // namespace

// The counter spans the nested calls for the children, so only the outermost call can free
// records. The record w may be gone once FreeDestroyedWindows has run.
QZHOST_API BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  ++destroyDepth;
  BOOL done = DestroyWindowAndChildren(hWnd, w);
  --destroyDepth;
  FreeDestroyedWindows();
  return done;
}

static BOOL DestroyWindowAndChildren(HWND hWnd, Window* w) {
  // Children go first, as their parent still exists while they hear WM_DESTROY.
  std::vector<HWND> children = w->children;
  // The loop walks a copy, since each destroyed child removes itself from w->children.
  for (HWND child : children) DestroyWindow(child);
  SendMessageW(hWnd, WM_DESTROY, 0, 0);
  // A WM_DESTROY handler may have destroyed this window itself; the nested call has then done the
  // cleanup below.
  w = Peek(hWnd);
  if (w == nullptr) return TRUE;
  w->destroyed = true;
  DropWindowSurface(w);
  DropPosted(hWnd);
  if (Window* p = Peek(w->parent)) {
    auto& siblings = p->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hWnd), siblings.end());
  }
  // Any window may name this one as its buddy, so the whole table is searched and such links are
  // cleared.
  for (auto& [key, other] : Windows().windows) {
    if (other->buddy == hWnd) other->buddy = nullptr;
  }
  if (Windows().focus == hWnd) Windows().focus = nullptr;
  return TRUE;
}

QZHOST_API BOOL WINAPI IsWindow(HWND hWnd) { return Peek(hWnd) != nullptr; }

QZHOST_API HWND WINAPI GetParent(HWND hWnd) {
  Window* w = Find(hWnd);
  return w == nullptr ? nullptr : w->parent;
}

// Only direct children are searched, and with duplicate ids the one created first wins.
QZHOST_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window* w = Find(hDlg);
  if (w == nullptr) return nullptr;
  for (HWND child : w->children) {
    Window* c = Peek(child);
    if (c != nullptr && c->id == nIDDlgItem) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

QZHOST_API int WINAPI GetDlgCtrlID(HWND hWnd) {
  Window* w = Find(hWnd);
  return w == nullptr ? 0 : w->id;
}

QZHOST_API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  Window* w = Find(hWnd);
  if (w == nullptr) return 0;
  return CopyOut(w->className, lpClassName, nMaxCount);
}

QZHOST_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (Find(hWnd) == nullptr) return FALSE;
  // The text goes through the window procedure, so a subclass sees the change.
  return SendMessageW(hWnd, WM_SETTEXT, 0, (LPARAM)lpString) != 0;
}

QZHOST_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  // Emptied first, so a caller that ignores the return value reads an empty string when the handle
  // is bad.
  if (lpString != nullptr && nMaxCount > 0) lpString[0] = 0;
  if (Find(hWnd) == nullptr) return 0;
  return (int)SendMessageW(hWnd, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString);
}

QZHOST_API int WINAPI GetWindowTextLengthW(HWND hWnd) {
  if (Find(hWnd) == nullptr) return 0;
  return (int)SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0);
}

QZHOST_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item != nullptr && SetWindowTextW(item, lpString);
}

QZHOST_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? 0 : (UINT)GetWindowTextW(item, lpString, cchMax);
}

QZHOST_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The same 32 bits print either way: 0xFFFFFFFF is -1 when signed and 4294967295 when not.
  std::string digits = bSigned ? std::to_string((int)uValue) : std::to_string(uValue);
  std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// Accepts leading spaces, a minus if signed, digits and trailing spaces. Anything else returns 0
// with *lpTranslated FALSE, which is how a caller tells a failure from a real 0.
QZHOST_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated != nullptr) *lpTranslated = FALSE;
  WCHAR buffer[64];
  if (GetDlgItem(hDlg, nIDDlgItem) == nullptr) return 0;
  GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 64);
  const WCHAR* p = buffer;
  while (*p == u' ') ++p;
  bool negative = false;
  if (bSigned && *p == u'-') {
    negative = true;
    ++p;
  }
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (uint64_t)(*p - u'0');
    // Tested after each digit, so the 64-bit value cannot wrap however many digits follow.
    if (value > 0xFFFFFFFFull) return 0;
  }
  while (*p == u' ') ++p;
  if (*p != 0) return 0;
  // The negative side reaches one further: 2147483648 passes only after a minus.
  if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (lpTranslated != nullptr) *lpTranslated = TRUE;
  // Negating in 64 bits avoids overflow for 0x80000000; -5 is returned as the bit pattern
  // 0xFFFFFFFB.
  return negative ? (UINT)(-(int64_t)value) : (UINT)value;
}

QZHOST_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  Window* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (bEnable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    if (Windows().focus == hWnd) Windows().focus = nullptr;
  }
  // The state changed only if the window was disabled and is now enabled, or the reverse;
  // repeating the current state sends no WM_ENABLE.
  if ((bool)wasDisabled == (bool)bEnable) {
    w->dirty = true;
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  }
  // The result is the former disabled state, not success: enabling an already enabled window
  // returns FALSE.
  return wasDisabled;
}

QZHOST_API BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  Window* w = Find(hWnd);
  return w != nullptr && !(w->style & WS_DISABLED);
}

QZHOST_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  Window* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  if (nCmdShow == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
    if (Windows().focus == hWnd) Windows().focus = nullptr;
  } else {
    w->style |= WS_VISIBLE;
    w->dirty = true;
  }
  return wasVisible;
}

// TRUE needs WS_VISIBLE on every level up to a window without a parent; an unknown handle or a
// destroyed ancestor gives FALSE.
QZHOST_API BOOL WINAPI IsWindowVisible(HWND hWnd) {
  for (Window* w = Peek(hWnd); w != nullptr; w = Peek(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (w->parent == nullptr) return TRUE;
  }
  return FALSE;
}

QZHOST_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  Window* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  w->rect = {X, Y, X + nWidth, Y + nHeight};
  // The stored pixels were made for the old rectangle, so they are released before WM_SIZE is
  // sent.
  DropWindowSurface(w);
  w->dirty = true;
  SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(nWidth, nHeight));
  return TRUE;
}

QZHOST_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  Window* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  RECT r = w->rect;
  // Moving keeps the size and sizing starts from the new corner, so either flag works alone:
  // (10,10)-(30,20) moved to 50,50 with SWP_NOSIZE becomes (50,50)-(70,60).
  if (!(uFlags & SWP_NOMOVE)) {
    LONG width = r.right - r.left, height = r.bottom - r.top;
    r = {X, Y, X + width, Y + height};
  }
  if (!(uFlags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOW);
  if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
  // An unchanged rectangle skips MoveWindow, and so keeps the window's pixels and sends no
  // WM_SIZE.
  if (r.left != w->rect.left || r.top != w->rect.top || r.right != w->rect.right || r.bottom != w->rect.bottom) {
    return MoveWindow(hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  Window* w = Find(hWnd);
  if (w == nullptr || lpRect == nullptr) return FALSE;
  *lpRect = {0, 0, std::max<LONG>(0, w->rect.right - w->rect.left), std::max<LONG>(0, w->rect.bottom - w->rect.top)};
  return TRUE;
}

QZHOST_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  Window* w = Find(hWnd);
  if (w == nullptr || lpRect == nullptr) return FALSE;
  // Screen coordinates: the offsets of every parent added up.
  RECT r = w->rect;
  // Both edges shift by the same offset, so the size is kept: a child at 10 in a parent at 100
  // starts at 110.
  for (Window* p = Peek(w->parent); p != nullptr; p = Peek(p->parent)) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  *lpRect = r;
  return TRUE;
}

QZHOST_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (hWnd == nullptr) {
    // AllWindows lists live windows only and nothing in the loop runs a handler, so Peek cannot
    // return null here.
    for (HWND h : AllWindows()) Peek(h)->dirty = true;
    return TRUE;
  }
  Window* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  w->dirty = true;
  for (HWND child : w->children) {
    if (Window* c = Peek(child)) c->dirty = true;
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (Find(hWnd) == nullptr) return FALSE;
  // Pump is not limited to this window: it also delivers posted messages and paints other dirty
  // windows.
  Pump();
  return TRUE;
}

QZHOST_API HWND WINAPI SetFocus(HWND hWnd) {
  Table& table = Windows();
  HWND previous = table.focus;
  if (hWnd == previous) return previous;
  Window* w = nullptr;
  // Checked before table.focus changes, so a refused call leaves the focus where it was. A null
  // handle passes and clears the focus.
  if (hWnd != nullptr && ((w = Find(hWnd)) == nullptr || (w->style & WS_DISABLED))) return nullptr;
  // Stored before any message goes out, so handlers that call GetFocus already see the new window.
  table.focus = hWnd;
  if (Window* old = Peek(previous)) {
    SendMessageW(previous, WM_KILLFOCUS, (WPARAM)hWnd, 0);
    if ((old = Peek(previous)) != nullptr) NotifyFocus(old, false);
  }
  // A handler of the losing window may have moved the focus on or destroyed the new window, which
  // clears it; WM_SETFOCUS is then not sent.
  if (w != nullptr && table.focus == hWnd) {
    SendMessageW(hWnd, WM_SETFOCUS, (WPARAM)previous, 0);
    if ((w = Peek(hWnd)) != nullptr) NotifyFocus(w, true);
  }
  return previous;
}

QZHOST_API HWND WINAPI GetFocus() { return Windows().focus; }

QZHOST_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  Window* w = Find(hWnd);
  if (w == nullptr) return 0;
  LONG_PTR old = 0;
  // A window with a dialog procedure counts as a dialog whatever its kind, which opens the DWLP_
  // indexes to it.
  bool isDialog = w->dlgProc != nullptr || w->kind == WindowKind::Dialog;
  // The previous value may itself be 0, so the last error is cleared to let a caller tell that
  // from a failure.
  SetLastError(ERROR_SUCCESS);
  switch (nIndex) {
    case GWLP_WNDPROC:
      old = (LONG_PTR)w->proc;
      w->proc = (WNDPROC)dwNewLong;
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = (int)dwNewLong;
      return old;
    case GWL_STYLE:
      old = (LONG)w->style;
      w->style = (DWORD)dwNewLong;
      w->dirty = true;
      return old;
    case GWL_EXSTYLE:
      old = (LONG)w->exStyle;
      w->exStyle = (DWORD)dwNewLong;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = dwNewLong;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)w->instance;
      w->instance = (HINSTANCE)dwNewLong;
      return old;
    default:
      break;
  }
  if (isDialog) {
    switch (nIndex) {
      case DWLP_MSGRESULT:
        old = w->msgResult;
        w->msgResult = dwNewLong;
        return old;
      case DWLP_DLGPROC:
        old = (LONG_PTR)w->dlgProc;
        w->dlgProc = (DLGPROC)dwNewLong;
        return old;
      case DWLP_USER:
        old = w->dlgUser;
        w->dlgUser = dwNewLong;
        return old;
      default:
        break;
    }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Success leaves the last error alone, unlike the setter, and GWLP_HWNDPARENT can be read here
// though the setter does not take it.
QZHOST_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  Window* w = Find(hWnd);
  if (w == nullptr) return 0;
  bool isDialog = w->dlgProc != nullptr || w->kind == WindowKind::Dialog;
  switch (nIndex) {
    case GWLP_WNDPROC:
      return (LONG_PTR)w->proc;
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return (LONG)w->style;
    case GWL_EXSTYLE:
      return (LONG)w->exStyle;
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_HINSTANCE:
      return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT:
      return (LONG_PTR)w->parent;
    default:
      break;
  }
  if (isDialog) {
    if (nIndex == DWLP_MSGRESULT) return w->msgResult;
    if (nIndex == DWLP_DLGPROC) return (LONG_PTR)w->dlgProc;
    if (nIndex == DWLP_USER) return w->dlgUser;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Values pass through a 32-bit LONG both ways, so on a 64-bit build pointers need the LongPtr
// form.
QZHOST_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return (LONG)SetWindowLongPtrW(hWnd, nIndex, dwNewLong);
}

QZHOST_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) { return (LONG)GetWindowLongPtrW(hWnd, nIndex); }

}  // extern "C"

namespace qzhost {

QZHOST_API bool UiFocus(HWND control) {
  Window* w = Peek(control);
  // SetFocus itself refuses only unknown or disabled windows, so hidden ones and kinds that take
  // no focus are turned away here.
  if (w == nullptr || !Focusable(w)) return false;
  SetFocus(control);
  Pump();
  // Handlers run by SetFocus or Pump may have moved the focus on, so success is judged by where it
  // ended up.
  return GetFocus() == control;
}

}  // namespace qzhost
