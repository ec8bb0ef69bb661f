// The A entry points of windows, dialogs and message boxes: each converts its
// 8-bit text (CP_ACP) to the W form, calls the W entry point once, and
// converts the text that comes back.
#include "host_internal.h"
#include "user/user_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstring>

namespace qzhost::user {
namespace {

// A text or resource-name argument: NULL and MAKEINTRESOURCE values pass as they are.
class WideName {
 public:
  // The integer test must come before the conversion: a MAKEINTRESOURCE value is a small number in
  // a pointer's clothing, and reading it as a string would fault.
  explicit WideName(LPCSTR text) : pass_(text == nullptr || IS_INTRESOURCE(text)), raw_(text) {
    if (!pass_) text_ = AnsiToWide(text);
  }
  // For converted text the pointer leads into text_, so the WideName must outlive the W call that
  // uses it. The callers hold it in a local variable for that reason.
  LPCWSTR get() const { return pass_ ? reinterpret_cast<LPCWSTR>(raw_) : text_.c_str(); }

 private:
  bool pass_;
  LPCSTR raw_;
  std::u16string text_;
};

// Copies 8-bit text into a buffer of capacity bytes, cut at a whole
// character and terminated; returns the bytes copied.
int CopyAnsiOut(const std::string& text, LPSTR buffer, int capacity) {
  // Rejecting a capacity of zero or less also keeps the later capacity - 1 from wrapping round to
  // a huge size_t.
  if (buffer == nullptr || capacity <= 0) return 0;
  size_t n = 0;
  while (n < text.size()) {
    // A lead byte takes its trail byte along, so a pair is never split. With capacity 4 and text
    // of one single-byte and two double-byte characters, n goes 1, 3, then stops as 3 + 2 > 3;
    // three bytes and the terminator fill the buffer. A lead byte that ends the text counts as
    // one.
    size_t width = IsDBCSLeadByte((BYTE)text[n]) && n + 1 < text.size() ? 2 : 1;
    if (n + width > (size_t)capacity - 1) break;
    n += width;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return (int)n;
}

std::u16string WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  // The extra unit is room for the terminator, and it keeps the buffer non-empty even when the
  // length is zero. The final resize drops the terminator and any units that were not filled.
  std::u16string text((size_t)std::max(length, 0) + 1, u'\0');
  int n = GetWindowTextW(hwnd, text.data(), (int)text.size());
  text.resize((size_t)std::max(n, 0));
  return text;
}

// Messages whose lParam is a text to set, and the list messages that give
// an item's text (with the message that gives its length).
bool TakesText(UINT msg) {
  // Only messages whose lParam is an input string belong here. Adding one that carries a number or
  // an output buffer would make SendMessageA read it as 8-bit text.
  switch (msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
      return true;
    default:
      return false;
  }
}

// Asks for the length first, then fetches the text into a buffer of that size plus a terminator. A
// negative reply to either message ends up in result with an empty string returned, so callers
// must test result to tell an error from an empty item.
std::u16string ItemText(HWND hwnd, UINT lengthMsg, UINT textMsg, WPARAM index, LRESULT* result) {
  LRESULT length = SendMessageW(hwnd, lengthMsg, index, 0);
  if (length < 0) {
    *result = length;
    return std::u16string();
  }
  std::u16string text((size_t)length + 1, u'\0');
  LRESULT n = SendMessageW(hwnd, textMsg, index, (LPARAM)text.data());
  *result = n;
  text.resize(n < 0 ? 0 : (size_t)n);
  return text;
}

}  // namespace
}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A zero lParam skips the conversion and reaches SendMessageW unchanged through the default
  // case.
  if (TakesText(Msg) && lParam != 0) {
    // The converted string is a local that lives until SendMessageW returns, so the receiver may
    // use the pointer only during the call.
    std::u16string text = AnsiToWide(reinterpret_cast<LPCSTR>(lParam));
    return SendMessageW(hWnd, Msg, wParam, (LPARAM)text.c_str());
  }
  switch (Msg) {
    case WM_GETTEXT:
      return CopyAnsiOut(WideToAnsi(WindowText(hWnd)), reinterpret_cast<LPSTR>(lParam), (int)wParam);
    case WM_GETTEXTLENGTH:
      // The length is counted in converted bytes, not UTF-16 units: a single character that
      // becomes a double-byte pair counts as 2. Hence the whole text is fetched and converted just
      // to measure it.
      return (LRESULT)WideToAnsi(WindowText(hWnd)).size();
    case LB_GETTEXT:
    case CB_GETLBTEXT:
    case LB_GETTEXTLEN:
    case CB_GETLBTEXTLEN: {
      // Length and text requests share one path, so the size reported by the length message is the
      // size of the same conversion that the text message later copies, as long as the item is
      // unchanged.
      bool list = Msg == LB_GETTEXT || Msg == LB_GETTEXTLEN;
      LRESULT result = 0;
      std::u16string text =
          ItemText(hWnd, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, list ? LB_GETTEXT : CB_GETLBTEXT, wParam, &result);
      // The list's own error code goes back as it came, before any conversion. On success the
      // UTF-16 count in result is dropped in favour of the byte count.
      if (result < 0) return result;
      std::string ansi = WideToAnsi(text);
      if (Msg == LB_GETTEXTLEN || Msg == CB_GETLBTEXTLEN) return (LRESULT)ansi.size();
      // Checked after the length replies, which need no buffer.
      if (lParam == 0) return list ? LB_ERR : CB_ERR;
      // As on Windows, the caller's buffer holds the length the _GETTEXTLEN message gave.
      std::memcpy(reinterpret_cast<LPSTR>(lParam), ansi.c_str(), ansi.size() + 1);
      return (LRESULT)ansi.size();
    }
    default:
      return SendMessageW(hWnd, Msg, wParam, lParam);
  }
}

