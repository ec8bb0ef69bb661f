// The package's driver registered the way the installer registers it, and a
// printer on it, for tests that need a printer of this driver.
#pragma once

#include "platform/host_spooler.h"

inline bool AddPackageDriver(const char16_t* driverName) {
  QzHostDriverRecord driver = {};
  driver.name = driverName;
  driver.version = 3;
  driver.driverFile = u"QZ907R.DLL";
  driver.dataFile = u"QZ907R.DLL";
  driver.configFile = u"QZ907R1.DLL";
  driver.helpFile = u"QZ907R.hlp";
  return QzHostAddPrinterDriver(&driver) != FALSE;
}

inline bool AddPackagePrinter(const char16_t* printer, const char16_t* driverName, const char16_t* port) {
  return AddPackageDriver(driverName) && QzHostAddPrinter(printer, driverName, port, nullptr) != FALSE;
}
