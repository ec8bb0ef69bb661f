// String ids of the install sequence and of the package's uninstall entry.
#pragma once

// The package's entry in the list of installed programs.
#define IDS_PUBLISHER 108
#define IDS_UNINSTALL_KEY 2941
#define IDS_DISPLAY_NAME 2971
#define IDS_HELP_LINK 2942

// The end of the install.
#define IDS_INSTALL_DONE 127

// Status texts of the steps.
#define IDS_STATUS_READING_PRINTERS 529
#define IDS_STATUS_WDM 530
#define IDS_STATUS_WDM_FAILED 531
#define IDS_STATUS_PORT_MONITOR 532
#define IDS_STATUS_USB_DEVICE 533
#define IDS_STATUS_FONTS 535
#define IDS_STATUS_DONE 536
#define IDS_STATUS_PRINTER_DRIVER 1004
#define IDS_STATUS_LANGUAGE_MONITOR 1005

// Pieces of the failure boxes: before and after the name.
#define IDS_DRIVER_FILE_BEFORE 1002
#define IDS_DRIVER_FILE_AFTER 1003
#define IDS_MONITOR_BEFORE 1006
#define IDS_MONITOR_AFTER 1007
#define IDS_DRIVER_BEFORE 1008
#define IDS_DRIVER_AFTER 1009
#define IDS_PRINTER_BEFORE 1010
#define IDS_PRINTER_AFTER 1011
#define IDS_SYSTEM_FILE_BEFORE 1020
#define IDS_SYSTEM_FILE_AFTER 1021
#define IDS_PACKAGE_BEFORE 1024
#define IDS_PACKAGE_AFTER 1025
#define IDS_PACKAGE_MISSING 1039
#define IDS_PACKAGE_OLD_VERSION 1040

// The printer's defaults in the registry.
#define IDS_PRINTER_DATA_KEY 2100
#define IDS_SYNC_PRINT_VALUE 2222
#define IDS_PRO_VALUE 2229
