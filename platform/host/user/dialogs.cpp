// Dialogs: built from a module's DIALOGEX templates (the language chosen as
// FindResource chooses), the dialog manager's dispatch of the dialog
// procedure with its DWLP_MSGRESULT, modal and modeless dialogs.
#include "user/user_internal.h"

#include "platform/kernel.h"
#include "platform/module.h"

#include <cstring>
#include <functional>

namespace qzhost::user {
namespace {

// Dialog units to pixels, with the base units of the 8-point dialog font.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

// One actor serves the whole process; an empty function means none is set.
std::function<void(HWND)>& Actor() {
  static auto* actor = new std::function<void(HWND)>();
  return *actor;
}

// Reads a template, checking every read against its end.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  // Reads two bytes, low one first: 34 12 gives 0x1234. A failed read gives 0 and makes later
  // reads fail too, so callers may read many fields and test ok() once.
  WORD Word() {
    if (pos_ + 2 > size_) return Fail();
    WORD v = (WORD)(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD Dword() {
    // The low word comes first, and reading it in its own statement fixes the order of the two
    // reads.
    DWORD lo = Word();
    return lo | ((DWORD)Word() << 16);
  }
  BYTE Byte() {
    if (pos_ + 1 > size_) return (BYTE)Fail();
    return data_[pos_++];
  }
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      WORD c = Word();
      // A failed read ends the loop as well as the terminator does, so text without an end cannot
      // run past the data.
      if (!ok_ || c == 0) return s;
      s.push_back((char16_t)c);
    }
  }
  // A class or title: nothing, an ordinal (0xFFFF and a number) or a text.
  std::u16string TextOrOrdinal(WORD* ordinal) {
    *ordinal = 0;
    if (pos_ + 2 > size_) return (void)Fail(), std::u16string();
    // Looks at the first word without consuming it, because in a plain text it is already the
    // first character and Text() must read it again.
    WORD first = (WORD)(data_[pos_] | (data_[pos_ + 1] << 8));
    if (first == 0) {
      pos_ += 2;
      return std::u16string();
    }
    if (first == 0xFFFF) {
      pos_ += 2;
      *ordinal = Word();
      return std::u16string();
    }
    return Text();
  }
  // Rounds the offset up to a multiple of 4, counted from the start of the template: 21 becomes
  // 24, and 24 stays.
  void AlignDword() { pos_ = (pos_ + 3) & ~(size_t)3; }
  void Skip(size_t n) {
    if (pos_ + n > size_) Fail();
    pos_ += n;
  }

