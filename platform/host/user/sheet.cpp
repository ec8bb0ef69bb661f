// The property sheet frame: its pages (created when first shown), the tabs,
// and the OK, Apply and Cancel buttons with the PSN_ notifications Windows
// sends for them; PSM_ messages from the pages.
#include "user/user_internal.h"

#include "platform/kernel.h"

#include <map>

namespace qzhost::user {
namespace {

// Runs a property sheet as a top-level window whose state lives in a map keyed by its handle.
// CreateSheet makes the frame, AddSheetPage fills it, and RunSheet shows the first page, runs the
// modal loop and then destroys everything. Clicks reach SheetProc as WM_COMMAND and go through
// Press to Apply or Cancel, and from there to Close. Notifications run page code that may end the
// sheet, which is why the state is looked up again after several of them.
constexpr int kApplyButton = 0x3021;  // the id Windows gives "Apply"
constexpr size_t kMaxPages = 100;

// The window stays null until the page is first selected. Apply and Cancel skip such pages, so a
// page that was never shown is not notified.
struct SheetPage {
  HPROPSHEETPAGE handle;
  HWND window = nullptr;
};

// current indexes pages; -1 means that no page has been activated yet.
struct Sheet {
  std::vector<SheetPage> pages;
  int current = -1;
  bool applied = false;  // some Apply went through: the sheet returns "changed"
};

// Map entries do not move, so a Sheet pointer survives the adding of other sheets and ends only
// when its own entry is erased.
std::map<uintptr_t, Sheet>& Sheets() {
  static auto* sheets = new std::map<uintptr_t, Sheet>();
  return *sheets;
}

Sheet* FindSheet(HWND hwnd) {
  auto it = Sheets().find((uintptr_t)hwnd);
  return it == Sheets().end() ? nullptr : &it->second;
}

// Works as a stack: a sheet opened from within another is last and is removed first.
std::vector<HWND>& OpenSheets() {
  static auto* open = new std::vector<HWND>();
  return *open;
}

// WM_NOTIFY to a page; the page's answer is its DWLP_MSGRESULT.
LRESULT NotifyPage(HWND sheet, HWND page, UINT code, LPARAM lParam) {
  PSHNOTIFY n = {};
  n.hdr.hwndFrom = sheet;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  // The structure can live on the stack because the send returns only after the page has handled
  // it.
  return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// Builds the page's window on first use and returns the same one afterwards. After a failure the
// window stays null, so the next selection tries again.
HWND CreatePage(HWND sheet, SheetPage* page) {
  if (page->window != nullptr) return page->window;
  PROPSHEETPAGEW* psp = (PROPSHEETPAGEW*)PageRecord(page->handle);
  if (psp == nullptr) return nullptr;
  // A page callback that answers 0 to PSPCB_CREATE refuses the page, and no window is built.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback != nullptr &&
      psp->pfnCallback(nullptr, PSPCB_CREATE, psp) == 0) {
    return nullptr;
  }
  page->window = BuildDialog(psp->hInstance, psp->pszTemplate, sheet, psp->pfnDlgProc, (LPARAM)psp, true);
  return page->window;
}

// With no active page, or one without a window, there is nobody to ask and leaving is allowed.
bool LeaveCurrent(HWND sheet, Sheet* s) {
  if (s->current < 0) return true;
  HWND page = s->pages[(size_t)s->current].window;
  if (page == nullptr) return true;
  // A page that answers TRUE keeps the user on it.
  return NotifyPage(sheet, page, PSN_KILLACTIVE, 0) == FALSE;
}

// The old page is asked to let go, then the new one is created and must accept PSN_SETACTIVE; only
// then are the windows swapped and current changed. A refusal at any of these steps leaves the old
// page visible and current. Selecting the current page succeeds without notifications.
bool Select(HWND sheet, int index) {
  Sheet* s = FindSheet(sheet);
  if (s == nullptr || index < 0 || index >= (int)s->pages.size()) return false;
  if (index == s->current) return true;
  if (!LeaveCurrent(sheet, s)) return false;
  HWND page = CreatePage(sheet, &s->pages[(size_t)index]);
  if (page == nullptr) return false;
  if (NotifyPage(sheet, page, PSN_SETACTIVE, 0) != 0) return false;
  // The page's handler may have removed the sheet, which would leave the old pointer dangling.
  if ((s = FindSheet(sheet)) == nullptr) return false;
  if (s->current >= 0 && s->pages[(size_t)s->current].window != nullptr) {
    ShowWindow(s->pages[(size_t)s->current].window, SW_HIDE);
  }
  s->current = index;
  ShowWindow(page, SW_SHOW);
  return true;
}

// PSN_APPLY to every page that was created, in order.
bool Apply(HWND sheet, bool closing) {
  Sheet* s = FindSheet(sheet);
  // The current page must first accept PSN_KILLACTIVE, so its input is checked before any page
  // applies.
  if (s == nullptr || !LeaveCurrent(sheet, s)) return false;
  for (size_t i = 0; i < s->pages.size(); ++i) {
    HWND page = s->pages[i].window;
    if (page == nullptr) continue;
    LRESULT r = NotifyPage(sheet, page, PSN_APPLY, closing ? TRUE : FALSE);
    if ((s = FindSheet(sheet)) == nullptr) return false;
    if (r == PSNRET_INVALID) {
      // Brings the refusing page to the front. If the second of three created pages refuses, the
      // first has already applied and the third is not asked.
      Select(sheet, (int)i);
      return false;
    }
    // Stops in the same way but leaves the current page where it is.
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  s->applied = true;
  if (HWND apply = GetDlgItem(sheet, kApplyButton)) EnableWindow(apply, FALSE);
  // Staying open, the current page is active again.
  if (!closing && s->current >= 0) NotifyPage(sheet, s->pages[(size_t)s->current].window, PSN_SETACTIVE, 0);
  return true;
}

// Only marks the window as ended and hides it. RunSheet reads the result after its modal loop and
// destroys the window, so the pages still exist when a handler that led here returns.
void Close(HWND sheet, bool ok) {
  Window* w = Peek(sheet);
  if (w == nullptr) return;
  w->ended = true;
  w->endResult = ok ? IDOK : IDCANCEL;
  ShowWindow(sheet, SW_HIDE);
}

void Cancel(HWND sheet) {
  Sheet* s = FindSheet(sheet);
  if (s == nullptr) return;
  // A nonzero answer from the active page keeps the sheet open, and no page gets PSN_RESET.
  if (s->current >= 0 && NotifyPage(sheet, s->pages[(size_t)s->current].window, PSN_QUERYCANCEL, 0) != 0) return;
  // The lookup is repeated before each index check because a PSN_RESET handler may remove the
  // sheet.
  for (size_t i = 0; (s = FindSheet(sheet)) != nullptr && i < s->pages.size(); ++i) {
    if (s->pages[i].window != nullptr) NotifyPage(sheet, s->pages[i].window, PSN_RESET, 0);
  }
  Close(sheet, false);
}

// OK closes only if every page asked accepts the apply. Cancel returns true even when the page
// refused it, so true does not prove that the sheet closed.
bool Press(HWND sheet, int button) {
  switch (button) {
    case PSBTN_OK:
      if (!Apply(sheet, true)) return false;
      Close(sheet, true);
      return true;
    case PSBTN_APPLYNOW:
      return Apply(sheet, false);
    case PSBTN_CANCEL:
      Cancel(sheet);
      return true;
    default:
      return false;
  }
}

}  // namespace

LRESULT CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A window without an entry, such as one CreateSheet is still creating, gets default handling.
  Sheet* s = FindSheet(hwnd);
  if (s == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) Press(hwnd, PSBTN_OK);
      if (LOWORD(wParam) == IDCANCEL) Press(hwnd, PSBTN_CANCEL);
      if (LOWORD(wParam) == kApplyButton) Press(hwnd, PSBTN_APPLYNOW);
      return 0;
    case PSM_CHANGED:
      if (HWND apply = GetDlgItem(hwnd, kApplyButton)) EnableWindow(apply, TRUE);
      return 0;
    case PSM_UNCHANGED:
      if (HWND apply = GetDlgItem(hwnd, kApplyButton)) EnableWindow(apply, FALSE);
      return 0;
    case PSM_SETCURSEL: {
      int index = (int)wParam;
      // A page handle in lParam wins over the index in wParam; a handle that matches no page
      // leaves the index in force.
      for (size_t i = 0; lParam != 0 && i < s->pages.size(); ++i) {
        if ((LPARAM)s->pages[i].handle == lParam) index = (int)i;
      }
      return Select(hwnd, index) ? TRUE : FALSE;
    }
    case PSM_PRESSBUTTON:
      Press(hwnd, (int)wParam);
      return 0;
    case PSM_APPLY:
      return Apply(hwnd, false) ? TRUE : FALSE;
    case PSM_GETCURRENTPAGEHWND:
      return s->current < 0 ? 0 : (LRESULT)s->pages[(size_t)s->current].window;
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = GetDlgItem(hwnd, IDCANCEL)) EnableWindow(cancel, FALSE);
      return 0;
    // Treated as Cancel, because the default handling would destroy the window without asking the
    // pages.
    case WM_CLOSE:
      Press(hwnd, PSBTN_CANCEL);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

HWND CreateSheet(HWND owner, const std::u16string& title, bool noApply) {
  RECT frame = {0, 0, 420, 460};
  HWND sheet =
      CreateChild(nullptr, u"QzPropertySheet", title, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, frame, 0, nullptr);
  if (sheet == nullptr) return nullptr;
  // The entry must exist before the buttons do, so that SheetProc can already find it when they
  // send messages.
  Sheets()[(uintptr_t)sheet] = Sheet();
  CreateChild(sheet, u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {170, 425, 245, 448},
              IDOK, nullptr);
  CreateChild(sheet, u"Button", u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {250, 425, 325, 448}, IDCANCEL,
              nullptr);
  // Apply starts disabled and becomes active with PSM_CHANGED.
  CreateChild(sheet, u"Button", u"Apply", WS_CHILD | WS_DISABLED | WS_TABSTOP | (noApply ? 0 : WS_VISIBLE), 0,
              {330, 425, 405, 448}, kApplyButton, nullptr);
  return sheet;
}

// On false the page was not taken over, and RunSheet will not destroy it.
bool AddSheetPage(HWND sheet, HPROPSHEETPAGE page) {
  Sheet* s = FindSheet(sheet);
  if (s == nullptr || PageRecord(page) == nullptr || s->pages.size() >= kMaxPages) return false;
  s->pages.push_back({page, nullptr});
  return true;
}

// Blocks until the sheet ends and returns true only for OK. If the first page cannot be activated,
// the modal loop is skipped but the cleanup below still runs.
bool RunSheet(HWND sheet) {
  Sheet* s = FindSheet(sheet);
  if (s == nullptr || s->pages.empty()) return false;
  ShowWindow(sheet, SW_SHOW);
  UiEvent e;
  e.kind = "Sheet";
  e.text = Peek(sheet)->text;
  e.type = (DWORD)s->pages.size();
  Record(std::move(e));
  bool ok = false;
  if (Select(sheet, 0)) {
    OpenSheets().push_back(sheet);
    RunModal(sheet);
    OpenSheets().pop_back();
    Window* w = Peek(sheet);
    // A frame that vanished during the loop counts as cancelled.
    ok = w != nullptr && w->endResult == IDOK;
  }
  // The handles are copied first, so the pages can be destroyed after the windows built from them.
  // The sheet's entry is erased last.
  std::vector<SheetPage> pages = FindSheet(sheet)->pages;
  DestroyWindow(sheet);
  for (const SheetPage& p : pages) DestroyPropertySheetPage(p.handle);
  Sheets().erase((uintptr_t)sheet);
  return ok;
}

}  // namespace qzhost::user

