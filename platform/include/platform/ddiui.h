// The printer-interface DDI of a driver's configuration module: the records
// and entry points the spooler, winspool and compstui call it with.
//
// On Windows this is the SDK's winddiui.h. MinGW-w64's winddiui.h carries only
// the document and printer events, so the rest is declared here on both hosts,
// with the x64 Windows layouts.
#pragma once

#include "platform/base.h"
#include "platform/compstui.h"
#include "platform/gdi.h"

#include <cstddef>

#ifdef _WIN32

#include <winddiui.h>

#else  // Linux host

// Events that reach DrvPrinterEvent as its DriverEvent argument. They are consecutive numbers
// rather than bits, so compare them for equality; PRINTER_EVENT_FLAG_NO_UI is a bit and belongs in
// the separate Flags argument.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// Answers of DrvDocumentEvent. Failure is negative and unsupported is zero, so a plain nonzero
// test would take a failure for success.
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// Dialog results DocumentProperties answers with after a sheet.
#ifndef IDOK
#define IDOK 1
// Guarded together with IDOK: a header that already defines IDOK is expected to define this one
// too, because the whole pair is skipped then.
#define IDCANCEL 2
#endif

#endif  // _WIN32

// Not in MinGW-w64's winddiui.h (on Windows 8 and later the printer-event list
// goes on with the configuration-change event).
#ifndef PRINTER_EVENT_CONFIGURATION_CHANGE
#define PRINTER_EVENT_CONFIGURATION_CHANGE 8
#endif

// Document-properties modes beyond the DM_ bits of DocumentProperties.
#define DM_ADVANCED 0x10
// These continue the bit sequence of the DocumentProperties modes, which end at 0x08, so they can
// be combined with them in one fMode without overlap.
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40

// DEVICEPROPERTYHEADER Flags.
#define DPS_NOPERMISSION 0x0001

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

extern "C" {

typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
// These checks stand outside the host conditional, so both builds must meet them. A pack setting
// leaking in from another header, or a 32-bit target, stops the compile here instead of shifting
// fields between caller and driver.
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);

// Starts like the document header, with hPrinter at 8 and the name at 16, but the second WORD
// carries the DPS_ flags here. The two headers cannot stand in for each other past the name, since
// this one ends at byte 24.
typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);
static_assert(offsetof(DEVICEPROPERTYHEADER, hPrinter) == 8);

typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  // The caller's text buffer. Its size, cchErrorStr, is counted in characters, so a buffer of 128
  // WCHARs is given as 128 and not as 256 bytes; cchNeeded uses the same unit.
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40);

// DrvQueryJobAttributes records; each level extends the one before.
typedef struct _ATTRIBUTE_INFO_1 {
  // The Job and Drv fields come in pairs for pages per side, page order and copies; the border
  // flags have no partner. Seven DWORDs make the 28 bytes.
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
} ATTRIBUTE_INFO_1, *PATTRIBUTE_INFO_1;
static_assert(sizeof(ATTRIBUTE_INFO_1) == 28);

// The first seven fields repeat level 1 in the same order, so they keep their offsets. Any change
// to the shared part has to be made in all four records.
typedef struct _ATTRIBUTE_INFO_2 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
} ATTRIBUTE_INFO_2, *PATTRIBUTE_INFO_2;
static_assert(sizeof(ATTRIBUTE_INFO_2) == 32);

typedef struct _ATTRIBUTE_INFO_3 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  // The two shorts share the four bytes at offset 32, so the record grows from 32 to 36 bytes and
  // stays DWORD aligned without padding.
  short dmPrintQuality;
  short dmYResolution;
} ATTRIBUTE_INFO_3, *PATTRIBUTE_INFO_3;
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36);

typedef struct _ATTRIBUTE_INFO_4 {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;
  DWORD dwColorOptimization;
  short dmPrintQuality;
  short dmYResolution;
  // Starts at offset 36, directly after the shorts; five DWORDs from here bring the record to 56
  // bytes.
  DWORD dwDuplexFlags;
  DWORD dwNupDirection;
  DWORD dwBookletFlags;
  DWORD dwScalingPercentX;
  DWORD dwScalingPercentY;
} ATTRIBUTE_INFO_4, *PATTRIBUTE_INFO_4;
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56);

typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

// The configuration module's entry points.
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
LONG WINAPI DrvDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                  PDEVMODEW pdmInput, DWORD fMode);
// Takes the same arguments as DrvDocumentProperties except fMode, so no mode bits can be passed
// this way.
LONG WINAPI DrvAdvancedDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                          PDEVMODEW pdmInput);
BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded, DWORD fMode);
BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
// The record is passed as plain bytes, so the compiler cannot check it: dwLevel alone tells which
// ATTRIBUTE_INFO layout applies. The buffer must hold 28, 32, 36 or 56 bytes for levels 1 to 4.
BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel, LPBYTE lpAttributeInfo);
BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdevmode, ULONG ulQueryMode, VOID* pvProfileData,
                                 ULONG* pcbProfileData, FLONG* pflProfileData);
BOOL WINAPI DevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD* pResID);
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);
DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput,
                                   PDEVMODEW pDevMode);
// Differs from DrvDeviceCapabilities by cchBuf, which states the room in pvOutput; the other call
// carries no output size at all.
DWORD WINAPI DrvSplDeviceCaps(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput, DWORD cchBuf,
                              PDEVMODEW pDevMode);

}  // extern "C"

// How a caller finds the entry points through GetProcAddress.
typedef decltype(&DrvDocumentPropertySheets) PFN_DrvDocumentPropertySheets;
// Taking the type from the declaration keeps the WINAPI convention and the parameters in step with
// it. The cast of a GetProcAddress result is still unchecked, so a changed prototype needs both
// the module and its callers rebuilt.
typedef decltype(&DrvDevicePropertySheets) PFN_DrvDevicePropertySheets;
typedef decltype(&DrvConvertDevMode) PFN_DrvConvertDevMode;
typedef decltype(&DrvPrinterEvent) PFN_DrvPrinterEvent;
typedef decltype(&DrvDeviceCapabilities) PFN_DrvDeviceCapabilities;
typedef decltype(&DrvSplDeviceCaps) PFN_DrvSplDeviceCaps;
