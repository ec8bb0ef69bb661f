// The package's driver registered the way the installer registers it
// (AddPrinterDriverExW with the package's record), and printers on it added
// with AddPrinterW, so that the user-interface driver initialises them.
#pragma once

#include "platform/host.h"
#include "platform/host_modules.h"
#include "platform/spool.h"
#include "settings/registration.h"

#include <fstream>
#include <string>

// The driver directory where an installer leaves the files for the spooler.
inline const char16_t kPackageStagingDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\";

inline bool StagePackageFile(const char* built, const char16_t* name) {
  std::u16string target = std::u16string(kPackageStagingDir) + name;
  if (built != nullptr) return QzHostInstallModule(built, target.c_str()) != FALSE;
  char path[4096];
  if (!QzHostMapPath(target.c_str(), path, sizeof(path))) return false;
  std::ofstream file(path, std::ios::binary);
  file << "help";
  return file.good();
}

// The spooler's part alone: the driver added from the files staged already.
inline bool AddStagedPackageDriver(const char16_t* driverName = kPackageDriver.Name) {
  const DriverRegistration& r = kPackageDriver;
  DRIVER_INFO_3W info = {};
  info.cVersion = r.Version;
  info.pName = const_cast<LPWSTR>(driverName);
  info.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
  info.pDriverPath = const_cast<LPWSTR>(r.DriverFile);
  info.pDataFile = const_cast<LPWSTR>(r.DataFile);
  info.pConfigFile = const_cast<LPWSTR>(r.ConfigFile);
  info.pHelpFile = const_cast<LPWSTR>(r.HelpFile);
  info.pDependentFiles = const_cast<LPWSTR>(r.DependentFiles);
  info.pMonitorName = const_cast<LPWSTR>(r.MonitorName);
  info.pDefaultDataType = const_cast<LPWSTR>(r.DefaultDataType);
  return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES) != FALSE;
}

// Registers the package's driver under driverName (the package's own name
// unless a test needs another).
inline bool AddPackageDriver(const char16_t* driverName = kPackageDriver.Name) {
  const DriverRegistration& r = kPackageDriver;
  return StagePackageFile(QZ_PACKAGE_GRAPHICS_MODULE, r.DriverFile) &&
         StagePackageFile(QZ_PACKAGE_UI_MODULE, r.ConfigFile) && StagePackageFile(nullptr, r.HelpFile) &&
         AddStagedPackageDriver(driverName);
}

// A printer as an installer adds it: AddPrinterW level 2 on the driver.
inline bool AddPackagePrinter(const char16_t* printer, const char16_t* driverName, const char16_t* port) {
  if (!AddPackageDriver(driverName)) return false;
  PRINTER_INFO_2W info = {};
  info.pPrinterName = const_cast<LPWSTR>(printer);
  info.pPortName = const_cast<LPWSTR>(port);
  info.pDriverName = const_cast<LPWSTR>(driverName);
  info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
  info.pDatatype = const_cast<LPWSTR>(u"RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST;
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (handle == nullptr) return false;
  ClosePrinter(handle);
  return true;
}
