// Printer-data access and the spooler queries the drivers make about their
// printer, its driver and its jobs.
#include "settings/printer_data.h"

#include "settings/devmode.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"

#include <cstring>

static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(sizeof(PRINTER_INFO_4W) == 24);
static_assert(sizeof(PRINTER_INFO_5W) == 32);
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(sizeof(JOB_INFO_1W) == 96);

namespace {

// One spooler query in the two-call protocol: ask for the size, allocate it,
// ask again. The block (at least minimum bytes) belongs to the caller, who
// frees it with GlobalFree; NULL when any step fails. *size, when asked for,
// receives the block's size.
template <typename Query>
BYTE* QuerySpooler(Query query, DWORD minimum, DWORD* size = nullptr) {
  DWORD needed = 0;
  if (query(nullptr, 0, &needed)) return nullptr;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < minimum) return nullptr;
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD again = 0;
  if (!query(block, needed, &again)) {
    GlobalFree(block);
    return nullptr;
  }
  if (size != nullptr) *size = needed;
  return block;
}

BYTE* QueryPrinter(HANDLE hPrinter, DWORD level, DWORD minimum, DWORD* size = nullptr) {
  return QuerySpooler(
      [&](BYTE* buffer, DWORD size, DWORD* needed) { return GetPrinterW(hPrinter, level, buffer, size, needed); },
      minimum, size);
}

// The printer's DEVMODE lies inside the block the spooler filled; it is copied
// only when its own sizes keep it there.
BOOL CopyPrinterDevMode(const BYTE* block, DWORD blockSize, const DEVMODEW* devmode, void* buffer, DWORD size) {
  const BYTE* start = reinterpret_cast<const BYTE*>(devmode);
  if (devmode == nullptr || start < block || start >= block + blockSize) return FALSE;
  size_t length = DevModeReadableSize(devmode, (size_t)(block + blockSize - start));
  if (length == 0) return FALSE;
  memcpy(buffer, devmode, length < size ? length : size);
  return TRUE;
}

// Copies a member text into the caller's zeroed buffer of size bytes, leaving
// room for the terminator.
BOOL CopyMemberText(void* buffer, DWORD size, LPCWSTR text) {
  if (text == nullptr || size < sizeof(WCHAR)) return FALSE;
  WideCopy(static_cast<WCHAR*>(buffer), size / sizeof(WCHAR), text);
  return TRUE;
}

BOOL CopyAttributes(void* buffer, DWORD size, DWORD attributes) {
  if (size < sizeof(DWORD)) return FALSE;
  memcpy(buffer, &attributes, sizeof(attributes));
  return TRUE;
}

BOOL GetPrinterInfo2Item(HANDLE hPrinter, void* buffer, DWORD size, int selector) {
  DWORD blockSize = 0;
  BYTE* block = QueryPrinter(hPrinter, 2, sizeof(PRINTER_INFO_2W), &blockSize);
  if (block == nullptr) return FALSE;
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(block);
  BOOL ok = FALSE;
  switch (selector) {
    case kItemDriverName:
    case kItemDriverName11:
      ok = CopyMemberText(buffer, size, info->pDriverName);
      break;
    case kItemPrintProcessor:
      ok = CopyMemberText(buffer, size, info->pPrintProcessor);
      break;
    case kItemPortName:
      ok = CopyMemberText(buffer, size, info->pPortName);
      break;
    case kItemPrinterName:
      ok = CopyMemberText(buffer, size, info->pPrinterName);
      break;
    case kItemAttributes2:
      ok = CopyAttributes(buffer, size, info->Attributes);
      break;
    case kItemDevMode:
      ok = CopyPrinterDevMode(block, blockSize, info->pDevMode, buffer, size);
      break;
    default:
      break;
  }
  GlobalFree(block);
  return ok;
}

BOOL GetAttributesItem(HANDLE hPrinter, void* buffer, DWORD size, DWORD level) {
  if (size < sizeof(DWORD)) return FALSE;
  DWORD minimum = level == 4 ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_5W);
  BYTE* block = QueryPrinter(hPrinter, level, minimum);
  if (block == nullptr) return FALSE;
  DWORD attributes = level == 4 ? reinterpret_cast<const PRINTER_INFO_4W*>(block)->Attributes
                                : reinterpret_cast<const PRINTER_INFO_5W*>(block)->Attributes;
  GlobalFree(block);
  return CopyAttributes(buffer, size, attributes);
}

