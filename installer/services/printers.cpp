// Driver and printer wrappers.
#include "installer/services/printers.h"

#include "afx/cstring.h"
#include "installer/services/environment.h"

#include <cstring>

namespace {

// PRINTER_ATTRIBUTE_RAW_ONLY | _ENABLE_BIDI | _DO_COMPLETE_FIRST | _LOCAL.
constexpr DWORD kLocalPrinterAttributes = PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_ENABLE_BIDI |
                                          PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST | PRINTER_ATTRIBUTE_LOCAL;
// The flags add up as 0x1000 + 0x0800 + 0x0200 + 0x0040 = 0x1A40; the build stops if the set
// changes without this value.
static_assert(kLocalPrinterAttributes == 0x1A40);

// The spooler's A structures and calls take non-const pointers even for text they only read.
char* Text(const char* text) { return const_cast<char*>(text); }
char kEmpty[] = "";
char kPrintProcessor[] = "WinPrint";

// Level 2 is used because it holds both the printer and the driver name, which the four searches
// below compare. Each search enumerates afresh, so it sees the spooler's present state.
PRINTER_INFO_2A* EnumLocalPrinters2(DWORD* count) {
  return reinterpret_cast<PRINTER_INFO_2A*>(EnumerateToBlock(
      [](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
      },
      count));
}

bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

int RegisterPrinterDriver(const char* driverName, const char* driverFile, const char* configFile, const char* helpFile,
                          const char* monitorName, const char* defaultDataType, const char* dependentFiles) {
  DRIVER_INFO_3A info{};
  info.cVersion = 3;
  info.pName = Text(driverName);
  info.pEnvironment = nullptr;
  info.pDriverPath = Text(driverFile);
  // The driver file doubles as data file, so there is no separate parameter for one.
  info.pDataFile = Text(driverFile);
  info.pConfigFile = Text(configFile);
  info.pHelpFile = Text(helpFile);
  // Two dependent files are passed as "a.dll\0b.dll\0\0"; without the empty name at the end the
  // spooler would read on past the list.
  info.pDependentFiles = Text(dependentFiles);
  info.pMonitorName = Text(monitorName);
  info.pDefaultDataType = Text(defaultDataType);
  // With this flag the files are copied whatever their time stamps, so newer files in the driver
  // directory are replaced too.
  return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES) ? 1 : 0;
}

// Driver and port must already be known to the spooler, so RegisterPrinterDriver has to come first
// for a new driver.
HANDLE AddLocalPrinter(const char* printerName, const char* driverName, const char* portName, const char* dataType) {
  PRINTER_INFO_2A info{};
  info.pServerName = kEmpty;
  info.pPrinterName = Text(printerName);
  info.pShareName = kEmpty;
  info.pPortName = Text(portName);
  info.pDriverName = Text(driverName);
  info.pComment = kEmpty;
  info.pLocation = kEmpty;
  info.pDevMode = nullptr;
  info.pSepFile = kEmpty;
  info.pPrintProcessor = kPrintProcessor;
  info.pDatatype = Text(dataType);
  info.pParameters = kEmpty;
  info.pSecurityDescriptor = nullptr;
  info.Attributes = kLocalPrinterAttributes;
  info.Priority = 1;
  return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

int OpenPrinterForAdmin(const char* printerName, HANDLE* printer) {
  // Full access is requested at opening because DeletePrinterQueue needs it on the handle.
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterA(Text(printerName), printer, &defaults) ? 1 : 0;
}

int ClosePrinterIfOpen(HANDLE printer) { return ClosePrinter(printer) ? 1 : 0; }

// A queue that still has jobs is only marked and goes once they are done. The handle must still be
// closed afterwards.
int DeletePrinterQueue(HANDLE printer) { return DeletePrinter(printer) ? 1 : 0; }

int DeletePrinterDriverForProcessor(const char* driverName) {
  char environment[kEnvironmentBufferSize];
  // The environment is named explicitly here, while RegisterPrinterDriver leaves it NULL for the
  // local one.
  if (!GetSpoolerEnvironment(environment)) {
    SetLastError(ERROR_INVALID_ENVIRONMENT);
    return 0;
  }
  return DeletePrinterDriverA(nullptr, environment, Text(driverName)) ? 1 : 0;
}

int PrinterNameExists(const char* printerName) {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumLocalPrinters2(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(block.get());
  // When the enumeration fails the loop is skipped, so 0 means either no such printer or no list.
  for (DWORD i = 0; printers != nullptr && i < count; ++i) {
    if (SameName(printers[i].pPrinterName, printerName)) return 1;
  }
  return 0;
}

// The result is also the bound for n in GetNthPrinterOfDriver, as long as no printer is added or
// removed in between.
int CountPrintersOfDriver(const char* driverName) {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumLocalPrinters2(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(block.get());
  int found = 0;
  for (DWORD i = 0; printers != nullptr && i < count; ++i) {
    if (SameName(printers[i].pDriverName, driverName)) ++found;
  }
  return found;
}

int GetNthPrinterOfDriver(const char* driverName, CString& out, int n) {
  out.Empty();
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumLocalPrinters2(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(block.get());
  int seen = 0;
  for (DWORD i = 0; printers != nullptr && i < count; ++i) {
    if (!SameName(printers[i].pDriverName, driverName)) continue;
    // seen counts the matches before this one: for n = 1 the first match compares 0 and raises
    // seen to 1, and the second is taken. A negative n finds nothing.
    if (seen++ == n) {
      out = printers[i].pPrinterName;
      return 1;
    }
  }
  return 0;
}

PRINTER_INFO_2A* FindPrinterInfo(const char* printerName, SpoolerBuffer* block) {
  DWORD count = 0;
  // reset releases what the caller's buffer held before, so records from an earlier call with the
  // same buffer become invalid.
  block->reset(reinterpret_cast<BYTE*>(EnumLocalPrinters2(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(block->get());
  for (DWORD i = 0; printers != nullptr && i < count; ++i) {
    // The pointer leads into block and is valid only while block keeps it.
    if (SameName(printers[i].pPrinterName, printerName)) return &printers[i];
  }
  return nullptr;
}

// Unlike the searches above, this hands the block itself to the caller, who must release it.
PRINTER_INFO_1A* EnumLocalPrinters(DWORD* count) {
  return reinterpret_cast<PRINTER_INFO_1A*>(EnumerateToBlock(
      [](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, buffer, size, needed, returned);
      },
      count));
}
