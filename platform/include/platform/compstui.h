// The common property sheet UI (compstui.dll): the PFNPROPSHEETUI protocol,
// compstui pages (COMPROPSHEETUI, DLGPAGE, OPTITEM and its option records)
// and the halftone colour-adjustment dialog of htui.
//
// On Windows this is the SDK (compstui.h, winddi.h); MinGW-w64 lacks a few
// flags and the htui entry's type, which are declared below on both hosts. On Linux "compstui.dll" and "htui"
// are built-in modules of the host.
#pragma once

#include "platform/base.h"
#include "platform/comctl.h"
#include "platform/gdi.h"
#include "platform/module.h"

#include <cstddef>

#ifdef _WIN32

#include <compstui.h>
#include <winddi.h>

#else  // Linux host

extern "C" {

// The way back into compstui from a sheet callback: it passes the hComPropSheet it was given, and
// Function, one of the CPSFUNC_ codes, decides what lParam1 and lParam2 carry.
typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

// The four leading WORDs fill eight bytes, so the handle follows without padding. The callback
// reads Reason first, adds pages through pfnComPropSheet, and can keep its own state in UserData
// from one call to the next.
typedef struct _PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

// One function serves the whole life of a sheet. Reason tells how to read lParam: for
// GET_INFO_HEADER it points to a PROPSHEETUI_INFO_HEADER to fill in, for SET_RESULT to a
// SETRESULT_INFO.
typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  // Both members share the same eight bytes. PSUIHDRF_USEHICON in Flags marks the value as an icon
  // handle; without it the value is read as an icon identifier.
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

// Result sits at 16 because the two WORDs are padded to 8 before the handle. hSetResult names the
// page or group that the result comes from.
typedef struct _SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

typedef struct _EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
} EXTCHKBOX, *PEXTCHKBOX;

// As long as EXTCHKBOX, 64 bytes, but laid out differently after pTitle. An OPTITEM points to
// either one through a union, so the item's flags must agree with the record supplied.
typedef struct _EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    FARPROC pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
} EXTPUSH, *PEXTPUSH;

typedef struct _OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
} OPTPARAM, *POPTPARAM;

// Count is the number of OPTPARAM records at pOptParam, and Type is one of the TVOT_ codes. The
// two must fit each other: a two-state control, for instance, needs two records.
typedef struct _OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
} OPTTYPE, *POPTTYPE;

// Declared without a body because OPTITEM needs just a pointer to it; the pointer's size is enough
// to fix the layout.
struct _OIEXT;
typedef struct _OIEXT* POIEXT;

// One row of the option tree. Level gives its depth and DlgPageIdx its page. The union at Sel
// holds a number or a string depending on the control type, and OPTIF_EXT_IS_EXTPUSH tells whether
// the next union is pExtPush or pExtChkBox.
typedef struct _OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG_PTR Sel;
    LPWSTR pSel;
  };
  union {
    PEXTCHKBOX pExtChkBox;
    PEXTPUSH pExtPush;
  };
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  POIEXT pOIExt;
  ULONG_PTR dwReserved[3];
} OPTITEM, *POPTITEM;

typedef struct _DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  // DPF_USE_HDLGTEMPLATE in Flags selects the handle. Storing DlgTemplateID writes two of the
  // union's eight bytes, so reading hDlgTemplate afterwards gives no usable handle.
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
} DLGPAGE, *PDLGPAGE;

struct _CPSUICBPARAM;
typedef LONG(CALLBACK* _CPSUICALLBACK)(struct _CPSUICBPARAM* pCPSUICBParam);

// Ties a compstui page set together: cOptItem counts the records at pOptItem. The two WORD counts
// at 64 and 66 are followed by four bytes of padding, which puts IconID at 72.
typedef struct _COMPROPSHEETUI {
  WORD cbSize;
  WORD Flags;
  HINSTANCE hInstCaller;
  LPWSTR pCallerName;
  ULONG_PTR UserData;
  LPWSTR pHelpFile;
  _CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;
  PDLGPAGE pDlgPage;
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;
  LPWSTR pOptItemName;
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
} COMPROPSHEETUI, *PCOMPROPSHEETUI;

// The halftone dialog's device description.
typedef struct _DEVHTADJDATA {
  DWORD DeviceFlags;
  DWORD DeviceXDPI;
  DWORD DeviceYDPI;
  // Starts at 16, after twelve bytes of DWORDs and four of padding. It supplies the default
  // halftone settings, while pAdjHTInfo carries the ones being adjusted.
  PDEVHTINFO pDefHTInfo;
  PDEVHTINFO pAdjHTInfo;
} DEVHTADJDATA, *PDEVHTADJDATA;

#define DEVHTADJF_COLOR_DEVICE 0x00000001
#define DEVHTADJF_ADDITIVE_DEVICE 0x00000002

// The numbers are not the order of the calls: SET_RESULT is 3 but comes before DESTROY, which is 2
// and is the place to release what INIT set up.
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define PROPSHEETUI_INFO_VERSION 0x0100

