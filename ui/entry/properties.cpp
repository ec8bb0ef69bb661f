// Document and printer properties: the sheet entry points compstui and
// winspool call, the old document-properties entries, PrinterProperties and
// the no-UI path that copies the DEVMODE out. The sheets themselves are
// shown through compstui, loaded at the moment of use.
#include "ui/entry/devmode.h"
#include "ui/sheet/context.h"

#include "platform/compstui.h"
#include "platform/ddiui.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace {

// The DEVMODE every document-properties call hands out.
constexpr LONG kDevModeSize = sizeof(DriverDevMode);

const WCHAR kPermission[] = WSTR("Permission");

LONG ProcessDocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header) {
  header->cbOut = kDevModeSize;
  if (header->fMode == 0 || header->pdmOut == nullptr) return kDevModeSize;
  if ((header->fMode & (DM_UPDATE | DM_COPY)) == 0) return IDOK;
  // DM_UPDATE alone copies the DEVMODE out too; nothing is stored.
  return ProcessDevModeRequest(header->pdmOut, header->pdmIn, header->hPrinter, header->pszPrinterName,
                               DM_COPY | DM_MODIFY) != 0
             ? IDOK
             : 0;
}

// compstui's CommonPropertySheetUIW; -1 when compstui or its entry cannot be
// found, and then the result word is left as it was.
LONG CallCommonPropertySheetUI(HWND hwnd, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result) {
  HMODULE compstui = LoadLibraryW(WSTR("compstui.dll"));
  if (compstui == nullptr) return -1;
  auto show = reinterpret_cast<PFN_CommonPropertySheetUIW>(
      reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
  LONG shown = show != nullptr ? show(hwnd, callback, lParam, result) : -1;
  FreeLibrary(compstui);
  return shown;
}

LONG DocumentPropertiesCommon(HWND hwnd, HANDLE hPrinter, PWSTR deviceName, PDEVMODEW pdmOutput, PDEVMODEW pdmInput,
                              DWORD fMode) {
  if (fMode == 0) return kDevModeSize;
  if (((fMode & DM_COPY) != 0 && pdmOutput == nullptr) || ((fMode & DM_MODIFY) != 0 && pdmInput == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = hPrinter;
  header.pszPrinterName = deviceName;
  header.pdmIn = pdmInput;
  header.pdmOut = pdmOutput;
  header.cbOut = 0;
  header.fMode = fMode;
  if ((fMode & DM_PROMPT) != 0) {
    DWORD result = CPSUI_CANCEL;
    if (CallCommonPropertySheetUI(hwnd, DrvDocumentPropertySheets, (LPARAM)&header, &result) < 0) return -1;
    // DocumentProperties callers expect the dialog's IDOK or IDCANCEL.
    return result == CPSUI_OK ? IDOK : IDCANCEL;
  }
  return ProcessDocumentPropertiesNoUi(&header);
}

}  // namespace

extern "C" {

QZ_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (pPSUIInfo == nullptr) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
    if (header == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    return ProcessDocumentPropertiesNoUi(header);
  }
  if (pPSUIInfo->lParamInit == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return DocumentSheetCallback(pPSUIInfo, lParam);
}

QZ_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (pPSUIInfo == nullptr || pPSUIInfo->lParamInit == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return DeviceSheetCallback(pPSUIInfo, lParam);
}

QZ_EXPORT LONG WINAPI DrvDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                            PDEVMODEW pdmInput, DWORD fMode) {
  return DocumentPropertiesCommon(hwnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
}

QZ_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND hwnd, HANDLE hPrinter, PWSTR pDeviceName, PDEVMODEW pdmOutput,
                                                    PDEVMODEW pdmInput) {
  return DocumentPropertiesCommon(hwnd, hPrinter, pDeviceName, pdmOutput, pdmInput, DM_COPY | DM_PROMPT | DM_ADVANCED);
}

QZ_EXPORT BOOL WINAPI PrinterProperties(HWND hwnd, HANDLE hPrinter) {
  DEVICEPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.Flags = 0;
  header.hPrinter = hPrinter;
  header.pszPrinterName = nullptr;
  // Writing a value is the one way to learn whether the user may change the
  // printer; a user who may not sees the device sheet read-only.
  const DWORD permitted = 1;
  if (!SetPrinterDataValue(hPrinter, kPermission, REG_DWORD, &permitted, sizeof(permitted))) {
    header.Flags |= DPS_NOPERMISSION;
  }
  // Starts at 0 so that a sheet that never ran reads as not confirmed.
  DWORD result = 0;
  CallCommonPropertySheetUI(hwnd, DrvDevicePropertySheets, (LPARAM)&header, &result);
  return result != 0 ? TRUE : FALSE;
}

}  // extern "C"
