// The printer communication library QZLIB.DLL: where it is, the replies it
// fills and the one way it is called. Each operation loads the library by its
// full path, resolves one export by its ANSI name, calls it once and frees it.
#pragma once

#include "platform/base.h"
#include "ui/sheet/context.h"

#include <cstddef>
#include <cstdint>

// How an operation on the library ended.
enum class CommResult {
  Ok,
  NoLibrary,  // the library did not load
  NoExport,   // the library lacks the export
  Failed,     // the export returned 0
};

// The reply of RtlGetModeComW: byte 3 is the printer's operation mode.
struct ModeReply {
  uint8_t Header[3];
  uint8_t Mode;
  uint8_t Rest[26];
};
static_assert(sizeof(ModeReply) == 30);
static_assert(offsetof(ModeReply, Mode) == 3);

// The reply of RtlGetVersionComW: 8-bit texts, not necessarily terminated.
struct VersionReply {
  char Firmware[16];
  char Font[8];
  uint8_t Rest[26];
};
static_assert(sizeof(VersionReply) == 50);
static_assert(offsetof(VersionReply, Font) == 16);

// One overlay of RtlGetOverlayInfoComW: two ASCII digits and a comment in
// code page 932, not necessarily terminated.
struct OverlayInfoEntry {
  char Key[2];
  char Comment[16];
};
static_assert(sizeof(OverlayInfoEntry) == 18);
static_assert(offsetof(OverlayInfoEntry, Comment) == 2);

constexpr int kOverlayInfoEntries = 99;
struct OverlayInfoReply {
  OverlayInfoEntry Entries[kOverlayInfoEntries];
};
static_assert(sizeof(OverlayInfoReply) == 1782);

// A query export: its name, the size of the buffer it is given and the byte
// the buffer holds before the call.
struct CommQuery {
  const char* exportName;
  DWORD size;
  uint8_t fill;
};
constexpr CommQuery kModeQuery = {"RtlGetModeComW", sizeof(ModeReply), 0xFF};
constexpr CommQuery kVersionQuery = {"RtlGetVersionComW", sizeof(VersionReply), 0};
constexpr CommQuery kOverlayQuery = {"RtlGetOverlayInfoComW", sizeof(OverlayInfoReply), 0};

constexpr char kClearOverlaysExport[] = "RtlSetOverlayClearComW";
constexpr char kWritePrinterExport[] = "RtlWritePrinterExW";

// The exports' types: the printer name first, non-zero for success.
typedef DWORD(WINAPI* CommQueryProc)(LPCWSTR printer, LPBYTE buffer, DWORD size, LPDWORD sizeInOut, LPDWORD status);
typedef DWORD(WINAPI* CommClearProc)(LPCWSTR printer);
typedef DWORD(WINAPI* CommWriteProc)(LPCWSTR printer, LPCWSTR document, LPBYTE data, DWORD size, LPDWORD count);

// The system directory, a backslash and "QZLIB.DLL", in the context's module
// path buffer; the buffer is returned.
const WCHAR* GetCommLibraryPath(SheetContext* context);

// Asks the sheet's printer: the buffer (query.size bytes) is pre-filled and
// then filled by the export.
CommResult QueryPrinter(SheetContext* context, const CommQuery& query, void* buffer);
// Deletes every overlay stored in the sheet's printer.
CommResult ClearPrinterOverlayStore(SheetContext* context);
// Sends data to the sheet's printer as one document named document.
CommResult SendToPrinter(SheetContext* context, LPCWSTR document, const void* data, DWORD size);
