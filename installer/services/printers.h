// Driver and printer wrappers of the local spooler. Results 1/0 with the
// error of the failing call; names compare byte for byte.
#pragma once

#include "afx/cstring.h"
#include "installer/services/spooler_buffer.h"
#include "platform/spool.h"

// AddPrinterDriverExA at level 3 with APD_COPY_ALL_FILES: version 3, the
// local environment, the driver file also as data file; dependentFiles is a
// list of terminated names ended by an empty one.
int RegisterPrinterDriver(const char* driverName, const char* driverFile, const char* configFile, const char* helpFile,
                          const char* monitorName, const char* defaultDataType, const char* dependentFiles);
// AddPrinterA at level 2: print processor "WinPrint", attributes 0x1A40,
// priority 1, no DEVMODE. The new printer's handle (the caller closes it), or NULL.
HANDLE AddLocalPrinter(const char* printerName, const char* driverName, const char* portName, const char* dataType);
int OpenPrinterForAdmin(const char* printerName, HANDLE* printer);
int ClosePrinterIfOpen(HANDLE printer);
int DeletePrinterQueue(HANDLE printer);
// DeletePrinterDriverA under the processor's environment; 0 with
// ERROR_INVALID_ENVIRONMENT when it has none.
int DeletePrinterDriverForProcessor(const char* driverName);
int PrinterNameExists(const char* printerName);
int CountPrintersOfDriver(const char* driverName);
// The n-th (from 0) local printer of the driver; out is emptied first.
int GetNthPrinterOfDriver(const char* driverName, CString& out, int n);
// The local printer's record inside block (which the caller's SpoolerBuffer
// releases), or NULL.
PRINTER_INFO_2A* FindPrinterInfo(const char* printerName, SpoolerBuffer* block);
// PRINTER_INFO_1 records of the local printers, or NULL; release with FreeSpoolerBuffer.
PRINTER_INFO_1A* EnumLocalPrinters(DWORD* count);