 private:
  WORD Fail() {
    ok_ = false;
    // Moving to the end makes every later read of a byte or more fail, so the reader cannot pick
    // up again in the middle of a field.
    pos_ = size_;
    return 0;
  }
  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

struct ItemTemplate {
  DWORD exStyle, style;
  RECT rect;
  int id;
  std::u16string className;
  std::u16string title;
  WORD titleOrdinal;
};

struct DialogTemplate {
  DWORD exStyle, style;
  RECT rect;
  std::u16string title;
  std::vector<ItemTemplate> items;
};

// Scales the edges rather than the width, so neighbours meet without a gap. With x 7 and cx 7 the
// edges are 42 / 4 = 10 and 84 / 4 = 21, and a control placed at 14 also starts at 21.
RECT ToPixels(short x, short y, short cx, short cy) {
  return {x * kBaseX / 4, y * kBaseY / 8, (x + cx) * kBaseX / 4, (y + cy) * kBaseY / 8};
}

const char16_t* OrdinalClass(WORD ordinal) {
  switch (ordinal) {
    case 0x0080:
      return u"Button";
    case 0x0081:
      return u"Edit";
    case 0x0082:
      return u"Static";
    case 0x0083:
      return u"ListBox";
    case 0x0085:
      return u"ComboBox";
    // An ordinal not listed makes ParseTemplate reject the whole template.
    default:
      return nullptr;
  }
}

// DLGTEMPLATEEX: version 1, signature 0xFFFF.
bool ParseTemplate(const BYTE* data, size_t size, DialogTemplate* out) {
  TemplateReader r(data, size);
  WORD version = r.Word();
  WORD signature = r.Word();
  if (!r.ok() || version != 1 || signature != 0xFFFF) return false;
  r.Dword();  // help id
  out->exStyle = r.Dword();
  out->style = r.Dword();
  WORD count = r.Word();
  short x = (short)r.Word(), y = (short)r.Word(), cx = (short)r.Word(), cy = (short)r.Word();
  out->rect = ToPixels(x, y, cx, cy);
  WORD ordinal;
  r.TextOrOrdinal(&ordinal);  // menu
  r.TextOrOrdinal(&ordinal);  // class
  out->title = r.Text();
  // These fields are present only with a font style. They have to be consumed even though the
  // values are unused, or the items would be read from the wrong offset.
  if (out->style & (DS_SETFONT | DS_FIXEDSYS)) {
    r.Word();  // point size
    r.Word();  // weight
    r.Byte();  // italic
    r.Byte();  // charset
    r.Text();  // face
  }
  // A failed read stops the loop early. The incomplete item may already be in the list, but the
  // final ok() then reports failure and the caller drops the template.
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.AlignDword();
    ItemTemplate item;
    r.Dword();  // help id
    item.exStyle = r.Dword();
    item.style = r.Dword();
    short ix = (short)r.Word(), iy = (short)r.Word(), icx = (short)r.Word(), icy = (short)r.Word();
    item.rect = ToPixels(ix, iy, icx, icy);
    item.id = (int)r.Dword();
    WORD classOrdinal;
    item.className = r.TextOrOrdinal(&classOrdinal);
    if (classOrdinal != 0) {
      const char16_t* name = OrdinalClass(classOrdinal);
      if (name == nullptr) return false;
      item.className = name;
    }
    item.title = r.TextOrOrdinal(&item.titleOrdinal);
    // Creation data is stepped over by its byte count; the next item begins at the following
    // aligned offset.
    WORD extra = r.Word();
    r.Skip(extra);
    out->items.push_back(std::move(item));
  }
  return r.ok();
}

// Picks the first child in list order that is a tab stop, visible and enabled. Null when there is
// none.
HWND FirstTabStop(const Window* dialog) {
  for (HWND child : dialog->children) {
    Window* c = Peek(child);
    if (c != nullptr && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) {
      return child;
    }
  }
  return nullptr;
}

// The next or previous control that takes the focus, from the focused one.
HWND NextTabStop(const Window* dialog, bool previous) {
  const auto& children = dialog->children;
  if (children.empty()) return nullptr;
  int n = (int)children.size();
  // Stays -1 when the focus is not on a direct child of this dialog.
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (children[(size_t)i] == GetFocus()) at = i;
  }
  for (int k = 1; k <= n; ++k) {
    // Steps round the list, with 2 * n keeping the sum from going negative. For 4 children,
    // forward from index 3 gives (3 + 1 + 8) % 4 = 0. Without a focused child, forward starts at 0
    // and backward at (4 - 1 + 8) % 4 = 3. The last step returns to the focused control itself.
    int i = ((at < 0 ? (previous ? n : -1) : at) + (previous ? -k : k) + 2 * n) % n;
    Window* c = Peek(children[(size_t)i]);
    if (c != nullptr && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) {
      return c->handle;
    }
  }
  return nullptr;
}

// Climbs to the topmost ancestor that still exists, or gives null when hwnd itself is unknown.
HWND RootOf(HWND hwnd) {
  Window* w = Peek(hwnd);
  while (w != nullptr && w->parent != nullptr && Peek(w->parent) != nullptr) w = Peek(w->parent);
  return w == nullptr ? nullptr : w->handle;
}

}  // namespace

