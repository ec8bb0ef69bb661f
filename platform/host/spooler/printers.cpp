// Printers: the stored printer record, OpenPrinterW, ClosePrinter, GetPrinterW
// and the host calls that add and change printers.
#include "spooler/spooler_internal.h"

#include "platform/host.h"

namespace qzspool {
namespace {

// A stored DEVMODE is the printer's only when its own sizes describe the value:
// a short or damaged one is no DEVMODE, so nobody reads past it.
bool IsWholeDevMode(const std::vector<BYTE>& value) {
  // dmFields starts at byte 72 and is 4 bytes long, so the header is 76 bytes. That includes
  // dmSize and dmDriverExtra, the two fields checked below.
  constexpr size_t kHeader = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (value.size() < kHeader) return false;
  DEVMODEW header{};
  std::memcpy(&header, value.data(), kHeader);
  // The sum must match exactly: dmSize 220 with dmDriverExtra 100 needs a value of 320 bytes, and
  // 319 or 321 is rejected. The copy into a local header avoids relying on the vector's alignment.
  return header.dmSize >= kHeader && (size_t)header.dmSize + header.dmDriverExtra == value.size();
}

// Level 5 is served by the default branch, so an unknown level would also get its size.
// GetPrinterW filters the levels before it gets here.
size_t FixedPrinterInfoSize(DWORD level) {
  switch (level) {
    case 1:
      return sizeof(PRINTER_INFO_1W);
    case 2:
      return sizeof(PRINTER_INFO_2W);
    case 4:
      return sizeof(PRINTER_INFO_4W);
    case 8:
      return sizeof(PRINTER_INFO_8W);
    default:
      return sizeof(PRINTER_INFO_5W);
  }
}

// Windows defaults of a new printer's port timeouts, in milliseconds.
constexpr DWORD kDeviceNotSelectedTimeout = 15000;
constexpr DWORD kTransmissionRetryTimeout = 45000;

// Lays out one printer at the given level and returns the bytes needed. GetPrinterW runs it with a
// null base to measure and again to write, so the sequence of pack calls must depend only on p and
// level, never on base. Otherwise the second pass could need more than was measured.
size_t PackPrinterInfo(const PrinterData& p, DWORD level, DWORD jobCount, BYTE* base) {
  InfoPacker pack(base, FixedPrinterInfoSize(level));
  if (level == 1) {
    PRINTER_INFO_1W info{};
    info.Flags = PRINTER_ENUM_ICON8;
    info.pDescription = pack.String(p.name + u"," + p.driver + u"," + p.location);
    info.pName = pack.String(p.name);
    info.pComment = pack.String(p.comment);
    if (base != nullptr) std::memcpy(base, &info, sizeof(info));
  } else if (level == 2) {
    PRINTER_INFO_2W info{};
    // A printer without a default DEVMODE reports a null pointer rather than a pointer to an empty
    // blob.
    info.pDevMode =
        p.devmode.empty() ? nullptr : static_cast<LPDEVMODEW>(pack.Bytes(p.devmode.data(), p.devmode.size()));
    info.pServerName = nullptr;  // a local printer
    info.pPrinterName = pack.String(p.name);
    info.pShareName = pack.String(p.shareName);
    info.pPortName = pack.String(p.port);
    info.pDriverName = pack.String(p.driver);
    info.pComment = pack.String(p.comment);
    info.pLocation = pack.String(p.location);
    info.pSepFile = pack.String(p.sepFile);
    info.pPrintProcessor = pack.String(p.printProcessor);
    info.pDatatype = pack.String(p.datatype);
    info.pParameters = pack.String(p.parameters);
    info.pSecurityDescriptor = nullptr;
    info.Attributes = p.attributes;
    info.Priority = p.priority;
    info.DefaultPriority = p.defaultPriority;
    info.StartTime = p.startTime;
    info.UntilTime = p.untilTime;
    info.Status = 0;
    info.cJobs = jobCount;
    info.AveragePPM = 0;
    if (base != nullptr) std::memcpy(base, &info, sizeof(info));
  } else if (level == 8) {
    // The printer's default DEVMODE, as the configuration module gave it.
    PRINTER_INFO_8W info{};
    info.pDevMode =
        p.devmode.empty() ? nullptr : static_cast<LPDEVMODEW>(pack.Bytes(p.devmode.data(), p.devmode.size()));
    if (base != nullptr) std::memcpy(base, &info, sizeof(info));
  } else if (level == 4) {
    PRINTER_INFO_4W info{};
    info.pPrinterName = pack.String(p.name);
    info.pServerName = nullptr;
    info.Attributes = p.attributes;
    if (base != nullptr) std::memcpy(base, &info, sizeof(info));
  } else {
    // Level 5, matching the default branch of FixedPrinterInfoSize. A new level needs its own
    // branch in both functions.
    PRINTER_INFO_5W info{};
    info.pPrinterName = pack.String(p.name);
    info.pPortName = pack.String(p.port);
    info.Attributes = p.attributes;
    info.DeviceNotSelectedTimeout = kDeviceNotSelectedTimeout;
    info.TransmissionRetryTimeout = kTransmissionRetryTimeout;
    if (base != nullptr) std::memcpy(base, &info, sizeof(info));
  }
  return pack.Needed();
}

// Maps each text value's registry name to its member. StorePrinter, ReadStoredPrinter and
// LoadPrinterString all walk this table, so a new row is written, read and looked up without
// further code. A row's index is also its bit in StoredPrinter::present, which limits the table to
// 32 rows; the bits are never stored, so rows may be reordered.
const struct {
  const char16_t* name;
  WString PrinterData::*member;
} kStringValues[] = {
    {u"Name", &PrinterData::name},
    {u"Share Name", &PrinterData::shareName},
    {u"Port", &PrinterData::port},
    {u"Printer Driver", &PrinterData::driver},
    {u"Description", &PrinterData::comment},
    {u"Location", &PrinterData::location},
    {u"Separator File", &PrinterData::sepFile},
    {u"Print Processor", &PrinterData::printProcessor},
    {u"Datatype", &PrinterData::datatype},
    {u"Parameters", &PrinterData::parameters},
};

// The numeric counterpart of kStringValues. No presence bit is kept for these: a missing number
// simply leaves the default of PrinterData in place.
const struct {
  const char16_t* name;
  DWORD PrinterData::*member;
} kDwordValues[] = {
    {u"Attributes", &PrinterData::attributes},
    {u"Priority", &PrinterData::priority},
    {u"Default Priority", &PrinterData::defaultPriority},
    {u"StartTime", &PrinterData::startTime},
    {u"UntilTime", &PrinterData::untilTime},
};

// Runs a change on a stored printer and stores it back.
template <typename Change>
BOOL ChangePrinter(LPCWSTR name, Change change) {
  // A private copy of the record, so a change that fails halfway alters neither the cached record
  // nor the registry.
  PrinterData p;
  DWORD error = LoadPrinter(FromWide(name), &p);
  if (error != ERROR_SUCCESS) return Fail(error);
  // The change reports its own failure: it must have set the last error before returning FALSE,
  // because nothing is added here.
  if (!change(&p)) return FALSE;
  error = StorePrinter(p);
  if (error != ERROR_SUCCESS) return Fail(error);
  return TRUE;
}

}  // namespace

// Windows limits printer names to 220 characters.
bool IsValidPrinterName(const WString& name) {
  // A name of 220 characters passes and one of 221 fails. The empty name matters too:
  // PrinterKeyPath would then point at the key that holds all printers.
  return !name.empty() && name.size() <= 220 && name.find_first_of(u"\\/,") == WString::npos;
}

// Smallest DEVMODE the spooler accepts: the fields up to dmFields.
constexpr size_t kMinDevModeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Null is valid input and means "no default DEVMODE": the result is empty and the call succeeds.
// Otherwise the caller must supply dmSize + dmDriverExtra readable bytes. The output is cleared
// first, so it is also empty after a refusal.
bool CopyDevMode(const DEVMODEW* devmode, std::vector<BYTE>* out) {
  out->clear();
  if (devmode == nullptr) return true;
  if (devmode->dmSize < kMinDevModeSize) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
  out->assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  return true;
}

bool IsRawDatatype(const WString& datatype) { return EqualNoCase(datatype, u"RAW"); }

// Only joins the text. Callers check the name with IsValidPrinterName first, which keeps the
// result exactly one key below the printers key.
WString PrinterKeyPath(const WString& name) { return WString(kPrintersKey) + u"\\" + name; }

DWORD DeleteStoredPrinter(const WString& name) {
  // Must come before the tree delete: an empty name or one with a separator would aim it at
  // something other than a single printer's key.
  if (!IsValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  RegKey printers;
  LSTATUS rc = printers.Open(HKEY_LOCAL_MACHINE, kPrintersKey, KEY_ALL_ACCESS);
  if (rc == ERROR_SUCCESS) rc = RegDeleteTreeW(printers.get(), name.c_str());
  // A missing key is reported as an unknown printer; other registry errors pass through unchanged.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : (DWORD)rc;
}

// Writes the whole record under one WriteBatch, opened before the first registry call and
// committed only when every step succeeded. Each early return leaves without reaching Commit. The
// name is not checked here, so callers pass one that was validated or loaded.
DWORD StorePrinter(const PrinterData& p) {
  qzhost::registry::WriteBatch batch;
  RegKey key;
  DWORD disposition = 0;
  LSTATUS rc = key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(p.name), KEY_ALL_ACCESS, &disposition);
  if (rc != ERROR_SUCCESS) return (DWORD)rc;
  // A printer stored again (a new default DEVMODE, changed attributes) writes
  // only the values that changed; the others stay as they are.
  const bool existed = disposition == REG_OPENED_EXISTING_KEY;
  // For a key just created there is nothing to compare with, so values are set directly. For an
  // existing key each value is read first and skipped when equal.
  auto put = [&](const char16_t* name, DWORD type, const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return existed ? WriteChangedValue(key.get(), name, type, bytes, (DWORD)size)
                   : RegSetValueExW(key.get(), name, 0, type, bytes, (DWORD)size);
  };
  for (const auto& v : kStringValues) {
    const WString& text = p.*v.member;
    // The size counts the terminator, in bytes: "RAW" is stored as (3 + 1) * 2 = 8 bytes.
    rc = put(v.name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    if (rc != ERROR_SUCCESS) return (DWORD)rc;
  }
  for (const auto& v : kDwordValues) {
    rc = put(v.name, REG_DWORD, &(p.*v.member), sizeof(DWORD));
    if (rc != ERROR_SUCCESS) return (DWORD)rc;
  }
  // An empty DEVMODE removes the value, so clearing the default also clears an earlier one.
  // Deleting a value that was never there gives ERROR_FILE_NOT_FOUND, which the next check
  // accepts.
  rc = p.devmode.empty() ? RegDeleteValueW(key.get(), u"Default DevMode")
                         : put(u"Default DevMode", REG_BINARY, p.devmode.data(), p.devmode.size());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return (DWORD)rc;
  // The printer-data store exists from the start, as on Windows.
  RegKey data;
  // Create opens the key when it already exists, so storing a printer again keeps its printer
  // data.
  rc = data.Create(key.get(), kPrinterDataKey, KEY_ALL_ACCESS);
  return (DWORD)(rc == ERROR_SUCCESS ? batch.Commit() : rc);
}

namespace {

// A printer as stored, with which of its text values the store has.
struct StoredPrinter {
  PrinterData data;
  // Separates a missing value from one that was filled by a default. Without a stored "Datatype",
  // data.datatype still says "RAW" but bit 8 is clear, and LoadPrinterString reports the value as
  // missing.
  uint32_t present = 0;  // bit i: kStringValues[i] is stored
};

// Builds the record in a local and hands it over only at the end. Any failure to open the key,
// whatever its cause, is reported as an unknown printer.
DWORD ReadStoredPrinter(const WString& name, StoredPrinter* out) {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(name), KEY_READ) != ERROR_SUCCESS) return ERROR_INVALID_PRINTER_NAME;
  StoredPrinter stored;
  PrinterData& p = stored.data;
  // Fallback for a key without a "Name" value; when the value exists, the loop below replaces the
  // caller's spelling with the stored one.
  p.name = name;
  // Values that are missing keep the defaults of a new printer.
  for (size_t i = 0; i < std::size(kStringValues); ++i) {
    // ReadString writes its output only on success, which is what lets the defaults of PrinterData
    // survive a missing value or one of the wrong type.
    if (ReadString(key.get(), kStringValues[i].name, &(p.*kStringValues[i].member)) == ERROR_SUCCESS) {
      stored.present |= 1u << i;
    }
  }
  for (const auto& v : kDwordValues) ReadDword(key.get(), v.name, &(p.*v.member));
  // ReadBinary can leave scratch bytes in the vector when it fails, so the vector is cleared on
  // that path as well as for a DEVMODE whose sizes do not add up.
  if (ReadBinary(key.get(), u"Default DevMode", &p.devmode) != ERROR_SUCCESS || !IsWholeDevMode(p.devmode)) {
    p.devmode.clear();
  }
  *out = std::move(stored);
  return ERROR_SUCCESS;
}

// Allocated once and never destroyed, so calls made while the process shuts down still find a live
// cache.
RecordCache<StoredPrinter>& PrinterCache() {
  static auto* cache = new RecordCache<StoredPrinter>();
  return *cache;
}

// The printer's stored record, from the cache while the registry is unchanged.
DWORD LoadStoredPrinter(const WString& name, const StoredPrinter** out) {
  // Checked before the cache and the registry, so an invalid name never becomes a key path. The
  // cache compares names exactly: two spellings of one printer take two entries.
  if (!IsValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  return PrinterCache().Load(name, out, [&](StoredPrinter* p) { return ReadStoredPrinter(name, p); });
}

}  // namespace

void DropPrinterRecords() { PrinterCache().Clear(); }

// Looks the value name up in kStringValues, case-sensitively, and copies that one member. A name
// outside the table, such as "Priority", gives the same error as a missing printer.
DWORD LoadPrinterString(const WString& name, const char16_t* valueName, WString* out) {
  const StoredPrinter* stored = nullptr;
  DWORD error = LoadStoredPrinter(name, &stored);
  if (error != ERROR_SUCCESS) return error;
  for (size_t i = 0; i < std::size(kStringValues); ++i) {
    // Comparing one unit past the table name includes its terminator, so "Port" does not match a
    // longer name that begins with it.
    if (std::char_traits<char16_t>::compare(kStringValues[i].name, valueName,
                                            std::char_traits<char16_t>::length(kStringValues[i].name) + 1) != 0) {
      continue;
    }
    if ((stored->present & (1u << i)) == 0) return ERROR_INVALID_PRINTER_NAME;
    *out = stored->data.*kStringValues[i].member;
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PRINTER_NAME;
}

// Copies the record out, because the cached one is only good until the next load. On failure *out
// is left as it was.
DWORD LoadPrinter(const WString& name, PrinterData* out) {
  const StoredPrinter* stored = nullptr;
  DWORD error = LoadStoredPrinter(name, &stored);
  if (error == ERROR_SUCCESS) *out = stored->data;
  return error;
}

}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API BOOL QzHostAddPrinter(LPCWSTR name, LPCWSTR driver, LPCWSTR port, const DEVMODEW* devmode) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    PrinterData p;
    p.name = FromWide(name);
    p.driver = FromWide(driver);
    p.port = FromWide(port);
    if (!IsValidPrinterName(p.name)) return Fail(ERROR_INVALID_PRINTER_NAME);
    PrinterData existing;
    // Success here means the name is taken. StorePrinter alone would not notice, since it opens an
    // existing key and overwrites its values.
    if (LoadPrinter(p.name, &existing) == ERROR_SUCCESS) return Fail(ERROR_PRINTER_ALREADY_EXISTS);
    DriverData d;
    if (LoadDriver(kDefaultEnvironment, p.driver, &d) != ERROR_SUCCESS) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    // The record keeps the driver name as the driver store spells it, not as the caller typed it.
    p.driver = d.name;
    if (p.port.empty()) return Fail(ERROR_UNKNOWN_PORT);
    if (!CopyDevMode(devmode, &p.devmode)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD error = StorePrinter(p);
    if (error != ERROR_SUCCESS) return Fail(error);
    return TRUE;
  });
}

