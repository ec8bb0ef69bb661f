// The printer's configuration module (the driver's "Configuration File"): found
// through the printer's driver, loaded for one call and freed after it, and
// the DEVMODE conversions the spooler asks it for.
#include "spooler/spooler_internal.h"

#include "platform/ddiui.h"

namespace qzspool {

struct ConfigModule::Loaded {
  explicit Loaded(HMODULE h) : module(h) {}
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() { FreeLibrary(module); }
  HMODULE module;
};

namespace {

std::mutex& CacheLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// Folded module path -> the loaded module.
std::map<WString, std::shared_ptr<ConfigModule::Loaded>>& Cache() {
  static auto* cache = new std::map<WString, std::shared_ptr<ConfigModule::Loaded>>();
  return *cache;
}

}  // namespace

void DropConfigModules() {
  std::map<WString, std::shared_ptr<ConfigModule::Loaded>> dropped;
  {
    std::lock_guard<std::mutex> lock(CacheLock());
    dropped.swap(Cache());
  }
}

bool ConfigModule::Load(const WString& printer) {
  WString path;
  {
    std::lock_guard<std::recursive_mutex> lock(SpoolerLock());
    EnsureSpoolerInitialized();
    WString driver;
    DWORD error = LoadPrinterString(printer, u"Printer Driver", &driver);
    if (error != ERROR_SUCCESS) return Fail(error) != FALSE;
    DriverData d;
    error = LoadDriver(kDefaultEnvironment, driver, &d);
    if (error != ERROR_SUCCESS) return Fail(error) != FALSE;
    WString directory;
    LookupEnvironment(d.environment, nullptr, &directory);
    path = DriverFilePath(directory, d.version, d.configFile);
  }
  WString key = FoldCase(path);
  {
    std::lock_guard<std::mutex> lock(CacheLock());
    auto it = Cache().find(key);
    if (it != Cache().end()) {
      module_ = it->second;
      return true;
    }
  }
  // Loaded outside the locks: its DllMain may call the spooler.
  HMODULE h = LoadLibraryW(path.c_str());
  if (h == nullptr) return false;
  auto loaded = std::make_shared<Loaded>(h);
  std::lock_guard<std::mutex> lock(CacheLock());
  module_ = Cache().emplace(key, loaded).first->second;
  return true;
}

FARPROC ConfigModule::FindProc(const char* name) const {
  return module_ != nullptr ? GetProcAddress(module_->module, name) : nullptr;
}

bool DriverDefaultDevMode(const ConfigModule& module, const WString& printer, std::vector<BYTE>* out) {
  auto convert = module.Find<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  if (convert == nullptr) return false;
  WString name = printer;
  // The first call only asks for the size of the driver's DEVMODE.
  LONG needed = 0;
  if (convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT) || needed < (LONG)sizeof(DEVMODEW)) {
    return false;
  }
  out->assign((size_t)needed, 0);
  LONG size = needed;
  if (!convert(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(out->data()), &size, CDM_DRIVER_DEFAULT)) return false;
  const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(out->data());
  // What the driver wrote must describe itself inside what it was given.
  if (dm->dmSize < sizeof(DEVMODEW) || (size_t)dm->dmSize + dm->dmDriverExtra > out->size()) return false;
  out->resize((size_t)dm->dmSize + dm->dmDriverExtra);
  return true;
}

bool ConvertToDriverDevMode(const ConfigModule& module, const WString& printer, const DEVMODEW* in,
                            std::vector<BYTE>* out) {
  auto convert = module.Find<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  std::vector<BYTE> defaults;
  // The driver's own size comes from its default DEVMODE.
  if (convert == nullptr || !DriverDefaultDevMode(module, printer, &defaults)) return false;
  WString name = printer;
  std::vector<BYTE> input;
  if (!CopyDevMode(in, &input) || input.empty()) return false;
  out->assign(defaults.size(), 0);
  LONG size = (LONG)out->size();
  if (!convert(name.data(), reinterpret_cast<PDEVMODEW>(input.data()), reinterpret_cast<PDEVMODEW>(out->data()), &size,
               CDM_CONVERT)) {
    return false;
  }
  const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(out->data());
  if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) ||
      (size_t)dm->dmSize + dm->dmDriverExtra > out->size()) {
    return false;
  }
  out->resize((size_t)dm->dmSize + dm->dmDriverExtra);
  return true;
}

}  // namespace qzspool
