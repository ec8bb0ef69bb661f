// The install plan: what the per-model driver INI names for the package's
// driver entries, the entry loaded last, and the fonts to install.
#pragma once

#include "afx/cstring.h"

#include <cstdint>

constexpr int kMaxDriverEntries = 20;
constexpr int kMaxPortMonitors = 10;
constexpr int kMaxWdmPackages = 10;
constexpr int kMaxCopyFiles = 30;
constexpr int kMaxFontKeys = 14;
constexpr int kMaxFontEntries = 16;
constexpr int kInterfaceKindCount = 10;

struct FontInstallEntry {
  char file[260];  // font file name
  char face[32];   // typeface name
};

// Built-in faces the fonts of "BarTTFInfo%d" are known by, ended by a row
// whose number is -1.
struct BarcodeFontRow {
  const char* face;
  int16_t number;
};
extern const BarcodeFontRow BarcodeFontTable[];

struct InstallPlan {
  CString DriverListTexts[kMaxDriverEntries];  // also the driver's name and the proposed printer name
  CString DriverSections[kMaxDriverEntries];
  CString DriverFile;
  CString LanguageMonitorName;
  CString LanguageMonitorDll;
  CString PortMonitorNames[kMaxPortMonitors];
  CString PortMonitorBaseNames[kMaxPortMonitors];  // DLL names up to the first "."
  CString PortMonitorDlls[kMaxPortMonitors];
  CString PortMonitorKinds[kMaxPortMonitors];
  CString ConfigFile;
  CString HelpFile;
  CString CopyFiles[kMaxCopyFiles];     // for the printer-driver directory
  CString CopySysFiles[kMaxCopyFiles];  // for the system directory
  CString DefaultDataType;
  CString SourcePath;  // folder of the driver files
  CString WdmSysFiles[kMaxWdmPackages];
  CString WdmInfFiles[kMaxWdmPackages];
  CString WdmFolders[kMaxWdmPackages];
  CString IniFileName;
  int32_t FontCount = 0;
  int32_t DriverCount = 0;
  FontInstallEntry FontEntries[kMaxFontEntries] = {};
  int32_t SkipMissingFonts = 0;
};

// Reads the driver entries of the model's driver INI (the install or the
// uninstall variant by setupMode) below appDirectory. 1 after reading; 0 when
// the model has no row (only the driver entries are emptied then).
int ReadInstallPlan(InstallPlan* plan, int modelIndex, int setupMode, const char* appDirectory);

// Replaces every section-dependent member by the named section of the file
// ReadInstallPlan chose (read afresh) and its "BARTTF_SEC"; interfaceKinds
// (the application's ten) receive the port monitors' kinds. Always 1.
int ReadDriverSection(InstallPlan* plan, const char* section, const char* appDirectory, CString* interfaceKinds);
