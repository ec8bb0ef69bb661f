// Edit controls: text set by the program (EN_UPDATE, EN_CHANGE) or typed by
// the user within EM_LIMITTEXT, selection and read-only state.
#include "user/user_internal.h"

namespace qzhost::user {
namespace {

void ChangeText(Window* w, std::u16string text) {
  if (w->text == text) return;
  w->text = std::move(text);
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
    case EM_GETSEL: {
      DWORD end = (DWORD)w->text.size();
      if (wParam != 0) *(DWORD*)wParam = 0;
      if (lParam != 0) *(DWORD*)lParam = end;
      return MAKELONG(0, end);
    }
    case EM_SETSEL:
      return 0;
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
  if (cut && Peek(edit) != nullptr) NotifyParent(Peek(edit), EN_MAXTEXT);
  Pump();
  return true;
}

}  // namespace qzhost
