// String ids of the texts more than one step of the installer shows.
#pragma once

// Texts more than one step shows.
#define IDS_ALREADY_EXISTS 109
#define IDS_INSTALL_ERROR 110
#define IDS_DELETE_ERROR 111
#define IDS_NOT_SELECTED 116
#define IDS_NAME_TOO_LONG 126
#define IDS_JOB_REMAINS 128
#define IDS_BOX_CAPTION 130
#define IDS_DRIVER_INSTALL_FAILED 129
#define IDS_PNPDATA_KEY 105
#define IDS_PRINTER_KEY 106
#define IDS_INF_FOLDER 1900
#define IDS_DRIVERS_FOLDER 1901
// The printer's USB hardware id ("USB\\Vid_" + the maker's vendor id +
// "&Pid_0105") and the placeholder of the second slot, which names no device.
#define IDS_USB_HARDWARE_ID 1148
#define IDS_USB_HARDWARE_ID_NONE 1149
