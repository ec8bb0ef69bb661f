// A text picture of a window and its controls, one line each, for golden
// dumps of what a user would see.
#include "user/user_internal.h"

#include "host_internal.h"

#include <cstdio>

namespace qzhost::user {
namespace {

// Renders a window's title in brackets and then one line per direct child, giving id, class,
// quoted text and whatever state differs from plain, such as: 5 Button "OK" checked. UiDescribe
// walks the child list and calls Line for each live child, leaving out nested dialogs, which
// UiChildren does return. Both look windows up with Peek and give an empty result for an unknown
// one.
std::string Line(Window* w) {
  std::string out = std::to_string(w->id) + " " + Utf16ToUtf8(w->className.c_str());
  out += " \"" + Utf16ToUtf8(w->text.c_str()) + "\"";
  if (w->style & WS_DISABLED) out += " disabled";
  if (!(w->style & WS_VISIBLE)) out += " hidden";
  switch (w->kind) {
    case WindowKind::Button:
      if (w->check == BST_CHECKED) out += " checked";
      if (w->check == BST_INDETERMINATE) out += " indeterminate";
      break;
    case WindowKind::ComboBox:
    case WindowKind::ListBox:
      out += " items=" + std::to_string(w->items.size());
      // An index outside the list, such as -1 for no selection, prints no sel part.
      if (w->curSel >= 0 && w->curSel < (int)w->items.size()) {
        out +=
            " sel=" + std::to_string(w->curSel) + " \"" + Utf16ToUtf8(w->items[(size_t)w->curSel].text.c_str()) + "\"";
      }
      break;
    case WindowKind::UpDown:
      out += " pos=" + std::to_string(w->pos) + " range=" + std::to_string(w->rangeLow) + ".." +
             std::to_string(w->rangeHigh);
      break;
    case WindowKind::Progress:
      out += " pos=" + std::to_string(w->pos);
      break;
    case WindowKind::Edit:
      // Only limits below 30000 are printed.
      if (w->textLimit < 30000) out += " limit=" + std::to_string(w->textLimit);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace
}  // namespace qzhost::user

using namespace qzhost::user;

namespace qzhost {

QZHOST_API std::string UiDescribe(HWND window) {
  Window* w = Peek(window);
  if (w == nullptr) return "";
  std::string out = "[" + Utf16ToUtf8(w->text.c_str()) + "]\n";
  for (HWND child : w->children) {
    Window* c = Peek(child);
    // A handle may stay in the list after its window is gone, so each is checked.
    if (c != nullptr && c->kind != WindowKind::Dialog) out += Line(c) + "\n";
  }
  return out;
}

QZHOST_API std::vector<HWND> UiChildren(HWND window) {
  Window* w = Peek(window);
  std::vector<HWND> out;
  if (w == nullptr) return out;
  for (HWND child : w->children) {
    if (Peek(child) != nullptr) out.push_back(child);
  }
  return out;
}

}  // namespace qzhost
