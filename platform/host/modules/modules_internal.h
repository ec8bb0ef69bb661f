// The module table of the host (not exported): shared objects loaded through
// LoadLibrary or as data, built-in modules, and the resource tables that
// modules register.
#pragma once

#include "platform/host_modules.h"
#include "platform/module.h"

#include <sys/types.h>

#include <mutex>
#include <string>

namespace qzhost::modules {

// The loader lock: held while the table changes and while DllMain runs.
std::recursive_mutex& LoaderLock();

// Handles of modules loaded as data (EngLoadModule, LoadLibraryEx with a data
// flag) carry this tag in their low bits, as on Windows.
constexpr uintptr_t kDataHandleTag = 2;
inline HMODULE StripTag(HMODULE h) { return (HMODULE)((uintptr_t)h & ~(uintptr_t)3); }
inline bool IsDataHandle(HMODULE h) { return ((uintptr_t)h & kDataHandleTag) != 0; }

// Loads the module file at a Windows path: with asData, without DllMain and
// with a data reference; otherwise as a library (DllMain on the first load).
// NULL with the last error set on failure.
HMODULE LoadModuleAtPath(const WCHAR* windowsPath, bool asData);

// Drops one data reference of a module loaded with asData.
BOOL ReleaseDataModule(HMODULE h);

// The image base of the process's executable (what GetModuleHandle(NULL) gives).
HMODULE ExecutableHandle();

// Whether a Windows path names the running program's own file (the path
// GetModuleFileName(NULL) reports, in any letter case or spelling that maps
// onto the same file).
bool IsProgramPath(const WCHAR* windowsPath);

// Resolves NULL to the executable and strips the data tag.
HMODULE ResourceModule(HMODULE h);

// Finds a resource by type and name (numbers via MAKEINTRESOURCE, or names,
// also "#123"); language 0 picks by the host's language preference.
// Sets ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND /
// ERROR_RESOURCE_LANG_NOT_FOUND when nothing fits.
const QzResourceEntry* FindModuleResource(HMODULE h, const WCHAR* type, const WCHAR* name, WORD language,
                                          bool exactLanguage);

// TRUE when the entry belongs to a registered resource table.
bool IsKnownResource(const void* entry);

// Whether a loaded module (as a library or as data) is mapped from the host
// file with this device and inode: Windows refuses to delete such a file.
bool IsMappedImage(dev_t device, ino_t inode);

}  // namespace qzhost::modules
