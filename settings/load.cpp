// Loading a printer's stored settings and combining them with a job's DEVMODE.
#include "settings/devmode.h"
#include "settings/os_version.h"
#include "settings/printer_data.h"

#include "platform/kernel.h"

#include <cstring>

namespace {

// Builds a printer's settings from its stored DEVMODE and private block, then lays a job's DEVMODE
// over them. LoadDriverSettings takes both stored parts or, if either is refused, the defaults.
// GetDriverSettings works on that result in a temporary block and copies it out at the end.
const WCHAR kPrivateDevMode[] = WSTR("Private DevMode");

// From Windows Vista on, a stored DEVMODE's device name is not compared with the
// printer's name; only the record itself is checked.
constexpr int kOsCodeVista = 203;

// On false, settings may be partly overwritten, so the caller has to fill in the defaults
// afterwards.
bool ReadStoredSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName) {
  DEVMODEW* devmode = &settings->DevMode.dm;
  if (!GetPrinterItem(hPrinter, printerName, &settings->DevMode, sizeof(settings->DevMode), kItemDevMode)) return false;
  bool accepted =
      GetOsVersionCode() < kOsCodeVista ? IsDevModeForPrinter(devmode, printerName) : IsDevModeValid(devmode);
  if (!accepted) return false;
  DWORD stored = 0;
  return ReadPrinterData(hPrinter, printerName, kPrivateDevMode, &settings->Printer, sizeof(settings->Printer),
                         &stored) &&
         stored == sizeof(PrinterDataBlock);
}

}  // namespace

// TRUE does not mean that stored settings were found; only a null settings pointer fails.
BOOL LoadDriverSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName) {
  if (settings == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ReadStoredSettings(settings, hPrinter, printerName)) return TRUE;
  SetDefaultSettings(settings, hPrinter, printerName);
  settings->DevMode.Signature = kDevModeSignature;
  return TRUE;
}

BOOL GetDriverSettings(DriverSettings* out, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName) {
  // Because the work is done in a separate block, input is read completely before out is written.
  DriverSettings* work = static_cast<DriverSettings*>(GlobalAlloc(GMEM_FIXED, sizeof(DriverSettings)));
  if (work == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  LoadDriverSettings(work, hPrinter, printerName);
  if (input != nullptr) {
    DWORD mask = CheckDevMode(input, printerName);
    // Follows the same rule as ReadStoredSettings: a mask of 0x20 becomes 0, while 0x30 still
    // leaves 0x10.
    if (GetOsVersionCode() >= kOsCodeVista) mask &= ~kDevModeOtherPrinter;
    // Only a DEVMODE that passed every check is known to have the private part in which Signature
    // lies.
    if (mask == 0) work->DevMode.Signature = reinterpret_cast<const DriverDevMode*>(input)->Signature;
    MergeDevMode(work, input, hPrinter, printerName);
  }
  if (out != nullptr) memcpy(out, work, sizeof(*out));
  GlobalFree(work);
  return TRUE;
}
