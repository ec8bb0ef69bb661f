// The choice of the new printer's interface and port during the install.
#pragma once

#include "platform/base.h"

class CDrvSetupDlg;

// Index into the main dialog's PortList of the port chosen last.
extern UINT SelectedPortIndex;
// 1 when the USB interface was chosen, else 0.
extern int UsbPortChosen;

// 1 when a port was chosen; 0 when the user cancelled or the monitor's
// add-port dialog failed. "End" in the interface dialog ends the process.
int ChoosePrinterPort(CDrvSetupDlg* dialog);
