// Resource ids of the interface and port choice: its four dialogs, their
// controls and its texts.
#pragma once

// Dialogs.
#define IDD_INTER 136          // interface with USB
#define IDD_PARALLEL_PORT 137  // parallel port kind
#define IDD_SERIAL_PORT 138    // serial port kind
#define IDD_INTER_NOUSB 169    // interface, USB left to Plug and Play

// Interface dialog controls.
#define IDC_NEXT 1037
#define IDC_INTERFACE_SERIAL 1038
#define IDC_INTERFACE_PARALLEL 1039
#define IDC_INTERFACE_LAN 1040
#define IDC_INTERFACE_USB 1041  // Inter
#define IDC_END 1041            // Inter_NoUsb
#define IDC_USB_NOTE 1058

// Port kind dialog controls.
#define IDC_PARALLEL_MAKER_PORT 1714
#define IDC_PARALLEL_NORMAL_PORT 1715
#define IDC_SERIAL_MAKER_PORT 1716
#define IDC_SERIAL_NORMAL_PORT 1717

// Interface kind names of the driver INI's port monitor entries.
#define IDS_KIND_COM 550
#define IDS_KIND_LPT 551
#define IDS_KIND_LAN 552
#define IDS_KIND_USB 553

// Port texts: the beginnings of the port list entries and monitor names.
#define IDS_PORT_PARALLEL_MAKER 579
#define IDS_PORT_SERIAL_MAKER 610
#define IDS_PORT_PARALLEL_NORMAL 700
#define IDS_PORT_SERIAL_NORMAL 701
#define IDS_PORT_USB 818
#define IDS_PORT_LAN 918

// The LAN radio's text and the USB note (the second for OS codes 5 and 7).
#define IDS_LAN_INTERFACE 2900
#define IDS_USB_NOTE 2910
#define IDS_USB_NOTE_OLDER 2911
