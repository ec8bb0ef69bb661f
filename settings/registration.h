// What the spooler stores for this package's driver (AddPrinterDriverEx, level
// 3, APD_COPY_ALL_FILES): the one record the installer and the tests register
// the driver with. File names carry no directory: the installer leaves the
// files in the printer-driver directory and the spooler copies them into its
// version folder.
#pragma once

#include "platform/base.h"

struct DriverRegistration {
  const WCHAR* Name;
  DWORD Version;  // 3: the user-mode driver of the x64 spooler
  const WCHAR* DriverFile;
  const WCHAR* DataFile;
  const WCHAR* ConfigFile;
  const WCHAR* HelpFile;
  const WCHAR* DependentFiles;  // multi-sz: each name terminated, one more NUL at the end
  const WCHAR* MonitorName;     // the language monitor, empty when it is not installed
  const WCHAR* DefaultDataType;
};

// The driver name is also the model name the settings pick their model row by.
inline constexpr DriverRegistration kPackageDriver = {
    u"KOVA QZ907R",  // Name
    3,               // Version
    u"QZ907R.DLL",   // DriverFile
    u"QZ907R.DLL",   // DataFile
    u"QZ907R1.DLL",  // ConfigFile
    u"QZ907R.hlp",   // HelpFile
    u"\0",           // DependentFiles: none shipped yet
    u"",             // MonitorName: the monitors are not installed yet
    u"RAW",          // DefaultDataType
};