// Values for the Function argument of PFNCOMPROPSHEET. Codes ending in A and W differ in the
// character type of the strings, so the W form belongs with the LPWSTR records declared above.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3

// Errors are negative, which keeps them apart from the positive values that report success.
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NULL_HINST (-5)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)
#define ERR_CPSUI_INVALID_PDLGPAGE (-13)
#define ERR_CPSUI_INVALID_DLGPAGE_CBSIZE (-14)
#define ERR_CPSUI_NULL_POPTITEM (-18)
#define ERR_CPSUI_INVALID_OPTITEM_CBSIZE (-19)

#define CPSUIF_UPDATE_PERMISSION 0x0001
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004

#define DPF_ICONID_AS_HICON 0x0001
#define DPF_USE_HDLGTEMPLATE 0x0002

// Bits of OPTITEM.Flags. OPTIF_CHANGED marks an item whose selection was altered, and
// OPTIF_ECB_CHECKED holds the state of the extra check box, apart from Sel.
#define OPTIF_COLLAPSE 0x00000001L
#define OPTIF_HIDE 0x00000002L
#define OPTIF_CALLBACK 0x00000004L
#define OPTIF_CHANGED 0x00000008L
#define OPTIF_DISABLED 0x00000020L
#define OPTIF_ECB_CHECKED 0x00000040L
#define OPTIF_EXT_IS_EXTPUSH 0x00000400L

#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8
#define TVOT_CHKBOX 9

QZHOST_API LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                              LPDWORD pResult);

}  // extern "C"

#endif  // _WIN32

// What MinGW-w64's headers lack, on both hosts (the property-sheet headers
// and the DM_ mode bits of the sheets are in ddiui.h).
extern "C" {

#ifndef PSUIHDRF_NOAPPLYNOW
// The whole group hangs on the test for PSUIHDRF_NOAPPLYNOW, so a header that defines that one
// name is taken to define the others as well.
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020
#endif

// The export "HTUI_DeviceColorAdjustmentW" of "htui", resolved at run time.
typedef LONG(APIENTRY* PFN_HTUI_DEVICECOLORADJUSTMENTW)(LPWSTR pDeviceName, PDEVHTADJDATA pDevHTAdjData);
// compstui's entry point, as GetProcAddress hands it out.
typedef LONG(WINAPI* PFN_CommonPropertySheetUIW)(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                 LPDWORD pResult);

}  // extern "C"

// These run on both hosts, so a declaration above that drifts from the SDK's x64 layout stops the
// build instead of corrupting records at run time.
static_assert(sizeof(PROPSHEETUI_INFO) == 48, "PROPSHEETUI_INFO is 48 bytes");
static_assert(offsetof(PROPSHEETUI_INFO, lParamInit) == 24, "PROPSHEETUI_INFO.lParamInit at 24");
static_assert(offsetof(PROPSHEETUI_INFO, Result) == 40, "PROPSHEETUI_INFO.Result at 40");
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40, "PROPSHEETUI_INFO_HEADER is 40 bytes");
static_assert(offsetof(PROPSHEETUI_INFO_HEADER, hInst) == 24, "PROPSHEETUI_INFO_HEADER.hInst at 24");
static_assert(sizeof(SETRESULT_INFO) == 24, "SETRESULT_INFO is 24 bytes");
static_assert(offsetof(SETRESULT_INFO, Result) == 16, "SETRESULT_INFO.Result at 16");
static_assert(sizeof(COMPROPSHEETUI) == 128, "COMPROPSHEETUI is 128 bytes");
static_assert(offsetof(COMPROPSHEETUI, pOptItem) == 48, "COMPROPSHEETUI.pOptItem at 48");
static_assert(offsetof(COMPROPSHEETUI, cOptItem) == 64, "COMPROPSHEETUI.cOptItem at 64");
static_assert(offsetof(COMPROPSHEETUI, CallerVersion) == 88, "COMPROPSHEETUI.CallerVersion at 88");
static_assert(sizeof(DLGPAGE) == 40, "DLGPAGE is 40 bytes");
static_assert(offsetof(DLGPAGE, DlgTemplateID) == 32, "DLGPAGE.DlgTemplateID at 32");
static_assert(sizeof(OPTITEM) == 88, "OPTITEM is 88 bytes");
static_assert(offsetof(OPTITEM, pOptType) == 40, "OPTITEM.pOptType at 40");
static_assert(offsetof(OPTITEM, DMPubID) == 52, "OPTITEM.DMPubID at 52");
static_assert(sizeof(OPTTYPE) == 48, "OPTTYPE is 48 bytes");
static_assert(sizeof(OPTPARAM) == 48, "OPTPARAM is 48 bytes");
static_assert(sizeof(EXTCHKBOX) == 64, "EXTCHKBOX is 64 bytes");
static_assert(sizeof(EXTPUSH) == 64, "EXTPUSH is 64 bytes");
static_assert(sizeof(DEVHTADJDATA) == 32, "DEVHTADJDATA is 32 bytes");
