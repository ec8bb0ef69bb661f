// What the printer's USB connection left in the system: the device instances
// Plug and Play made for the model's USB hardware id, and the USB
// device-driver packages the install plan lists.
#pragma once

#include "platform/base.h"

class CDrvSetupDlg;

constexpr int kUsbInstanceNameSize = 64;
constexpr int kUsbPathSize = 261;
constexpr int kMaxUsbPairs = 4;

// One USB hardware id of a model: the string ids of its enumeration key below
// HKEY_LOCAL_MACHINE and of the hardware id itself.
struct UsbDevicePair {
  UINT enumerationKey;
  UINT hardwareId;
};

struct UsbCleanupRow {
  int pairCount;
  UsbDevicePair pairs[kMaxUsbPairs];
};

// The model's row; NULL for a model without one.
const UsbCleanupRow* UsbCleanupRowOf(int modelIndex);

// The clean-up of the current model (nothing for a model without a row) on
// the dialog's install plan; NULL means the application's main window. 1.
int RemoveUsbDevicesForModel(CDrvSetupDlg* dialog = nullptr);

// The clean-up with a row's pairs. The device-driver packages are taken from
// the dialog's plan (which is left with the last entry's section loaded); a
// NULL dialog removes the device instances only. 1.
int RemoveModelUsbDevices(CDrvSetupDlg* dialog, const UsbCleanupRow& row);

// Removes one USB device-driver package that this package installed: the
// copies of its INF in the INF folder (oem<N>.inf whose original name is
// infFile and whose bytes are those of the INF in the package's folder) with
// their PNF files, then, when such a copy was there or the service named
// after the INF runs the driver file, that service and the driver file in
// the system's driver directory. Names with a path are refused.
void RemoveWdmPackage(const char* sysFile, const char* infFile, const char* folder);
