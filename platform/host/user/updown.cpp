// Up-down controls: range, position, buddy window and base; a press of an
// arrow asks the parent with UDN_DELTAPOS before it moves.
#include "user/user_internal.h"

#include <algorithm>
#include <string>

namespace qzhost::user {
namespace {

// Runs an up-down control from its Window record: messages set range, position, buddy and base,
// and a new position is written to the buddy as text. With UDS_SETBUDDYINT the buddy's text is
// parsed back before a position is reported. UiSpin plays arrow presses one step at a time: read
// the buddy, ask the parent, move, rewrite the buddy, then send the scroll message. The range may
// be stored reversed, so bounds checks go through Low and High.
int Low(const Window* w) { return std::min(w->rangeLow, w->rangeHigh); }
int High(const Window* w) { return std::max(w->rangeLow, w->rangeHigh); }
// std::clamp needs its lower bound not above the upper one, which Low and High ensure for a
// reversed range too.
int Clamp(const Window* w, int pos) { return std::clamp(pos, Low(w), High(w)); }

std::u16string PositionText(const Window* w, int pos) {
  std::string digits;
  if (w->base == 16) {
    char buf[16];
    // Only the low 16 bits are shown, padded to four digits: 255 gives 0x00FF and -1 gives 0xFFFF.
    snprintf(buf, sizeof buf, "0x%04X", (unsigned)(pos & 0xFFFF));
    digits = buf;
  } else {
    digits = std::to_string(pos < 0 ? -(long)pos : (long)pos);
    // Thousands are separated unless the style says otherwise.
    if (!(w->style & UDS_NOTHOUSANDS)) {
      // Working from the right keeps the remaining indexes valid: 1234567 gets a comma at 4, then
      // at 1, and becomes 1,234,567.
      for (int i = (int)digits.size() - 3; i > 0; i -= 3) digits.insert((size_t)i, ",");
    }
    if (pos < 0) digits.insert(0, "-");
  }
  return std::u16string(digits.begin(), digits.end());
}

// The buddy's text read as a position; false when it is not a number.
bool ReadBuddy(const Window* w, int* pos) {
  Window* buddy = Peek(w->buddy);
  if (buddy == nullptr) return false;
  WCHAR text[64];
  int n = (int)SendMessageW(w->buddy, WM_GETTEXT, 64, (LPARAM)text);
  long value = 0;
  bool negative = false, any = false;
  int i = 0;
  while (i < n && text[i] == u' ') ++i;
  if (i < n && text[i] == u'-') {
    negative = true;
    ++i;
  }
  for (; i < n; ++i) {
    if (text[i] == u',') continue;
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFF) return false;
    any = true;
  }
  // Blank text, a lone minus or commas alone hold no digit and do not count as 0.
  if (!any) return false;
  *pos = negative ? (int)-value : (int)value;
  return true;
}

}  // namespace

void ShowBuddyPosition(Window* w) {
  if (!(w->style & UDS_SETBUDDYINT) || Peek(w->buddy) == nullptr) return;
  std::u16string text = PositionText(w, w->pos);
  SendMessageW(w->buddy, WM_SETTEXT, 0, (LPARAM)text.c_str());
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_CREATE:
      // UDS_AUTOBUDDY takes the control created just before as the buddy.
      if (w->style & UDS_AUTOBUDDY) {
        Window* parent = Peek(w->parent);
        // CreateChild has already appended this control to the parent's children before WM_CREATE,
        // so the control made just before it is at size - 2.
        if (parent != nullptr && parent->children.size() >= 2) w->buddy = parent->children[parent->children.size() - 2];
        ShowBuddyPosition(w);
      }
      return 0;
    case UDM_SETRANGE:
      // The low word is the upper limit and the high word the lower one; the SHORT casts keep
      // negative limits, so 0xFFFF reads as -1.
      w->rangeHigh = (SHORT)LOWORD(lParam);
      w->rangeLow = (SHORT)HIWORD(lParam);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG((SHORT)w->rangeHigh, (SHORT)w->rangeLow);
    case UDM_SETRANGE32:
      w->rangeLow = (int)wParam;
      w->rangeHigh = (int)lParam;
      return 0;
    case UDM_GETRANGE32:
      if (wParam != 0) *(int*)wParam = w->rangeLow;
      if (lParam != 0) *(int*)lParam = w->rangeHigh;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = w->pos;
      int wanted = msg == UDM_SETPOS ? (SHORT)LOWORD(lParam) : (int)lParam;
      w->pos = Clamp(w, wanted);
      ShowBuddyPosition(w);
      return msg == UDM_SETPOS ? (LRESULT)(SHORT)old : (LRESULT)old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // With an integer buddy the position is what the buddy shows.
      bool failed = false;
      if (w->style & UDS_SETBUDDYINT) {
        int shown = 0;
        // Text that is no number or lies outside the range leaves the last stored position in
        // place.
        if (ReadBuddy(w, &shown) && shown >= Low(w) && shown <= High(w)) {
          w->pos = shown;
        } else {
          failed = Peek(w->buddy) != nullptr;
        }
      }
      if (msg == UDM_GETPOS32) {
        if (lParam != 0) *(BOOL*)lParam = failed ? TRUE : FALSE;
        return w->pos;
      }
      return MAKELONG((SHORT)w->pos, failed ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = w->buddy;
      w->buddy = (HWND)wParam;
      return (LRESULT)old;
    }
    case UDM_GETBUDDY:
      return (LRESULT)w->buddy;
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = w->base;
      w->base = (int)wParam;
      return old;
    }
    case UDM_GETBASE:
      return w->base;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qzhost::user

using namespace qzhost::user;

namespace qzhost {

QZHOST_API bool UiSpin(HWND updown, int delta) {
  Window* w = ActionTarget(updown, WindowKind::UpDown);
  if (w == nullptr) return false;
  // A reversed range (low above high) makes the up arrow count down.
  int direction = w->rangeLow > w->rangeHigh ? -1 : 1;
  int steps = delta < 0 ? -delta : delta;
  for (int k = 0; k < steps; ++k) {
    if ((w = Peek(updown)) == nullptr) return false;
    // Sent for its side effect: a number typed into the buddy becomes w->pos before the step
    // starts from it.
    SendMessageW(updown, UDM_GETPOS32, 0, 0);
    NMUPDOWN nm = {};
    nm.hdr.hwndFrom = updown;
    nm.hdr.idFrom = (UINT_PTR)w->id;
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = w->pos;
    nm.iDelta = (delta < 0 ? -1 : 1) * direction;
    // A nonzero answer refuses this step only; the parent is asked again for the next one.
    if (SendMessageW(w->parent, WM_NOTIFY, (WPARAM)w->id, (LPARAM)&nm) != 0) continue;
    if ((w = Peek(updown)) == nullptr) return false;
    // The step is read back from the structure, so a parent that changed iDelta decides how far
    // the control moves.
    int next = w->pos + nm.iDelta;
    if (next < Low(w) || next > High(w)) {
      if (!(w->style & UDS_WRAP)) continue;
      // Wrapping lands on the opposite limit whatever the overshoot: in a range of 0 to 100, 100
      // plus 1 gives 0.
      next = next < Low(w) ? High(w) : Low(w);
    }
    w->pos = next;
    ShowBuddyPosition(w);
    // The buddy's and the parent's handlers can destroy this control, so the record is looked up
    // again before it is used.
    if ((w = Peek(updown)) == nullptr) return false;
    SendMessageW(w->parent, (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(4 /* SB_THUMBPOSITION */, w->pos), (LPARAM)updown);
  }
  Pump();
  return true;
}

}  // namespace qzhost
