// Printer and document events: a new printer gets the driver's default
// settings, its user-mode driver name and its TrueType slots.
#include "ui/entry/devmode.h"

#include "platform/ddiui.h"
#include "settings/devmode.h"
#include "settings/font_records.h"

namespace {

// The package's module names; the third names the user-mode driver in the
// printer's data, though no module of that name is shipped.
const WCHAR* const kModuleNameTable[] = {WSTR("QZ907R"), WSTR("QZ907R1"), WSTR("QZ907R2")};
constexpr int kUserModeDriverModule = 2;

// Whatever fails here leaves the printer as it is: the spooler has added it.
void InitializePrinterSettings(LPWSTR printerName) {
  UiPrinter printer;
  if (!printer.Open(printerName, 1)) return;
  GlobalBlock<DriverSettings> settings = AllocateBlock<DriverSettings>(GPTR);
  if (settings != nullptr) {
    SetDefaultSettings(settings.get(), printer.get(), printerName);
    settings->DevMode.Signature = kDevModeSignature;
    SavePrivateDevMode(settings.get(), printer.get(), printerName);
  }
  SetUserModeDriverName(printer.get(), printerName, kModuleNameTable[kUserModeDriverModule]);
  FontRecord slots[2] = {};
  LoadTrueTypeFontSlots(printer.get(), printerName, slots);
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
  if (DriverEvent < PRINTER_EVENT_ADD_CONNECTION || DriverEvent > PRINTER_EVENT_CONFIGURATION_CHANGE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (DriverEvent == PRINTER_EVENT_INITIALIZE) InitializePrinterSettings(pPrinterName);
  return TRUE;
}

QZ_EXPORT INT WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                      PVOID pvOut) {
  return DOCUMENTEVENT_UNSUPPORTED;
}

}  // extern "C"
