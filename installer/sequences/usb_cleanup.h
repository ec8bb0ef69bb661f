// What the printer's USB connection left in the system.
#pragma once

class CDrvSetupDlg;

// The clean-up of the current model (nothing for a model without a row); 1.
int RemoveUsbDevicesForModel();
