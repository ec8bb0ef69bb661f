// Driver and printer wrappers against the host spooler: the records each one
// hands the spooler, read back as the spooler stored them, and the searches
// over the local printers.
#include "installer/services/printers.h"

#include "installer/services/spooler_buffer.h"
#include "installer_fixture.h"
#include "platform/host_services.h"
#include "platform/services.h"
#include "printer_setup.h"

#include <algorithm>
#include <string>

namespace {

// Registers the package's driver, adds, opens and deletes printers, and reads the spooler's stored
// records back to see what the wrappers passed on. The fixture's helpers build on each other:
// StageFiles supplies the files that registration needs, Register stages them and registers the
// driver, and AddPrinter needs that driver. Handles from opening or adding a printer are closed by
// the test. Expected failures are read from the last error, which is set to a marker first so that
// an old value cannot pass for the right one.
constexpr char kDriver[] = "KOVA QZ907R";

class PrinterWrappersTest : public InstallerTest {
 protected:
  // The files in the printer-driver directory, where the install copies them.
  static void StageFiles() {
    // The first two are real modules, as the user-interface driver has to run to initialise a new
    // printer's DEVMODE. The other files are staged by name without a module behind them.
    ASSERT_TRUE(StagePackageFile(QZ_PACKAGE_GRAPHICS_MODULE, u"QZ907R.DLL"));
    ASSERT_TRUE(StagePackageFile(QZ_PACKAGE_UI_MODULE, u"QZ907R1.DLL"));
    ASSERT_TRUE(StagePackageFile(nullptr, u"QZ907R.HLP"));
    ASSERT_TRUE(StagePackageFile(nullptr, u"QZBAR.DLL"));
    ASSERT_TRUE(StagePackageFile(nullptr, u"QZTP101.PRN"));
  }
  static void Register() {
    StageFiles();
    // The dependent files form one list: each name ends with a null, and an empty name closes the
    // list. The literal spells out the null after QZTP101.PRN, and its implicit terminator
    // supplies the closing one.
    ASSERT_EQ(RegisterPrinterDriver(kDriver, "QZ907R.DLL", "QZ907R1.DLL", "QZ907R.HLP", "KOVA QZ907R Language Monitor",
                                    "RAW", "QZBAR.DLL\0QZTP101.PRN\0"),
              1);
  }
  static void AddPrinter(const char* name, const char* port = "LPT1:") {
    // Adding a printer returns an open handle. Closing it releases the handle only; the printer
    // stays for the test to find.
    HANDLE printer = AddLocalPrinter(name, kDriver, port, "RAW");
    ASSERT_NE(printer, nullptr) << name << " " << GetLastError();
    EXPECT_EQ(ClosePrinterIfOpen(printer), 1);
  }
};

// Keeps just the low byte of each UTF-16 unit, which is exact for the ASCII names used here. A
// null pointer gives an empty string.
std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back((char)*text);
  return out;
}

