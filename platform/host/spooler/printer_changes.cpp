// Adding, changing and removing printers: AddPrinterW, SetPrinterW and
// DeletePrinter. The configuration module takes part as on Windows: it
// initialises a new printer (PRINTER_EVENT_INITIALIZE), gives its default
// DEVMODE (CDM_DRIVER_DEFAULT) and converts every DEVMODE stored as the
// printer's default (CDM_CONVERT); it hears of a printer's removal.
#include "spooler/spooler_internal.h"

#include "platform/ddiui.h"
#include "platform/host.h"

namespace qzspool {
namespace {

// Changing printers is for administrators, and for handles opened to administer.
bool MayAdminister(const PrinterHandle* h) { return (h->access & PRINTER_ACCESS_ADMINISTER) != 0; }

// The stored record of a PRINTER_INFO_2W, the DEVMODE aside; an error code
// when a member is refused.
DWORD PrinterFromInfo(const PRINTER_INFO_2W& info, PrinterData* p) {
  // Fills the record member by member and stops at the first one refused, so after an error the
  // record is half changed and must not be stored. Both callers work on a local copy and drop it
  // then.
  p->name = FromWide(info.pPrinterName);
  if (!IsValidPrinterName(p->name)) return ERROR_INVALID_PRINTER_NAME;
  p->port = FromWide(info.pPortName);
  if (p->port.empty()) return ERROR_UNKNOWN_PORT;
  DriverData d;
  if (LoadDriver(kDefaultEnvironment, FromWide(info.pDriverName), &d) != ERROR_SUCCESS) {
    return ERROR_UNKNOWN_PRINTER_DRIVER;
  }
  // Takes the name from the driver's own record, so the printer holds that spelling and not the
  // caller's.
  p->driver = d.name;
  if (!EqualNoCase(FromWide(info.pPrintProcessor), u"winprint")) return ERROR_UNKNOWN_PRINTPROCESSOR;
  p->printProcessor = u"winprint";
  // Without a datatype the record keeps what it had: the stored one when a printer is changed, the
  // initial one when it is added.
  if (info.pDatatype != nullptr && *info.pDatatype != 0) {
    if (!IsRawDatatype(info.pDatatype)) return ERROR_INVALID_DATATYPE;
    p->datatype = info.pDatatype;
  }
  p->shareName = FromWide(info.pShareName);
  p->comment = FromWide(info.pComment);
  p->location = FromWide(info.pLocation);
  p->sepFile = FromWide(info.pSepFile);
  p->parameters = FromWide(info.pParameters);
  // A local printer stays local whatever the caller asks.
  p->attributes = (info.Attributes & ~PRINTER_ATTRIBUTE_NETWORK) | PRINTER_ATTRIBUTE_LOCAL;
  // MAX_PRIORITY is 99, so 100 is refused. A Priority of 0 becomes DEF_PRIORITY, which is 1, while
  // a DefaultPriority of 0 is stored as it is.
  if (info.Priority > MAX_PRIORITY || info.DefaultPriority > MAX_PRIORITY) return ERROR_INVALID_PRIORITY;
  p->priority = info.Priority == 0 ? DEF_PRIORITY : info.Priority;
  p->defaultPriority = info.DefaultPriority;
  p->startTime = info.StartTime;
  p->untilTime = info.UntilTime;
  return ERROR_SUCCESS;
}

// The DEVMODE to store as the printer's default: the caller's in the driver's
// form, or the driver's own default; empty when the module gives neither.
bool DefaultDevModeFor(const ConfigModule& module, const WString& printer, const DEVMODEW* given,
                       std::vector<BYTE>* out) {
  // Returns false only when the caller's DEVMODE cannot be converted. A driver without a default
  // of its own is no error: the result is then empty and the printer is stored without one.
  out->clear();
  if (given != nullptr) return ConvertToDriverDevMode(module, printer, given, out);
  if (!DriverDefaultDevMode(module, printer, out)) out->clear();
  return true;
}

// Loads the record again under the lock and replaces only the DEVMODE. The configuration module
// has run since the record was last read, and writing back an older copy would undo changes made
// in the meantime.
DWORD StoreDefaultDevMode(const WString& printer, std::vector<BYTE> devmode) {
  std::lock_guard<std::recursive_mutex> lock(SpoolerLock());
  PrinterData p;
  DWORD error = LoadPrinter(printer, &p);
  if (error != ERROR_SUCCESS) return error;
  p.devmode = std::move(devmode);
  return StorePrinter(p);
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

// Works in stages: check and store the record, let the module initialise the printer, store the
// default DEVMODE, then open a handle. The record goes in first because the module is loaded by
// printer name. From then on each failure goes through undo, which takes the record out again.
QZHOST_API HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  return Unlocked<HANDLE>(nullptr, [&]() -> HANDLE {
    if (pName != nullptr && *pName != 0) {
      SetLastError(ERROR_INVALID_NAME);  // only the local server is simulated
      return nullptr;
    }
    if (Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return nullptr;
    }
    if (pPrinter == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const PRINTER_INFO_2W& info = *reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
    PrinterData p;
    DWORD error = Guarded<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
      if (!IsPrinterAdministrator()) return ERROR_ACCESS_DENIED;
      DWORD rc = PrinterFromInfo(info, &p);
      if (rc != ERROR_SUCCESS) return rc;
      PrinterData existing;
      if (LoadPrinter(p.name, &existing) == ERROR_SUCCESS) return ERROR_PRINTER_ALREADY_EXISTS;
      std::vector<BYTE> given;
      // The copy is dropped; the call only tests that the caller's DEVMODE can be read. What is
      // stored later is the driver's converted form.
      if (!CopyDevMode(info.pDevMode, &given)) return ERROR_INVALID_PARAMETER;
      return StorePrinter(p);
    });
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return nullptr;
    }
    // A printer whose configuration module cannot initialise it is no printer.
    auto undo = [&](DWORD failure) -> HANDLE {
      Guarded<DWORD>(0, [&] { return DeleteStoredPrinter(p.name); });
      // Set after the deletion, which may itself change the last error, so the caller learns why
      // the printer was not added.
      SetLastError(failure);
      return nullptr;
    };
    ConfigModule module;
    if (!module.Load(p.name)) return undo(GetLastError());
    if (auto event = module.Find<PFN_DrvPrinterEvent>("DrvPrinterEvent")) {
      // Cleared so that an error left by an earlier call is not taken for the module's. If the
      // module fails without setting one, ERROR_GEN_FAILURE stands in, so a failure never comes
      // with a success code.
      SetLastError(ERROR_SUCCESS);
      if (!event(p.name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0)) {
        DWORD failure = GetLastError();
        return undo(failure != ERROR_SUCCESS ? failure : ERROR_GEN_FAILURE);
      }
    }
    std::vector<BYTE> devmode;
    if (!DefaultDevModeFor(module, p.name, info.pDevMode, &devmode)) return undo(ERROR_INVALID_PARAMETER);
    error = StoreDefaultDevMode(p.name, std::move(devmode));
    if (error != ERROR_SUCCESS) return undo(error);
    // Full access includes the administer and delete rights that SetPrinterW and DeletePrinter
    // test on the handle.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(p.name.data(), &handle, &defaults)) return undo(GetLastError());
    return handle;
  });
}

