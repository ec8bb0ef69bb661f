// Spooler API: printers, printer data, drivers and jobs.
//
// On Windows this is the SDK's winspool.h. On Linux these are our own
// declarations with the x64 Windows layouts, implemented by the host spooler of
// libqzhost.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"

#include <cstddef>

#ifdef _WIN32

#include <winspool.h>

// These checks hold the SDK's records to the sizes that the Linux declarations below assert. They
// assume 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(PRINTER_INFO_1W) == 32, "x64 PRINTER_INFO_1W");
static_assert(sizeof(PRINTER_INFO_2W) == 136, "x64 PRINTER_INFO_2W");
static_assert(sizeof(PRINTER_INFO_4W) == 24, "x64 PRINTER_INFO_4W");
static_assert(sizeof(PRINTER_INFO_5W) == 32, "x64 PRINTER_INFO_5W");
static_assert(sizeof(DRIVER_INFO_2W) == 48, "x64 DRIVER_INFO_2W");
static_assert(sizeof(DRIVER_INFO_3W) == 80, "x64 DRIVER_INFO_3W");
static_assert(sizeof(JOB_INFO_1W) == 96, "x64 JOB_INFO_1W");
static_assert(sizeof(DOC_INFO_1W) == 24, "x64 DOC_INFO_1W");
static_assert(sizeof(PRINTER_DEFAULTSW) == 24, "x64 PRINTER_DEFAULTSW");
static_assert(sizeof(PRINTER_INFO_8W) == 8, "x64 PRINTER_INFO_8W");
static_assert(sizeof(PRINTER_INFO_2A) == 136, "x64 PRINTER_INFO_2A");
static_assert(sizeof(DRIVER_INFO_3A) == 80, "x64 DRIVER_INFO_3A");
// The 8-bit DEVMODE has its own size, so its byte count cannot be used for a DEVMODEW.
static_assert(sizeof(DEVMODEA) == 156, "x64 DEVMODEA");

#else  // Linux host

// Error codes of the spooler that base.h does not carry.
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif
#ifndef ERROR_SPL_NO_ADDJOB
// Counterpart of the code above for a job that was never added with AddJob.
#define ERROR_SPL_NO_ADDJOB 3004L
#endif
#ifndef RPC_X_NULL_REF_POINTER
// An RPC code: a required pointer argument was NULL.
#define RPC_X_NULL_REF_POINTER 1780L
#endif

// Access rights of printer and server handles.
#define SERVER_ACCESS_ADMINISTER 0x00000001
// Server, printer and job rights use separate bits of one numbering, so a mask shows which kind of
// object it was meant for.
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define JOB_ACCESS_ADMINISTER 0x00000010
#define JOB_ACCESS_READ 0x00000020
// Not contained in PRINTER_ALL_ACCESS below; it has to be requested by name.
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
// STANDARD_RIGHTS_REQUIRED (0x000F0000) plus the object's own rights.
#define SERVER_ALL_ACCESS (0x000F0000 | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
// Works out to 0xF000C: the standard rights with 0x04 and 0x08.
#define PRINTER_ALL_ACCESS (0x000F0000 | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
// Works out to 0xF0030: the standard rights with 0x10 and 0x20.
#define JOB_ALL_ACCESS (0x000F0000 | JOB_ACCESS_ADMINISTER | JOB_ACCESS_READ)

// PRINTER_INFO_2 / 4 / 5 Attributes.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
// Bits that can be combined: a shared local printer carries 0x08 | 0x40 = 0x48. Test single bits
// with AND instead of comparing the whole word.
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
#define PRINTER_ATTRIBUTE_FAX 0x00004000
#define PRINTER_ATTRIBUTE_TS 0x00008000

// PRINTER_INFO_2 Status.
#define PRINTER_STATUS_PAUSED 0x00000001
// Several conditions can be reported at once, so these are bits too. No bit set means that the
// printer reports nothing unusual.
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
// The values are not contiguous: 0x20, 0x40 and 0x100 have no name in this list.
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400

