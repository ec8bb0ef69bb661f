// Spooler API: print monitors, ports and the job list.
//
// On Windows this is the SDK's winspool.h. On Linux these are our own
// declarations with the x64 layouts, implemented by the host spooler of
// libqzhost. A forms take and give code page 932 text.
#pragma once

#include "platform/base.h"
#include "platform/spool.h"

#ifdef _WIN32

static_assert(sizeof(MONITOR_INFO_2A) == 24, "x64 MONITOR_INFO_2A");
static_assert(sizeof(PORT_INFO_2A) == 32, "x64 PORT_INFO_2A");
static_assert(sizeof(JOB_INFO_1A) == 96, "x64 JOB_INFO_1A");

#else  // Linux host

#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif

#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

typedef struct _MONITOR_INFO_1W {
  LPWSTR pName;
} MONITOR_INFO_1W, *PMONITOR_INFO_1W, *LPMONITOR_INFO_1W;
typedef struct _MONITOR_INFO_1A {
  LPSTR pName;
} MONITOR_INFO_1A, *PMONITOR_INFO_1A, *LPMONITOR_INFO_1A;
static_assert(sizeof(MONITOR_INFO_1A) == 8);

typedef struct _MONITOR_INFO_2W {
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDLLName;
} MONITOR_INFO_2W, *PMONITOR_INFO_2W, *LPMONITOR_INFO_2W;
typedef struct _MONITOR_INFO_2A {
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDLLName;
} MONITOR_INFO_2A, *PMONITOR_INFO_2A, *LPMONITOR_INFO_2A;
static_assert(sizeof(MONITOR_INFO_2A) == 24);
static_assert(sizeof(MONITOR_INFO_2W) == 24);

typedef struct _PORT_INFO_1W {
  LPWSTR pName;
} PORT_INFO_1W, *PPORT_INFO_1W, *LPPORT_INFO_1W;
typedef struct _PORT_INFO_1A {
  LPSTR pName;
} PORT_INFO_1A, *PPORT_INFO_1A, *LPPORT_INFO_1A;

typedef struct _PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
} PORT_INFO_2W, *PPORT_INFO_2W, *LPPORT_INFO_2W;
typedef struct _PORT_INFO_2A {
  LPSTR pPortName;
  LPSTR pMonitorName;
  LPSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
} PORT_INFO_2A, *PPORT_INFO_2A, *LPPORT_INFO_2A;
static_assert(sizeof(PORT_INFO_2A) == 32);
static_assert(offsetof(PORT_INFO_2A, fPortType) == 24);

typedef struct _JOB_INFO_1A {
  DWORD JobId;
  LPSTR pPrinterName;
  LPSTR pMachineName;
  LPSTR pUserName;
  LPSTR pDocument;
  LPSTR pDatatype;
  LPSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
} JOB_INFO_1A, *PJOB_INFO_1A, *LPJOB_INFO_1A;
static_assert(sizeof(JOB_INFO_1A) == 96);
static_assert(offsetof(JOB_INFO_1A, Status) == 56);

extern "C" {

// Monitors: level 2 registers the DLL (which must lie in the system directory
// and export InitializePrintMonitor2); NULL environment is the local one.
QZHOST_API BOOL WINAPI AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors);
QZHOST_API BOOL WINAPI AddMonitorA(LPSTR pName, DWORD Level, LPBYTE pMonitors);
QZHOST_API BOOL WINAPI DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName);
QZHOST_API BOOL WINAPI DeleteMonitorA(LPSTR pName, LPSTR pEnvironment, LPSTR pMonitorName);
QZHOST_API BOOL WINAPI EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned);
QZHOST_API BOOL WINAPI EnumMonitorsA(LPSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                     LPDWORD pcReturned);

// Ports: AddPort asks the monitor's module for the new port.
QZHOST_API BOOL WINAPI AddPortW(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
QZHOST_API BOOL WINAPI AddPortA(LPSTR pName, HWND hWnd, LPSTR pMonitorName);
QZHOST_API BOOL WINAPI DeletePortW(LPWSTR pName, HWND hWnd, LPWSTR pPortName);
QZHOST_API BOOL WINAPI DeletePortA(LPSTR pName, HWND hWnd, LPSTR pPortName);
QZHOST_API BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned);
QZHOST_API BOOL WINAPI EnumPortsA(LPSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned);

// The A form of the printer-driver directory query (the W form is in spool.h).
QZHOST_API BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR pName, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                                  DWORD cbBuf, LPDWORD pcbNeeded);

// The printer's queued jobs from FirstJob on, at most NoJobs of them.
QZHOST_API BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                 LPDWORD pcbNeeded, LPDWORD pcReturned);
QZHOST_API BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                 LPDWORD pcbNeeded, LPDWORD pcReturned);

}  // extern "C"

#endif  // _WIN32
