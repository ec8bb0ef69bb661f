// The choice of the new printer's interface and port during the install.
//
// The port is chosen by name: ChoosePrinterPort reads the spooler's ports as
// they are when it runs (after the port monitors were installed), keeps the
// chosen port's name, and the install finds the port again by that name in
// its own enumeration (LookUpChosenPort), so neither a list made before the
// monitors ran nor a port added since can shift the printer onto another
// port. When no port carries the chosen text and no monitor adds one, no
// port is chosen: the user is told and ChoosePrinterPort returns 0.
#pragma once

#include "afx/cstring.h"
#include "platform/base.h"
#include "platform/spool_ports.h"

class CDrvSetupDlg;

// Index into the main dialog's PortList of the port chosen last, as
// ChoosePrinterPort left the list (rebuilt when it starts and after a port
// was added): also the port's index in an EnumPortsInfo made right after.
extern UINT SelectedPortIndex;
// 1 when the USB interface was chosen, else 0.
extern int UsbPortChosen;
// The name of the port chosen last (PORT_INFO_2.pPortName); empty when the
// last ChoosePrinterPort chose none.
extern CString SelectedPortName;

// 1 when a port was chosen; 0 when the user cancelled, the monitor's add-port
// dialog failed or no port matches the choice. "End" in the interface dialog
// ends the process.
int ChoosePrinterPort(CDrvSetupDlg* dialog);

// The index of the chosen port among the records of a port enumeration,
// found by its name; -1 when none was chosen or the port is gone.
int LookUpChosenPort(const PORT_INFO_2A* ports, DWORD count);

// Whether text contains part, compared byte for byte on the character
// boundaries of code page 932.
bool ContainsText(const char* text, const char* part);
