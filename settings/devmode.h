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

// Bits of the CheckDevMode result; 0 means the DEVMODE is acceptable.
constexpr DWORD kDevModeBadSpecVersion = 0x01;    // dmSpecVersion is not DM_SPECVERSION
constexpr DWORD kDevModeBadDriverVersion = 0x02;  // dmDriverVersion is not kDriverVersion
constexpr DWORD kDevModeBadSize = 0x04;           // dmSize is not sizeof(DEVMODEW)
constexpr DWORD kDevModeBadDriverExtra = 0x08;    // dmDriverExtra is not kDevModeDriverExtra
constexpr DWORD kDevModeBadSignature = 0x10;      // no kDevModeSignature at the end of the private part
constexpr DWORD kDevModeOtherPrinter = 0x20;      // dmDeviceName names another printer
constexpr DWORD kDevModeAllBad = kDevModeBadSpecVersion | kDevModeBadDriverVersion | kDevModeBadSize |
                                 kDevModeBadDriverExtra | kDevModeBadSignature | kDevModeOtherPrinter;

// Stored values of the DriverDevMode options (Orient takes DMORIENT_*).
constexpr int16_t kOverlayNone = 0;            // Overlay: normal printing
constexpr int16_t kOverlayRecall = 1;          // Overlay: recall overlay CallKey
constexpr int16_t kOverlayStore = 2;           // Overlay: store the page as overlay SaveKey
constexpr int16_t kDoubleSided = 1;            // Double: two pages per label (ESC "AS1")
constexpr int16_t kSingleSided = 2;            // Double: normal printing (ESC "AS2")
constexpr int16_t kEndCutOn = 1;               // EndCut: cut once more at the end of the job
constexpr int16_t kEndTearOn = 1;              // EndTear: tear-off feed at the end of the job
constexpr int16_t kSpeedPrinterSetting = 255;  // PrintSpeed: the printer's own speed
constexpr int16_t kColorTextGray = 1;          // ColorText: colours print as gray levels
constexpr int16_t kColorTextBlackWhite = 0;
constexpr int16_t kPositionByPrintableArea = 0;  // Position: the printable-area offset applies
constexpr int16_t kStatusProtocolDefault = 2;    // PRO: the printer's default status protocol

// "PRO" and "SyncPrint" under the printer's PrinterDriverData key, and their copies in the DEVMODE.
constexpr int16_t kStatusProtocolStatus5 = 0;     // PRO: Status5 without a block check character
constexpr int16_t kStatusProtocolStatus5Bcc = 1;  // PRO: Status5 with a block check character
constexpr int16_t kSyncPrintOff = 0;              // SYNC: jobs go to the printer without waiting
constexpr int16_t kSyncPrintOn = 1;               // SYNC: each job is confirmed before the next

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

// MoveMode: the printer's feed movement, following Mecha.
constexpr int16_t kMoveModeContinuous = 0;
constexpr int16_t kMoveModeTearOff = 1;
constexpr int16_t kMoveModeCutter = 2;
constexpr int16_t kMoveModeCutWhilePrinting = 11;