// Runs in two parts. The guarded one checks the handle and, at level 2, stores the plain members;
// the second lets the module convert the DEVMODE and stores that. The module is called outside the
// guarded part, so only the printer's name and the DEVMODE pointer are carried over.
QZHOST_API BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    WString printer;
    PrinterData changed;
    const DEVMODEW* devmode = nullptr;
    BOOL checked = Guarded<BOOL>(FALSE, [&]() -> BOOL {
      PrinterHandle* h = FindHandle(hPrinter);
      if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
      if (Level != 2 && Level != 8) return Fail(ERROR_INVALID_LEVEL);
      if (Command != 0) {
        QzHostNotImplemented("SetPrinterW with a command");
        return FALSE;
      }
      if (pPrinter == nullptr) return Fail(ERROR_INVALID_PARAMETER);
      if (!MayAdminister(h)) return Fail(ERROR_ACCESS_DENIED);
      printer = h->printer;
      DWORD error = LoadPrinter(printer, &changed);
      if (error != ERROR_SUCCESS) return Fail(error);
      if (Level == 8) {
        // Level 8 carries nothing but the DEVMODE, so nothing is stored yet. The pointer still
        // refers to the caller's memory, which must stay valid until the conversion.
        devmode = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode;
        return TRUE;
      }
      const PRINTER_INFO_2W& info = *reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
      if (!EqualNoCase(FromWide(info.pPrinterName), printer)) {
        QzHostNotImplemented("SetPrinterW renaming a printer");
        return FALSE;
      }
      std::vector<BYTE> kept = changed.devmode;
      error = PrinterFromInfo(info, &changed);
      if (error != ERROR_SUCCESS) return Fail(error);
      // The names were compared without regard to case, so the stored spelling is put back: a
      // caller passing "laser" does not rename "Laser".
      changed.name = printer;
      changed.devmode = kept;
      devmode = info.pDevMode;
      std::vector<BYTE> given;
      if (!CopyDevMode(devmode, &given)) return Fail(ERROR_INVALID_PARAMETER);
      error = StorePrinter(changed);
      return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
    if (!checked) return FALSE;
    // At level 2 a null DEVMODE keeps the stored default, and the call is complete. At level 8 it
    // leaves nothing to set, so it is an error.
    if (devmode == nullptr) return Level == 2 ? TRUE : Fail(ERROR_INVALID_PARAMETER);
    ConfigModule module;
    if (!module.Load(printer)) return FALSE;
    std::vector<BYTE> converted;
    if (!ConvertToDriverDevMode(module, printer, devmode, &converted)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD error = StoreDefaultDevMode(printer, std::move(converted));
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
  });
}

// Copies the name out of the handle while guarded, tells the module, and deletes the record in a
// second guarded step. The module is loaded by that name, so the record must still exist when it
// is told.
QZHOST_API BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    WString printer;
    BOOL allowed = Guarded<BOOL>(FALSE, [&]() -> BOOL {
      PrinterHandle* h = FindHandle(hPrinter);
      if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
      // Deleting needs the DELETE right on the handle; the administer right that SetPrinterW asks
      // for is not enough by itself.
      if ((h->access & DELETE) == 0) return Fail(ERROR_ACCESS_DENIED);
      if (DWORD error = TakeCallFault("DeletePrinter", h->printer)) return Fail(error);
      printer = h->printer;
      return TRUE;
    });
    if (!allowed) return FALSE;
    // The module hears of the removal first; its answer does not stop it.
    ConfigModule module;
    // A module that cannot be loaded is passed over, so a printer whose driver files are gone can
    // still be removed.
    if (module.Load(printer)) {
      if (auto event = module.Find<PFN_DrvPrinterEvent>("DrvPrinterEvent")) {
        event(printer.data(), PRINTER_EVENT_DELETE, PRINTER_EVENT_FLAG_NO_UI, 0);
      }
    }
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
      DWORD error = DeleteStoredPrinter(printer);
      return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
  });
}

}  // extern "C"
