// The printer's stored settings: read as the user-interface driver gives them,
// changed field by field, written back and read again to check each field.
#include "stored_settings.h"

#include "platform/ddiui.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "settings/records.h"

#include <cstring>
#include <memory>
#include <vector>

namespace qztools {
namespace {

const WCHAR kPrivateDevMode[] = u"Private DevMode";

// Closes the handle on every return path of StoreSettings; a null handle means nothing was opened.
struct Printer {
  HANDLE handle = nullptr;
  ~Printer() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

// Takes the error as an argument because the printer data calls return their code while the others
// leave it in GetLastError.
std::string Failed(const char* call, DWORD error) {
  return std::string(call) + " failed (error " + std::to_string(error) + ")";
}

// The record as the printer holds it: its default DEVMODE and "Private DevMode".
bool ReadSettings(HANDLE h, DriverSettings& settings, std::string& failure) {
  DWORD needed = 0;
  // This call only asks for the size, so its result is ignored; a failure shows as needed staying
  // 0.
  GetPrinterW(h, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterW(h, 8, info.data(), needed, &needed)) {
    failure = Failed("GetPrinterW", GetLastError());
    return false;
  }
  const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  // The copy below takes exactly sizeof(DriverDevMode) bytes, so any other size is refused.
  if (dm == nullptr || dm->dmSize + dm->dmDriverExtra != sizeof(DriverDevMode)) {
    failure = "the printer's DEVMODE is not the driver's";
    return false;
  }
  std::memcpy(&settings.DevMode, dm, sizeof(DriverDevMode));
  DWORD type = 0;
  DWORD rc =
      GetPrinterDataW(h, (LPWSTR)kPrivateDevMode, &type, (LPBYTE)&settings.Printer, sizeof(settings.Printer), &needed);
  // A shorter value would leave part of the record unfilled, so the size must match too.
  if (rc != ERROR_SUCCESS || needed != sizeof(settings.Printer)) {
    failure = rc != ERROR_SUCCESS ? Failed("GetPrinterDataW", rc) : "\"Private DevMode\" is not the driver's";
    return false;
  }
  return true;
}

}  // namespace

// Reads the whole record, applies the assignments to it and writes both halves back, so fields
// that are not named keep their values. A second read then shows what the printer really kept.
bool StoreSettings(const std::u16string& printerName, const std::vector<DevModeAssignment>& stored,
                   std::string& failure) {
  // With nothing to store the printer is not even opened, so its name goes unchecked.
  if (stored.empty()) return true;
  Printer printer;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW((LPWSTR)printerName.c_str(), &printer.handle, &defaults)) {
    failure = Failed("OpenPrinterW", GetLastError());
    return false;
  }
  auto settings = std::make_unique<DriverSettings>();
  if (!ReadSettings(printer.handle, *settings, failure)) return false;
  ApplySettingsAssignments(*settings, stored);
  DWORD rc = SetPrinterDataW(printer.handle, (LPWSTR)kPrivateDevMode, REG_BINARY, (LPBYTE)&settings->Printer,
                             sizeof(settings->Printer));
  if (rc != ERROR_SUCCESS) {
    failure = Failed("SetPrinterDataW", rc);
    return false;
  }
  // The structure only points at the DEVMODE inside settings, which must stay alive through the
  // call.
  PRINTER_INFO_8W info = {&settings->DevMode.dm};
  if (!SetPrinterW(printer.handle, 8, (LPBYTE)&info, 0)) {
    failure = Failed("SetPrinterW", GetLastError());
    return false;
  }
  // A separate record keeps the values read back apart from those written.
  auto kept = std::make_unique<DriverSettings>();
  if (!ReadSettings(printer.handle, *kept, failure)) return false;
  // Only the assigned fields are compared, so a change to any other field is not reported. The
  // first mismatch ends the check, with the writes left in place.
  for (const DevModeAssignment& a : stored) {
    const DevModeField& f = *a.field;
    // Text is compared over its full array, including what follows the terminator: 32 characters
    // are 64 bytes.
    size_t bytes = f.type == FieldType::Text                                   ? f.chars * sizeof(WCHAR)
                   : f.type == FieldType::Int32 || f.type == FieldType::UInt32 ? 4
                                                                               : 2;
    if (std::memcmp((const BYTE*)settings.get() + f.offset, (const BYTE*)kept.get() + f.offset, bytes) != 0) {
      failure = std::string("stored ") + f.name + ": the printer does not keep this value";
      return false;
    }
  }
  return true;
}

}  // namespace qztools