// JOB_INFO_1 Status.
#define JOB_STATUS_PAUSED 0x00000001
// Job bits are numbered apart from the printer bits above. Value 0x10 is PRINTING for a job but
// PAPER_OUT for a printer, so keep the two status words separate.
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
// Differs from JOB_STATUS_DELETING, which describes a deletion still under way.
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000

// Lies outside the usable range of 1 to 99; the default is the lowest real priority.
#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1
// Zero is free for this purpose because queue positions count from 1.
#define JOB_POSITION_UNSPECIFIED 0

// EnumPrinters flags (also PRINTER_INFO_1 Flags).
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
// Shares its value with PRINTER_ENUM_CONNECTIONS, so the two cannot be told apart in a flags word.
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040
#define PRINTER_ENUM_EXPAND 0x00004000
#define PRINTER_ENUM_CONTAINER 0x00008000
// The OR of the eight icon bits below, 0x00010000 to 0x00800000.
#define PRINTER_ENUM_ICONMASK 0x00ff0000
#define PRINTER_ENUM_ICON1 0x00010000
#define PRINTER_ENUM_ICON2 0x00020000
#define PRINTER_ENUM_ICON3 0x00040000
#define PRINTER_ENUM_ICON4 0x00080000
#define PRINTER_ENUM_ICON5 0x00100000
#define PRINTER_ENUM_ICON6 0x00200000
#define PRINTER_ENUM_ICON7 0x00400000
#define PRINTER_ENUM_ICON8 0x00800000

// Flags takes 4 bytes and 4 bytes of padding follow, so the first pointer lands at 8. Three
// pointers then end the record at 32.
typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;
static_assert(sizeof(PRINTER_INFO_1W) == 32);
static_assert(offsetof(PRINTER_INFO_1W, pDescription) == 8);
static_assert(offsetof(PRINTER_INFO_1W, pName) == 16);

// Thirteen pointers fill bytes 0 to 103 and eight DWORDs the rest: 104 + 32 = 136. In a buffer
// filled by the spooler the strings lie behind the record in the same block, so the pointers die
// with the buffer.
typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  // Points to a variable-length block: the public DEVMODE part followed by dmDriverExtra private
  // bytes. Copy dmSize + dmDriverExtra, not sizeof(DEVMODEW).
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PVOID pSecurityDescriptor;  // PSECURITY_DESCRIPTOR
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  // Minutes after midnight in UTC, as is UntilTime: 08:30 is 8 * 60 + 30 = 510.
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;
// The offsets checked below catch a swapped or missing field that the total size alone would not
// show.
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pPortName) == 24);
static_assert(offsetof(PRINTER_INFO_2W, pDriverName) == 32);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56);
static_assert(offsetof(PRINTER_INFO_2W, pPrintProcessor) == 72);
static_assert(offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(PRINTER_INFO_2W, AveragePPM) == 132);

// The printer name comes first here, the reverse of PRINTER_INFO_2W, so a buffer read at the wrong
// level swaps the names without an error. The fields take 20 bytes, padded to 24.
typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;
static_assert(sizeof(PRINTER_INFO_4W) == 24);
static_assert(offsetof(PRINTER_INFO_4W, Attributes) == 16);

// Two pointers and three DWORDs make 28 bytes, rounded up to 32 so that records in an array keep
// their pointers aligned.
typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  // This and the next timeout are in milliseconds.
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;
static_assert(sizeof(PRINTER_INFO_5W) == 32);
static_assert(offsetof(PRINTER_INFO_5W, Attributes) == 16);
static_assert(offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout) == 24);

typedef struct _DRIVER_INFO_1W {
  LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;
static_assert(sizeof(DRIVER_INFO_1W) == 8);

// cVersion is padded to 8 bytes, then five pointers follow: 8 + 40 = 48.
typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 48);
static_assert(offsetof(DRIVER_INFO_2W, pName) == 8);

