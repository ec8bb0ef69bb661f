// String ids of the USB device clean-up.
#pragma once

// The Plug and Play enumeration key of the printer's USB hardware id.
#define IDS_USB_ENUM_KEY 2740
