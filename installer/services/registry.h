// Registry tree removal and process privileges.
#pragma once

#include "platform/registry.h"

// Deletes root\path and everything below it: 0, or the Windows error
// (ERROR_BADKEY for a NULL or empty path, 2 for a missing key).
LONG DeleteRegistryTree(HKEY root, const char* path);

// Enables the privilege in the process token; errors are ignored.
void EnablePrivilege(const char* name);
