// Windows, dialogs and the standard controls: what the user-interface code
// creates, sends and answers; message boxes, cursors and bitmaps of a module.
//
// On Windows this is the SDK. On Linux the host keeps windows as records
// (class, id, text, style, state, rectangle, parent and children) and calls
// window and dialog procedures synchronously; nothing is drawn on a screen.
#pragma once

#include "platform/base.h"

#include <cstddef>

#ifdef _WIN32

#include <windows.h>

#else  // Linux host

extern "C" {

// A replacement installed through GWLP_WNDPROC has to keep the old pointer and pass unhandled
// messages on with CallWindowProcW, or the control loses its standard behaviour.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The INT_PTR normally says only whether the message was handled; the message's own result goes
// into DWLP_MSGRESULT. WM_INITDIALOG and the WM_CTLCOLOR messages are exceptions, whose return
// value is used directly.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The DWORD step stops sign extension when the 32-bit LONG is widened. MAKEWPARAM(1, 0x8000) gives
// 0x0000000080000001; a direct cast of the negative LONG would give 0xFFFFFFFF80000001.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// Signed halves must be read back as 16-bit signed values: MAKELPARAM(-1, -1) is
// 0x00000000FFFFFFFF, which as a whole LPARAM is 4294967295 and not -1.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

// The header of every WM_NOTIFY.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  // Ends at byte 20; pointer alignment pads the structure to 24. Control-specific notifications
  // begin with this header, so a handler reads the code first and then casts to the larger type.
  UINT code;
} NMHDR, *LPNMHDR;

// WM_DRAWITEM of an owner-drawn control.
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // For a list or combo box this is the item's index, and (UINT)-1 when the box is empty, so check
  // it before asking for the item's text or data.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  // The five UINTs before it take 20 bytes, so four bytes of padding put this handle at offset 24.
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// BeginPaint fills this and the same record goes to EndPaint. The x64 size is 72: the members end
// at byte 68 and the HDC's alignment adds four.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// ---------------------------------------------------------------- messages

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
// Counts characters without the terminating NUL, while the size given to WM_GETTEXT includes it. A
// text of length 5 needs a buffer and a count of 6.
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#ifndef WM_DEVMODECHANGE
// Guarded because another header may already have defined it by the time this one is read.
#define WM_DEVMODECHANGE 0x001B
#endif
#define WM_SETCURSOR 0x0020
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
// lParam points to an NMHDR, which belongs to the sender and is good only while the message is
// being handled.
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_INITDIALOG 0x0110
// The low word of wParam is the control or command id, the high word the notification code, and
// lParam the control's window. EN_CHANGE from control 5 arrives as wParam 0x03000005.
#define WM_COMMAND 0x0111
// Windows uses the low four bits of wParam itself, so mask with 0xFFF0 before comparing with an
// SC_ value. Ids added to the system menu should therefore be multiples of 16 and lie below
// 0xF000.
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
// Read-only and disabled edit controls ask for their colours with this message too, not with
// WM_CTLCOLOREDIT.
#define WM_CTLCOLORSTATIC 0x0138
// Private messages start here. The BM_, EM_, CB_ and LB_ numbers below lie under it, in the range
// whose meaning is the same for the whole system.
#define WM_USER 0x0400

// ---------------------------------------------------------------- styles

#define WS_OVERLAPPED 0x00000000L
// With a 64-bit long this constant is positive, whereas the same style read through GetWindowLongW
// is a negative 32-bit LONG. Testing the bit with & works; comparing the two with == needs a cast
// to DWORD first.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// This is WS_BORDER | WS_DLGFRAME, so a window with just a border also gives a nonzero result for
// style & WS_CAPTION. Compare the masked value with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// Opens a group that runs to the next control with this style; automatic radio buttons clear one
// another only inside such a group.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Extended styles live in their own word (GWL_EXSTYLE). WS_EX_CONTROLPARENT has the same value as
// WS_TABSTOP, and WS_EX_STATICEDGE the same as WS_GROUP, so the two words must not be mixed.
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
// Two bits, 0x40 | 0x08 = 0x48; a template has this style only when both are set.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DS_SETFOREGROUND 0x200L

// The button kinds are numbers in the low four bits, not flags: BS_AUTOCHECKBOX (3) contains the
// bits of both 1 and 2. Mask first, as in 0x50012003 & BS_TYPEMASK = 3.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_BITMAP 0x00000080L
#define BS_MULTILINE 0x00002000L

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_BLACKFRAME 0x00000007L
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_NOPREFIX 0x00000080L
// Five bits wide because the etched kinds use 0x10. With a mask of 0x0F, SS_ETCHEDHORZ would read
// as SS_LEFT and SS_ETCHEDFRAME as SS_RIGHT.
#define SS_TYPEMASK 0x0000001FL
// Without this style a static control sends its parent no STN_CLICKED.
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Equals CBS_SIMPLE | CBS_DROPDOWN numerically but is a third kind, so compare the low two bits as
// a number.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NOSEL 0x4000L
// LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER. Sorting means a new string can land anywhere and
// shift later indexes, so tie data to items with LB_SETITEMDATA and not by insertion order.
#define LBS_STANDARD 0x00A00003L

