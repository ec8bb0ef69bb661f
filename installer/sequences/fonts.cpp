// The TrueType fonts of the package.
#include "installer/dialogs/main_dialog.h"

int CDrvSetupDlg::InstallBarcodeFonts() { return 1; }
