// Host-side API of the headless windows (Linux only): the user who drives a
// dialog or a property sheet, the scripted responder that answers message
// boxes, file dialogs, the shell and the halftone dialog, and what was shown.
// Not part of the Win32 surface; used by tests and tools only.
//
// A modal loop (DialogBoxParamW, the property sheet of CommonPropertySheetUIW)
// calls the actor with its window once it is shown. The actor acts through the
// Ui* functions, which behave as a person at the keyboard and mouse would
// (focus moves first, then the control sends what it sends on Windows). When
// the actor returns and the window is still open, it is cancelled as with Esc.
#pragma once

#ifndef _WIN32

#include "platform/base.h"

#include <functional>
#include <string>
#include <vector>

namespace qzhost {

// One thing shown or asked. kind: "MessageBox", "MessageBeep", "Dialog" (a
// modal dialog opened: text = its title, type = template id or 0),
// "Sheet" (a property sheet opened: text = its title, type = page count),
// "GetOpenFileName", "GetSaveFileName" (text = initial file, caption = title,
// type = flags), "ShellExecute" (text = file, caption = operation, type = show
// command), "HalftoneDialog" (text = device name, type = 1 when adjustable),
// "Broadcast" (type = the message, text = the string lParam).
struct UiEvent {
  std::string kind;
  std::u16string text;
  std::u16string caption;
  DWORD type = 0;
  LONG_PTR answer = 0;
  HWND owner = nullptr;
};

QZHOST_API void UiSetActor(std::function<void(HWND window)> actor);

// Answers, taken in order by the next box or dialog of their kind.
// Message boxes without an answer get their default button; file dialogs
// without one are cancelled; the shell succeeds (42); the halftone dialog
// answers 0 (nothing changed).
QZHOST_API void UiPushMessageBoxAnswer(int id);
QZHOST_API void UiPushFileAnswer(const std::u16string& path);  // empty: Cancel
QZHOST_API void UiPushShellAnswer(LONG_PTR result);
QZHOST_API void UiPushHalftoneAnswer(LONG result);
QZHOST_API const std::vector<UiEvent>& UiEvents();
// Forgets the events, the answers and the actor.
QZHOST_API void UiReset();

// The user. Each returns false when the control cannot take the action
// (missing, disabled, hidden, of another class, an index out of range).
QZHOST_API bool UiFocus(HWND control);
QZHOST_API bool UiClick(HWND button);
// Replaces an edit's text as typing would: EM_LIMITTEXT cuts it.
QZHOST_API bool UiType(HWND edit, const std::u16string& text);
// Picks item index of a combo box (dropped down and closed) or list box.
QZHOST_API bool UiPick(HWND control, int index);
// Presses an up-down arrow delta times (UDN_DELTAPOS may refuse).
QZHOST_API bool UiSpin(HWND updown, int delta);

// Holds a key down (VK_SHIFT, VK_CONTROL ...) or lets it go, as GetKeyState
// then reports it; keys stay as set until changed.
QZHOST_API void UiSetKeyDown(int virtualKey, bool down);

// Property sheets: the page windows (NULL for pages not yet created), the
// current page, selecting a tab, and the OK, Apply and Cancel buttons
// (PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL).
QZHOST_API int UiSheetPageCount(HWND sheet);
QZHOST_API HWND UiSheetPage(HWND sheet, int index);
QZHOST_API int UiSheetCurrentPage(HWND sheet);
QZHOST_API bool UiSheetSelect(HWND sheet, int index);
QZHOST_API bool UiSheetPress(HWND sheet, int button);
// The sheet that is open (the innermost modal one), or NULL.
QZHOST_API HWND UiOpenSheet();

// A window and its controls, one line each: id, class, text, state
// ("disabled", "hidden", "checked", the selection, the position ...).
QZHOST_API std::string UiDescribe(HWND window);
// The child windows of a window, in creation (z) order.
QZHOST_API std::vector<HWND> UiChildren(HWND window);

// What TextOutW and ExtTextOutW were asked to draw.
struct UiTextCall {
  HWND window = nullptr;  // NULL for memory device contexts
  int x = 0;
  int y = 0;
  UINT options = 0;
  RECT rect = {};
  std::u16string text;
  std::u16string face;
  LONG height = 0;
  COLORREF textColor = 0;
  COLORREF backColor = 0;
  int backMode = 0;
};
QZHOST_API const std::vector<UiTextCall>& UiTextCalls();
// A pixel of a window's client area (0x00BBGGRR), CLR_INVALID outside.
QZHOST_API COLORREF UiPixel(HWND window, int x, int y);
// The cursor SetCursor set last: its IDC_ number for system cursors, 0 none.
QZHOST_API int UiCursorId();

}  // namespace qzhost

namespace qzhost {

// SHChangeNotify is recorded as a UiEvent of kind "ShellNotify": type = the
// event id, answer = the flags, text = an item given as a path (SHCNF_PATHA).

}  // namespace qzhost

#endif  // !_WIN32
