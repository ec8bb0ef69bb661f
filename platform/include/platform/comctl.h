// Common controls: property sheet pages (CreatePropertySheetPageW and the
// PSN_/PSM_ notifications), up-down and progress controls.
//
// On Windows this is the SDK (commctrl.h, prsht.h). On Linux the host's
// comctl32 part creates the pages that the property sheet of compstui hosts.
#pragma once

#include "platform/user.h"

#include <cstddef>

#ifdef _WIN32

#include <commctrl.h>
#include <prsht.h>

#else  // Linux host

extern "C" {

// Declares the records, codes and calls through which a property page is described, created and
// notified, along with the messages of two common controls. A caller fills a PROPSHEETPAGEW and
// passes it to CreatePropertySheetPageW, which returns an opaque page handle. The sheet then
// informs the page through PSN_ notifications, and the page answers or sends PSM_ messages back.
// The assertions at the end pin the binary layout on both platforms.
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;

// Declared ahead so the callback type can take a pointer to the record that itself contains the
// callback.
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);

// The version-3 layout (with the activation context), dwSize 96.
typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // PSP_DLGINDIRECT selects pResource, a dialog template in memory; without it pszTemplate names a
  // resource in hInstance.
  union {
    LPCWSTR pszTemplate;
    const void* pResource;
  };
  // Read only with PSP_USEHICON, for hIcon, or PSP_USEICONID, for pszIcon.
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  // Takes effect only with PSP_USETITLE; likewise pfnCallback needs PSP_USECALLBACK and
  // pcRefParent needs PSP_USEREFPARENT.
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
// Returning zero from the callback for this message keeps the page from being created.
#define PSPCB_CREATE 2

// WM_NOTIFY codes of a property page.
#define PSN_FIRST (0U - 200U)
// The codes count down from an unsigned base and wrap: PSN_APPLY is 4294967094, that is -202 as a
// 32-bit value. Compare them as UINT.
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

// A dialog procedure passes these back through DWLP_MSGRESULT and returns TRUE; its plain return
// value does not carry them.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

// Messages a page sends to its sheet.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

// Values for the wParam of PSM_PRESSBUTTON.
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5

// Up-down control.
#define UPDOWN_CLASSW u"msctls_updown32"
// These numbers overlap the PSM_ ones: WM_USER + 101 is also PSM_SETCURSEL. The receiving window's
// class decides the meaning.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The 32 variants carry full 32-bit values, where the older messages are limited to 16 bits.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// iDelta is the proposed change to iPos; a nonzero answer to UDN_DELTAPOS prevents it.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// Progress bar.
#define PROGRESS_CLASSW u"msctls_progress32"
// Packs both limits into lParam as 16-bit words, minimum low; PBM_SETRANGE32 takes them
// separately.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
// Already includes the up-down bit 0x10 and the progress bit 0x20.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

QZHOST_API void WINAPI InitCommonControls();
QZHOST_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
QZHOST_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
// For pages that were never handed to a property sheet; a sheet destroys its own pages.
QZHOST_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);

}  // extern "C"

static_assert(sizeof(PROPSHEETPAGEW) == 96, "PROPSHEETPAGEW is 96 bytes");

#endif  // _WIN32

// The record size with the activation context; MinGW-w64 names it only for
// newer _WIN32_IE values.
#ifndef PROPSHEETPAGEW_V3_SIZE
#define PROPSHEETPAGEW_V3_SIZE 96
#endif

// Two DWORDs take 8 bytes and the instance, two unions and title 8 each, giving 40 with 64-bit
// pointers.
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40, "PROPSHEETPAGEW.pfnDlgProc at 40");
static_assert(offsetof(PROPSHEETPAGEW, lParam) == 48, "PROPSHEETPAGEW.lParam at 48");
static_assert(offsetof(PROPSHEETPAGEW, hActCtx) == 88, "PROPSHEETPAGEW.hActCtx at 88");
// The notification header takes 24 bytes including padding, and the 8-byte lParam completes 32.
static_assert(sizeof(PSHNOTIFY) == 32, "PSHNOTIFY is 32 bytes");
static_assert(sizeof(NMUPDOWN) == 32, "NMUPDOWN is 32 bytes");