// ---------------------------------------------------------------- controls

#define BM_GETCHECK 0x00F0
// Changes the mark without a BN_CLICKED to the parent; BM_CLICK acts like the user's click and
// does notify.
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// Zero, the same as STN_CLICKED, so the code alone does not tell a button from a static control;
// the id or the window in lParam does.
#define BN_CLICKED 0
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

#define EM_GETSEL 0x00B0
// wParam is the start and lParam the end; 0 and -1 select the whole text.
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
// Limits what the user can type, not what WM_SETTEXT puts in, so code reading the text back cannot
// take this limit as its buffer size.
#define EM_LIMITTEXT 0x00C5
// The same number under a second name; a switch can have a case for one of the two, not both.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0

// Also the answer of CB_GETCURSEL when nothing is selected, so test for it before using the result
// as an index. CB_SETCURSEL with -1 clears the selection and returns CB_ERR even though it worked.
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_LIMITTEXT 0x0141
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// Carries no buffer size. Ask CB_GETLBTEXTLEN first and allocate one character more for the NUL.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
// Matches a prefix, so "LPT1" also finds "LPT10"; CB_FINDSTRINGEXACT compares the whole string.
// The search starts after the index in wParam, and -1 covers the list from its top.
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
// Sends no CBN_SELCHANGE, so code that selects an item must itself update whatever depends on the
// choice.
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
// For multiple-selection lists, with the on/off flag in wParam and the index in lParam.
// LB_SETCURSEL is for single-selection lists and takes the index in wParam.
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Owner drawing.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

// ---------------------------------------------------------------- windows

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// Holds a pointer-sized value, so it goes through the LongPtr calls; the LONG of SetWindowLongW
// would keep just the low 32 bits.
#define GWLP_USERDATA (-21)
// Dialog words: the message result, the dialog procedure, the user's pointer.
#define DWLP_MSGRESULT 0
// The dialog words are byte offsets, unlike the negative indexes above: an 8-byte result at 0, an
// 8-byte procedure pointer at 8, and the user's pointer at 16.
#define DWLP_DLGPROC 8
#define DWLP_USER 16

#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_DESKTOP ((HWND)0)
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5

// The SWP_NO flags switch actions off, so passing 0 moves, resizes and reorders the window all at
// once.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// ---------------------------------------------------------------- message boxes

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
// Each hex digit of the type is a number of its own. MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 is
// 0x134, which the three masks split into 4, 0x30 and 0x100. Testing a single icon bit misleads,
// since 0x30 contains both 0x10 and 0x20.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

// ---------------------------------------------------------------- cursors, icons, images

#define IDC_ARROW MAKEINTRESOURCEW(32512)
// An integer in a wide-string pointer, so LoadCursorA needs a cast to LPCSTR. These system cursors
// are loaded with a NULL instance.
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15

// ---------------------------------------------------------------- menus

#define MF_STRING 0x00000000L
#define MF_BYCOMMAND 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_BITMAP 0x00000004L
#define MF_CHECKED 0x00000008L
#define MF_OWNERDRAW 0x00000100L
// Makes the item argument a zero-based position. MF_BYCOMMAND is 0, so leaving this flag out means
// the argument is read as a command id.
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define SC_MOVE 0xF010
#define SC_CLOSE 0xF060
#define WM_QUERYDRAGICON 0x0037
#define WM_SETICON 0x0080
#define WM_ICONERASEBKGND 0x0027
#define ICON_SMALL 0
#define ICON_BIG 1
#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif

// ---------------------------------------------------------------- functions

QZHOST_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                       int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam);
QZHOST_API BOOL WINAPI DestroyWindow(HWND hWnd);
QZHOST_API BOOL WINAPI IsWindow(HWND hWnd);
QZHOST_API HWND WINAPI GetParent(HWND hWnd);
QZHOST_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
QZHOST_API int WINAPI GetDlgCtrlID(HWND hWnd);
QZHOST_API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

QZHOST_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
QZHOST_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
QZHOST_API int WINAPI GetWindowTextLengthW(HWND hWnd);
QZHOST_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
QZHOST_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
QZHOST_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// A result of 0 may be a real zero or unreadable text; lpTranslated tells the two apart.
QZHOST_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);

QZHOST_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
QZHOST_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so anything a parameter points to must outlive the
// caller's stack frame.
QZHOST_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The window's answer comes back through lpdwResult; the return value is zero on failure or
// timeout.
QZHOST_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                              UINT uTimeout, DWORD_PTR* lpdwResult);
QZHOST_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
QZHOST_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Returns the earlier state, nonzero if the window was already disabled, and not success or
// failure.
QZHOST_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
QZHOST_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
QZHOST_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
QZHOST_API BOOL WINAPI IsWindowVisible(HWND hWnd);
QZHOST_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
QZHOST_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
QZHOST_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
QZHOST_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
QZHOST_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
QZHOST_API BOOL WINAPI UpdateWindow(HWND hWnd);
QZHOST_API HWND WINAPI SetFocus(HWND hWnd);
QZHOST_API HWND WINAPI GetFocus();

