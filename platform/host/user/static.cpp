// Static controls: texts, frames, pictures and owner-drawn areas.
#include "user/user_internal.h"

namespace qzhost::user {

// Keeps the control's picture handle in userData, the field that GWLP_USERDATA also reaches;
// STM_SETICON passes it in wParam and STM_SETIMAGE in lParam. A set returns the previous handle
// and requests a repaint.
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
      LRESULT old = (LRESULT)w->userData;
      w->userData = msg == STM_SETICON ? (LONG_PTR)wParam : (LONG_PTR)lParam;
      w->dirty = true;
      return old;
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return (LRESULT)w->userData;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qzhost::user
