// The packages of the INF folder as the system's package tools remove them.
#pragma once

#include "platform/base.h"

#include <string>

namespace qzhost {

// <Windows>\INF, or "" when the Windows directory cannot be read.
std::string InfFolderPath();

// Removes the package of that name (no path) from the INF folder: its INF
// and its PNF. ERROR_SUCCESS, ERROR_INVALID_PARAMETER for a name with a path,
// or the error of the INF's deletion (ERROR_FILE_NOT_FOUND when absent).
DWORD RemoveInfPackage(const std::string& name);

}  // namespace qzhost