QZHOST_API BOOL QzHostSetPrinterDevMode(LPCWSTR printer, const DEVMODEW* devmode) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // A null devmode takes the default away: CopyDevMode empties the vector and StorePrinter then
    // deletes the stored value.
    return ChangePrinter(printer, [&](PrinterData* p) {
      return CopyDevMode(devmode, &p->devmode) ? TRUE : Fail(ERROR_INVALID_PARAMETER);
    });
  });
}

QZHOST_API BOOL QzHostSetPrinterAttributes(LPCWSTR printer, DWORD attributes) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return ChangePrinter(printer, [&](PrinterData* p) {
      // Replaces the whole set of attributes; bits the caller leaves out are cleared, not merged.
      p->attributes = attributes;
      return TRUE;
    });
  });
}

// Returns nothing, so a failure shows only in the last error. While the spooler service is
// stopped, Guarded returns before the body and the setting stays as it was.
QZHOST_API void QzHostSetPrinterAdministrator(BOOL isAdministrator) {
  Guarded<BOOL>(FALSE, [&]() -> BOOL {
    SetPrinterAdministrator(isAdministrator != FALSE);
    return TRUE;
  });
}

QZHOST_API BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  QZHOST_TRACE("%s", qzhost::TraceText(pPrinterName).c_str());
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (phPrinter == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    if (pPrinterName == nullptr || *pPrinterName == 0) {
      QzHostNotImplemented("OpenPrinterW of the print server");
      return FALSE;
    }
    // The handle keeps the name as the printer spells it.
    WString canonical;
    // Requires a stored "Name" value. LoadPrinter would fall back to the caller's spelling when it
    // is missing, and the handle is meant to hold the stored one.
    DWORD error = LoadPrinterString(pPrinterName, u"Name", &canonical);
    if (error != ERROR_SUCCESS) return Fail(error);
    auto h = std::make_shared<PrinterHandle>();
    h->printer = canonical;
    // No defaults, or a DesiredAccess of 0, means plain use of the printer.
    h->access = pDefault != nullptr && pDefault->DesiredAccess != 0 ? pDefault->DesiredAccess : PRINTER_ACCESS_USE;
    // Decided before AddHandle, so a refused caller gets no handle and *phPrinter stays null.
    if ((h->access & PRINTER_ACCESS_ADMINISTER) != 0 && !IsPrinterAdministrator()) return Fail(ERROR_ACCESS_DENIED);
    if (pDefault != nullptr && pDefault->pDatatype != nullptr) {
      h->datatype = pDefault->pDatatype;
      if (!IsRawDatatype(h->datatype)) return Fail(ERROR_INVALID_DATATYPE);
    }
    *phPrinter = AddHandle(std::move(h));
    // AddHandle has already set the last error when it returns null.
    return *phPrinter != nullptr ? TRUE : FALSE;
  });
}

