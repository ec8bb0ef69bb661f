// The one window call a driver makes without owning a window: the
// settings-change broadcast to every top-level window.
//
// On Windows this is the SDK's winuser.h.
#pragma once

#include "platform/base.h"

#ifdef _WIN32

#include <winuser.h>

#else  // Linux host

#define HWND_BROADCAST ((HWND)0xffff)
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

extern "C" {

// HWND_BROADCAST reaches every top-level window of the host; the host has
// none yet, so the broadcast succeeds with a result of 0.
QZHOST_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                              UINT uTimeout, DWORD_PTR* lpdwResult);

}  // extern "C"

#endif  // _WIN32
