// Printer data and the spooler queries of the settings library.
#pragma once

#include "platform/base.h"

#include <cstdint>

// PrinterDataBlock.Mecha (stored in "Private DevMode"): the finishing mechanism.
constexpr int16_t kMechaContinuous = 0;
constexpr int16_t kMechaTearOff = 1;
constexpr int16_t kMechaCutter = 2;
constexpr int16_t kMechaCutWhilePrinting = 3;

// GetPrinterItem selectors.
constexpr int kItemDriverName = 0;
constexpr int kItemDriverVersionDirectory = 1;
constexpr int kItemDriverDirectory = 2;
constexpr int kItemDriverVersionDirectory3 = 3;
constexpr int kItemPrintProcessor = 4;
constexpr int kItemDevMode = 10;
constexpr int kItemDriverName11 = 11;
constexpr int kItemPortName = 12;
constexpr int kItemAttributes2 = 13;
constexpr int kItemPrinterName = 14;
constexpr int kItemAttributes4 = 20;
constexpr int kItemAttributes5 = 30;
constexpr int kItemDriverVersionDirectory100 = 100;
constexpr int kItemHelpFile = 110;
constexpr int kItemDataFile = 111;

// The printer handle names the printer; printerName, which callers pass
// along, is not read.
bool ReadPrinterData(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR valueName, void* buffer, DWORD size, DWORD* needed);
bool SetPrinterDataBinary(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR valueName, DWORD type, const void* data,
                          DWORD size);
bool GetPrinterItem(HANDLE hPrinter, LPCWSTR printerName, void* buffer, DWORD size, int selector);
bool GetDriverDirectory(WCHAR* buffer, DWORD size);
bool GetDriverVersionDirectory(WCHAR* buffer, DWORD size);
bool GetJobDocumentName(HANDLE hPrinter, LPCWSTR ignored, DWORD jobId, WCHAR* out);