// Its first six fields match DRIVER_INFO_2W. Four more pointers bring the size from 48 to 80.
typedef struct _DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  // A list, not one string: names are stored back to back and an empty string ends it, as in
  // "a.dll\0b.dll\0\0". Plain string functions see only the first name.
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(offsetof(DRIVER_INFO_3W, pDriverPath) == 24);
static_assert(offsetof(DRIVER_INFO_3W, pDataFile) == 32);
static_assert(offsetof(DRIVER_INFO_3W, pHelpFile) == 48);
static_assert(offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72);

// JobId with padding and six pointers reach 56, five DWORDs reach 76, and the 16-byte SYSTEMTIME
// ends at 92. The record is then padded to 96.
typedef struct _JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  // When this text is present it takes precedence over the Status bits; NULL means that Status is
  // to be used.
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  // In UTC; convert it before showing it as local time.
  SYSTEMTIME Submitted;
} JOB_INFO_1W, *PJOB_INFO_1W, *LPJOB_INFO_1W;
static_assert(sizeof(JOB_INFO_1W) == 96);
static_assert(offsetof(JOB_INFO_1W, pPrinterName) == 8);
static_assert(offsetof(JOB_INFO_1W, pDocument) == 32);
static_assert(offsetof(JOB_INFO_1W, Status) == 56);
static_assert(offsetof(JOB_INFO_1W, TotalPages) == 68);
// SYSTEMTIME consists of 2-byte fields and needs no 8-byte boundary, so it follows PagesPrinted
// directly.
static_assert(offsetof(JOB_INFO_1W, Submitted) == 76);

// Argument of StartDocPrinterW at level 1.
typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  // NULL sends the output to the printer's port; a name redirects it to that file.
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == 24);

// Optional last argument of OpenPrinterW. It asks for access rights beyond plain use, which
// changing or deleting a printer requires.
typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  // Ends at byte 20; the tail padding brings the record to 24.
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);

typedef struct _PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPDEVMODEA pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSA, *PPRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA;
static_assert(sizeof(PRINTER_DEFAULTSA) == 24);
// Checks the W record although it stands below the A one. Both have two pointers before this
// field, hence 16.
static_assert(offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16);

// Level 8 carries only the printer-wide default DEVMODE, so it can be changed without filling a
// whole PRINTER_INFO_2W.
typedef struct _PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;
static_assert(sizeof(PRINTER_INFO_8W) == 8);

// The 8-bit records of the A entry points: the same layouts with char strings.
typedef struct _PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
} PRINTER_INFO_1A, *PPRINTER_INFO_1A, *LPPRINTER_INFO_1A;
static_assert(sizeof(PRINTER_INFO_1A) == 32);

// Field order and offsets equal PRINTER_INFO_2W. Only the meaning of the pointers differs, so a
// cast between the two compiles but yields garbled text.
typedef struct _PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  // Points to a DEVMODEA, whose name fields are 8-bit. Its later fields sit at other offsets than
  // in a DEVMODEW, so the block has to be converted, not cast.
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2A, *PPRINTER_INFO_2A, *LPPRINTER_INFO_2A;
static_assert(sizeof(PRINTER_INFO_2A) == 136);
static_assert(offsetof(PRINTER_INFO_2A, pDevMode) == 56);

// Name before server, as in the W record.
typedef struct _PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4A, *PPRINTER_INFO_4A, *LPPRINTER_INFO_4A;
static_assert(sizeof(PRINTER_INFO_4A) == 24);
static_assert(offsetof(PRINTER_INFO_4A, Attributes) == 16);

typedef struct _DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  // A double-terminated list of 8-bit names, like the field of DRIVER_INFO_3W.
  LPSTR pDependentFiles;
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
} DRIVER_INFO_3A, *PDRIVER_INFO_3A, *LPDRIVER_INFO_3A;
static_assert(sizeof(DRIVER_INFO_3A) == 80);

