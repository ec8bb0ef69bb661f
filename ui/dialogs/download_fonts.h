// The download-font information dialog (154): the logo and download fonts
// stored in the printer, as printer data records them.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

constexpr WORD kDownloadFontsDialog = 154;

INT_PTR CALLBACK DownloadFontInfoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void FillDownloadFontInfo(HWND dialog, SheetContext* context);
