// Common property sheet UI (compstui): the records a driver's sheet entry
// points receive and the CommonPropertySheetUIW entry it loads at run time.
//
// On Windows this is the SDK's compstui.h. On Linux these are our own
// declarations with the x64 Windows layouts.
#pragma once

#include "platform/base.h"

#include <cstddef>

#ifdef _WIN32

#include <compstui.h>

#else  // Linux host

extern "C" {

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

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
static_assert(sizeof(PROPSHEETUI_INFO) == 48);
static_assert(offsetof(PROPSHEETUI_INFO, lParamInit) == 24);
static_assert(offsetof(PROPSHEETUI_INFO, Result) == 40);

typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

// Results of a sheet.
#define CPSUI_CANCEL 0
#define CPSUI_OK 1

}  // extern "C"

#endif  // _WIN32

// compstui's entry point, as GetProcAddress hands it out.
typedef LONG(WINAPI* PFN_CommonPropertySheetUIW)(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                 LPDWORD pResult);
