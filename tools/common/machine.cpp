// Host root, package installation and printer creation shared by the tools.
#include "machine.h"

#include "prepared_machine.h"
#include "text.h"

#include "platform/host.h"
#include "platform/host_modules.h"
#include "platform/kernel.h"
#include "platform/spool.h"
#include "settings/registration.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace qztools {
namespace {

const WCHAR kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\";
// Where the spooler keeps the installed driver's files (version 3).
const WCHAR kInstalledDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
const WCHAR kPort[] = u"QZUSB001:";

#ifdef QZTOOLS_DEFAULT_DRIVER
const char kDefaultDriver[] = QZTOOLS_DEFAULT_DRIVER;
#else
const char kDefaultDriver[] = "";
#endif
#ifdef QZTOOLS_DEFAULT_UI_DRIVER
const char kDefaultUiDriver[] = QZTOOLS_DEFAULT_UI_DRIVER;
#else
const char kDefaultUiDriver[] = "";
#endif

#ifdef QZTOOLS_BARCODE_LIBRARY
const char kBarcodeLibrary[] = QZTOOLS_BARCODE_LIBRARY;
#else
const char kBarcodeLibrary[] = "";
#endif
#ifdef QZTOOLS_COMM_LIBRARY
const char kCommLibrary[] = QZTOOLS_COMM_LIBRARY;
#else
const char kCommLibrary[] = "";
#endif

#ifdef QZTOOLS_TEST_PATTERN_DIR
const char kTestPatternDir[] = QZTOOLS_TEST_PATTERN_DIR;
#else
const char kTestPatternDir[] = "";
#endif

// The test patterns the package leaves beside the driver, by name.
const char* const kTestPatterns[] = {"QZTP101.PRN", "QZTP102.PRN", "QZTP103.PRN"};

// The throwaway root a tool has just made and set up nothing on yet.
std::string& UntouchedRoot() {
  static std::string root;
  return root;
}

std::string CallFailed(const char* call) {
  return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) out += *text < 0x80 ? (char)*text : '?';
  return out;
}

// A file of the package where the installer leaves it for the spooler.
std::u16string StagedPath(const WCHAR* file) { return std::u16string(kDriverDirectory) + file; }

