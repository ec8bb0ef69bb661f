// ProcessDevModeRequest: the printer's stored settings, merged with a caller's
// DEVMODE, handed out as the driver's DEVMODE or as the whole settings record;
// and the printer data the user interface writes outside its pages.
#include "ui/entry/devmode.h"

#include "platform/broadcast.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/devmode.h"

#include <cstring>

namespace {

const WCHAR kPrivateDevMode[] = WSTR("Private DevMode");
const WCHAR kUserModeDriverName[] = WSTR("SPLUserModePrinterDriver");

// How long the settings-change broadcast waits for each window.
constexpr UINT kBroadcastTimeoutMs = 300;

// A caller's DEVMODE of an older, shorter layout gets its own layout back:
// its public part as it came and its private part, at most this driver's size.
void CopyCallerLayout(void* output, const DEVMODEW* input) {
  BYTE* out = static_cast<BYTE*>(output);
  const BYTE* in = reinterpret_cast<const BYTE*>(input);
  WORD extra = input->dmDriverExtra < kDevModeDriverExtra ? input->dmDriverExtra : kDevModeDriverExtra;
  memcpy(out, in, input->dmSize);
  memcpy(out + input->dmSize, in + input->dmSize, extra);
  memcpy(out + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof(extra));
}

}  // namespace

LONG ProcessDevModeRequest(void* output, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName, DWORD flags) {
  if (flags == 0) return sizeof(DriverSettings);
  GlobalBlock<DriverSettings> work = AllocateBlock<DriverSettings>();
  if (work == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  bool merge = (flags & (DM_MODIFY | DMS_MERGE_INPUT)) != 0 && input != nullptr;
  // Load, check and merge exactly as the graphics driver does for its PDEV.
  if (!GetDriverSettings(work.get(), merge ? input : nullptr, hPrinter, printerName)) return 0;
  if ((flags & DM_COPY) != 0 && output != nullptr) {
    if (merge && input->dmSize < work->DevMode.dm.dmSize) {
      CopyCallerLayout(output, input);
    } else {
      memcpy(output, &work->DevMode, sizeof(DriverDevMode));
    }
  }
  if ((flags & DMS_COPY_SETTINGS) != 0 && output != nullptr) memcpy(output, work.get(), sizeof(DriverSettings));
  return 1;
}

bool SavePrivateDevMode(const DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName) {
  return SetPrinterDataValue(hPrinter, kPrivateDevMode, REG_BINARY, &settings->Printer, sizeof(settings->Printer));
}

bool SetPrinterDataValue(HANDLE hPrinter, LPCWSTR valueName, DWORD type, const void* data, DWORD size) {
  return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), type, static_cast<LPBYTE>(const_cast<void*>(data)),
                         size) == ERROR_SUCCESS;
}

bool SetUserModeDriverName(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR text) {
  return SetPrinterDataValue(hPrinter, kUserModeDriverName, REG_SZ, text, (DWORD)(WideLength(text) * sizeof(WCHAR)));
}

bool OpenPrinterForUi(LPCWSTR printerName, int level, HANDLE* handle) {
  *handle = nullptr;
  if (level <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  PRINTER_DEFAULTSW fullAccess = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW(const_cast<LPWSTR>(printerName), handle, level == 1 ? &fullAccess : nullptr) != FALSE;
}

bool ClosePrinterHandle(HANDLE handle) { return ClosePrinter(handle) != FALSE; }

void BroadcastDevModeChange(LPCWSTR printerName) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, (LPARAM)printerName, SMTO_ABORTIFHUNG, kBroadcastTimeoutMs,
                      &result);
}