// AddPrinterDriverEx file-copy flags.
#define APD_STRICT_UPGRADE 0x00000001
// The strict, copy-all and copy-new values are alternatives that decide which files are replaced;
// a call picks one of them.
#define APD_STRICT_DOWNGRADE 0x00000002
#define APD_COPY_ALL_FILES 0x00000004
#define APD_COPY_NEW_FILES 0x00000008
// A modifier added to one of the modes above: the files are then taken from the full paths in the
// driver record.
#define APD_COPY_FROM_DIRECTORY 0x00000010

// DeviceCapabilities queries and their answers.
#define DC_FIELDS 1
// The query decides both the element type of the output and the meaning of the return value. Here
// the output is an array of WORD, and the result counts its entries.
#define DC_PAPERS 2
// Fills POINT entries in tenths of a millimetre, in the order of DC_PAPERS: A4 is 2100 by 2970.
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
// Each name occupies a fixed slot of 24 characters. A name that fills its slot has no terminator,
// so limit the copy to the slot length.
#define DC_BINNAMES 12
// Delivers pairs of LONG, horizontal and vertical, so the buffer needs twice as many LONGs as the
// returned count.
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
// Slots of 64 characters, with the same caution about a missing terminator as for DC_BINNAMES.
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
// Slots of 64 characters, parallel to the numbers that DC_MEDIATYPES returns.
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
// A bit in the answer to DC_TRUETYPE.
#define DCTT_BITMAP 0x00000001L
// Media type numbers as used in dmMediaType; these are values, not bits.
#define DMMEDIA_STANDARD 1
#define DMMEDIA_TRANSPARENCY 2
#define DMMEDIA_GLOSSY 3

// The names without a suffix mean the W records here, whether or not UNICODE is defined. Code that
// calls the A functions must name the A types itself.
typedef PRINTER_INFO_1W PRINTER_INFO_1;
typedef PRINTER_INFO_2W PRINTER_INFO_2;
typedef PRINTER_INFO_4W PRINTER_INFO_4;
typedef PRINTER_INFO_5W PRINTER_INFO_5;
typedef DRIVER_INFO_1W DRIVER_INFO_1;
typedef DRIVER_INFO_2W DRIVER_INFO_2;
typedef DRIVER_INFO_3W DRIVER_INFO_3;
typedef JOB_INFO_1W JOB_INFO_1;
typedef DOC_INFO_1W DOC_INFO_1;
typedef PRINTER_DEFAULTSW PRINTER_DEFAULTS;
typedef PRINTER_INFO_8W PRINTER_INFO_8;

extern "C" {

// Printers.
QZHOST_API BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
// Releases a handle from OpenPrinter or AddPrinter.
QZHOST_API BOOL WINAPI ClosePrinter(HANDLE hPrinter);
// The handle is not tied to a character set: it also works with the W functions and with those
// that have no suffix.
QZHOST_API BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
// The local printers (PRINTER_ENUM_LOCAL), levels 1 and 2; level 2 records
// carry no DEVMODE.
QZHOST_API BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned);
// The flags and levels are those of the W form; the buffer is filled with the A records.
QZHOST_API BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned);
// Normally called twice. The first call with cbBuf 0 fails with ERROR_INSUFFICIENT_BUFFER and puts
// the size in *pcbNeeded; the second passes a buffer of that size. It includes the strings, so
// sizeof(PRINTER_INFO_2W) is not enough.
QZHOST_API BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

// Printer data: the printer's "PrinterDriverData" store. Both return an error
// code and leave the last error alone.
QZHOST_API DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded);
// cbData counts bytes, and for text it includes the terminator. The handle needs
// PRINTER_ACCESS_ADMINISTER.
QZHOST_API DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);

