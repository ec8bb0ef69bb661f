// The settings-change broadcast of a driver: the host has no top-level
// windows yet, so a broadcast reaches nobody and succeeds.
#include "platform/broadcast.h"

#include "platform/host.h"
#include "platform/kernel.h"

extern "C" {

QZHOST_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                              UINT uTimeout, DWORD_PTR* lpdwResult) {
  if (lpdwResult != nullptr) *lpdwResult = 0;
  if (hWnd != HWND_BROADCAST) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return 1;
}

}  // extern "C"
