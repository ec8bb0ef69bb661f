// Printer-data access and the spooler queries the drivers make about their
// printer, its driver and its jobs.
#include "settings/printer_data.h"

#include "settings/devmode.h"
#include "settings/owned.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"

#include <cstring>

// Answers single questions about a printer, its driver or a job by fetching a whole spooler record
// and copying one member into the caller's buffer. GetPrinterItem zeroes that buffer and picks a
// helper by selector; the helper runs QuerySpooler, checks that the record came back, and copies
// text, attributes or a DEVMODE out. The members point into the fetched block, so each copy is
// made before the block goes out of scope. The sizes pinned here hold for 8-byte pointers and
// serve as the minimum a record must reach before its fields are read.
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(sizeof(PRINTER_INFO_4W) == 24);
static_assert(sizeof(PRINTER_INFO_5W) == 32);
// One DWORD padded to 8 bytes plus nine pointers: 8 + 72 = 80.
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(sizeof(JOB_INFO_1W) == 96);

namespace {

// Most records fit a block of this size, so one spooler call usually does.
constexpr DWORD kFirstBlockSize = 2048;

// One spooler query in the two-call protocol: asked into a first block, and
// when that is short, again into one of the size the spooler needs. The block
// holds at least minimum bytes; empty when any step fails. *size, when asked
// for, receives the size of the record in the block.
template <typename Query>
OwnedGlobal<BYTE> QuerySpooler(Query query, DWORD minimum, DWORD* size = nullptr) {
  OwnedGlobal<BYTE> block = AllocOwnedGlobal<BYTE>(kFirstBlockSize);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Starts at zero so that a query which fails without reporting a size is caught by the minimum
  // test below.
  DWORD needed = 0;
  if (query(block.get(), kFirstBlockSize, &needed)) {
    // A success is believed only if its reported size covers the fixed structure and fits the
    // block; a count of 100 for a 136-byte PRINTER_INFO_2W is refused.
    if (needed < minimum || needed > kFirstBlockSize) return nullptr;
    if (size != nullptr) *size = needed;
    return block;
  }
  // Only a short buffer earns a second call. A needed size below the minimum could not hold the
  // fixed fields, so it ends the query too.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < minimum) return nullptr;
  block = AllocOwnedGlobal<BYTE>(needed);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD again = 0;
  // There is no third attempt: if the record has grown since the first call, the query fails.
  if (!query(block.get(), needed, &again)) return nullptr;
  // Reports the size that was allocated, so a caller checking pointers against it stays within the
  // block.
  if (size != nullptr) *size = needed;
  return block;
}

// Binds the handle and level for GetPrinterW. Inside the lambda, size is a byte count and hides
// the outer pointer of the same name.
OwnedGlobal<BYTE> QueryPrinter(HANDLE hPrinter, DWORD level, DWORD minimum, DWORD* size = nullptr) {
  return QuerySpooler(
      [&](BYTE* buffer, DWORD size, DWORD* needed) { return GetPrinterW(hPrinter, level, buffer, size, needed); },
      minimum, size);
}

// The printer's DEVMODE lies inside the block the spooler filled; it is copied
// only when its own sizes keep it there.
bool CopyPrinterDevMode(const BYTE* block, DWORD blockSize, const DEVMODEW* devmode, void* buffer, DWORD size) {
  const BYTE* start = reinterpret_cast<const BYTE*>(devmode);
  // A pointer before the block, or at or past its end, is refused before anything is read through
  // it.
  if (devmode == nullptr || start < block || start >= block + blockSize) return false;
  // The limit passed is what remains of the block after the DEVMODE's start: at offset 2000 in a
  // 3000-byte block, that is 1000 bytes. Zero means the record is rejected.
  size_t length = DevModeReadableSize(devmode, (size_t)(block + blockSize - start));
  if (length == 0) return false;
  // Copies the smaller of the two sizes. A 520-byte DEVMODE asked into 220 bytes gives its first
  // 220, and a shorter one leaves the rest of the buffer as the caller zeroed it.
  memcpy(buffer, devmode, length < size ? length : size);
  return true;
}

// Copies a member text into the caller's zeroed buffer of size bytes, leaving
// room for the terminator.
bool CopyMemberText(void* buffer, DWORD size, LPCWSTR text) {
  if (text == nullptr || size < sizeof(WCHAR)) return false;
  // The capacity is in characters and rounds down, so an odd byte count such as 65 gives 32.
  WideCopy(static_cast<WCHAR*>(buffer), size / sizeof(WCHAR), text);
  return true;
}

bool CopyAttributes(void* buffer, DWORD size, DWORD attributes) {
  if (size < sizeof(DWORD)) return false;
  // memcpy, because the caller's untyped buffer need not be aligned for a DWORD.
  memcpy(buffer, &attributes, sizeof(attributes));
  return true;
}

// Serves the selectors answered by PRINTER_INFO_2W. A selector added to the matching group in
// GetPrinterItem needs a case here as well, or it ends in the default and returns false.
bool GetPrinterInfo2Item(HANDLE hPrinter, void* buffer, DWORD size, int selector) {
  DWORD blockSize = 0;
  // The block size is asked for because the DEVMODE case has to prove that its pointer lies inside
  // the block.
  OwnedGlobal<BYTE> block = QueryPrinter(hPrinter, 2, sizeof(PRINTER_INFO_2W), &blockSize);
  if (block == nullptr) return false;
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
  bool ok = false;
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
      ok = CopyPrinterDevMode(block.get(), blockSize, info->pDevMode, buffer, size);
      break;
    default:
      break;
  }
  return ok;
}