TEST_F(PrinterWrappersTest, RegistersTheDriverWithItsRecord) {
  Register();
  AddPrinter("Label");
  HANDLE printer = nullptr;
  ASSERT_EQ(OpenPrinterForAdmin("Label", &printer), 1);
  DWORD needed = 0;
  // This first call is expected to fail; it is made for the size it leaves in needed.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  // Registration was given bare file names, while the stored record holds full paths in the
  // version-3 folder.
  const std::string folder = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(d->cVersion, 3u);
  EXPECT_EQ(Narrow(d->pName), kDriver);
  EXPECT_EQ(Narrow(d->pEnvironment), "Windows x64");  // the local environment, as none was given
  EXPECT_EQ(Narrow(d->pDriverPath), folder + "QZ907R.DLL");
  EXPECT_EQ(Narrow(d->pDataFile), folder + "QZ907R.DLL");  // the driver file is the data file too
  EXPECT_EQ(Narrow(d->pConfigFile), folder + "QZ907R1.DLL");
  EXPECT_EQ(Narrow(d->pHelpFile), folder + "QZ907R.HLP");
  EXPECT_EQ(Narrow(d->pDependentFiles), folder + "QZBAR.DLL");
  // The stored list has the same form: going past the first path and its null leads to the second
  // path.
  EXPECT_EQ(Narrow(d->pDependentFiles + std::char_traits<char16_t>::length(d->pDependentFiles) + 1),
            folder + "QZTP101.PRN");
  EXPECT_EQ(Narrow(d->pMonitorName), "KOVA QZ907R Language Monitor");
  EXPECT_EQ(Narrow(d->pDefaultDataType), "RAW");
  EXPECT_EQ(ClosePrinterIfOpen(printer), 1);

  // APD_COPY_ALL_FILES: a file missing from the driver directory fails the registration.
  SetLastError(0xdeadbeef);
  // Both modules are staged, and the help file and monitor are empty, so MISSING.DLL is the name
  // that cannot be found.
  EXPECT_EQ(RegisterPrinterDriver("Other", "QZ907R.DLL", "QZ907R1.DLL", "", "", "RAW", "MISSING.DLL\0"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(PrinterWrappersTest, AddsALocalPrinterWithTheInstallersRecord) {
  Register();
  AddPrinter("Label", "COM1:");
  HANDLE printer = nullptr;
  ASSERT_EQ(OpenPrinterForAdmin("Label", &printer), 1);
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  EXPECT_STREQ(p->pPrinterName, "Label");
  EXPECT_STREQ(p->pDriverName, kDriver);
  EXPECT_STREQ(p->pPortName, "COM1:");
  // Compared without regard to case, unlike the other names, so a spooler that stores "winprint"
  // passes as well.
  EXPECT_STRCASEEQ(p->pPrintProcessor, "WinPrint");
  EXPECT_STREQ(p->pDatatype, "RAW");
  EXPECT_STREQ(p->pShareName, "");
  EXPECT_STREQ(p->pComment, "");
  EXPECT_EQ(p->Attributes, 0x1A40u);
  EXPECT_EQ(p->Priority, 1u);
  EXPECT_EQ(p->DefaultPriority, 0u);
  EXPECT_EQ(p->StartTime, 0u);
  EXPECT_EQ(p->UntilTime, 0u);
  EXPECT_NE(p->pDevMode, nullptr);  // the user-interface driver initialised it
  // Deleting the printer does not close its handle, so the close that follows still returns 1.
  EXPECT_EQ(DeletePrinterQueue(printer), 1);
  EXPECT_EQ(ClosePrinterIfOpen(printer), 1);
  EXPECT_EQ(PrinterNameExists("Label"), 0);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(AddLocalPrinter("Bad", "No such driver", "LPT1:", "RAW"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINTER_DRIVER);
  SetLastError(0xdeadbeef);
  // The handle starts as null and the open fails, so the close below is tried without an open
  // printer and has to report an invalid handle.
  HANDLE none = nullptr;
  EXPECT_EQ(OpenPrinterForAdmin("Missing", &none), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(ClosePrinterIfOpen(none), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(PrinterWrappersTest, SearchesTheLocalPrintersByExactName) {
  EXPECT_EQ(PrinterNameExists("Label"), 0);
  EXPECT_EQ(CountPrintersOfDriver(kDriver), 0);
  Register();
  AddPrinter("Label");
  AddPrinter("Label (Copy 1)");
  // A third printer with another driver separates the two counts: 2 printers of the package's
  // driver, but 3 in the whole list.
  ASSERT_TRUE(AddPackagePrinter(u"Office", u"Other Driver", u"LPT1:"));

  EXPECT_EQ(PrinterNameExists("Label"), 1);
  EXPECT_EQ(PrinterNameExists("label"), 0);  // names compare byte for byte
  EXPECT_EQ(CountPrintersOfDriver(kDriver), 2);
  EXPECT_EQ(CountPrintersOfDriver("kova qz907r"), 0);

  CString name = "stale";
  // Indexes start at 0 and follow the spooler's order, which the test does not presume: 0 and 1
  // must only give different names. Index 2 is past the end of the two matches, so the result is 0
  // and the name left from the earlier call is cleared.
  EXPECT_EQ(GetNthPrinterOfDriver(kDriver, name, 1), 1);
  CString first;
  EXPECT_EQ(GetNthPrinterOfDriver(kDriver, first, 0), 1);
  EXPECT_NE(std::string(first), std::string(name));
  EXPECT_TRUE(std::string(first) == "Label" || std::string(first) == "Label (Copy 1)") << first;
  EXPECT_EQ(GetNthPrinterOfDriver(kDriver, name, 2), 0);
  EXPECT_TRUE(name.IsEmpty());

  SpoolerBuffer block;
  // The block passed in keeps the memory behind the returned record, so office is read before the
  // next search uses the block again.
  PRINTER_INFO_2A* office = FindPrinterInfo("Office", &block);
  ASSERT_NE(office, nullptr);
  EXPECT_STREQ(office->pDriverName, "Other Driver");
  EXPECT_EQ(FindPrinterInfo("office", &block), nullptr);

  DWORD count = 0;
  SpoolerBuffer list(reinterpret_cast<BYTE*>(EnumLocalPrinters(&count)));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 3u);
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) names.push_back(reinterpret_cast<PRINTER_INFO_1A*>(list.get())[i].pName);
  // Sorted because the order of the enumeration is not part of what is checked.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Label", "Label (Copy 1)", "Office"}));

  // A stopped spooler answers no enumeration: nothing is found.
  ASSERT_TRUE(QzHostSetServiceState(u"Spooler", SERVICE_STOPPED));
  EXPECT_EQ(PrinterNameExists("Label"), 0);
  EXPECT_EQ(CountPrintersOfDriver(kDriver), 0);
  // The count still holds 3 from the earlier call, so the 0 below shows that a failed enumeration
  // resets it.
  EXPECT_EQ(EnumLocalPrinters(&count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(PrinterWrappersTest, DeletesTheDriverOfTheProcessorsEnvironment) {
  Register();
  AddPrinter("Label");
  SetLastError(0xdeadbeef);
  // The printer added above still uses the driver. The printer has to be deleted and its handle
  // closed before the same call succeeds.
  EXPECT_EQ(DeletePrinterDriverForProcessor(kDriver), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINTER_DRIVER_IN_USE);  // 3001, which the uninstall tolerates

  HANDLE printer = nullptr;
  ASSERT_EQ(OpenPrinterForAdmin("Label", &printer), 1);
  ASSERT_EQ(DeletePrinterQueue(printer), 1);
  ClosePrinterIfOpen(printer);
  EXPECT_EQ(DeletePrinterDriverForProcessor(kDriver), 1);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeletePrinterDriverForProcessor(kDriver), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINTER_DRIVER);  // 1797, also tolerated

  // A processor without a spooler environment never reaches the spooler.
  QzHostSetProcessorArchitecture(PROCESSOR_ARCHITECTURE_ARM64);
  SetLastError(0xdeadbeef);
  // The driver is already gone, so a request that got as far as the spooler would report an
  // unknown driver. The environment error shows that the call ended earlier.
  EXPECT_EQ(DeletePrinterDriverForProcessor(kDriver), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);
  QzHostSetProcessorArchitecture(PROCESSOR_ARCHITECTURE_AMD64);
}

}  // namespace
