// The settings record: defaults, DEVMODE checks and merging, and loading a
// printer's settings from the spooler.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"
#include "settings/records.h"

#include <cstddef>
#include <cstdint>

// The public fields every reader of a DEVMODE looks at: the device name, the
// version and size words and dmFields. A record shorter than this is no DEVMODE.
constexpr size_t kDevModeMinimumSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
static_assert(kDevModeMinimumSize == 76);

// For a DEVMODE handed over without a byte count (DrvEnablePDEV, a merge
// input): its own dmSize + dmDriverExtra are all there is to go by.
constexpr size_t kDevModeSizeUnknown = SIZE_MAX;

// How many bytes of a DEVMODE may be read: dmSize + dmDriverExtra when dmSize
// covers kDevModeMinimumSize and the whole record lies inside the available
// bytes, else 0 (the record counts as absent). Every reader asks this first.
size_t DevModeReadableSize(const DEVMODEW* devmode, size_t available);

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
