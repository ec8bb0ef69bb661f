// Messages: SendMessage calls the window's procedure at once, PostMessage
// queues for the modal loop, broadcasts are recorded; the pump delivers the
// queue and paints what is marked dirty.
#include "user/user_internal.h"

#include "platform/kernel.h"

#include <deque>

namespace qzhost::user {
namespace {

// Sent messages run the window's procedure before SendMessageW returns, while posted ones wait in
// a single queue until Pump delivers them. Pump alternates between draining that queue and
// painting dirty windows until a round finds neither. Broadcasts reach no window and become
// recorded events. The quit request is a per-thread flag kept outside the queue, and
// DefWindowProcW supplies the default handling of text, icons, painting and closing.
struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Allocated on first use and never deleted, so the queue stays usable while other static objects
// are destroyed at exit.
std::deque<Posted>& Queue() {
  static auto* queue = new std::deque<Posted>();
  return *queue;
}

bool IsOwnerDrawn(const Window* w) {
  if (w->kind == WindowKind::Button) return (w->style & BS_TYPEMASK) == BS_OWNERDRAW;
  if (w->kind == WindowKind::Static) return (w->style & SS_TYPEMASK) == SS_OWNERDRAW;
  return false;
}

// The control does not draw itself: its parent gets WM_DRAWITEM. The DC and the structure are good
// only during that send, since the DC is released right after it.
void PaintOwnerDrawn(Window* w) {
  HDC hdc = GetDC(w->handle);
  if (hdc == nullptr) return;
  DRAWITEMSTRUCT dis = {};
  dis.CtlType = w->kind == WindowKind::Button ? ODT_BUTTON : ODT_STATIC;
  dis.CtlID = (UINT)w->id;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (w->style & WS_DISABLED) ? ODS_DISABLED : 0;
  if (GetFocus() == w->handle) dis.itemState |= ODS_FOCUS;
  dis.hwndItem = w->handle;
  dis.hDC = hdc;
  GetClientRect(w->handle, &dis.rcItem);
  SendMessageW(w->parent, WM_DRAWITEM, (WPARAM)w->id, (LPARAM)&dis);
  ReleaseDC(w->handle, hdc);
}

}  // namespace

void Pump() {
  // Bounded, so a window that keeps posting to itself cannot hang a test.
  for (int round = 0; round < 64; ++round) {
    bool any = false;
    while (!Queue().empty()) {
      // Copied and removed before dispatch, because the handler may post more, drop messages of a
      // destroyed window or pump again through a message box.
      Posted p = Queue().front();
      Queue().pop_front();
      any = true;
      // The target may have been destroyed since the message was posted; its message is then
      // discarded.
      if (Peek(p.hwnd) != nullptr) SendMessageW(p.hwnd, p.msg, p.wParam, p.lParam);
    }
    for (HWND h : AllWindows()) {
      Window* w = Peek(h);
      // A hidden window keeps its mark until it is shown.
      if (w == nullptr || !w->dirty || !IsWindowVisible(h)) continue;
      // Cleared before painting, so a handler that marks the window dirty again gets another round
      // instead of losing the mark.
      w->dirty = false;
      any = true;
      if (IsOwnerDrawn(w)) {
        PaintOwnerDrawn(w);
      } else if (w->kind == WindowKind::Dialog) {
        SendMessageW(h, WM_PAINT, 0, 0);
      }
    }
    // A round that took no message and painted nothing ends the pump. If one posted message
    // dirties a dialog, round one delivers it and paints, and round two finds nothing and returns.
    if (!any) return;
  }
}

namespace {
// WM_QUIT is the thread's, not a window's: it stays until the loop that
// owns the thread takes it.
thread_local bool quitPosted = false;
}  // namespace

bool QuitPosted() { return quitPosted; }
void ClearQuit() { quitPosted = false; }

// Removes what is still queued for one window and keeps the order of the rest. Erasing from a
// deque invalidates iterators, so the loop goes on from the one erase returns.
void DropPosted(HWND hwnd) {
  auto& queue = Queue();
  for (auto it = queue.begin(); it != queue.end();) {
    it = it->hwnd == hwnd ? queue.erase(it) : it + 1;
  }
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

// A missing window or procedure gives 0, which the caller cannot tell from a handler that answered
// 0.
QZHOST_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hWnd, Msg, wParam, lParam, SMTO_NORMAL, 0, &result);
  }
  Window* w = Find(hWnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  // Sends nest: a handler that sends another message raises the depth by one more until that inner
  // call returns.
  ++DispatchDepth();
  LRESULT result = w->proc(hWnd, Msg, wParam, lParam);
  --DispatchDepth();
  return result;
}

