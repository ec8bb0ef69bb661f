// EnumPrintersW over the local printers and DeletePrinterDriverW: the
// spooler's list of printers and the removal of a driver no printer uses.
#include "spooler/record_array.h"

namespace qzspool {
namespace {

// Lists the subkeys directly under the printers key in the registry's enumeration order. An
// unreadable or absent root gives an empty list, not an error. These are key names only, so
// callers pass each one to LoadPrinter and skip those that do not load.
std::vector<WString> PrinterNames() {
  std::vector<WString> names;
  RegKey root;
  if (root.Open(HKEY_LOCAL_MACHINE, kPrintersKey, KEY_READ) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[MAX_PATH];
    // RegEnumKeyExW overwrites size with the length it found, without the terminator, so it must
    // be reset each round. Left at 5 after "Laser", it would make a longer next name fail and end
    // the list early.
    DWORD size = MAX_PATH;
    if (RegEnumKeyExW(root.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

BOOL EnumPrintersImpl(DWORD flags, const WString& server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                      LPDWORD returned) {
  // One of the two flags is enough. A server name is refused even with valid flags, and this path
  // leaves the out parameters untouched.
  if ((flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) == 0 || !server.empty()) {
    QzHostNotImplemented("EnumPrintersW beyond the local printers");
    return FALSE;
  }
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  std::vector<PrinterData> printers;
  // Runs parallel to printers: jobs[i] belongs to printers[i]. Both grow only after a successful
  // load, and the count is taken before p is moved from.
  std::vector<DWORD> jobs;
  for (const WString& name : PrinterNames()) {
    PrinterData p;
    if (LoadPrinter(name, &p) != ERROR_SUCCESS) continue;
    jobs.push_back((DWORD)QueuedJobs(p.name).size());
    printers.push_back(std::move(p));
  }
  // DeliverRecords calls this twice, first with a null base to measure and then over the buffer.
  // Both passes read the same loaded vectors, so the measured size still holds for the second.
  auto pack = [&](BYTE* base, size_t space, size_t* total) -> DWORD {
    size_t record = level == 1 ? sizeof(PRINTER_INFO_1W) : sizeof(PRINTER_INFO_2W);
    // The fixed part covers all records, and strings fill the buffer from its end downwards. With
    // three printers at level 2, the first 3 * sizeof(PRINTER_INFO_2W) bytes stay reserved for
    // records.
    RecordArray<char16_t> strings(base, space, record * printers.size());
    for (size_t i = 0; i < printers.size(); ++i) {
      const PrinterData& p = printers[i];
      if (level == 1) {
        PRINTER_INFO_1W info{};
        info.Flags = PRINTER_ENUM_ICON8;
        info.pDescription = strings.String(p.name + u"," + p.driver + u"," + p.location);
        info.pName = strings.String(p.name);
        info.pComment = strings.String(p.comment);
        if (base != nullptr) std::memcpy(base + i * record, &info, record);
        continue;
      }
      // The enumeration leaves the DEVMODE out; GetPrinter gives it.
      PRINTER_INFO_2W info{};
      info.pPrinterName = strings.String(p.name);
      info.pShareName = strings.String(p.shareName);
      info.pPortName = strings.String(p.port);
      info.pDriverName = strings.String(p.driver);
      info.pComment = strings.String(p.comment);
      info.pLocation = strings.String(p.location);
      info.pSepFile = strings.String(p.sepFile);
      info.pPrintProcessor = strings.String(p.printProcessor);
      info.pDatatype = strings.String(p.datatype);
      info.pParameters = strings.String(p.parameters);
      info.Attributes = p.attributes;
      info.Priority = p.priority;
      info.DefaultPriority = p.defaultPriority;
      info.StartTime = p.startTime;
      info.UntilTime = p.untilTime;
      info.cJobs = jobs[i];
      if (base != nullptr) std::memcpy(base + i * record, &info, record);
    }
    *total = strings.Needed();
    return (DWORD)printers.size();
  };
  return DeliverRecords(pack, buffer, size, needed, returned);
}

// Checks run from the arguments to the right to administer, then the armed test fault, then the
// driver's existence and its use by printers. The registry is touched only after all of them pass.
BOOL DeletePrinterDriverImpl(const WString& server, LPCWSTR environment, const WString& name) {
  if (!server.empty()) return Fail(ERROR_INVALID_NAME);
  WString canonical;
  if (!LookupEnvironment(environment != nullptr ? FromWide(environment) : WString(kDefaultEnvironment), &canonical,
                         nullptr)) {
    return Fail(ERROR_INVALID_ENVIRONMENT);
  }
  if (!IsPrinterAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD error = TakeCallFault("DeletePrinterDriver", name)) return Fail(error);
  DriverData driver;
  // From here driver.name, the name from the loaded record, is used instead of the caller's
  // spelling, both for the in-use comparison and for the key path.
  if (DWORD error = LoadDriver(canonical, name, &driver)) return Fail(error);
  for (const WString& printer : PrinterNames()) {
    PrinterData p;
    if (LoadPrinter(printer, &p) == ERROR_SUCCESS && EqualNoCase(p.driver, driver.name)) {
      return Fail(ERROR_PRINTER_DRIVER_IN_USE);
    }
  }
  // The record goes; the files stay in the version folder, as on Windows.
  WString path = WString(kEnvironmentsKey) + u"\\" + canonical + u"\\Drivers\\Version-" +
                 WString(1, (char16_t)(u'0' + driver.version)) + u"\\" + driver.name;
  // The path ends in a one-digit version folder and the driver name, so version 3 gives
  // "Version-3\<name>". The tree delete takes that driver's key with everything below it.
  LSTATUS rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
  return rc == ERROR_SUCCESS ? TRUE : Fail((DWORD)rc);
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned) {
  QZHOST_TRACE("flags 0x%lx level %lu", (unsigned long)Flags, (unsigned long)Level);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumPrintersImpl(Flags, FromWide(Name), Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
  });
}

QZHOST_API BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName) {
  QZHOST_TRACE("%s", qzhost::TraceText(pDriverName).c_str());
  return Guarded<BOOL>(
      FALSE, [&]() -> BOOL { return DeletePrinterDriverImpl(FromWide(pName), pEnvironment, FromWide(pDriverName)); });
}

}  // extern "C"
