// Combo boxes and list boxes: the item list both keep (ADD and INSERT
// forms, item data, search, selection) and their user picks.
#include "user/user_internal.h"

#include "host_internal.h"

#include <algorithm>

namespace qzhost::user {
namespace {

// Keeps the items and the selection of combo boxes and list boxes and plays the user's picks in
// them. Both window procedures first offer a message to ListMessage, which turns combo box
// messages into their list box twins and works on the window's items; what it declines, the
// procedure handles itself or passes to DefWindowProcW. For a combo box the window text follows
// the selected item. UiPick drives the same messages from outside and adds the notifications to
// the parent, which the messages themselves don't send.
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (prefix.size() > text.size()) return false;
  return NamesEqual(std::u16string_view(text).substr(0, prefix.size()), prefix);
}

// Searches from the item after start, wrapping round; -1 starts at the top.
int Search(const Window* w, WPARAM start, LPARAM text, bool exact) {
  if (text == 0 || w->items.empty()) return -1;
  std::u16string wanted((const WCHAR*)text);
  int count = (int)w->items.size();
  // With 5 items and start 3 the order is 4, 0, 1, 2, 3, so the start item is tried last. A start
  // out of range begins at the top, like -1.
  int first = ((int)start < -1 || (int)start >= count) ? 0 : (int)start + 1;
  for (int k = 0; k < count; ++k) {
    int i = (first + k) % count;
    const std::u16string& t = w->items[(size_t)i].text;
    if (exact ? NamesEqual(t, wanted) : StartsWithNoCase(t, wanted)) return i;
  }
  return -1;
}

// The sort flag is a different style bit for each kind of control, so the caller has to say which
// it is.
bool Sorted(const Window* w, bool combo) { return (w->style & (combo ? CBS_SORT : LBS_SORT)) != 0; }

bool MultiSelect(const Window* w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// With no valid selection the text becomes empty, so call this after curSel has been brought up to
// date.
void SetComboText(Window* w) {
  w->text = (w->curSel >= 0 && w->curSel < (int)w->items.size()) ? w->items[(size_t)w->curSel].text : u"";
}

}  // namespace

// Returns true when the message was handled, with the answer in *result, errors included. False
// means that neither the items nor *result were touched and the caller must go on.
bool ListMessage(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, bool combo, LRESULT* result) {
  const LRESULT err = combo ? CB_ERR : LB_ERR;
  int count = (int)w->items.size();
  // The cast turns a WPARAM of -1 into a negative number, so it fails the test instead of passing
  // as a huge index.
  auto validIndex = [&](WPARAM i) { return (int)i >= 0 && (int)i < count; };
  UINT m = msg;
  // The list messages of a combo box map one to one onto the list box's.
  if (combo) {
    switch (msg) {
      case CB_ADDSTRING:
        m = LB_ADDSTRING;
        break;
      case CB_INSERTSTRING:
        m = LB_INSERTSTRING;
        break;
      case CB_DELETESTRING:
        m = LB_DELETESTRING;
        break;
      case CB_RESETCONTENT:
        m = LB_RESETCONTENT;
        break;
      case CB_GETCOUNT:
        m = LB_GETCOUNT;
        break;
      case CB_GETCURSEL:
        m = LB_GETCURSEL;
        break;
      case CB_SETCURSEL:
        m = LB_SETCURSEL;
        break;
      case CB_GETLBTEXT:
        m = LB_GETTEXT;
        break;
      case CB_GETLBTEXTLEN:
        m = LB_GETTEXTLEN;
        break;
      case CB_GETITEMDATA:
        m = LB_GETITEMDATA;
        break;
      case CB_SETITEMDATA:
        m = LB_SETITEMDATA;
        break;
      case CB_FINDSTRING:
        m = LB_FINDSTRING;
        break;
      case CB_FINDSTRINGEXACT:
        m = LB_FINDSTRINGEXACT;
        break;
      case CB_SELECTSTRING:
        m = LB_SELECTSTRING;
        break;
      default:
        // Stops here so that a message outside the table, a list box message included, can't reach
        // the switch below for a combo box.
        return false;
    }
  }
  switch (m) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      ListItem item;
      item.text = lParam == 0 ? u"" : (const WCHAR*)lParam;
      int at;
      if (m == LB_ADDSTRING) {
        at = count;
        if (Sorted(w, combo)) {
          // Goes past every item that folds to the same or a lower name, so a new item lands after
          // its equals. This needs a list that is already in order.
          at = 0;
          while (at < count && FoldName(w->items[(size_t)at].text) <= FoldName(item.text)) ++at;
        }
      } else {
        // INSERTSTRING places the item where it is told, even in a sorted list; -1 appends.
        at = (int)wParam;
        if (at == -1) at = count;
        if (at < 0 || at > count) {
          *result = err;
          return true;
        }
      }
      w->items.insert(w->items.begin() + at, std::move(item));
      // Keeps the same item selected: with item 2 selected, an insert at 1 moves the selection to
      // 3. No selection (-1) stays as it is, since at is never negative here.
      if (w->curSel >= at) ++w->curSel;
      w->dirty = true;
      *result = at;
      return true;
    }
    case LB_DELETESTRING:
      if (!validIndex(wParam)) {
        *result = err;
        return true;
      }
      w->items.erase(w->items.begin() + (int)wParam);
      // Deleting the selected item clears the selection; deleting one before it moves the index
      // down, from 3 to 2 when item 1 goes.
      if (w->curSel == (int)wParam) {
        w->curSel = -1;
      } else if (w->curSel > (int)wParam) {
        --w->curSel;
      }
      if (combo) SetComboText(w);
      w->dirty = true;
      *result = (LRESULT)w->items.size();
      return true;
    case LB_RESETCONTENT:
      w->items.clear();
      w->curSel = -1;
      w->topIndex = 0;
      if (combo) w->text.clear();
      w->dirty = true;
      *result = 0;
      return true;
    case LB_GETCOUNT:
      *result = count;
      return true;
    case LB_GETCURSEL:
      *result = w->curSel;
      return true;
    case LB_SETCURSEL:
      // A multiple-selection list keeps its state in each item's selected flag, which LB_SETSEL
      // changes, so a single selection is refused.
      if (!combo && MultiSelect(w)) {
        *result = err;
        return true;
      }
      // Any index out of range clears the selection. The answer is then -1 whether the caller
      // asked for that with -1 or gave a bad index, as CB_ERR and LB_ERR are both -1.
      w->curSel = validIndex(wParam) ? (int)wParam : -1;
      if (combo) SetComboText(w);
      w->dirty = true;
      *result = (validIndex(wParam) || (int)wParam == -1) && w->curSel == (int)wParam ? w->curSel : err;
      return true;
    case LB_GETTEXT:
      if (!validIndex(wParam) || lParam == 0) {
        *result = err;
        return true;
      }
      {
        const std::u16string& t = w->items[wParam].text;
        // The message carries no buffer size: the caller must provide room for the text and its
        // terminator, usually by asking for the length first.
        std::copy(t.begin(), t.end(), (WCHAR*)lParam);
        ((WCHAR*)lParam)[t.size()] = 0;
        *result = (LRESULT)t.size();
      }
      return true;
    case LB_GETTEXTLEN:
      *result = validIndex(wParam) ? (LRESULT)w->items[wParam].text.size() : err;
      return true;
    case LB_GETITEMDATA:
      *result = validIndex(wParam) ? w->items[wParam].data : err;
      return true;
    case LB_SETITEMDATA:
      if (!validIndex(wParam)) {
        *result = err;
        return true;
      }
      w->items[wParam].data = lParam;
      *result = TRUE;
      return true;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int i = Search(w, wParam, lParam, m == LB_FINDSTRINGEXACT);
      *result = i < 0 ? err : i;
      return true;
    }
    case LB_SELECTSTRING: {
      // Matches by prefix, as LB_FINDSTRING does, and selects the hit; without a hit the old
      // selection stays.
      int i = Search(w, wParam, lParam, false);
      if (i >= 0) {
        w->curSel = i;
        if (combo) SetComboText(w);
        w->dirty = true;
      }
      *result = i < 0 ? err : i;
      return true;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  LRESULT result = 0;
  if (ListMessage(w, msg, wParam, lParam, true, &result)) return result;
  switch (msg) {
    case CB_LIMITTEXT:
      // 0 lifts the limit to the largest value used here instead of forbidding all text.
      w->textLimit = wParam == 0 ? 0x7FFFFFFE : (UINT)wParam;
      return TRUE;
    case CB_SHOWDROPDOWN:
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return FALSE;
    case WM_SETTEXT:
      // Only a combo box with an edit part takes free text.
      if ((w->style & 3) == CBS_DROPDOWNLIST) return CB_ERR;
      StoreText(w, (const WCHAR*)lParam);
      return TRUE;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  LRESULT result = 0;
  if (ListMessage(w, msg, wParam, lParam, false, &result)) return result;
  int count = (int)w->items.size();
  switch (msg) {
    case LB_SETSEL:
      // wParam: select or not; lParam: the index, -1 for all.
      if (!MultiSelect(w)) return LB_ERR;
      // Setting all items leaves curSel alone, while setting a single one also makes it the
      // current item, even when it is being deselected.
      if ((int)lParam == -1) {
        for (ListItem& item : w->items) item.selected = wParam != 0;
      } else if ((int)lParam >= 0 && (int)lParam < count) {
        w->items[(size_t)lParam].selected = wParam != 0;
        w->curSel = (int)lParam;
      } else {
        return LB_ERR;
      }
      w->dirty = true;
      return 0;
    case LB_GETSEL:
      if ((int)wParam < 0 || (int)wParam >= count) return LB_ERR;
      // The answer comes from the item's own flag in a multiple-selection list and from curSel in
      // a single-selection one.
      return MultiSelect(w) ? (w->items[wParam].selected ? 1 : 0) : (w->curSel == (int)wParam ? 1 : 0);
    case LB_GETSELCOUNT: {
      if (!MultiSelect(w)) return LB_ERR;
      int n = 0;
      for (const ListItem& item : w->items) n += item.selected ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!MultiSelect(w)) return LB_ERR;
      int n = 0;
      // wParam is the number of ints the caller's array holds; indexes beyond it are dropped and
      // the count returned is what was written.
      for (int i = 0; i < count && n < (int)wParam; ++i) {
        if (w->items[(size_t)i].selected) ((int*)lParam)[n++] = i;
      }
      return n;
    }
    case LB_GETTOPINDEX:
      return w->topIndex;
    case LB_SETTOPINDEX:
      // An empty list accepts any index that isn't negative.
      if ((int)wParam < 0 || ((int)wParam >= count && count > 0)) return LB_ERR;
      w->topIndex = (int)wParam;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace qzhost::user

using namespace qzhost::user;

namespace qzhost {

// Acts as a user choosing an item, in a combo box or else in a list box. Returns false if the
// control can't be acted on, the index is out of range, or the control is lost on the way to its
// selection.
QZHOST_API bool UiPick(HWND control, int index) {
  Window* w = ActionTarget(control, WindowKind::ComboBox);
  if (w == nullptr) w = ActionTarget(control, WindowKind::ListBox);
  if (w == nullptr || index < 0 || index >= (int)w->items.size()) return false;
  if ((w = FocusForAction(control)) == nullptr) return false;
  if (w->kind == WindowKind::ComboBox) {
    NotifyParent(w, CBN_DROPDOWN);
    // The parent's handler may destroy the control during a notification, so the window is looked
    // up again before it is used further.
    if ((w = Peek(control)) == nullptr) return false;
    // Must be read before CB_SETCURSEL changes curSel. Picking the item already selected sends no
    // CBN_SELCHANGE, but the other notifications still go out.
    bool changed = w->curSel != index;
    SendMessageW(control, CB_SETCURSEL, (WPARAM)index, 0);
    if (changed) NotifyParent(w, CBN_SELCHANGE);
    if ((w = Peek(control)) != nullptr) NotifyParent(w, CBN_SELENDOK);
    if ((w = Peek(control)) != nullptr) NotifyParent(w, CBN_CLOSEUP);
  } else {
    if (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
      // A click toggles the item in a multiple-selection list.
      SendMessageW(control, LB_SETSEL, w->items[(size_t)index].selected ? FALSE : TRUE, index);
    } else {
      SendMessageW(control, LB_SETCURSEL, (WPARAM)index, 0);
    }
    // Without LBS_NOTIFY the selection changes silently. With it the parent is told even if the
    // same item was picked again.
    if ((w = Peek(control)) != nullptr && (w->style & LBS_NOTIFY)) NotifyParent(w, LBN_SELCHANGE);
  }
  Pump();
  return true;
}

}  // namespace qzhost
