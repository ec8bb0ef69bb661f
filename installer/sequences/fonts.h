// The TrueType font step's enumeration callback (the members are
// CDrvSetupDlg's: InstallBarcodeFonts, InstallTrueTypeFont, IsFontInstalled).
#pragma once

#include "platform/drawing.h"

// For EnumFontFamiliesA without a family name: 0, which ends the
// enumeration, when the family's face name equals the searched name
// (letter case included), else 1.
int CALLBACK FontFamilyEnumProc(const LOGFONTA* logicalFont, const TEXTMETRICA* textMetrics, DWORD fontType,
                                LPARAM searchedName);
