// The model rows of this package.
#include "installer/app/model_table.h"

const char* DriverIniName(int modelIndex, int setupMode) {
  if (modelIndex != kDefaultModelIndex) return nullptr;
  return setupMode == kSetupModeUninstall ? ".\\QZ907R\\64DRV_1.INI" : ".\\QZ907R\\64DRV.INI";
}
