// The extended-processing page (117) and its form-overlay operations.
#pragma once

#include "platform/user.h"
#include "settings/records.h"
#include "ui/sheet/context.h"

// Messages of the overlay operations.
constexpr DWORD kMsgOverlayReadFailed = 2407;
constexpr DWORD kMsgLibraryMissing = 2408;
constexpr DWORD kMsgExportMissing = 2409;
constexpr DWORD kMsgOverlayClearFailed = 2414;

void InitExtendedPage(HWND window, SheetContext* context);
// Combo 1112: one line "%02d:%s" (key, comment) per overlay, the CallKey's selected.
void FillOverlayList(HWND window, const DriverSettings* settings);
// Replaces the settings' overlay list with the printer's, after a successful read only.
void ReadOverlayListFromPrinter(HWND window, SheetContext* context, DriverSettings* settings);
// True when the printer's overlays were cleared; false after an error message.
bool ClearPrinterOverlays(HWND window, SheetContext* context, DriverSettings* settings);
