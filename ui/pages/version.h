// The version page (145): what the driver and its companion modules are.
#pragma once

#include "platform/user.h"

// The driver's build text, shown by the device settings dialog as well.
const WCHAR* GetDriverBuildText();
// Fills the version fields of the companion modules in the system directory;
// a module that is missing or has no version information leaves its field empty.
void ShowModuleVersions(HWND page);
// Draws the logo bitmap unscaled and centred in the control; false when the
// bitmap cannot be loaded (the area stays empty).
bool DrawLogoBitmap(HWND control, HDC dc);
