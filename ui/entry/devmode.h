// The DEVMODE service of the user-interface driver and the printer data it
// writes: every export obtains the printer's settings through
// ProcessDevModeRequest.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "settings/records.h"

#include <memory>

// ProcessDevModeRequest flags beyond the DM_ mode bits (DM_COPY, DM_MODIFY).
constexpr DWORD DMS_COPY_SETTINGS = 0x1000;  // the whole DriverSettings record to the output
constexpr DWORD DMS_MERGE_INPUT = 0x2000;    // merge the input, as DM_MODIFY, without a DEVMODE copy

// Returns sizeof(DriverSettings) for flags 0, 1 on success and 0 when the
// work record cannot be allocated. The output holds a DriverDevMode for
// DM_COPY and a DriverSettings for DMS_COPY_SETTINGS; NULL skips the copies.
LONG ProcessDevModeRequest(void* output, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName, DWORD flags);

// "Private DevMode": the PrinterDataBlock of the record, as one value.
bool SavePrivateDevMode(const DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
bool SetPrinterDataValue(HANDLE hPrinter, LPCWSTR valueName, DWORD type, const void* data, DWORD size);
// "SPLUserModePrinterDriver": the text without its terminator.
bool SetUserModeDriverName(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR text);

// Level 1 opens with full access, level 2 and higher without defaults.
bool OpenPrinterForUi(LPCWSTR printerName, int level, HANDLE* handle);
bool ClosePrinterHandle(HANDLE handle);

// WM_DEVMODECHANGE to every top-level window, after settings were stored from a sheet.
void BroadcastDevModeChange(LPCWSTR printerName);

// Fixed global memory, freed with its owner.
struct GlobalMemoryFree {
  void operator()(void* block) const { GlobalFree(block); }
};
template <typename T>
using GlobalBlock = std::unique_ptr<T, GlobalMemoryFree>;

template <typename T>
GlobalBlock<T> AllocateBlock(UINT flags = GMEM_FIXED) {
  return GlobalBlock<T>(static_cast<T*>(GlobalAlloc(flags, sizeof(T))));
}

// A printer handle of the driver, closed with its owner.
class UiPrinter {
 public:
  UiPrinter() = default;
  UiPrinter(const UiPrinter&) = delete;
  UiPrinter& operator=(const UiPrinter&) = delete;
  ~UiPrinter() {
    if (handle_ != nullptr) ClosePrinterHandle(handle_);
  }
  bool Open(LPCWSTR printerName, int level) { return OpenPrinterForUi(printerName, level, &handle_); }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};
