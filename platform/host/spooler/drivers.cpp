// Printer drivers: the stored driver record, the printer-driver directory,
// GetPrinterDriverW and GetPrinterDriverDirectoryW.
#include "spooler/spooler_internal.h"

#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qzspool {
namespace {

// An environment name as callers pass it, and the subfolder of the printer-driver directory that
// holds its files.
struct EnvironmentEntry {
  const char16_t* name;
  const char16_t* directory;
};

// LookupEnvironment accepts exactly these names, in any case. The spelling here is the canonical
// one that goes into registry paths and cache keys, so changing it would orphan stored drivers.
const EnvironmentEntry kEnvironments[] = {
    {u"Windows x64", u"x64"},     {u"Windows NT x86", u"W32X86"}, {u"Windows IA64", u"IA64"},
    {u"Windows ARM64", u"ARM64"}, {u"Windows 4.0", u"WIN40"},
};

// Gives a single digit, so 3 becomes "3" but 10 would become ":". The version must stay within 0
// to 9; QzHostAddPrinterDriver refuses larger ones and AddPrinterDriverExW takes only 3.
WString VersionText(DWORD version) { return WString(1, (char16_t)(u'0' + version)); }

// Version 3 of "Foo" for Windows x64 lies under kEnvironmentsKey at \Windows
// x64\Drivers\Version-3\Foo. Pass the canonical environment name and a name that IsValidDriverName
// accepts.
WString DriverKeyPath(const WString& environment, DWORD version, const WString& name) {
  return WString(kEnvironmentsKey) + u"\\" + environment + u"\\Drivers\\Version-" + VersionText(version) + u"\\" + name;
}

// The name becomes one registry key in DriverKeyPath, and a backslash in it would split it into
// nested keys.
bool IsValidDriverName(const WString& name) {
  return !name.empty() && name.size() < MAX_PATH && name.find(u'\\') == WString::npos;
}

// Any level other than 1 and 2 gets the level 3 size, so callers must have checked the level.
size_t FixedDriverInfoSize(DWORD level) {
  return level == 1 ? sizeof(DRIVER_INFO_1W) : level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
}

// Returns the size of the packed record; writes it when base is not NULL.
size_t PackDriverInfo(const DriverData& d, DWORD level, BYTE* base) {
  // Called twice for one query, first with a NULL base to learn the size and then with the
  // caller's buffer. Both passes run the same pack calls in the same order, so the size found
  // first also fits the second.
  WString directory;
  LookupEnvironment(d.environment, nullptr, &directory);
  InfoPacker pack(base, FixedDriverInfoSize(level));
  // Every level is collected in the level 3 structure, and the part that the level asks for is
  // copied out at the end.
  DRIVER_INFO_3W info{};
  info.cVersion = d.version;
  info.pName = pack.String(d.name);
  if (level >= 2) {
    info.pEnvironment = pack.String(d.environment);
    info.pDriverPath = pack.String(DriverFilePath(directory, d.version, d.driverFile));
    info.pDataFile = pack.String(DriverFilePath(directory, d.version, d.dataFile));
    info.pConfigFile = pack.String(DriverFilePath(directory, d.version, d.configFile));
  }
  if (level >= 3) {
    // DriverFilePath returns an empty name unchanged, so a missing help file needs this test to
    // come out as NULL rather than as an empty string.
    info.pHelpFile = d.helpFile.empty() ? nullptr : pack.String(DriverFilePath(directory, d.version, d.helpFile));
    std::vector<WString> dependent;
    for (const WString& f : d.dependentFiles) dependent.push_back(DriverFilePath(directory, d.version, f));
    info.pDependentFiles = pack.MultiString(dependent);
    info.pMonitorName = pack.OptionalString(d.monitorName);
    info.pDefaultDataType = pack.OptionalString(d.defaultDataType);
  }
  // The fixed part is written last, once the string pointers are known. memcpy asks nothing of the
  // alignment of the caller's buffer.
  if (base != nullptr) {
    if (level == 1) {
      DRIVER_INFO_1W one{info.pName};
      std::memcpy(base, &one, sizeof(one));
    } else if (level == 2) {
      DRIVER_INFO_2W two{info.cVersion,    info.pName,     info.pEnvironment,
                         info.pDriverPath, info.pDataFile, info.pConfigFile};
      std::memcpy(base, &two, sizeof(two));
    } else {
      std::memcpy(base, &info, sizeof(info));
    }
  }
  return pack.Needed();
}

// Cuts after the last backslash, slash or colon: "D:\drv\a.dll" and "D:a.dll" both give "a.dll". A
// path that ends in a separator gives an empty name, which InstallDriverFile refuses.
WString BaseName(const WString& path) {
  size_t cut = path.find_last_of(u"\\/:");
  return cut == WString::npos ? path : path.substr(cut + 1);
}

// Returns false when the Windows path can't be mapped to a host path within the buffer; out is
// then left untouched.
bool HostFileOf(const WString& windowsPath, std::filesystem::path* out) {
  char path[4096];
  if (!QzHostMapPath(windowsPath.c_str(), path, sizeof(path))) return false;
  *out = path;
  return true;
}

// Puts one driver file into the version folder: from the path given, or for a
// bare name from the printer-driver directory, where an installer leaves it.
// A file already in the version folder needs no source unless every file is to
// be copied again.
DWORD InstallDriverFile(const WString& directory, DWORD version, const WString& file, DWORD flags) {
  WString name = BaseName(file);
  // These would name a folder rather than a file in it.
  if (name.empty() || name == u"." || name == u"..") return ERROR_INVALID_PARAMETER;
  // Name and file are equal only when no path was given. For x64 and version 3, a bare "a.dll" is
  // taken from ...\drivers\x64\a.dll and goes to ...\drivers\x64\3\a.dll.
  WString source = name == file ? DriverDirectory(directory) + u"\\" + name : file;
  WString target = DriverFilePath(directory, version, name);
  std::filesystem::path from, to;
  if (!HostFileOf(source, &from) || !HostFileOf(target, &to)) return ERROR_BAD_PATHNAME;
  // The error_code overloads don't throw; a path that can't be examined simply counts as no
  // regular file.
  std::error_code ec;
  bool haveSource = std::filesystem::is_regular_file(from, ec);
  bool haveTarget = std::filesystem::is_regular_file(to, ec);
  if (!haveSource) return haveTarget && (flags & APD_COPY_ALL_FILES) == 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  // A target as new as the source or newer is kept. APD_COPY_ALL_FILES skips this comparison, so
  // an older source can then replace a newer target.
  if (haveTarget && (flags & APD_COPY_ALL_FILES) == 0 &&
      std::filesystem::last_write_time(to, ec) >= std::filesystem::last_write_time(from, ec)) {
    return ERROR_SUCCESS;
  }
  // A copy of the same bytes would change nothing but the file's identity;
  // a new file takes the old one's name, so a module loaded from the old one
  // keeps its image.
  std::filesystem::create_directories(to.parent_path(), ec);
  // Close-on-exec keeps the descriptor from leaking into a program started meanwhile by another
  // thread.
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // The mask keeps the source's permission bits and drops the file type bits that st_mode also
  // carries.
  bool ok = fd >= 0 && fstat(fd, &st) == 0 && qzhost::CopyFileUnlessSame(fd, st, to.string(), st.st_mode & 07777);
  if (fd >= 0) ::close(fd);
  // A failed open, stat or copy is reported with this one code.
  return ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace

// Either output may be NULL when the caller needs only the check or only one of the names. An
// unknown environment leaves both untouched.
bool LookupEnvironment(const WString& name, WString* canonical, WString* directory) {
  for (const EnvironmentEntry& e : kEnvironments) {
    if (EqualNoCase(name, e.name)) {
      if (canonical != nullptr) *canonical = e.name;
      if (directory != nullptr) *directory = e.directory;
      return true;
    }
  }
  return false;
}

WString DriverDirectory(const WString& directory) { return u"C:\\Windows\\System32\\spool\\drivers\\" + directory; }

// Turns a stored file name into the full path reported to callers. "a.dll" for x64 and version 3
// becomes C:\Windows\System32\spool\drivers\x64\3\a.dll, while an empty name or one with a
// backslash or colon is returned as it is.
WString DriverFilePath(const WString& directory, DWORD version, const WString& file) {
  if (file.empty() || file.find(u'\\') != WString::npos || file.find(u':') != WString::npos) return file;
  return DriverDirectory(directory) + u"\\" + VersionText(version) + u"\\" + file;
}

// Makes the folder as far as it can: a path that can't be mapped or created is passed over without
// an error, so callers can't rely on the folder afterwards.
void EnsureHostDirectory(const WString& windowsPath) {
  char path[4096];
  if (!QzHostMapPath(windowsPath.c_str(), path, sizeof(path))) return;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

// Writes the record only if it differs from what the registry holds. The caller supplies the
// canonical environment, a valid name and a one-digit version, since the key path is built from
// them.
DWORD StoreDriver(const DriverData& d) {
  // Both the comparison and the writing run over this table, so a string value added here is
  // covered by both.
  const struct {
    const char16_t* name;
    const WString* value;
  } strings[] = {{u"Driver", &d.driverFile},  {u"Data File", &d.dataFile},  {u"Configuration File", &d.configFile},
                 {u"Help File", &d.helpFile}, {u"Monitor", &d.monitorName}, {u"Datatype", &d.defaultDataType}};
  // A driver added again as it is stored is left alone: a write would make
  // every process of the root read its registry again.
  {
    RegKey key;
    // Once same is false, the && chains below skip their reads, so nothing is read from a key that
    // did not open.
    bool same =
        key.Open(HKEY_LOCAL_MACHINE, DriverKeyPath(d.environment, d.version, d.name), KEY_READ) == ERROR_SUCCESS;
    for (const auto& s : strings) {
      WString stored;
      same = same && ReadString(key.get(), s.name, &stored) == ERROR_SUCCESS && stored == *s.value;
    }
    std::vector<WString> dependent;
    DWORD version = 0;
    // A missing value counts as a difference, so an incomplete record gets written again in full.
    same = same && ReadMultiString(key.get(), u"Dependent Files", &dependent) == ERROR_SUCCESS &&
           dependent == d.dependentFiles && ReadDword(key.get(), u"Version", &version) == ERROR_SUCCESS &&
           version == d.version;
    if (same) return ERROR_SUCCESS;
  }
  // The writes are committed together at the end, and only if each of them succeeded; otherwise
  // the first failing write's error is returned and Commit is not reached.
  qzhost::registry::WriteBatch batch;
  RegKey key;
  LSTATUS rc = key.Create(HKEY_LOCAL_MACHINE, DriverKeyPath(d.environment, d.version, d.name), KEY_ALL_ACCESS);
  if (rc != ERROR_SUCCESS) return (DWORD)rc;
  for (const auto& s : strings) {
    rc = WriteString(key.get(), s.name, *s.value);
    if (rc != ERROR_SUCCESS) return (DWORD)rc;
  }
  rc = WriteMultiString(key.get(), u"Dependent Files", d.dependentFiles);
  if (rc == ERROR_SUCCESS) rc = WriteDword(key.get(), u"Version", d.version);
  return (DWORD)(rc == ERROR_SUCCESS ? batch.Commit() : rc);
}

namespace {

// Looks for version 3 first and then version 2, and the first key that opens decides. A version 3
// key lacking a module file fails the lookup even if a complete version 2 exists. The version
// comes from the key path, not from the stored "Version" value.
DWORD ReadDriver(const WString& canonical, const WString& name, DriverData* out) {
  for (DWORD version : {3u, 2u}) {
    RegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, DriverKeyPath(canonical, version, name), KEY_READ) != ERROR_SUCCESS) continue;
    DriverData d;
    d.name = name;
    d.environment = canonical;
    d.version = version;
    // A driver record without its three module files is no driver.
    if (ReadString(key.get(), u"Driver", &d.driverFile) != ERROR_SUCCESS ||
        ReadString(key.get(), u"Data File", &d.dataFile) != ERROR_SUCCESS ||
        ReadString(key.get(), u"Configuration File", &d.configFile) != ERROR_SUCCESS) {
      return ERROR_UNKNOWN_PRINTER_DRIVER;
    }
    // These four are optional, so their results are ignored and a missing value does not fail the
    // load.
    ReadString(key.get(), u"Help File", &d.helpFile);
    ReadMultiString(key.get(), u"Dependent Files", &d.dependentFiles);
    ReadString(key.get(), u"Monitor", &d.monitorName);
    ReadString(key.get(), u"Datatype", &d.defaultDataType);
    *out = std::move(d);
    return ERROR_SUCCESS;
  }
  return ERROR_UNKNOWN_PRINTER_DRIVER;
}

// The cache is allocated once and never destroyed, so calls that arrive while the process is
// exiting still find it.
RecordCache<DriverData>& DriverCache() {
  static auto* cache = new RecordCache<DriverData>();
  return *cache;
}

}  // namespace

// Empties the cache, so the next LoadDriver of any driver reads the registry again.
void DropDriverRecords() { DriverCache().Clear(); }

DWORD LoadDriver(const WString& environment, const WString& name, DriverData* out) {
  WString canonical;
  if (!LookupEnvironment(environment, &canonical, nullptr)) return ERROR_INVALID_ENVIRONMENT;
  if (!IsValidDriverName(name)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  const DriverData* kept = nullptr;
  // The canonical name makes "windows X64" and "Windows x64" share one entry. The line feed, which
  // occurs in no environment name, keeps the two parts of the key apart. ReadDriver is the loader
  // for a record that isn't kept yet.
  DWORD error = DriverCache().Load(canonical + u'\n' + name, &kept,
                                   [&](DriverData* d) { return ReadDriver(canonical, name, d); });
  // kept points at the cache's own record; the caller gets a copy that later clearing can't touch.
  if (error == ERROR_SUCCESS) *out = *kept;
  return error;
}

}  // namespace qzspool

using namespace qzspool;

extern "C" {

// Registers a driver record without copying files or asking for administrator rights. File names
// are stored as given, full paths included, which DriverFilePath later returns unchanged.
QZHOST_API BOOL QzHostAddPrinterDriver(const QzHostDriverRecord* driver) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (driver == nullptr || driver->driverFile == nullptr || driver->dataFile == nullptr ||
        driver->configFile == nullptr || !IsValidDriverName(FromWide(driver->name)) || driver->version > 9) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    DriverData d;
    WString directory;
    WString environment = driver->environment != nullptr ? FromWide(driver->environment) : kDefaultEnvironment;
    if (!LookupEnvironment(environment, &d.environment, &directory)) return Fail(ERROR_INVALID_ENVIRONMENT);
    d.name = driver->name;
    d.version = driver->version;
    d.driverFile = driver->driverFile;
    d.dataFile = driver->dataFile;
    d.configFile = driver->configFile;
    d.helpFile = FromWide(driver->helpFile);
    // The list is a run of terminated strings closed by an empty one. For "a.dll" followed by
    // "b.dll", p moves on by 5 + 1 characters each time and stops at the final terminator.
    for (LPCWSTR p = driver->dependentFiles; p != nullptr && *p != 0; p += std::char_traits<char16_t>::length(p) + 1) {
      d.dependentFiles.push_back(p);
    }
    d.monitorName = FromWide(driver->monitorName);
    d.defaultDataType = FromWide(driver->defaultDataType);
    DWORD rc = StoreDriver(d);
    if (rc != ERROR_SUCCESS) return Fail(rc);
    EnsureHostDirectory(DriverDirectory(directory) + u"\\" + VersionText(d.version));
    return TRUE;
  });
}

