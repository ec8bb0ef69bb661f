// Resource ids of the dialog test module.
#pragma once

// Numbers by which the tests open the module's dialog and find its controls; the dialog log prints
// them in decimal, so "1053 EN_KILLFOCUS" depends on IDC_WIDTH.
#define IDD_FIELDS 100
#define IDD_PAGE_ONE 101
#define IDD_PAGE_TWO 102
#define IDD_BROKEN 103
#define IDB_STRIPES 159
#define IDI_APP 1
#define IDS_TITLE 10

#define IDC_HELPLINE 1167
#define IDC_WIDTH 1053
#define IDC_WIDTH_SPIN 1102
#define IDC_BOLD 1010
#define IDC_UNIT_MM 1011
#define IDC_UNIT_INCH 1012
#define IDC_UNIT_DOT 1013
#define IDC_PAPER 1020
#define IDC_FONTS 1021
#define IDC_PREVIEW 1060
#define IDC_PROGRESS 1032
#define IDC_NAME 1000
#define IDC_ENABLE 1001
