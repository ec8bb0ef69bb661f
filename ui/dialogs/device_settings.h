// The device settings dialog (122): the printer's operation mode read from
// the printer or chosen, its head density and its versions.
#pragma once

#include "platform/user.h"
#include "settings/tables.h"
#include "ui/sheet/context.h"

constexpr WORD kDeviceSettingsDialog = 122;

extern const ChoiceEntry OperationModeTable[];
extern const ChoiceEntry HeadDensityTable[];

INT_PTR CALLBACK DeviceSettingsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void InitDeviceSettingsDialog(HWND dialog, SheetContext* context);
void ShowPrinterVersion(HWND dialog, SheetContext* context);
