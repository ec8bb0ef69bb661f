// Buttons: push buttons, check boxes (automatic and 3-state) and radio
// buttons, group boxes and owner-drawn buttons.
#include "user/user_internal.h"

namespace qzhost::user {
namespace {

// The type is a number held in the low style bits, not a set of flags, so compare it with == and
// never test it with &.
UINT ButtonType(const Window* w) { return w->style & BS_TYPEMASK; }

bool IsRadio(const Window* w) {
  // The kind is checked first because other kinds of control give the same low style bits other
  // meanings.
  return w->kind == WindowKind::Button && (ButtonType(w) == BS_RADIOBUTTON || ButtonType(w) == BS_AUTORADIOBUTTON);
}

// An automatic radio button unchecks the other automatic radio buttons of
// its group: the siblings from the last WS_GROUP control before it up to the
// next WS_GROUP control.
void CheckInGroup(Window* w) {
  Window* parent = Peek(w->parent);
  if (parent == nullptr) {
    w->check = BST_CHECKED;
    return;
  }
  const auto& siblings = parent->children;
  size_t me = 0;
  while (me < siblings.size() && siblings[me] != w->handle) ++me;
  // The walk starts at the button itself, so a button that carries WS_GROUP heads its own group.
  // With children A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, first goes 2, 1, 0 and stops at
  // A. If no sibling has the style, the group begins at index 0.
  size_t first = me;
  while (first > 0) {
    Window* s = Peek(siblings[first]);
    if (s != nullptr && (s->style & WS_GROUP)) break;
    --first;
  }
  for (size_t i = first; i < siblings.size(); ++i) {
    Window* s = Peek(siblings[i]);
    if (s == nullptr) continue;
    // The head's own WS_GROUP must not end the loop, hence i > first. In the example above, D at
    // index 3 ends it.
    if (i > first && (s->style & WS_GROUP)) break;
    // Plain BS_RADIOBUTTON siblings keep their state, and only buttons that really change are
    // marked dirty.
    if (s != w && IsRadio(s) && ButtonType(s) == BS_AUTORADIOBUTTON && s->check != BST_UNCHECKED) {
      s->check = BST_UNCHECKED;
      s->dirty = true;
    }
  }
  w->check = BST_CHECKED;
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case BM_GETCHECK:
      return w->check;
    case BM_SETCHECK:
      // Stores the state alone: no notification is sent and no other radio button is cleared,
      // unlike a click.
      w->check = (UINT)wParam;
      w->dirty = true;
      return 0;
    case BM_GETSTATE:
      return w->check | (GetFocus() == hwnd ? 0x0008 : 0);
    case BM_SETSTYLE:
      // Only the low 16 bits are replaced, so window styles in the upper half, such as WS_GROUP
      // and WS_DISABLED, survive.
      w->style = (w->style & ~0xFFFFu) | (DWORD)(wParam & 0xFFFF);
      w->dirty = true;
      return 0;
    case BM_CLICK: {
      if (w->style & WS_DISABLED) return 0;
      switch (ButtonType(w)) {
        case BS_AUTOCHECKBOX:
          w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
          break;
        case BS_AUTO3STATE:
          // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate.
          w->check = (w->check + 1) % 3;
          break;
        case BS_AUTORADIOBUTTON:
          CheckInGroup(w);
          break;
        case BS_GROUPBOX:
          return 0;
        default:
          // Other types keep their check state; the parent is just told of the click.
          break;
      }
      w->dirty = true;
      // Sent after the state is updated, so a parent that asks for the check state in its handler
      // gets the new value.
      NotifyParent(w, BN_CLICKED);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qzhost::user

using namespace qzhost::user;

extern "C" {

QZHOST_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (button == nullptr) return FALSE;
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

QZHOST_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  return button == nullptr ? 0 : (UINT)SendMessageW(button, BM_GETCHECK, 0, 0);
}

QZHOST_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  Window* dialog = Find(hDlg);
  if (dialog == nullptr) return FALSE;
  for (HWND child : dialog->children) {
    Window* c = Peek(child);
    // The id range includes both ends, and children outside it are left alone. If nIDCheckButton
    // lies outside the range, every button within it ends up unchecked.
    if (c == nullptr || c->id < nIDFirstButton || c->id > nIDLastButton) continue;
    SendMessageW(child, BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

}  // extern "C"

namespace qzhost {

QZHOST_API bool UiClick(HWND button) {
  Window* w = ActionTarget(button, WindowKind::Button);
  if (w == nullptr || (w->style & BS_TYPEMASK) == BS_GROUPBOX) return false;
  // The press takes the focus first, so the field being left hears of it.
  if (FocusForAction(button) == nullptr) return true;
  // Sent as BM_CLICK so that ButtonProc applies the same state change and notification as for any
  // other click.
  SendMessageW(button, BM_CLICK, 0, 0);
  Pump();
  return true;
}

}  // namespace qzhost