QZHOST_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? 0 : SendMessageW(item, Msg, wParam, lParam);
}

// A broadcast is recorded at once and not queued. For a single window, TRUE means only that the
// message was queued.
QZHOST_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(hWnd, Msg, wParam, lParam, SMTO_NORMAL, 0, &result);
    return TRUE;
  }
  if (Find(hWnd) == nullptr) return FALSE;
  Queue().push_back({hWnd, Msg, wParam, lParam});
  return TRUE;
}

// Nothing enters the queue, so messages already posted are still delivered. The exit code is not
// kept.
QZHOST_API void WINAPI PostQuitMessage(int nExitCode) { quitPosted = true; }

// The return value tells whether the window was found, and the procedure's answer goes to
// lpdwResult. The call runs to its end whatever the timeout says.
QZHOST_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                              UINT uTimeout, DWORD_PTR* lpdwResult) {
  if (hWnd == HWND_BROADCAST) {
    // No other top-level window of another program exists on the host: the
    // broadcast is recorded, with the text of the messages that carry one.
    UiEvent e;
    e.kind = "Broadcast";
    e.type = Msg;
    // Only this message's lParam is read as a string; for others it may not be a pointer.
    if (Msg == WM_DEVMODECHANGE && lParam != 0) e.text = (const WCHAR*)lParam;
    e.answer = (LONG_PTR)uTimeout;
    Record(std::move(e));
    if (lpdwResult != nullptr) *lpdwResult = 0;
    return TRUE;
  }
  if (Find(hWnd) == nullptr) return 0;
  LRESULT r = SendMessageW(hWnd, Msg, wParam, lParam);
  if (lpdwResult != nullptr) *lpdwResult = (DWORD_PTR)r;
  return TRUE;
}

QZHOST_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hWnd);
  if (w == nullptr) return 0;
  switch (Msg) {
    case WM_SETTEXT:
      StoreText(w, (const WCHAR*)lParam);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(w->text, (WCHAR*)lParam, (int)wParam);
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    // The pair draws nothing, but BeginPaint clears the dirty mark.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETICON: {
      // Whatever is not ICON_BIG uses the small slot. The previous icon goes back to the caller.
      HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
      HICON old = slot;
      slot = (HICON)lParam;
      return (LRESULT)old;
    }
    case WM_GETICON:
      return (LRESULT)(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
    default:
      return 0;
  }
}

QZHOST_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (lpPrevWndFunc == nullptr) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// The structure is zeroed before the window lookup, so after a failure its hdc is null and
// EndPaint releases nothing. The paint rectangle is the whole client area, as no smaller region is
// tracked.
QZHOST_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (lpPaint == nullptr) return nullptr;
  *lpPaint = {};
  Window* w = Find(hWnd);
  if (w == nullptr) return nullptr;
  w->dirty = false;
  lpPaint->hdc = GetDC(hWnd);
  GetClientRect(hWnd, &lpPaint->rcPaint);
  return lpPaint->hdc;
}

QZHOST_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr || lpPaint->hdc == nullptr) return FALSE;
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

}  // extern "C"