// Returns the previous value, which may itself be 0; clearing the last error beforehand lets a
// caller tell that from a failure.
QZHOST_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
QZHOST_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
QZHOST_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
QZHOST_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);

QZHOST_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
QZHOST_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Clears every button from the first id to the last before checking one, so the ids of a radio
// group must be consecutive and hold no unrelated button.
QZHOST_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// Dialogs from the module's DIALOGEX templates.
QZHOST_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Modeless: it returns the window while the dialog is still open. Close such a dialog with
// DestroyWindow, since EndDialog belongs to DialogBoxParamW.
QZHOST_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam);
QZHOST_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
// For window procedures of private dialog classes. A DLGPROC must return FALSE instead, because
// this function calls the dialog procedure and would recurse.
QZHOST_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

QZHOST_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
QZHOST_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

QZHOST_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
QZHOST_API BOOL WINAPI MessageBeep(UINT uType);

#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The key is down when the high bit is set, that is, when the SHORT is negative; the low bit is
// the toggle state.
QZHOST_API SHORT WINAPI GetKeyState(int nVirtKey);
// The A forms convert their 8-bit text (CP_ACP) and call the W forms once.
QZHOST_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
QZHOST_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
QZHOST_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
QZHOST_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
QZHOST_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
// Counts bytes, not characters: in a double-byte code page such as 932, two kanji are 2 for the W
// form and 4 here.
QZHOST_API int WINAPI GetWindowTextLengthA(HWND hWnd);
QZHOST_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
QZHOST_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
QZHOST_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam);
QZHOST_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam);
QZHOST_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
QZHOST_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
QZHOST_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_CHILD 5
#define EM_SCROLLCARET 0x00B7
// GW_CHILD gives the first child and GW_HWNDNEXT each following sibling until NULL. Fetch the next
// window before destroying the current one.
QZHOST_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
QZHOST_API BOOL WINAPI IsIconic(HWND hWnd);
QZHOST_API BOOL WINAPI SetForegroundWindow(HWND hWnd);

// The system menu of a window with WS_SYSMENU (bRevert: back to the standard
// items, NULL returned); items are appended and read back.
QZHOST_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
QZHOST_API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
QZHOST_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
QZHOST_API int WINAPI GetMenuItemCount(HMENU hMenu);
QZHOST_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
QZHOST_API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
QZHOST_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);

QZHOST_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
QZHOST_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
QZHOST_API HCURSOR WINAPI GetCursor();
QZHOST_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
// The caller owns the bitmap and frees it with DeleteObject, unlike a brush from GetSysColorBrush,
// which belongs to the system.
QZHOST_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
QZHOST_API HBRUSH WINAPI GetSysColorBrush(int nIndex);
QZHOST_API DWORD WINAPI GetSysColor(int nIndex);

// ---------------------------------------------------------------- program end, icons, metrics

#define WM_QUIT 0x0012
#define WM_GETICON 0x007F
#define WM_MOUSEWHEEL 0x020A
#define ICON_SMALL2 2
#define SM_CXICON 11
#define SM_CYICON 12
// Puts WM_QUIT in the thread's queue: the modal loop that finds it ends at
// once (DialogBox returns 0) and leaves it for the loops around it.
QZHOST_API void WINAPI PostQuitMessage(int nExitCode);
// SM_CXICON and SM_CYICON: 32; 0 for a metric the host does not know.
QZHOST_API int WINAPI GetSystemMetrics(int nIndex);
// Nothing is drawn on this host: FALSE with ERROR_CALL_NOT_IMPLEMENTED.
QZHOST_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);

// Ends the session or restarts the machine. The caller needs
// SeShutdownPrivilege enabled for a shutdown or a restart.
#define EWX_LOGOFF 0x00000000
// EWX_LOGOFF is 0 and cannot be tested as a bit; a log-off is what remains when no shutdown,
// reboot or power-off bit is set.
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010
QZHOST_API BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);

}  // extern "C"

#endif  // _WIN32

// These checks stand outside the platform switch, so the SDK's structures and the host's own are
// held to the same x64 layout.
static_assert(sizeof(NMHDR) == 24, "NMHDR is 24 bytes");
static_assert(sizeof(DRAWITEMSTRUCT) == 64, "DRAWITEMSTRUCT is 64 bytes");
static_assert(offsetof(DRAWITEMSTRUCT, hwndItem) == 24, "DRAWITEMSTRUCT.hwndItem at 24");
static_assert(offsetof(DRAWITEMSTRUCT, rcItem) == 40, "DRAWITEMSTRUCT.rcItem at 40");