using namespace qzhost::user;

namespace qzhost {

QZHOST_API int UiSheetPageCount(HWND sheet) {
  Sheet* s = FindSheet(sheet);
  return s == nullptr ? 0 : (int)s->pages.size();
}

QZHOST_API HWND UiSheetPage(HWND sheet, int index) {
  Sheet* s = FindSheet(sheet);
  if (s == nullptr || index < 0 || index >= (int)s->pages.size()) return nullptr;
  return s->pages[(size_t)index].window;
}

// Gives -1 both for an unknown sheet and for one with no active page.
QZHOST_API int UiSheetCurrentPage(HWND sheet) {
  Sheet* s = FindSheet(sheet);
  return s == nullptr ? -1 : s->current;
}

QZHOST_API bool UiSheetSelect(HWND sheet, int index) {
  if (FindSheet(sheet) == nullptr || !IsWindowEnabled(sheet)) return false;
  bool ok = Select(sheet, index);
  // Pumps even after a refusal, so posted messages and paints are settled when the caller looks.
  Pump();
  return ok;
}

// Goes through the real button instead of calling Press, so the click takes the same WM_COMMAND
// path as a user's. Other button codes map to 0 and return false.
QZHOST_API bool UiSheetPress(HWND sheet, int button) {
  int id = button == PSBTN_OK ? IDOK : button == PSBTN_CANCEL ? IDCANCEL : button == PSBTN_APPLYNOW ? kApplyButton : 0;
  HWND control = id == 0 ? nullptr : GetDlgItem(sheet, id);
  // A button the user cannot see or press refuses, as Apply does before a change.
  return control != nullptr && UiClick(control);
}

QZHOST_API HWND UiOpenSheet() { return OpenSheets().empty() ? nullptr : OpenSheets().back(); }

}  // namespace qzhost
