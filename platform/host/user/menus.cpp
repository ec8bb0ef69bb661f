// Menus: a window's system menu as a list of items that the program appends
// to; WM_SYSCOMMAND carries an item's command to the window.
#include "user/user_internal.h"

#include "platform/kernel.h"

#include <map>

namespace qzhost::user {
namespace {

struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text;
};

struct Menus {
  std::map<HWND, HMENU> systemMenus;
  std::map<HMENU, std::vector<MenuItem>> items;
  uintptr_t next = 0x5000;
};

Menus& State() {
  static auto* state = new Menus();
  return *state;
}

std::vector<MenuItem>* Items(HMENU menu) {
  auto it = State().items.find(menu);
  if (it == State().items.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// The item an MF_BYCOMMAND or MF_BYPOSITION reference names.
const MenuItem* Item(HMENU menu, UINT item, UINT flags) {
  std::vector<MenuItem>* items = Items(menu);
  if (items == nullptr) return nullptr;
  if (flags & MF_BYPOSITION) return item < items->size() ? &(*items)[item] : nullptr;
  for (const MenuItem& m : *items) {
    if (!(m.flags & MF_SEPARATOR) && m.id == item) return &m;
  }
  return nullptr;
}

}  // namespace
}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  Window* w = Find(hWnd);
  if (w == nullptr || !(w->style & WS_SYSMENU)) return nullptr;
  Menus& s = State();
  auto it = s.systemMenus.find(hWnd);
  // A window that went away leaves its handle to a new one with a fresh menu.
  if (it != s.systemMenus.end() && (bRevert || w->systemMenu != it->second)) {
    s.items.erase(it->second);
    s.systemMenus.erase(it);
    it = s.systemMenus.end();
  }
  if (bRevert) return nullptr;
  if (it == s.systemMenus.end()) {
    HMENU menu = (HMENU)(s.next += 0x10);
    s.systemMenus[hWnd] = menu;
    // The items every system menu starts with.
    s.items[menu] = {{MF_STRING, SC_MOVE, u"&Move"}, {MF_STRING, SC_CLOSE, u"&Close"}};
    w->systemMenu = menu;
    return menu;
  }
  return it->second;
}

QZHOST_API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  std::vector<MenuItem>* items = Items(hMenu);
  if (items == nullptr) return FALSE;
  MenuItem item;
  item.flags = uFlags;
  item.id = uIDNewItem;
  if (!(uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && lpNewItem != nullptr) item.text = lpNewItem;
  items->push_back(std::move(item));
  return TRUE;
}

QZHOST_API int WINAPI GetMenuItemCount(HMENU hMenu) {
  std::vector<MenuItem>* items = Items(hMenu);
  return items == nullptr ? -1 : (int)items->size();
}

QZHOST_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  const MenuItem* item = nPos < 0 ? nullptr : Item(hMenu, (UINT)nPos, MF_BYPOSITION);
  return item == nullptr || (item->flags & MF_SEPARATOR) ? (UINT)-1 : (UINT)item->id;
}

QZHOST_API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  const MenuItem* item = Item(hMenu, uIDItem, flags);
  if (item == nullptr) return 0;
  if (lpString == nullptr) return (int)item->text.size();
  return CopyOut(item->text, lpString, cchMax);
}

}  // extern "C"