// Adding, changing and removing printers. AddPrinterW (level 2) has the
// printer's configuration module initialise it (DrvPrinterEvent
// PRINTER_EVENT_INITIALIZE) before it returns, and the default DEVMODE that
// GetPrinter hands out and SetPrinter takes goes through that module's
// DrvConvertDevMode, as on Windows.
QZHOST_API HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
// Returns a handle that the caller must close with ClosePrinter, or NULL on failure.
QZHOST_API HANDLE WINAPI AddPrinterA(LPSTR pName, DWORD Level, LPBYTE pPrinter);
// Takes a handle opened with administer rights. It does not close that handle, so ClosePrinter is
// still required.
QZHOST_API BOOL WINAPI DeletePrinter(HANDLE hPrinter);
QZHOST_API BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// With Level 0, Command carries a control request such as pause or purge; with other levels it is
// 0. For level 2, start from the record GetPrinterW returned, change the fields needed and pass it
// back.
QZHOST_API BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
QZHOST_API BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Returns ERROR_MORE_DATA for a short buffer, unlike GetPrinter, which returns FALSE and sets the
// last error.
QZHOST_API DWORD WINAPI GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded);
QZHOST_API DWORD WINAPI SetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
// Key "PrinterDriverData" (or NULL/empty) is the store GetPrinterDataW reads.
QZHOST_API DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);

// The configuration module's services, as winspool calls them.
QZHOST_API LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode);
// With fMode 0 the return value is the byte size needed for the output DEVMODE, private part
// included. Allocate that much before asking for DM_OUT_BUFFER. A negative result is an error, so
// check it before using it as a size.
QZHOST_API LONG WINAPI DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
                                           PDEVMODEA pDevModeInput, DWORD fMode);
QZHOST_API LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                   PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput);
// Shows the printer's property sheet, in contrast to the document settings above.
QZHOST_API BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);
// Call it with pOutput NULL to learn the number of entries, then allocate and call again. It
// returns -1 on failure, which must not reach a size calculation. The LPWSTR type is only nominal:
// the real element type depends on fwCapability.
QZHOST_API int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode);
QZHOST_API int WINAPI DeviceCapabilitiesA(LPCSTR pDevice, LPCSTR pPort, WORD fwCapability, LPSTR pOutput,
                                          const DEVMODEA* pDevMode);

// Drivers. AddPrinterDriverEx takes level 3; with APD_COPY_ALL_FILES (or
// APD_COPY_NEW_FILES) it copies the files, named without a directory, from the
// printer-driver directory of the environment into its version folder.
QZHOST_API BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags);
// pDriverInfo points to a DRIVER_INFO_3A, passed as bytes because the record type follows from
// Level.
QZHOST_API BOOL WINAPI AddPrinterDriverExA(LPSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags);
// Removes the driver's record (its files stay); ERROR_PRINTER_DRIVER_IN_USE
// while a printer uses it, ERROR_UNKNOWN_PRINTER_DRIVER when there is none.
QZHOST_API BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName);
QZHOST_API BOOL WINAPI DeletePrinterDriverA(LPSTR pName, LPSTR pEnvironment, LPSTR pDriverName);
// Sized by the same two calls as GetPrinterW. A NULL environment stands for that of the caller.
QZHOST_API BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded);
// At level 1 the buffer receives a plain path string and not a record; cbBuf and *pcbNeeded are
// still in bytes.
QZHOST_API BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

// Jobs.
QZHOST_API BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// Opens the sequence StartDoc, StartPage, Write, EndPage, EndDoc. It returns the job id, and 0
// means failure, so the result is no plain TRUE or FALSE.
QZHOST_API DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
QZHOST_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
// Sends the bytes unchanged as part of the current document. Check *pcWritten as well as the
// return value, since it tells how much was taken.
QZHOST_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
QZHOST_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
// Completes the job. The handle stays open and can start another document.
QZHOST_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Drops the current document instead of completing it; use it when writing fails midway.
QZHOST_API BOOL WINAPI AbortPrinter(HANDLE hPrinter);

}  // extern "C"

#endif  // _WIN32
