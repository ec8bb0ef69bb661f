// The start-up's check: the model's packages among the first hundred copied
// INF files, and the version each one carries under "VerNo" in [Strings].
#include "installer/app/version_check.h"

#include "installer/sequences/old_infs.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <cstring>

int IsOtherDriverVersionInstalled(int modelIndex, const char* version) {
  const OemInfModelRow* row = OemInfRowOf(modelIndex);
  if (row == nullptr) return 0;
  for (int n = 0; n < kVersionCheckBound; ++n) {
    char inf[kOemInfPathSize];
    if (!OemInfPath(n, inf) || !IsModelPackage(*row, inf)) continue;
    char installed[kOemInfValueSize] = {};
    GetPrivateProfileStringA("Strings", "VerNo", "", installed, sizeof(installed), inf);
    if (installed[0] == 0 || std::strcmp(installed, version) != 0) return 1;
  }
  return 0;
}
