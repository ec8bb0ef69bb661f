// The installed packages' versions are read from their INF files in the
// Windows INF folder, which the installer does not search yet: until then no
// other version is ever found, and every install goes on.
#include "installer/app/version_check.h"

int IsOtherDriverVersionInstalled(int modelIndex, const char* version) { return 0; }