// Checks everything first, then installs the files and stores the record last. A file that can't
// be installed therefore leaves the stored record as it was, though files installed before it stay
// in the version folder.
QZHOST_API BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (pName != nullptr && *pName != 0) return Fail(ERROR_INVALID_NAME);  // only the local server
    if (Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
    if (pDriverInfo == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if ((dwFileCopyFlags & APD_COPY_FROM_DIRECTORY) != 0) {
      QzHostNotImplemented("AddPrinterDriverExW with APD_COPY_FROM_DIRECTORY");
      return FALSE;
    }
    if (!IsPrinterAdministrator()) return Fail(ERROR_ACCESS_DENIED);
    DRIVER_INFO_3W info{};
    // Only as many bytes are read as the caller's level has. The level 2 fields are the start of
    // the level 3 structure, and the rest stays NULL from the initialisation.
    std::memcpy(&info, pDriverInfo, Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
    DriverData d;
    d.name = FromWide(info.pName);
    if (!IsValidDriverName(d.name)) return Fail(ERROR_INVALID_PARAMETER);
    // Version 3 is the user-mode driver the x64 spooler loads.
    if (info.cVersion != 3) return Fail(ERROR_INVALID_PARAMETER);
    d.version = info.cVersion;
    WString directory;
    // An empty environment means the default here, just as NULL does. The other entry points of
    // this file take only NULL that way and refuse an empty string.
    WString environment = info.pEnvironment != nullptr && *info.pEnvironment != 0 ? FromWide(info.pEnvironment)
                                                                                  : WString(kDefaultEnvironment);
    if (!LookupEnvironment(environment, &d.environment, &directory)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (info.pDriverPath == nullptr || info.pDataFile == nullptr || info.pConfigFile == nullptr) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    // The record keeps bare names because the files end up in the version folder; the paths as
    // given go into files, as the sources to install from.
    d.driverFile = BaseName(info.pDriverPath);
    d.dataFile = BaseName(info.pDataFile);
    d.configFile = BaseName(info.pConfigFile);
    std::vector<WString> files = {info.pDriverPath, info.pDataFile, info.pConfigFile};
    if (Level == 3) {
      if (info.pHelpFile != nullptr && *info.pHelpFile != 0) {
        d.helpFile = BaseName(info.pHelpFile);
        files.push_back(info.pHelpFile);
      }
      // Walks the strings up to the empty one that ends the list, keeping each name for the record
      // and each path for the installation.
      for (LPCWSTR f = info.pDependentFiles; f != nullptr && *f != 0; f += std::char_traits<char16_t>::length(f) + 1) {
        d.dependentFiles.push_back(BaseName(f));
        files.push_back(f);
      }
      // Monitors belong to the monitor service: the name is stored as given.
      d.monitorName = FromWide(info.pMonitorName);
      d.defaultDataType = FromWide(info.pDefaultDataType);
    }
    EnsureHostDirectory(DriverDirectory(directory) + u"\\" + VersionText(d.version));
    // New files are loaded anew.
    DropConfigModules();
    // The order matters: the folder exists and the loaded modules are dropped before any file is
    // replaced.
    for (size_t i = 0; i < files.size(); ++i) {
      // A file named twice (the driver is often its own data file) is put in
      // once: the second time would only compare it with itself.
      if (std::find(files.begin(), files.begin() + (long)i, files[i]) != files.begin() + (long)i) continue;
      // The first failure ends the call, before StoreDriver is reached.
      DWORD error = InstallDriverFile(directory, d.version, files[i], dwFileCopyFlags);
      if (error != ERROR_SUCCESS) return Fail(error);
    }
    DWORD rc = StoreDriver(d);
    return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
  });
}

// Reports the driver named in the printer's record, looked up for the environment the caller asks
// about. The same printer can thus succeed for one environment and fail for another that has no
// such driver.
QZHOST_API BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded) {
  QZHOST_TRACE("%p level %lu, %lu bytes", hPrinter, (unsigned long)Level, (unsigned long)cbBuf);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
    if (pcbNeeded == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    WString environment = pEnvironment != nullptr ? FromWide(pEnvironment) : kDefaultEnvironment;
    if (!LookupEnvironment(environment, nullptr, nullptr)) return Fail(ERROR_INVALID_ENVIRONMENT);
    PrinterData printer;
    DWORD error = LoadPrinter(h->printer, &printer);
    if (error != ERROR_SUCCESS) return Fail(error);
    DriverData driver;
    error = LoadDriver(environment, printer.driver, &driver);
    if (error != ERROR_SUCCESS) return Fail(error);
    // The first pass only measures. CheckInfoBuffer compares that size with the buffer and reports
    // it through pcbNeeded, and the record is written only when it fits.
    error = CheckInfoBuffer(PackDriverInfo(driver, Level, nullptr), pDriverInfo, cbBuf, pcbNeeded);
    if (error != ERROR_SUCCESS) return Fail(error);
    PackDriverInfo(driver, Level, pDriverInfo);
    return TRUE;
  });
}

