// Shell change notifications: SHChangeNotify.
//
// On Windows this is the SDK's shlobj.h. On Linux the host records each
// notification as a UI event of kind "ShellNotify" (host_user.h).
#pragma once

#include "platform/base.h"

#ifdef _WIN32

#include <shlobj.h>

#else  // Linux host

#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNF_IDLIST 0x0000
#define SHCNF_PATHA 0x0001
#define SHCNF_FLUSH 0x1000

extern "C" {

QZHOST_API void WINAPI SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2);

}  // extern "C"

#endif  // _WIN32
