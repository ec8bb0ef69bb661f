// Internal pieces of the host spooler shared by its files: the lock, the
// handle table, registry helpers, the printer and driver records, the job
// store and the packer of *_INFO_n records.
#pragma once

#include "host_internal.h"
#include "registry_store.h"
#include "platform/base.h"
#include "platform/gdi.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "services/services_internal.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace qzspool {

using WString = std::u16string;

// ---- Lock and per-process state ---------------------------------------------

// Held by every entry point. Recursive because the host core may call the
// root-change callback from inside a call we make while holding it.
std::recursive_mutex& SpoolerLock();

// Registers the root-change callback on first use; call under the lock at the
// top of every entry point.
void EnsureSpoolerInitialized();

// A printer handle lives in the host's handle table, so its value never
// collides with another service's handles; CloseHandle refuses it.
struct PrinterHandle : public qzhost::HostObject {
  bool ClosableByCloseHandle() const override { return false; }
  WString printer;  // canonical spelling, as stored in "Name"
  ACCESS_MASK access = 0;
  WString datatype;  // from PRINTER_DEFAULTS, empty when not given
  DWORD jobId = 0;   // the job started through this handle, 0 when none
  bool pageOpen = false;
  DWORD writeCalls = 0;  // WritePrinter calls of the current job
  DWORD failAt = 0;      // 1-based call that fails, 0 for none
};

// NULL (last error set) when the table cannot take it.
HANDLE AddHandle(std::shared_ptr<PrinterHandle> handle);
// NULL for anything that is not an open handle of this spooler.
PrinterHandle* FindHandle(HANDLE handle);
void RemoveHandle(HANDLE handle);

bool IsPrinterAdministrator();
void SetPrinterAdministrator(bool value);
// Takes (and clears) the armed WritePrinter failure of a printer.
DWORD TakeWriteFailure(const WString& printer);
void SetWriteFailure(const WString& printer, DWORD n);

// ---- Text helpers -------------------------------------------------------------

WString FromWide(LPCWSTR text);
bool EqualNoCase(const WString& a, const WString& b);
WString FoldCase(const WString& text);

// ---- Registry helpers -----------------------------------------------------------

class RegKey {
 public:
  RegKey() = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() { Close(); }
  LSTATUS Open(HKEY parent, const WString& path, REGSAM access);
  // *disposition, when given, tells whether the key was made or was there.
  LSTATUS Create(HKEY parent, const WString& path, REGSAM access, DWORD* disposition = nullptr);
  void Close();
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Strings come back without their terminator; REG_SZ and REG_EXPAND_SZ only.
LSTATUS ReadString(HKEY key, const char16_t* name, WString* out);
// The multi-sz list, each entry without terminator.
LSTATUS ReadMultiString(HKEY key, const char16_t* name, std::vector<WString>* out);
LSTATUS ReadDword(HKEY key, const char16_t* name, DWORD* out);
LSTATUS ReadBinary(HKEY key, const char16_t* name, std::vector<BYTE>* out);
LSTATUS WriteString(HKEY key, const char16_t* name, const WString& value);
LSTATUS WriteMultiString(HKEY key, const char16_t* name, const std::vector<WString>& value);
LSTATUS WriteDword(HKEY key, const char16_t* name, DWORD value);
LSTATUS WriteBinary(HKEY key, const char16_t* name, const std::vector<BYTE>& value);
// Writes the value unless the key holds it already with this type and data.
LSTATUS WriteChangedValue(HKEY key, const char16_t* name, DWORD type, const BYTE* data, DWORD size);

extern const char16_t kPrintersKey[];
extern const char16_t kEnvironmentsKey[];
extern const char16_t kPrinterDataKey[];
extern const char16_t kDefaultEnvironment[];

// ---- Records kept between calls -------------------------------------------------

// Printer and driver records as read from the registry, kept while the
// registry's change count stays what it was when they were read: a write by
// any process of the root (SetPrinterW, printer data, another driver) makes
// the next call read them again. Used under the spooler lock.
template <typename Record>
class RecordCache {
 public:
  // *out points at the kept record until the next call; read fills a record
  // from the registry and returns its error.
  template <typename Read>
  DWORD Load(const WString& key, const Record** out, Read read) {
    int64_t stamp = qzhost::registry::CurrentStamp();
    auto it = entries_.find(key);
    if (stamp >= 0 && it != entries_.end() && it->second.stamp == stamp) {
      *out = &it->second.record;
      return ERROR_SUCCESS;
    }
    Record record;
    DWORD error = read(&record);
    if (error != ERROR_SUCCESS) return error;
    if (entries_.size() >= kMaxEntries) entries_.clear();
    Entry& entry = entries_[key];
    entry.record = std::move(record);
    // Kept only when every read saw the state of that one count.
    entry.stamp = stamp >= 0 && qzhost::registry::CurrentStamp() == stamp ? stamp : -1;
    *out = &entry.record;
    return ERROR_SUCCESS;
  }
  void Clear() { entries_.clear(); }