QZHOST_API BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  QZHOST_TRACE("%p", hPrinter);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
    // A document left open is ended, so its job is complete in the queue.
    if (h->jobId != 0) EndDocPrinter(hPrinter);
    RemoveHandle(hPrinter);
    return TRUE;
  });
}

QZHOST_API BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  QZHOST_TRACE("%p level %lu", hPrinter, (unsigned long)Level);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
    // Needed before packing, since the packing code treats every level it does not name as level
    // 5.
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5 && Level != 8) return Fail(ERROR_INVALID_LEVEL);
    if (pcbNeeded == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    PrinterData p;
    DWORD error = LoadPrinter(h->printer, &p);
    if (error != ERROR_SUCCESS) return Fail(error);
    // Only level 2 reports a job count, so other levels skip the queue scan. Counting once gives
    // both passes the same number.
    DWORD jobs = Level == 2 ? (DWORD)QueuedJobs(p.name).size() : 0;
    // The first pass measures. CheckInfoBuffer stores the size for the caller and stops here when
    // the buffer cannot take it, so the writing pass below runs only over a large enough buffer.
    error = CheckInfoBuffer(PackPrinterInfo(p, Level, jobs, nullptr), pPrinter, cbBuf, pcbNeeded);
    if (error != ERROR_SUCCESS) return Fail(error);
    PackPrinterInfo(p, Level, jobs, pPrinter);
    return TRUE;
  });
}

}  // extern "C"
