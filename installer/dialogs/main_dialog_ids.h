// Resource ids of the main dialog, for its code and its resource script.
#pragma once

// Dialog template and controls of the main dialog.
#define IDD_DRVSETUP_DIALOG 102
#define IDC_PRINTER_LIST 1007
#define IDC_PRINTER_NAME 1008
#define IDC_STATUS_LINE 1031
#define IDC_PROGRESS 1032
#define IDC_LIST_LABEL 1706
#define IDC_STATUS_MONITOR_STARTUP 1707
#define IDC_SPECIAL_SETTING 1718
#define IDC_EXPLANATION 1705
#define IDC_UPPER_LINE 1001
#define IDC_LOWER_LINE 1002