 private:
  static constexpr size_t kMaxEntries = 64;
  struct Entry {
    int64_t stamp = -1;
    Record record;
  };
  std::map<WString, Entry> entries_;
};

// Forgets the kept printer and driver records (another host root).
void DropPrinterRecords();
void DropDriverRecords();

// ---- Drivers --------------------------------------------------------------------

// The one definition of what is stored for a driver; QzHostAddPrinterDriver
// and AddPrinterDriverExW write it, GetPrinterDriverW reads it.
struct DriverData {
  WString name;
  WString environment;  // canonical environment name
  DWORD version = 3;
  WString driverFile;
  WString dataFile;
  WString configFile;
  WString helpFile;
  std::vector<WString> dependentFiles;
  WString monitorName;
  WString defaultDataType;
};

// Canonical environment name and its directory ("x64") for a name given
// without regard to case; false for an unknown environment.
bool LookupEnvironment(const WString& name, WString* canonical, WString* directory);
// "C:\Windows\System32\spool\drivers\<dir>".
WString DriverDirectory(const WString& directory);
// Full path of a driver file: names without a directory sit in the
// driver directory's version folder.
WString DriverFilePath(const WString& directory, DWORD version, const WString& file);
// Creates the host folder of a Windows directory path (best effort).
void EnsureHostDirectory(const WString& windowsPath);

DWORD StoreDriver(const DriverData& driver);
// ERROR_UNKNOWN_PRINTER_DRIVER when the environment has no such driver.
DWORD LoadDriver(const WString& environment, const WString& name, DriverData* out);

// ---- Printers ---------------------------------------------------------------------

struct PrinterData {
  WString name;
  WString shareName;
  WString port;
  WString driver;
  WString comment;
  WString location;
  WString sepFile;
  WString printProcessor = u"winprint";
  WString datatype = u"RAW";
  WString parameters;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST;
  DWORD priority = DEF_PRIORITY;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  std::vector<BYTE> devmode;  // empty: no default DEVMODE
};

// Windows refuses '\' (a server separator) and ',' (the ",Job n" suffixes);
// '/' is refused too, so that a name never becomes more than one registry key.
bool IsValidPrinterName(const WString& name);
// The only data type the host's print processor takes.
bool IsRawDatatype(const WString& datatype);
DWORD StorePrinter(const PrinterData& printer);
// ERROR_INVALID_PRINTER_NAME when there is no such printer.
DWORD LoadPrinter(const WString& name, PrinterData* out);
WString PrinterKeyPath(const WString& name);
// One text value of the printer's record ("Name", "Printer Driver"), for the
// calls that need no more; ERROR_INVALID_PRINTER_NAME when it is missing.
DWORD LoadPrinterString(const WString& name, const char16_t* valueName, WString* out);
// Removes the printer's key with its printer data.
DWORD DeleteStoredPrinter(const WString& name);
// Checks and copies a caller's DEVMODE (dmSize + dmDriverExtra bytes).
bool CopyDevMode(const DEVMODEW* devmode, std::vector<BYTE>* out);

// ---- The printer's configuration module -----------------------------------------

// The printer's configuration module, loaded for one call and freed after it,
// as winspool loads it for each DocumentProperties or DeviceCapabilities.
// Like winspool, the spooler keeps a module loaded once it was asked for, so
// an application that asks every printer for its DEVMODE loads each driver
// once; a driver added again, or another host root, drops them.
class ConfigModule {
 public:
  // The last error is set when it fails.
  bool Load(const WString& printer);
  // NULL when the module does not export the name.
  template <typename Fn>
  Fn Find(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(FindProc(name)));
  }

  struct Loaded;

 private:
  FARPROC FindProc(const char* name) const;
  std::shared_ptr<Loaded> module_;
};
// Frees the modules kept loaded (those in use stay until their call ends).
void DropConfigModules();