QZHOST_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? 0 : SendMessageA(item, Msg, wParam, lParam);
}

QZHOST_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Text messages cannot be posted (their text would be gone by delivery).
  return PostMessageW(hWnd, Msg, wParam, lParam);
}

QZHOST_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  // A null string is treated as empty, so it clears the text.
  std::u16string text = AnsiToWide(lpString == nullptr ? "" : lpString);
  return SetWindowTextW(hWnd, text.c_str());
}

QZHOST_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  // An unknown window still leaves the caller a terminated, empty string, so a buffer that was
  // never initialised isn't read as text.
  if (Find(hWnd) == nullptr) {
    if (lpString != nullptr && nMaxCount > 0) lpString[0] = 0;
    return 0;
  }
  return CopyAnsiOut(WideToAnsi(WindowText(hWnd)), lpString, nMaxCount);
}

QZHOST_API int WINAPI GetWindowTextLengthA(HWND hWnd) { return (int)WideToAnsi(WindowText(hWnd)).size(); }

QZHOST_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item == nullptr ? FALSE : SetWindowTextA(item, lpString);
}

QZHOST_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (item == nullptr) {
    // SetWindowTextA and GetWindowTextA are not reached without a control, so the buffer is
    // terminated here.
    if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return (UINT)GetWindowTextA(item, lpString, cchMax);
}

QZHOST_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  // The name stays in scope until DialogBoxParamW returns, which keeps a converted template name
  // valid throughout.
  WideName name(lpTemplateName);
  return DialogBoxParamW(hInstance, name.get(), hWndParent, lpDialogFunc, dwInitParam);
}

QZHOST_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  WideName name(lpTemplateName);
  return CreateDialogParamW(hInstance, name.get(), hWndParent, lpDialogFunc, dwInitParam);
}

QZHOST_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  std::u16string text = AnsiToWide(lpText == nullptr ? "" : lpText);
  // Unlike the text, a null caption is passed on as null rather than as an empty string, leaving
  // the choice of title to MessageBoxW.
  WideName caption(lpCaption);
  return MessageBoxW(hWnd, text.c_str(), caption.get(), uType);
}

QZHOST_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  WideName name(lpCursorName);
  return LoadCursorW(hInstance, name.get());
}

QZHOST_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  WideName name(lpIconName);
  return LoadIconW(hInstance, name.get());
}

QZHOST_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  // A separator or a bitmap item has no text to convert.
  if ((uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) != 0 || lpNewItem == nullptr) {
    // For these items the argument is a handle or the caller's own data, so its bits pass through
    // untouched.
    return AppendMenuW(hMenu, uFlags, uIDNewItem, reinterpret_cast<LPCWSTR>(lpNewItem));
  }
  std::u16string text = AnsiToWide(lpNewItem);
  return AppendMenuW(hMenu, uFlags, uIDNewItem, text.c_str());
}

QZHOST_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  WCHAR wide[1024];
  int n = GetMenuStringW(hMenu, uIDItem, wide, 1024, flags);
  if (n <= 0) {
    if (lpString != nullptr && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  std::string ansi = WideToAnsi(std::u16string_view(wide, (size_t)n));
  // Without a buffer the result is the full converted length, terminator excluded; with one it is
  // the number of bytes that fitted.
  if (lpString == nullptr) return (int)ansi.size();
  return CopyAnsiOut(ansi, lpString, cchMax);
}

}  // extern "C"
