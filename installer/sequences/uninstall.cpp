// The uninstall sequence.
#include "installer/dialogs/main_dialog.h"

void CDrvSetupDlg::RunUninstallSequence() {}