HWND BuildDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam, bool asPage) {
  HRSRC found = FindResourceW(instance, templateName, RT_DIALOG);
  if (found == nullptr) return nullptr;
  const BYTE* data = (const BYTE*)LockResource(LoadResource(instance, found));
  DWORD size = SizeofResource(instance, found);
  DialogTemplate t;
  if (data == nullptr || !ParseTemplate(data, size, &t)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The dialog is created hidden and shown at the end if the template asks for it, so
  // WM_INITDIALOG can set it up first.
  DWORD style = t.style & ~WS_VISIBLE;
  // A page lives inside its parent, so it becomes a child window whatever the template says.
  if (asPage) style = (style & ~WS_POPUP) | WS_CHILD;
  HWND dialog = CreateChild(parent, u"#32770", t.title, style, t.exStyle, t.rect, 0, instance);
  if (dialog == nullptr) return nullptr;
  Window* d = Peek(dialog);
  for (const ItemTemplate& item : t.items) {
    std::u16string title = item.title;
    HWND control =
        CreateChild(dialog, item.className, title, item.style | WS_CHILD, item.exStyle, item.rect, item.id, instance);
    if (control == nullptr) {
      // As on Windows, a control that cannot be made fails the dialog.
      DWORD error = GetLastError();
      DestroyWindow(dialog);
      // Destroying the dialog may change the last error, so the one from the failed control is put
      // back.
      SetLastError(error);
      return nullptr;
    }
  }
  d = Peek(dialog);
  // Attached only once all controls exist, so the procedure can rely on them from its first
  // message.
  d->dlgProc = proc;
  HWND first = FirstTabStop(d);
  LRESULT focusDefault = SendMessageW(dialog, WM_INITDIALOG, (WPARAM)first, initParam);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (Peek(dialog) == nullptr) return nullptr;
  // A non-zero answer asks for the default focus. The control is looked up again because the
  // handler may have removed it, and pages leave the focus where it is.
  if (!asPage && focusDefault && first != nullptr && Peek(first) != nullptr) SetFocus(first);
  if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

// Runs a modal window to its end without waiting for input: it delivers pending messages, lets the
// actor play the user once, then cancels if the window is still open. On return the window is
// either gone or marked ended.
void RunModal(HWND window) {
  Pump();
  Window* w = Peek(window);
  if (w == nullptr || w->ended) return;
  if (QuitPosted()) {
    // The loop takes WM_QUIT before any input and puts it back for the next.
    w->ended = true;
    w->endResult = 0;
    return;
  }
  if (Actor()) {
    // Called through a copy, so the actor may install another one with UiSetActor while it is
    // running.
    std::function<void(HWND)> actor = Actor();
    actor(window);
  }
  Pump();
  // The actor or the messages may have destroyed the window, so the old pointer is not reused.
  if ((w = Peek(window)) == nullptr || w->ended) return;
  if (QuitPosted()) {
    w->ended = true;
    w->endResult = 0;
    return;
  }
  // Nobody closed it: Esc, which a dialog hears as IDCANCEL.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Pump();
  // A procedure that ignores the cancel command is ended by force, so the call cannot hang.
  if ((w = Peek(window)) != nullptr && !w->ended) {
    w->ended = true;
    w->endResult = IDCANCEL;
  }
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* d = Find(hwnd);
  if (d == nullptr) return 0;
  INT_PTR handled = FALSE;
  if (d->dlgProc != nullptr) {
    // The dialog manager clears the message result before each call.
    d->msgResult = 0;
    handled = d->dlgProc(hwnd, msg, wParam, lParam);
    // The procedure may destroy its own window; the record is then gone and its raw answer is all
    // there is to return.
    if ((d = Peek(hwnd)) == nullptr) return handled;
    switch (msg) {
      // For these messages the procedure's return value is itself the answer, such as a brush or
      // the focus choice, so the message result is not consulted.
      case WM_INITDIALOG:
      case WM_QUERYDRAGICON:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSTATIC:
        return handled;
      default:
        break;
    }
    // Non-zero means handled, and the real answer is in the message result. Zero falls through to
    // the default handling.
    if (handled) return d->msgResult;
  }
  return DefDlgProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* d = Find(hDlg);
  if (d == nullptr) return 0;
  switch (Msg) {
    case WM_NEXTDLGCTL: {
      // lParam non-zero: wParam is the control; else the next (0) or previous one.
      HWND target = LOWORD(lParam) ? (HWND)wParam : NextTabStop(d, wParam != 0);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_CLOSE:
      // Closing does not destroy the dialog; it is passed on as a cancel command for the procedure
      // to decide.
      SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    case WM_INITDIALOG:
    case WM_NOTIFY:
    case WM_COMMAND:
      return 0;
    default:
      return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

QZHOST_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  HWND dialog = BuildDialog(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam, false);
  Pump();
  return dialog;
}

QZHOST_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (hWndParent != nullptr && Find(hWndParent) == nullptr) return -1;
  // The owner's whole window is disabled while the dialog is up.
  HWND owner = RootOf(hWndParent);
  // Only an owner that was enabled is enabled again, so an inner dialog on the same owner does not
  // wake it while an outer one is still up.
  bool reenable = owner != nullptr && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  HWND dialog = BuildDialog(hInstance, lpTemplateName, nullptr, lpDialogFunc, dwInitParam, false);
  if (dialog == nullptr) {
    if (reenable) EnableWindow(owner, TRUE);
    return -1;
  }
  Window* d = Peek(dialog);
  d->modal = true;
  UiEvent e;
  e.kind = "Dialog";
  e.text = d->text;
  e.type = IS_INTRESOURCE(lpTemplateName) ? (DWORD)(ULONG_PTR)lpTemplateName : 0;
  e.owner = hWndParent;
  Record(std::move(e));
  // The procedure may already have called EndDialog in WM_INITDIALOG; the dialog is then never
  // shown here, and RunModal returns after its first pump.
  if (!d->ended) ShowWindow(dialog, SW_SHOW);
  RunModal(dialog);
  d = Peek(dialog);
  // A dialog destroyed without EndDialog has no result left to read, so the call reports -1.
  INT_PTR result = d == nullptr ? -1 : d->endResult;
  if (d != nullptr) DestroyWindow(dialog);
  if (reenable && Peek(owner) != nullptr) EnableWindow(owner, TRUE);
  return result;
}

QZHOST_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Window* d = Find(hDlg);
  if (d == nullptr) return FALSE;
  // Only marks and hides the dialog. DialogBoxParamW reads the result and destroys the window once
  // RunModal returns, so the procedure can safely finish its current message.
  d->ended = true;
  d->endResult = nResult;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

}  // extern "C"

namespace qzhost {

// Replaces the actor for all later modal windows; passing an empty function removes it, and such
// windows are then cancelled.
QZHOST_API void UiSetActor(std::function<void(HWND window)> actor) { Actor() = std::move(actor); }

}  // namespace qzhost
