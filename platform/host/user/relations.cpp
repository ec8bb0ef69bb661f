// A window's neighbours among its parent's children (z order is creation
// order), and the states a headless window never has.
#include "user/user_internal.h"

#include "platform/kernel.h"

#include <algorithm>

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  Window* w = Find(hWnd);
  if (w == nullptr) return nullptr;
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  Window* parent = Peek(w->parent);
  if (parent == nullptr) return nullptr;
  const auto& siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST:
      return siblings.front();
    case GW_HWNDLAST:
      return siblings.back();
    case GW_HWNDNEXT:
      return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
      return at == siblings.begin() || at == siblings.end() ? nullptr : *(at - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Nothing is ever minimized on the headless host.
QZHOST_API BOOL WINAPI IsIconic(HWND hWnd) { return FALSE; }

QZHOST_API BOOL WINAPI SetForegroundWindow(HWND hWnd) { return Find(hWnd) != nullptr ? TRUE : FALSE; }

}  // extern "C"
