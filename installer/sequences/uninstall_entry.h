// The package's entry in the system's list of installed programs.
#pragma once

#include "afx/cstring.h"
#include "platform/base.h"

// 1 when the uninstall key can be opened for reading.
int UninstallEntryExists();
// 0 when every value was written, else the error of the first failing call
// (the key is deleted again then).
LONG WriteUninstallEntry();
LONG DeleteUninstallEntry();

// The installer's own file version as "%d.%d.%d.%d" (from its version
// resource), or "" when the program has none.
CString GetInstallerFileVersion();
