// Progress bars: range, position and steps.
#include "user/user_internal.h"

#include <algorithm>

namespace qzhost::user {
namespace {

// Keeps a progress bar's range, position and step in its Window record and answers the PBM_
// messages from there. Position messages mark the window dirty and return the position held
// before. The limits are put in order first, because std::clamp needs low not above high and a
// range may be set reversed.
int Clamp(const Window* w, int pos) {
  return std::clamp(pos, std::min(w->rangeLow, w->rangeHigh), std::max(w->rangeLow, w->rangeHigh));
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  int old = w->pos;
  switch (msg) {
    case PBM_SETRANGE: {
      // MAKELONG keeps 16 bits of each limit, so an earlier upper limit of 100000 is reported as
      // 34464.
      LRESULT previous = MAKELONG(w->rangeLow, w->rangeHigh);
      w->rangeLow = (int)(WORD)LOWORD(lParam);
      w->rangeHigh = (int)(WORD)HIWORD(lParam);
      w->pos = Clamp(w, w->pos);
      return previous;
    }
    case PBM_SETRANGE32: {
      LRESULT previous = MAKELONG(w->rangeLow, w->rangeHigh);
      w->rangeLow = (int)wParam;
      w->rangeHigh = (int)lParam;
      w->pos = Clamp(w, w->pos);
      return previous;
    }
    case PBM_GETRANGE:
      if (lParam != 0) {
        ((int*)lParam)[0] = w->rangeLow;
        ((int*)lParam)[1] = w->rangeHigh;
      }
      return wParam ? w->rangeLow : w->rangeHigh;
    case PBM_SETPOS:
      w->pos = Clamp(w, (int)wParam);
      w->dirty = true;
      return old;
    case PBM_DELTAPOS:
      // The cast to int lets a negative delta move the bar back.
      w->pos = Clamp(w, w->pos + (int)wParam);
      w->dirty = true;
      return old;
    case PBM_SETSTEP: {
      int previous = w->step;
      w->step = (int)wParam;
      return previous;
    }
    case PBM_STEPIT:
      // Stepping past the end starts again at the beginning.
      w->pos += w->step;
      // The overshoot is carried over: with range 0 to 100, position 95 and step 10, 105 becomes
      // 5.
      if (w->pos > w->rangeHigh) w->pos = w->rangeLow + (w->pos - w->rangeHigh);
      w->dirty = true;
      return old;
    case PBM_GETPOS:
      return w->pos;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qzhost::user
