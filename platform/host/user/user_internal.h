// Windows of the headless host (not exported): the window record, the
// procedures of the built-in control classes, and the helpers the files of
// this folder share.
#pragma once

#include "platform/comctl.h"
#include "platform/drawing.h"
#include "platform/host_user.h"
#include "platform/user.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qzhost::user {

// Which built-in behaviour a window has.
enum class WindowKind { Dialog, Button, Edit, Static, ComboBox, ListBox, UpDown, Progress, Sheet };

struct ListItem {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;  // multiple-selection list boxes
};

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::Dialog;
  std::u16string className;
  int id = 0;
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect = {};  // in the parent's client coordinates
  HWND parent = nullptr;
  std::vector<HWND> children;  // in creation (z) order
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;  // the class procedure, or a subclass
  LONG_PTR userData = 0;   // GWLP_USERDATA
  bool destroyed = false;
  bool dirty = false;  // needs painting

  // Dialogs: the procedure and the three dialog words.
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0;  // DWLP_MSGRESULT
  LONG_PTR dlgUser = 0;    // DWLP_USER
  bool modal = false;
  bool ended = false;
  INT_PTR endResult = 0;

  // Buttons.
  UINT check = BST_UNCHECKED;
  // Edits: the limit of typed text (EM_LIMITTEXT).
  UINT textLimit = 30000;
  bool readOnly = false;
  // Combo and list boxes.
  std::vector<ListItem> items;
  int curSel = -1;
  int topIndex = 0;
  // Up-down controls and progress bars.
  int rangeLow = 0;
  int rangeHigh = 100;
  int pos = 0;
  int step = 10;
  HWND buddy = nullptr;
  int base = 10;

  // The system menu GetSystemMenu made for this window, NULL before.
  HMENU systemMenu = nullptr;

  // The window's pixels (24-bit engine bitmap), made at the first GetDC.
  HBITMAP surface = nullptr;

  // WM_SETICON: the big and the small icon.
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  // Edits: the selection (EM_SETSEL), start not above end.
  DWORD selStart = 0;
  DWORD selEnd = 0;
};

// The record of a live window; NULL (with ERROR_INVALID_WINDOW_HANDLE) when
// the handle names none.
Window* Find(HWND hwnd);
// Same, without touching the last error.
Window* Peek(HWND hwnd);
// Every live top-level and child window, in creation order.
std::vector<HWND> AllWindows();
// Window procedures running now (SendMessageW frames); destroyed windows are
// freed only when none is, so no frame is left holding a freed window.
int& DispatchDepth();

// Creates a window of a built-in class (no WM_CREATE side effects beyond the
// class's own); NULL with ERROR_CLASS_DOES_NOT_EXIST for another class.
HWND CreateChild(HWND parent, const std::u16string& className, const std::u16string& text, DWORD style, DWORD exStyle,
                 const RECT& rect, int id, HINSTANCE instance);
// The built-in procedure of a class name, with its kind; NULL when unknown.
WNDPROC ClassProcedure(const std::u16string& className, WindowKind* kind);

// The control a user's action reaches: alive, of the kind, visible and
// enabled; NULL otherwise.
Window* ActionTarget(HWND control, WindowKind kind);
// Moves the focus to the control first, as a click or typing does, and lets
// the loop run; the control's record afterwards (NULL when it went away).
Window* FocusForAction(HWND control);

// WM_COMMAND with a notification code to the window's parent.
void NotifyParent(Window* w, UINT code);
// Text of a window as the control itself sets it (WM_SETTEXT path).
void StoreText(Window* w, const WCHAR* text);
// Copies text into a caller's buffer of capacity characters, terminated;
// returns the characters copied.
int CopyOut(const std::u16string& text, WCHAR* buffer, int capacity);

// The procedures of the built-in classes.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SheetProc(HWND, UINT, WPARAM, LPARAM);

// Messages of the list part shared by combo and list boxes: handled -> true.
bool ListMessage(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, bool combo, LRESULT* result);

// The up-down control's buddy shows its position (UDS_SETBUDDYINT).
void ShowBuddyPosition(Window* w);

// Delivers posted messages, then paints the windows marked dirty: WM_PAINT
// to dialogs, WM_DRAWITEM to the parents of owner-drawn controls. Windows
// does this whenever the modal loop finds its queue empty.
void Pump();
// Drops queued messages of a window that goes away.
void DropPosted(HWND hwnd);
// Whether the thread's queue holds WM_QUIT (PostQuitMessage); a modal loop
// that finds it ends. UiReset empties it.
bool QuitPosted();
void ClearQuit();

// Dialogs: builds one from a DIALOGEX template of the module (child of
// parent); NULL when the template is missing or malformed or a control class
// is unknown. WM_INITDIALOG is sent with initParam.
HWND BuildDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam, bool asPage);
// Runs the modal loop of a shown dialog or sheet: the actor acts, and a
// window still open when it returns is cancelled as Esc would.
void RunModal(HWND window);

// Recorded events (message boxes, dialogs, broadcasts ...).
void Record(UiEvent event);

// Forgets the recorded text calls.
void ClearTextCalls();

// Device contexts: releases the pixels of a window that goes away.
void DropWindowSurface(Window* w);

// The property sheet of compstui: creates the frame for the pages (not yet
// shown). noApply hides the Apply button.
HWND CreateSheet(HWND owner, const std::u16string& title, bool noApply);
// Adds a page made by CreatePropertySheetPageW; FALSE when the sheet is full.
bool AddSheetPage(HWND sheet, HPROPSHEETPAGE page);
// Shows the sheet on its first page and runs it modally; returns TRUE when
// it was closed with OK.
bool RunSheet(HWND sheet);
// What the pages' PROPSHEETPAGEW records hold (copies kept by the handles).
const PROPSHEETPAGEW* PageRecord(HPROPSHEETPAGE page);

}  // namespace qzhost::user
