// Printer data: GetPrinterDataW and SetPrinterDataW over the printer's
// "PrinterDriverData" registry key, so that the spooler calls and direct
// registry reads see one store.
#include "spooler/spooler_internal.h"

namespace qzspool {
namespace {

WString PrinterDataKeyPath(const WString& printer) { return PrinterKeyPath(printer) + u"\\" + kPrinterDataKey; }

// A key of the printer's own key: components that are not empty, "." or ".."
// never lead outside it. An empty key name is the printer-data store.
bool PrinterSubkeyPath(const WString& printer, const WString& keyName, WString* out) {
  if (keyName.empty()) {
    *out = PrinterDataKeyPath(printer);
    return true;
  }
  size_t start = 0;
  while (start <= keyName.size()) {
    size_t end = keyName.find(u'\\', start);
    if (end == WString::npos) end = keyName.size();
    WString part = keyName.substr(start, end - start);
    if (part.empty() || part == u"." || part == u".." || part.find(u'/') != WString::npos) return false;
    start = end + 1;
  }
  *out = PrinterKeyPath(printer) + u"\\" + keyName;
  return true;
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded) {
  return GetPrinterDataExW(hPrinter, kPrinterDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

QZHOST_API DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return GuardedStatus([&]() -> DWORD {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return ERROR_INVALID_HANDLE;
    if (pcbNeeded == nullptr) return RPC_X_NULL_REF_POINTER;
    if (pValueName == nullptr) return ERROR_INVALID_PARAMETER;
    WString keyPath;
    if (!PrinterSubkeyPath(h->printer, FromWide(pKeyName), &keyPath)) return ERROR_INVALID_PARAMETER;
    RegKey key;
    LSTATUS rc = key.Open(HKEY_LOCAL_MACHINE, keyPath, KEY_READ);
    if (rc != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    DWORD size = 0;
    rc = RegQueryValueExW(key.get(), pValueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return (DWORD)rc;
    // The value's type and size come back whatever its type, also when the
    // caller's buffer is too small for it.
    if (pType != nullptr) *pType = type;
    *pcbNeeded = size;
    if (size > nSize) return ERROR_MORE_DATA;
    if (size == 0) return ERROR_SUCCESS;
    if (pData == nullptr) return ERROR_INVALID_PARAMETER;
    DWORD got = nSize;
    rc = RegQueryValueExW(key.get(), pValueName, nullptr, &type, pData, &got);
    if (rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS) *pcbNeeded = got;  // changed by another process meanwhile
    if (rc == ERROR_SUCCESS && pType != nullptr) *pType = type;
    return (DWORD)rc;
  });
}

QZHOST_API DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return GuardedStatus([&]() -> DWORD {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return ERROR_INVALID_HANDLE;
    // Changing a printer needs a handle opened for administration.
    if ((h->access & PRINTER_ACCESS_ADMINISTER) == 0) return ERROR_ACCESS_DENIED;
    if (pValueName == nullptr || (pData == nullptr && cbData != 0)) return ERROR_INVALID_PARAMETER;
    RegKey key;
    LSTATUS rc = key.Create(HKEY_LOCAL_MACHINE, PrinterDataKeyPath(h->printer), KEY_ALL_ACCESS);
    if (rc != ERROR_SUCCESS) return (DWORD)rc;
    return (DWORD)RegSetValueExW(key.get(), pValueName, 0, Type, pData, cbData);
  });
}

}  // extern "C"