bool FileExists(const std::u16string& windowsPath, std::string* hostPath = nullptr) {
  char path[4096];
  struct stat st;
  if (!QzHostMapPath(windowsPath.c_str(), path, sizeof path)) return false;
  if (hostPath != nullptr) *hostPath = path;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Puts a module into the driver directory: the one given (the installer leaves
// one of the same content alone), else the one there when it can be loaded,
// else the build's, which also replaces a damaged one.
bool StageModule(const std::string& given, const char* builtDefault, const WCHAR* file, const char* option,
                 std::string& failure) {
  std::string source = given;
  if (source.empty()) {
    if (QzHostIsLoadableModule(StagedPath(file).c_str())) return true;
    source = builtDefault;
  }
  if (source.empty()) {
    failure = "the host root holds no " + Narrow(file) + ": give " + option + " PATH";
    return false;
  }
  if (!QzHostInstallModule(source.c_str(), StagedPath(file).c_str())) {
    failure = "QzHostInstallModule(\"" + source + "\") failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// The companions an installed machine has beside the package: the barcode
// dialog library in the driver directory's "3" and the printer communication
// library in the system directory. A root that has them keeps its own.
bool InstallCompanion(const char* built, const WCHAR* windowsPath, std::string& failure) {
  if (built[0] == 0 || QzHostIsLoadableModule(windowsPath)) return true;
  if (!QzHostInstallModule(built, windowsPath)) {
    failure =
        "QzHostInstallModule(\"" + std::string(built) + "\") failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// The test patterns the package leaves in the driver directory's "3", once
// the build has made them (qzjob makes them, so a build may not have them yet).
bool InstallTestPatterns(std::string& failure) {
  if (kTestPatternDir[0] == 0) return true;
  for (const char* name : kTestPatterns) {
    std::string source = std::string(kTestPatternDir) + "/" + name;
    std::u16string wideName;
    qztools::Utf8ToUtf16(name, wideName);
    std::u16string target = kInstalledDriverDirectory + wideName;
    std::string hostTarget;
    if (!std::filesystem::exists(source) || FileExists(target, &hostTarget)) continue;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(hostTarget).parent_path(), ec);
    if (!std::filesystem::copy_file(source, hostTarget, ec)) {
      failure = "cannot copy " + source + " to " + hostTarget;
      return false;
    }
  }
  return true;
}

}  // namespace

RootScope::RootScope(bool restore, const char* prefix) : restore_(restore), prefix_(prefix) {
  if (restore_) previous_ = QzHostGetRoot();
}

RootScope::~RootScope() {
  if (!entered_) return;
  if (restore_) {
    QzHostSetRoot(previous_.c_str());
  } else if (!temporary_.empty()) {
    // The store is closed without moving its log into the store file: the
    // files are about to go.
    QzHostCloseRegistry(FALSE);
  }
  if (!temporary_.empty()) RemoveTree(temporary_);
}

bool RootScope::Enter(const std::string& root) {
  std::string dir = root;
  if (dir.empty()) {
    std::string pattern = std::string(QzHostScratchDirectory()) + "/" + prefix_ + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    dir = temporary_ = pattern;
  }
  QzHostSetRoot(dir.c_str());
  UntouchedRoot() = temporary_;
  entered_ = true;
  return true;
}

SetUpLock::SetUpLock() {
  // One lock file for every tool, so qzjob and qzui on one root wait for each other.
  std::string path = std::string(QzHostGetRoot()) + "/qzjob.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ >= 0) flock(fd_, LOCK_EX);
}

SetUpLock::~SetUpLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool InstallPackage(const PackageModules& modules, std::string& failure) {
  const DriverRegistration& r = kPackageDriver;
  if (!StageModule(modules.driverPath, kDefaultDriver, r.DriverFile, "--driver", failure) ||
      !StageModule(modules.uiDriverPath, kDefaultUiDriver, r.ConfigFile, "--ui-driver", failure)) {
    return false;
  }
  if (modules.sheetCompanions &&
      (!InstallCompanion(kBarcodeLibrary, (kInstalledDriverDirectory + std::u16string(u"QZBAR.DLL")).c_str(),
                         failure) ||
       !InstallCompanion(kCommLibrary, u"C:\\Windows\\System32\\QZLIB.DLL", failure) ||
       !InstallTestPatterns(failure))) {
    return false;
  }
  std::string helpPath;
  if (!FileExists(StagedPath(r.HelpFile), &helpPath)) {
    std::ofstream help(helpPath, std::ios::binary);
    help << "QZ907R\n";
    if (!help) {
      failure = "cannot write " + helpPath;
      return false;
    }
  }
  DRIVER_INFO_3W info = {};
  info.cVersion = r.Version;
  info.pName = (LPWSTR)r.Name;
  info.pDriverPath = (LPWSTR)r.DriverFile;
  info.pDataFile = (LPWSTR)r.DataFile;
  info.pConfigFile = (LPWSTR)r.ConfigFile;
  info.pHelpFile = (LPWSTR)r.HelpFile;
  info.pDependentFiles = (LPWSTR)r.DependentFiles;
  info.pMonitorName = (LPWSTR)r.MonitorName;
  info.pDefaultDataType = (LPWSTR)r.DefaultDataType;
  if (!AddPrinterDriverExW(nullptr, 3, (LPBYTE)&info, APD_COPY_ALL_FILES)) {
    failure = CallFailed("AddPrinterDriverExW");
    return false;
  }
  return true;
}

bool SetUpMachine(const PackageModules& modules, const std::u16string& printer, std::string& failure) {
  // A throwaway root nothing has been done on yet starts as a copy of a
  // machine set up before on the same package; the set-up below then finds
  // everything in place. The first such root of a package is kept as that
  // copy, before anything but the set-up has been done on it.
  std::string root = QzHostGetRoot();
  std::string key;
  bool copied = false;
  if (!UntouchedRoot().empty() && UntouchedRoot() == root && IsUntouchedRoot(root)) {
    MachineInputs inputs;
    inputs.files = {modules.driverPath.empty() ? kDefaultDriver : modules.driverPath,
                    modules.uiDriverPath.empty() ? kDefaultUiDriver : modules.uiDriverPath};
    if (modules.sheetCompanions) {
      for (const char* file : {kBarcodeLibrary, kCommLibrary}) {
        if (file[0] != 0) inputs.files.push_back(file);
      }
      if (kTestPatternDir[0] != 0) {
        for (const char* name : kTestPatterns) inputs.files.push_back(std::string(kTestPatternDir) + "/" + name);
      }
    }
    inputs.printer = printer;
    key = PreparedMachineKey(inputs);
    copied = CopyPreparedMachine(key, root);
  }
  UntouchedRoot().clear();
  if (!InstallPackage(modules, failure) || !EnsurePrinter(printer, failure)) return false;
  if (!key.empty() && !copied) KeepPreparedMachine(key, root);
  return true;
}

bool EnsurePrinter(const std::u16string& printer, std::string& failure) {
  HANDLE h = nullptr;
  if (OpenPrinterW((LPWSTR)printer.c_str(), &h, nullptr)) {
    ClosePrinter(h);
    return true;
  }
  PRINTER_INFO_2W info = {};
  info.pPrinterName = (LPWSTR)printer.c_str();
  info.pPortName = (LPWSTR)kPort;
  info.pDriverName = (LPWSTR)kPackageDriver.Name;
  info.pPrintProcessor = (LPWSTR)u"winprint";
  info.pDatatype = (LPWSTR)kPackageDriver.DefaultDataType;
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST;
  h = AddPrinterW(nullptr, 2, (LPBYTE)&info);
  if (h == nullptr) {
    failure = CallFailed("AddPrinterW");
    return false;
  }
  ClosePrinter(h);
  return true;
}

}  // namespace qztools
