// The install sequence.
#include "installer/dialogs/main_dialog.h"

void CDrvSetupDlg::RunInstallSequence() {}
