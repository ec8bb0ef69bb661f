// DrvConvertDevMode: a caller's DEVMODE in this driver's current form, or the
// printer's current settings as the driver's default DEVMODE.
#include "ui/entry/devmode.h"

#include "platform/ddiui.h"

namespace {

// Checks the caller's buffers for one of two modes, then lets ProcessDevModeRequest build the
// DEVMODE and copy it out. Conversion merges the caller's DEVMODE into the printer's settings,
// while the driver default takes no input. The size word carries the needed size when the buffer
// is too small, the size on success and 0 when the request fails.
constexpr DWORD kDevModeSize = sizeof(DriverDevMode);

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                        DWORD fMode) {
  const DEVMODEW* input = nullptr;
  DWORD flags = 0;
  if (fMode == CDM_CONVERT) {
    if (pdmIn == nullptr || pdmOut == nullptr || pcbNeeded == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if ((DWORD)*pcbNeeded < kDevModeSize) {
      *pcbNeeded = kDevModeSize;
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    input = pdmIn;
    flags = DM_COPY | DM_MODIFY;
  } else if (fMode == CDM_DRIVER_DEFAULT) {
    if (pcbNeeded == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // Here a null pdmOut is a size query, not an invalid parameter as in conversion.
    if ((DWORD)*pcbNeeded < kDevModeSize || pdmOut == nullptr) {
      *pcbNeeded = kDevModeSize;
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    flags = DM_COPY;
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  UiPrinter printer;
  // Level 2 asks for no full access; UiPrinter closes the handle on return.
  if (!printer.Open(pPrinterName, 2)) return Fail(ERROR_INVALID_PARAMETER);
  bool done = ProcessDevModeRequest(pdmOut, input, printer.get(), pPrinterName, flags) != 0;
  *pcbNeeded = done ? kDevModeSize : 0;
  return done ? TRUE : FALSE;
}

}  // extern "C"
