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
    WSTR("KOVA QZ907R"),  // Name
    3,                    // Version
    WSTR("QZ907R.DLL"),   // DriverFile
    WSTR("QZ907R.DLL"),   // DataFile
    WSTR("QZ907R1.DLL"),  // ConfigFile
    WSTR("QZ907R.hlp"),   // HelpFile
    WSTR("\0"),           // DependentFiles: none shipped yet
    WSTR(""),             // MonitorName: the monitors are not installed yet
    WSTR("RAW"),          // DefaultDataType
};
