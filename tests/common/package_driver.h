// The package's driver as the spooler stores it, for tests that need one
// registered without running an installer.
#pragma once

#include "platform/host_spooler.h"

// Version 3, QZ907R.DLL as the driver and its data file, QZ907R1.DLL as the
// configuration module; the other fields are left for the caller.
inline QzHostDriverRecord PackageDriverRecord(const char16_t* name) {
  QzHostDriverRecord driver = {};
  driver.name = name;
  driver.version = 3;
  driver.driverFile = u"QZ907R.DLL";
  driver.dataFile = u"QZ907R.DLL";
  driver.configFile = u"QZ907R1.DLL";
  return driver;
}
