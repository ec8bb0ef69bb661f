// The USB device clean-up.
#include "installer/sequences/usb_cleanup.h"

int RemoveUsbDevicesForModel() { return 1; }
