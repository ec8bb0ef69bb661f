// The printer's configuration module (the driver's "Configuration File"): found
// through the printer's driver, loaded for one call and freed after it, and
// the DEVMODE conversions the spooler asks it for.
#include "spooler/spooler_internal.h"

#include "platform/ddiui.h"

namespace qzspool {

ConfigModule::~ConfigModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

bool ConfigModule::Load(const WString& printer) {
  WString path;
  {
    std::lock_guard<std::recursive_mutex> lock(SpoolerLock());
    PrinterData p;
    DWORD error = LoadPrinter(printer, &p);
    if (error != ERROR_SUCCESS) return Fail(error) != FALSE;
    DriverData d;
    error = LoadDriver(kDefaultEnvironment, p.driver, &d);
    if (error != ERROR_SUCCESS) return Fail(error) != FALSE;
    WString directory;
    LookupEnvironment(d.environment, nullptr, &directory);
    path = DriverFilePath(directory, d.version, d.configFile);
  }
  // Loaded outside the lock: its DllMain may call the spooler.
  module_ = LoadLibraryW(path.c_str());
  return module_ != nullptr;
}

FARPROC ConfigModule::FindProc(const char* name) const {
  return module_ != nullptr ? GetProcAddress(module_, name) : nullptr;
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
