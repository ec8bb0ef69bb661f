// The test-print dialog (155): one of three pattern files from the driver
// directory sent to the printer through the communication library.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

constexpr WORD kTestPrintDialog = 155;

// The pattern radios; TestPattern holds the chosen one's id.
constexpr WORD kPatternBuiltinFonts = 1189;
constexpr WORD kPatternBarcodes = 1192;
constexpr WORD kPatternGraphics = 1193;

INT_PTR CALLBACK TestPrintDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void SelectTestPattern(HWND dialog, SheetContext* context, WORD radio);
bool SendTestPrintFile(HWND dialog, SheetContext* context);
