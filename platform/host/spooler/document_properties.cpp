// The calls winspool makes into a printer's configuration module for an
// application: DocumentPropertiesW, AdvancedDocumentPropertiesW,
// PrinterProperties and DeviceCapabilitiesW. Sheets shown to the user go
// through compstui's CommonPropertySheetUIW, loaded at the moment of use.
#include "spooler/spooler_internal.h"

#include "platform/ddiui.h"

namespace qzspool {
namespace {

// A printer handle the call opened itself, closed when the call ends.
class OwnedPrinter {
 public:
  OwnedPrinter() = default;
  // A copy would hold the same handle and close it a second time, so copying is ruled out.
  OwnedPrinter(const OwnedPrinter&) = delete;
  OwnedPrinter& operator=(const OwnedPrinter&) = delete;
  ~OwnedPrinter() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  bool Open(LPCWSTR name) {
    // OpenPrinterW takes a writable string, so it gets a local copy of the name.
    WString text = FromWide(name);
    return OpenPrinterW(text.data(), &handle_, nullptr) != FALSE;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// The printer of a handle, with whether it was opened to administer.
bool PrinterOfHandle(HANDLE hPrinter, WString* printer, bool* administer) {
  // The name is copied out, so callers can go on to load the driver's module without holding on to
  // the PrinterHandle.
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
           PrinterHandle* h = FindHandle(hPrinter);
           if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
           *printer = h->printer;
           // Callers that don't care about the access pass NULL; only PrinterProperties asks.
           if (administer != nullptr) *administer = (h->access & PRINTER_ACCESS_ADMINISTER) != 0;
           return TRUE;
         }) != FALSE;
}

// A module held for one scope. A failed load leaves module_ NULL and Find then returns NULL, so
// users need to test only the entry they look up.
class Library {
 public:
  explicit Library(const char16_t* name) : module_(LoadLibraryW(name)) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  FARPROC Find(const char* name) const { return module_ != nullptr ? GetProcAddress(module_, name) : nullptr; }

 private:
  HMODULE module_;
};

// A sheet through compstui; -1 when compstui or its entry cannot be found.
LONG ShowSheet(HWND hWnd, PFNPROPSHEETUI callback, LPARAM header, DWORD* result) {
  // The local keeps compstui loaded until show has returned; it is freed on the way out.
  Library compstui(u"compstui.dll");
  auto show =
      reinterpret_cast<PFN_CommonPropertySheetUIW>(reinterpret_cast<void*>(compstui.Find("CommonPropertySheetUIW")));
  if (show == nullptr) return -1;
  // The header travels as the LPARAM through compstui to the driver's callback. Callers treat
  // every negative result as failure, both the -1 above and compstui's own negative codes.
  return show(hWnd, callback, header, result);
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

// Resolves the printer, loads its configuration module and hands the driver one header holding
// both DEVMODE pointers and the mode. Failures before the driver is reached return -1.
QZHOST_API LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                           PDEVMODEW pDevModeInput, DWORD fMode) {
  return Unlocked<LONG>(-1, [&]() -> LONG {
    // Declared before the module so that it is destroyed after it: the driver is unloaded first,
    // and only then is the handle it was given closed.
    OwnedPrinter owned;
    if (hPrinter == nullptr) {
      if (!owned.Open(pDeviceName)) return -1;
      hPrinter = owned.get();
    }
    WString printer;
    if (!PrinterOfHandle(hPrinter, &printer, nullptr)) return -1;
    ConfigModule module;
    if (!module.Load(printer)) return -1;
    // The driver sees the caller's spelling of the device when there is one, otherwise the name
    // behind the handle. The header points into this string, so it must outlive the call.
    WString device = pDeviceName != nullptr ? FromWide(pDeviceName) : printer;
    auto sheets = module.Find<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
    if (sheets == nullptr) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return -1;
    }
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = device.data();
    header.pdmIn = pDevModeInput;
    header.pdmOut = pDevModeOutput;
    header.fMode = fMode;
    // With a prompt the driver's entry is not called here but by compstui, as the sheet's
    // callback. Any outcome other than CPSUI_OK counts as a cancel.
    if ((fMode & DM_PROMPT) != 0) {
      DWORD result = 0;
      if (ShowSheet(hWnd, sheets, (LPARAM)&header, &result) < 0) return -1;
      return result == CPSUI_OK ? IDOK : IDCANCEL;
    }
    // A NULL first argument tells the driver that no sheet is being built and only the header is
    // to be processed.
    LONG result = sheets(nullptr, (LPARAM)&header);
    // The size query answers with the size the driver put into the header.
    if (fMode == 0 && result > 0) return (LONG)header.cbOut;
    // Zero or negative answers to the size query, and the results of the other modes, pass through
    // unchanged.
    return result;
  });
}

QZHOST_API LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                   PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput) {
  // DM_MODIFY makes the driver start from the input DEVMODE, so it is set only when there is one.
  DWORD mode = DM_PROMPT | DM_COPY | DM_ADVANCED | (pDevModeInput != nullptr ? DM_MODIFY : 0);
  LONG result = DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, mode);
  // Cancel (2) and failure (-1) both become 0 here.
  return result == IDOK ? 1 : 0;
}

QZHOST_API BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  return Unlocked<BOOL>(FALSE, [&]() -> BOOL {
    WString printer;
    bool administer = false;
    if (!PrinterOfHandle(hPrinter, &printer, &administer)) return FALSE;
    ConfigModule module;
    if (!module.Load(printer)) return FALSE;
    auto sheets = module.Find<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
    if (sheets == nullptr) return Fail(ERROR_PROC_NOT_FOUND);
    DEVICEPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    // Without administer access the sheet still opens, but the flag tells the driver that the user
    // may not change the settings.
    header.Flags = administer ? 0 : DPS_NOPERMISSION;
    header.hPrinter = hPrinter;
    header.pszPrinterName = printer.data();
    DWORD result = 0;
    if (ShowSheet(hWnd, sheets, (LPARAM)&header, &result) < 0) return FALSE;
    // A cancelled sheet returns FALSE just as a failed one does.
    return result == CPSUI_OK ? TRUE : FALSE;
  });
}

// Opens the device by name for this one call and returns the driver's answer as it is. pPort is
// not used.
QZHOST_API int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode) {
  return Unlocked<int>(-1, [&]() -> int {
    OwnedPrinter owned;
    if (!owned.Open(pDevice)) return -1;
    WString printer;
    if (!PrinterOfHandle(owned.get(), &printer, nullptr)) return -1;
    ConfigModule module;
    if (!module.Load(printer)) return -1;
    auto caps = module.Find<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
    if (caps == nullptr) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return -1;
    }
    WString device = FromWide(pDevice);
    // The driver's entry takes non-const pointers, hence the local copy of the name and the cast
    // on the DEVMODE.
    return (int)caps(owned.get(), device.data(), fwCapability, pOutput, const_cast<PDEVMODEW>(pDevMode));
  });
}

}  // extern "C"