bool GetAttributesItem(HANDLE hPrinter, void* buffer, DWORD size, DWORD level) {
  // Tested before the query, so a buffer that is too small costs no spooler call.
  if (size < sizeof(DWORD)) return false;
  // The minimum follows the level, since the two structures differ in size: 24 bytes for level 4
  // and 32 for level 5.
  DWORD minimum = level == 4 ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_5W);
  OwnedGlobal<BYTE> block = QueryPrinter(hPrinter, level, minimum);
  if (block == nullptr) return false;
  DWORD attributes = level == 4 ? reinterpret_cast<const PRINTER_INFO_4W*>(block.get())->Attributes
                                : reinterpret_cast<const PRINTER_INFO_5W*>(block.get())->Attributes;
  return CopyAttributes(buffer, size, attributes);
}

bool GetDriverInfo3Item(HANDLE hPrinter, void* buffer, DWORD size, int selector) {
  OwnedGlobal<BYTE> block =
      QuerySpooler([&](BYTE* out, DWORD outSize,
                       DWORD* needed) { return GetPrinterDriverW(hPrinter, nullptr, 3, out, outSize, needed); },
                   sizeof(DRIVER_INFO_3W));
  if (block == nullptr) return false;
  const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.get());
  // Anything but kItemHelpFile yields the data file; GetPrinterItem passes just these two
  // selectors.
  return CopyMemberText(buffer, size, selector == kItemHelpFile ? info->pHelpFile : info->pDataFile);
}

}  // namespace

bool ReadPrinterData(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR valueName, void* buffer, DWORD size, DWORD* needed) {
  DWORD type = 0;
  DWORD stored = 0;
  DWORD status =
      GetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size, &stored);
  // Written before the status is looked at, so a caller whose buffer was too small still learns
  // the size.
  if (needed != nullptr) *needed = stored;
  return status == ERROR_SUCCESS;
}

// The graphics driver stores only binary values, whatever type is passed.
bool SetPrinterDataBinary(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR valueName, DWORD type, const void* data,
                          DWORD size) {
  DWORD status = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), REG_BINARY,
                                 static_cast<LPBYTE>(const_cast<void*>(data)), size);
  return status == ERROR_SUCCESS;
}

// size is in bytes although buffer is a WCHAR pointer; MAX_PATH characters are passed as MAX_PATH
// * sizeof(WCHAR).
bool GetDriverDirectory(WCHAR* buffer, DWORD size) {
  if (buffer == nullptr) return false;
  memset(buffer, 0, size);
  // Null server and environment mean the local machine and its current environment. The block
  // holds a bare string rather than a structure, so the minimum is one character.
  OwnedGlobal<BYTE> block =
      QuerySpooler([&](BYTE* out, DWORD outSize,
                       DWORD* needed) { return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, out, outSize, needed); },
                   sizeof(WCHAR));
  if (block == nullptr) return false;
  return CopyMemberText(buffer, size, reinterpret_cast<const WCHAR*>(block.get()));
}

bool GetDriverVersionDirectory(WCHAR* buffer, DWORD size) {
  if (!GetDriverDirectory(buffer, size)) return false;
  size_t length = WideLength(buffer);
  // Three more characters are needed: the backslash, the digit and the terminator. A 10-character
  // directory therefore needs room for 13, or 26 bytes.
  if (length + 3 > size / sizeof(WCHAR)) {
    // Clears the directory already written, so a failed call does not leave a path without its
    // version folder.
    memset(buffer, 0, size);
    return false;
  }
  buffer[length] = '\\';
  buffer[length + 1] = '3';
  buffer[length + 2] = 0;
  return true;
}

bool GetPrinterItem(HANDLE hPrinter, LPCWSTR printerName, void* buffer, DWORD size, int selector) {
  if (buffer == nullptr) return false;
  // Done before the selector is examined, so an unknown selector or a failed query leaves zeros
  // instead of old contents.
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
    // Three selector values share one answer, the directory ending in \3.
    case kItemDriverVersionDirectory:
    case kItemDriverVersionDirectory3:
    case kItemDriverVersionDirectory100:
      return GetDriverVersionDirectory(static_cast<WCHAR*>(buffer), size);
    case kItemHelpFile:
    case kItemDataFile:
      return GetDriverInfo3Item(hPrinter, buffer, size, selector);
    default:
      return false;
  }
}

bool GetJobDocumentName(HANDLE hPrinter, LPCWSTR ignored, DWORD jobId, WCHAR* out) {
  if (out == nullptr) return false;
  // No size is passed, so out must have room for MAX_PATH characters; they are cleared even when
  // the job is not found.
  memset(out, 0, MAX_PATH * sizeof(WCHAR));
  OwnedGlobal<BYTE> block = QuerySpooler(
      [&](BYTE* buffer, DWORD size, DWORD* needed) { return GetJobW(hPrinter, jobId, 1, buffer, size, needed); },
      sizeof(JOB_INFO_1W));
  if (block == nullptr) return false;
  return CopyMemberText(out, MAX_PATH * sizeof(WCHAR), reinterpret_cast<const JOB_INFO_1W*>(block.get())->pDocument);
}