QZHOST_API BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  QZHOST_TRACE("%s level %lu, %lu bytes", qzhost::TraceText(pEnvironment).c_str(), (unsigned long)Level,
               (unsigned long)cbBuf);
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Only the local server is simulated.
    if (pName != nullptr && *pName != 0) return Fail(ERROR_INVALID_NAME);
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (pcbNeeded == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    WString directory;
    WString environment = pEnvironment != nullptr ? FromWide(pEnvironment) : kDefaultEnvironment;
    if (!LookupEnvironment(environment, nullptr, &directory)) return Fail(ERROR_INVALID_ENVIRONMENT);
    WString path = DriverDirectory(directory);
    // The size is in bytes and includes the terminator: the path for Windows x64 has 37
    // characters, so (37 + 1) * 2 = 76 bytes are needed.
    size_t bytes = (path.size() + 1) * sizeof(WCHAR);
    // Runs before the folder is made, so a call that only asks for the size leaves the host's disk
    // alone.
    DWORD error = CheckInfoBuffer(bytes, pDriverDirectory, cbBuf, pcbNeeded);
    if (error != ERROR_SUCCESS) return Fail(error);
    // The directory always exists on a Windows machine; make the host's match.
    EnsureHostDirectory(path);
    std::memcpy(pDriverDirectory, path.c_str(), bytes);
    return TRUE;
  });
}

}  // extern "C"
