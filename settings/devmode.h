// The settings record: defaults, DEVMODE checks and merging, and loading a
// printer's settings from the spooler.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"
#include "settings/records.h"

int SetDefaultSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
void FillPublicDevMode(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
void MergeDevMode(DriverSettings* settings, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName);
DWORD CheckDevMode(const DEVMODEW* devmode, LPCWSTR printerName);
BOOL IsDevModeForPrinter(const DEVMODEW* devmode, LPCWSTR printerName);
BOOL IsDevModeValid(const DEVMODEW* devmode);
BOOL LoadDriverSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
BOOL GetDriverSettings(DriverSettings* out, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName);
int FindModelIndex(HANDLE hPrinter, LPCWSTR printerName);
int GetResolutionX();
int GetResolutionY();
int GetAspectXY();
WORD GetDriverVersion();