// The driver's default DEVMODE (DrvConvertDevMode CDM_DRIVER_DEFAULT); false
// when the module has none to give.
bool DriverDefaultDevMode(const ConfigModule& module, const WString& printer, std::vector<BYTE>* out);
// A caller's DEVMODE in the driver's current form (CDM_CONVERT).
bool ConvertToDriverDevMode(const ConfigModule& module, const WString& printer, const DEVMODEW* in,
                            std::vector<BYTE>* out);

// ---- Jobs -------------------------------------------------------------------------

struct JobData {
  DWORD id = 0;
  WString printer;
  WString document;
  bool hasDocument = false;
  WString datatype;
  DWORD status = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  SYSTEMTIME submitted{};
};

std::string SpoolDirectory();
std::string JobFilePath(DWORD id, const char* extension);
// Claims the next free id and writes the job's record and empty files.
DWORD CreateJob(JobData* job);
bool SaveJob(const JobData& job);
// Removes the job's files, its record last, which frees the id.
bool RemoveJob(DWORD id);
bool LoadJob(DWORD id, JobData* out);
DWORD HighestJobId();
// Jobs of the printer still in the queue (not deleted), in id order.
std::vector<DWORD> QueuedJobs(const WString& printer);
bool AppendSpoolBytes(DWORD id, const void* data, size_t size);
bool AppendWriteEntry(DWORD id, const QzHostJobWrite& entry);
std::vector<QzHostJobWrite> LoadWriteEntries(DWORD id);
SYSTEMTIME CurrentSystemTime();

extern const char16_t kMachineName[];
extern const char16_t kUserName[];

// ---- Record packing -----------------------------------------------------------------

// Lays out a fixed record followed by its strings and blobs. Run once with a
// NULL base to learn the size, then again over a buffer known to be large
// enough: every write stays inside Needed() bytes.
class InfoPacker {
 public:
  InfoPacker(BYTE* base, size_t fixedSize) : base_(base), offset_(Align(fixedSize, 8)) {}
  LPWSTR String(const WString& text);
  // NULL for an empty text, for members Windows leaves out when unset.
  LPWSTR OptionalString(const WString& text) { return text.empty() ? nullptr : String(text); }
  // Entries each terminated, plus the final terminator; NULL for no entries.
  LPWSTR MultiString(const std::vector<WString>& entries);
  void* Bytes(const void* data, size_t size);
  size_t Needed() const { return offset_; }

 private:
  static size_t Align(size_t v, size_t a) { return (v + a - 1) / a * a; }
  BYTE* base_;
  size_t offset_;
};

// Shared tail of the Get*W queries: sets *pcbNeeded and checks the buffer.
// Returns 0 when the record may be written, else the error to report.
DWORD CheckInfoBuffer(size_t needed, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded);

// ---- Entry-point frame ----------------------------------------------------------------

inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// What every spooler call meets first: a stopped spooler service answers
// nothing, as the RPC server behind winspool is gone.
inline DWORD SpoolerUnavailable() {
  return qzhost::services::SpoolerServiceRunning() ? ERROR_SUCCESS : 1722L /* RPC_S_SERVER_UNAVAILABLE */;
}

// Runs an entry point's body under the lock; no exception leaves it. BOOL and
// DWORD-result entry points report a failure through the last error.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) {
  try {
    if (DWORD error = SpoolerUnavailable()) {
      SetLastError(error);
      return failure;
    }
    std::lock_guard<std::recursive_mutex> lock(SpoolerLock());
    EnsureSpoolerInitialized();
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_GEN_FAILURE);
  }
  return failure;
}

// For the client-side entry points of winspool (DocumentProperties,
// DeviceCapabilities): they call into the configuration module, which calls
// the spooler back, so they run without the lock; each spooler call they make
// takes it.
template <typename Result, typename Body>
Result Unlocked(Result failure, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_GEN_FAILURE);
  }
  return failure;
}

// The same for entry points that return an error code and leave the last
// error alone (GetPrinterDataW, SetPrinterDataW).
template <typename Body>
DWORD GuardedStatus(Body&& body) {
  try {
    if (DWORD error = SpoolerUnavailable()) return error;
    std::lock_guard<std::recursive_mutex> lock(SpoolerLock());
    EnsureSpoolerInitialized();
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// Takes one armed failure of QzHostFailSpoolerCall for the call on the
// name: its error, or 0 when the call goes ahead.
DWORD TakeCallFault(const char* function, const WString& name);

}  // namespace qzspool