BOOL GetDriverInfo3Item(HANDLE hPrinter, void* buffer, DWORD size, int selector) {
  BYTE* block =
      QuerySpooler([&](BYTE* out, DWORD outSize,
                       DWORD* needed) { return GetPrinterDriverW(hPrinter, nullptr, 3, out, outSize, needed); },
                   sizeof(DRIVER_INFO_3W));
  if (block == nullptr) return FALSE;
  const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(block);
  BOOL ok = CopyMemberText(buffer, size, selector == kItemHelpFile ? info->pHelpFile : info->pDataFile);
  GlobalFree(block);
  return ok;
}

}  // namespace

BOOL ReadPrinterData(HANDLE hPrinter, LPCWSTR ignored, LPCWSTR valueName, void* buffer, DWORD size, DWORD* needed) {
  DWORD type = 0;
  DWORD stored = 0;
  DWORD status =
      GetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size, &stored);
  if (needed != nullptr) *needed = stored;
  return status == ERROR_SUCCESS;
}

// The graphics driver stores only binary values, whatever type is passed.
BOOL SetPrinterDataBinary(HANDLE hPrinter, LPCWSTR ignored, LPCWSTR valueName, DWORD type, const void* data,
                          DWORD size) {
  DWORD status = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), REG_BINARY,
                                 static_cast<LPBYTE>(const_cast<void*>(data)), size);
  return status == ERROR_SUCCESS;
}

BOOL GetDriverDirectory(WCHAR* buffer, DWORD size) {
  if (buffer == nullptr) return FALSE;
  memset(buffer, 0, size);
  BYTE* block =
      QuerySpooler([&](BYTE* out, DWORD outSize,
                       DWORD* needed) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, out, outSize, needed); },
                   sizeof(WCHAR));
  if (block == nullptr) return FALSE;
  BOOL ok = CopyMemberText(buffer, size, reinterpret_cast<const WCHAR*>(block));
  GlobalFree(block);
  return ok;
}

BOOL GetDriverVersionDirectory(WCHAR* buffer, DWORD size) {
  if (!GetDriverDirectory(buffer, size)) return FALSE;
  size_t length = WideLength(buffer);
  if (length + 3 > size / sizeof(WCHAR)) {
    memset(buffer, 0, size);
    return FALSE;
  }
  buffer[length] = '\\';
  buffer[length + 1] = '3';
  buffer[length + 2] = 0;
  return TRUE;
}

BOOL GetPrinterItem(HANDLE hPrinter, LPCWSTR ignored, void* buffer, DWORD size, int selector) {
  if (buffer == nullptr) return FALSE;
  memset(buffer, 0, size);
  switch (selector) {
    case kItemDriverName:
    case kItemDriverName11:
    case kItemPrintProcessor:
    case kItemDevMode:
    case kItemPortName:
    case kItemAttributes2:
    case kItemPrinterName:
      return GetPrinterInfo2Item(hPrinter, buffer, size, selector);
    case kItemAttributes4:
      return GetAttributesItem(hPrinter, buffer, size, 4);
    case kItemAttributes5:
      return GetAttributesItem(hPrinter, buffer, size, 5);
    case kItemDriverDirectory:
      return GetDriverDirectory(static_cast<WCHAR*>(buffer), size);
    case kItemDriverVersionDirectory:
    case kItemDriverVersionDirectory3:
    case kItemDriverVersionDirectory100:
      return GetDriverVersionDirectory(static_cast<WCHAR*>(buffer), size);
    case kItemHelpFile:
    case kItemDataFile:
      return GetDriverInfo3Item(hPrinter, buffer, size, selector);
    default:
      return FALSE;
  }
}

BOOL GetJobDocumentName(HANDLE hPrinter, LPCWSTR ignored, DWORD jobId, WCHAR* out) {
  if (out == nullptr) return FALSE;
  memset(out, 0, MAX_PATH * sizeof(WCHAR));
  BYTE* block = QuerySpooler(
      [&](BYTE* buffer, DWORD size, DWORD* needed) { return GetJobW(hPrinter, jobId, 1, buffer, size, needed); },
      sizeof(JOB_INFO_1W));
  if (block == nullptr) return FALSE;
  BOOL ok = CopyMemberText(out, MAX_PATH * sizeof(WCHAR), reinterpret_cast<const JOB_INFO_1W*>(block)->pDocument);
  GlobalFree(block);
  return ok;
}
