// DrvUpgradePrinter: the stored settings of every earlier version of this
// driver are read as they are, so an upgrade has nothing to change.
#include "platform/ddiui.h"
#include "platform/kernel.h"

extern "C" {

QZ_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
  if ((dwLevel != 1 && dwLevel != 2) || pDriverUpgradeInfo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
