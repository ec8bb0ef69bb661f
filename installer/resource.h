// Resource ids of DrvSetup: the dialogs, their controls and the string-table
// texts the code loads by id.
#pragma once

// Dialogs.
#define IDD_START 132

// Start dialog controls.
#define IDC_LICENCE_TEXT 1036
#define IDC_MODE_INSTALL 1034
#define IDC_MODE_UNINSTALL 1035

// Texts.
#define IDS_OTHER_VERSION 103
#define IDS_OTHER_VERSION_CAPTION 104
#define IDS_LICENCE 409
#define IDS_DRVSETUP_INI 1500
#define IDS_PRINTER_NAME_KEY 1501
#define IDS_MAX_COUNT_KEY 1502
#define IDS_PRINTER_SECTION 2050
#define IDS_PACKAGE_VERSION 3000
// Window title of the start dialog of model index 0; index i has the id
// IDS_MODEL_TITLE_FIRST + i (this package, index 17: 1618).
#define IDS_MODEL_TITLE_FIRST 1601
