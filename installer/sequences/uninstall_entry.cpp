// The uninstall entry.
#include "installer/sequences/uninstall_entry.h"

int UninstallEntryExists() { return 0; }
LONG WriteUninstallEntry() { return 0; }
LONG DeleteUninstallEntry() { return 0; }
