// String ids of the TrueType font step, for its code and its resource script.
#pragma once

#define IDS_FONT_INSTALL_FAILED 390
#define IDS_FONT_INSTALL_CAPTION 1026
#define IDS_FONT_FOLDER 2025
