// Host-side API of the simulated spooler: what tests and tools use to set up
// drivers and printers and to inspect the jobs that were printed. Not part of
// the Win32 surface; never used by package code.
//
// Everything lives in the host root: drivers and printers in the registry
// (HKLM\SYSTEM\CurrentControlSet\Control\Print\...), each job as
// <root>/spool/NNNNN.spl (exactly the bytes WritePrinter accepted, in order),
// NNNNN.shd (the job record) and NNNNN.wrl (one entry per WritePrinter call).
// Job ids count from 1 per host root. A job stays in the queue after
// EndDocPrinter, so tests can read it back, also from another process, until
// the port side releases it (QzHostReleaseJob); then its files go and its id
// is free again, unless the printer keeps printed jobs.
#pragma once

#ifndef _WIN32

#include "platform/base.h"
#include "platform/gdi.h"

#include <cstddef>

extern "C" {

// What AddPrinterDriverEx stores for a driver. File names without a directory
// live in the printer-driver directory of the environment and version
// (C:\Windows\System32\spool\drivers\x64\3 for "Windows x64", version 3);
// the spooler hands them out as full paths. NULL members are stored empty.
typedef struct QzHostDriverRecord {
  LPCWSTR name;             // driver name, required
  LPCWSTR environment;      // NULL: "Windows x64"
  DWORD version;            // 3 for user-mode drivers
  LPCWSTR driverFile;       // required
  LPCWSTR dataFile;         // required
  LPCWSTR configFile;       // required
  LPCWSTR helpFile;         // may be NULL
  LPCWSTR dependentFiles;   // multi-sz (each name terminated, one more NUL at the end), may be NULL
  LPCWSTR monitorName;      // may be NULL
  LPCWSTR defaultDataType;  // may be NULL
} QzHostDriverRecord;

// Adds or replaces a driver. FALSE with ERROR_INVALID_PARAMETER when a required
// member is missing, ERROR_INVALID_ENVIRONMENT for an unknown environment.
QZHOST_API BOOL QzHostAddPrinterDriver(const QzHostDriverRecord* driver);

// Adds a bare local printer on the named driver ("Windows x64" environment)
// and port, without asking its configuration module (AddPrinterW does), with
// print processor "winprint", data type "RAW", priority 1 and
// attributes PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST.
// The default DEVMODE (dmSize + dmDriverExtra bytes) may be NULL. FALSE with
// ERROR_INVALID_PRINTER_NAME (empty name, '\', '/' or ',' in it, longer than 220
// characters), ERROR_PRINTER_ALREADY_EXISTS, ERROR_UNKNOWN_PRINTER_DRIVER,
// ERROR_UNKNOWN_PORT (empty port) or ERROR_INVALID_PARAMETER (DEVMODE whose
// dmSize is below 76 bytes, the fields up to dmFields).
QZHOST_API BOOL QzHostAddPrinter(LPCWSTR name, LPCWSTR driver, LPCWSTR port, const DEVMODEW* devmode);

// Replaces (or, with NULL, removes) the printer's default DEVMODE.
QZHOST_API BOOL QzHostSetPrinterDevMode(LPCWSTR printer, const DEVMODEW* devmode);

// Replaces the printer's PRINTER_INFO_2/4/5 Attributes.
QZHOST_API BOOL QzHostSetPrinterAttributes(LPCWSTR printer, DWORD attributes);

// Whether the simulated user may administer printers (default TRUE). When
// FALSE, OpenPrinterW asking for PRINTER_ACCESS_ADMINISTER fails with
// ERROR_ACCESS_DENIED. Reset to TRUE when the host root changes.
QZHOST_API void QzHostSetPrinterAdministrator(BOOL isAdministrator);

// The n-th WritePrinter call (n from 1) of the next job started on the printer
// fails: FALSE, *pcWritten 0, last error ERROR_WRITE_FAULT, nothing appended
// to the spool file. Only that call fails; later calls are accepted (and
// recorded), so a test can tell whether a caller kept writing. n 0 cancels.
// Kept in the process, not in the host root.
QZHOST_API BOOL QzHostFailWritePrinterAt(LPCWSTR printer, DWORD n);

// The highest job id in the queue of this host root (0 when it is empty);
// while no job has been released, the jobs are 1..count.
QZHOST_API DWORD QzHostGetJobCount(void);

// The port side has read the job out, as a port monitor takes a printed job:
// the ended (printed or aborted) job leaves the queue, its spool files are
// removed and its id may be given to a later job, unless the printer keeps
// printed jobs (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS), when it stays. FALSE with
// ERROR_INVALID_PARAMETER for an unknown job, ERROR_INVALID_PRINTER_STATE for
// one still spooling.
QZHOST_API BOOL QzHostReleaseJob(DWORD jobId);

typedef struct QzHostJobState {
  DWORD jobId;
  DWORD status;         // JOB_STATUS_SPOOLING, _PRINTED, _DELETED (aborted), | _ERROR after a failed write
  DWORD totalPages;     // StartPagePrinter calls
  DWORD writeCount;     // WritePrinter calls, failed ones included
  DWORD failedWrites;   // WritePrinter calls that failed
  ULONGLONG byteCount;  // bytes in the spool file
  WCHAR printerName[MAX_PATH];
  WCHAR document[MAX_PATH];  // empty when the job has no document name; cut to 259 characters
  WCHAR datatype[32];
} QzHostJobState;

// FALSE with ERROR_INVALID_PARAMETER for an unknown job.
QZHOST_API BOOL QzHostGetJobState(DWORD jobId, QzHostJobState* state);

// Host path of the job's spool file (the file exists from StartDocPrinterW on).
QZHOST_API BOOL QzHostGetJobSpoolFile(DWORD jobId, char* path, size_t size);

// The spool file's bytes. Two-call sizing: *needed is always set; FALSE with
// ERROR_INSUFFICIENT_BUFFER when size is too small (buffer may then be NULL).
QZHOST_API BOOL QzHostGetJobBytes(DWORD jobId, void* buffer, size_t size, size_t* needed);

typedef struct QzHostJobWrite {
  DWORD requested;  // cbBuf of the call
  DWORD written;    // what *pcWritten received
  BOOL succeeded;   // what WritePrinter returned
} QzHostJobWrite;

// The index-th (from 0) WritePrinter call of the job, in call order.
QZHOST_API BOOL QzHostGetJobWrite(DWORD jobId, DWORD index, QzHostJobWrite* write);

// The next `times` calls of a spooler function for the named monitor, driver
// or printer fail with the error and change nothing: "DeleteMonitor" (monitor
// name), "DeletePrinterDriver" (driver name), "DeletePrinter" and "EnumJobs"
// (printer name). Later calls behave as usual again; times 0 cancels. FALSE
// with ERROR_INVALID_PARAMETER for another function or an empty name. Kept in
// the process until the host root changes.
QZHOST_API BOOL QzHostFailSpoolerCall(LPCSTR function, LPCWSTR name, DWORD times, DWORD error);

}  // extern "C"

#endif  // !_WIN32
