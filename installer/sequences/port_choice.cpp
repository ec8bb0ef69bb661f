// The interface and port choice.
#include "installer/sequences/port_choice.h"

#include "installer/dialogs/main_dialog.h"

UINT SelectedPortIndex = 0;
int UsbPortChosen = 0;

int ChoosePrinterPort(CDrvSetupDlg* dialog) { return 0; }
