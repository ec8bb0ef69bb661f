// The scan of the INF folder.
#include "installer/sequences/old_infs.h"

int RemoveOldOemInfs(int modelIndex) { return 1; }
int UninstallOldOemInfs(int modelIndex) { return 1; }
