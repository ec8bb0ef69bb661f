// Job attributes and the print checks the spooler asks for: the driver has no
// job attributes of its own, no colour profiles, and every job can print.
#include "ui/entry/devmode.h"

#include "platform/ddiui.h"
#include "settings/printer_data.h"

#include <cstddef>

namespace {

// dmDeviceName holds 31 characters and its terminator.
constexpr DWORD kPrinterNameChars = CCHDEVICENAME;

// A field of the caller's DEVMODE is read only when its dmSize covers it.
bool CoversField(const DEVMODEW* devmode, size_t offset, size_t size) {
  return devmode != nullptr && offset + size <= devmode->dmSize;
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel,
                                            LPBYTE lpAttributeInfo) {
  WCHAR name[kPrinterNameChars];
  if (!GetPrinterItem(hPrinter, nullptr, name, sizeof(name), kItemPrinterName)) return FALSE;
  name[kPrinterNameChars - 1] = 0;
  GlobalBlock<DriverSettings> work = AllocateBlock<DriverSettings>(GPTR);
  if (work == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (ProcessDevModeRequest(work.get(), pDevMode, hPrinter, name, DMS_MERGE_INPUT | DMS_COPY_SETTINGS) == 0) {
    return FALSE;
  }
  if (lpAttributeInfo == nullptr) return FALSE;
  // The seven ATTRIBUTE_INFO_1 words keep the caller's values.
  if (dwLevel >= 2 && dwLevel <= 4) reinterpret_cast<ATTRIBUTE_INFO_2*>(lpAttributeInfo)->dwColorOptimization = 0;
  if (dwLevel == 3 || dwLevel == 4) {
    auto* info = reinterpret_cast<ATTRIBUTE_INFO_3*>(lpAttributeInfo);
    const DEVMODEW& merged = work->DevMode.dm;
    info->dmPrintQuality = CoversField(pDevMode, offsetof(DEVMODEW, dmPrintQuality), sizeof(short))
                               ? pDevMode->dmPrintQuality
                               : merged.dmPrintQuality;
    info->dmYResolution = CoversField(pDevMode, offsetof(DEVMODEW, dmYResolution), sizeof(short))
                              ? pDevMode->dmYResolution
                              : merged.dmYResolution;
  }
  // FALSE: the spooler applies its own job attributes.
  return FALSE;
}

QZ_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdevmode, ULONG ulQueryMode, VOID* pvProfileData,
                                           ULONG* pcbProfileData, FLONG* pflProfileData) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

QZ_EXPORT BOOL WINAPI DevQueryPrint(HANDLE hPrinter, LPDEVMODEW pDevMode, DWORD* pResID) {
  if (pResID != nullptr) *pResID = 0;
  return TRUE;
}

QZ_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) { return TRUE; }

}  // extern "C"
