// Edit controls: text set by the program (EN_UPDATE, EN_CHANGE) or typed by
// the user within EM_LIMITTEXT, selection and read-only state.
#include "user/user_internal.h"

#include <algorithm>

namespace qzhost::user {
namespace {

void ChangeText(Window* w, std::u16string text) {
  if (w->text == text) return;
  w->text = std::move(text);
  // The caret goes to the start; typing moves it to the end.
  w->selStart = w->selEnd = 0;
  w->dirty = true;
  NotifyParent(w, EN_UPDATE);
  if (Peek(w->handle) != nullptr) NotifyParent(w, EN_CHANGE);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_SETTEXT:
      // Set by the program: the limit applies only to typing.
      ChangeText(w, lParam == 0 ? std::u16string() : std::u16string((const WCHAR*)lParam));
      return TRUE;
    case EM_LIMITTEXT:
      w->textLimit = wParam == 0 ? 0x7FFFFFFE : (UINT)wParam;
      return 0;
    case EM_GETLIMITTEXT:
      return w->textLimit;
    case EM_SETREADONLY:
      w->readOnly = wParam != 0;
      if (w->readOnly)
        w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      return TRUE;
    case EM_GETSEL:
      if (wParam != 0) *(DWORD*)wParam = w->selStart;
      if (lParam != 0) *(DWORD*)lParam = w->selEnd;
      return MAKELONG(w->selStart, w->selEnd);
    case EM_SETSEL: {
      // start -1 drops the selection at the caret; an end below 0 or past
      // the text is the end of the text; the two may come in either order.
      LONG length = (LONG)w->text.size();
      LONG start = (LONG)(int)wParam, end = (LONG)(int)lParam;
      if (start == -1) {
        w->selStart = w->selEnd;
        return 0;
      }
      if (end < 0 || end > length) end = length;
      if (start < 0 || start > length) start = length;
      w->selStart = (DWORD)std::min(start, end);
      w->selEnd = (DWORD)std::max(start, end);
      return 0;
    }
    case EM_REPLACESEL: {
      // The whole text is the selection on this host.
      std::u16string text = lParam == 0 ? std::u16string() : std::u16string((const WCHAR*)lParam);
      ChangeText(w, text);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qzhost::user

using namespace qzhost::user;

namespace qzhost {

QZHOST_API bool UiType(HWND edit, const std::u16string& text) {
  Window* w = ActionTarget(edit, WindowKind::Edit);
  if (w == nullptr || w->readOnly || (w = FocusForAction(edit)) == nullptr) return false;
  std::u16string typed = text;
  bool cut = typed.size() > w->textLimit;
  if (cut) typed.resize(w->textLimit);
  if (w->style & ES_NUMBER) {
    std::u16string digits;
    for (char16_t c : typed) {
      if (c >= u'0' && c <= u'9') digits.push_back(c);
    }
    typed = digits;
  }
  ChangeText(w, typed);
  if (Peek(edit) != nullptr) w->selStart = w->selEnd = (DWORD)w->text.size();
  if (cut && Peek(edit) != nullptr) NotifyParent(Peek(edit), EN_MAXTEXT);
  Pump();
  return true;
}

}  // namespace qzhost
