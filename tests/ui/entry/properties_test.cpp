// Document properties, printer properties, DEVMODE conversion, job attributes
// and the small entries: through the module's exports and the spooler API.
#include "ui_fixture.h"

namespace {

using PropertiesTest = UiTest;

// Fetches the module's entries with Export and calls them directly, then calls the spooler
// functions that lead to the same settings, so both routes are held to matching results.
// Defaults() supplies the expected settings, Stored() reads back what a call left in the printer's
// data, and printer_ is the handle the calls share. The table-driven tests preset the last error
// or the output buffer with a marker, so a leftover value cannot pass for a result. No test here
// drives a sheet, so a call that prompts ends as cancelled.
constexpr LONG kDevModeSize = sizeof(DriverDevMode);

TEST_F(PropertiesTest, DocumentPropertiesEntryChecks) {
  auto props = Export<decltype(&DrvDocumentProperties)>("DrvDocumentProperties");
  ASSERT_NE(props, nullptr);
  std::u16string name = kUiPrinter;
  DriverDevMode out = {};
  DriverDevMode in = Defaults().DevMode;
  // The refused rows ask for a buffer in fMode and pass null for it: DM_COPY without an output,
  // DM_MODIFY without an input. Mode 0 needs neither buffer and returns the size to allocate.
  struct Case {
    DWORD mode;
    bool withOut, withIn;
    LONG result;
    DWORD error;  // 0: the last error is not looked at
  } cases[] = {
      {0, false, false, kDevModeSize, 0},
      {DM_COPY, false, false, -1, ERROR_INVALID_PARAMETER},
      {DM_MODIFY | DM_COPY, true, false, -1, ERROR_INVALID_PARAMETER},
      {DM_COPY, true, false, IDOK, 0},
      {DM_COPY | DM_MODIFY, true, true, IDOK, 0},
      {DM_UPDATE, true, false, IDOK, 0},
      // The sheet shown, and closed by nobody: cancelled.
      {DM_COPY | DM_PROMPT, true, false, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fMode " << c.mode);
    // Without this marker, ERROR_INVALID_PARAMETER left by one refused row would satisfy the check
    // in the next.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(props(nullptr, printer_, name.data(), c.withOut ? &out.dm : nullptr, c.withIn ? &in.dm : nullptr, c.mode),
              c.result);
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  auto advanced = Export<decltype(&DrvAdvancedDocumentProperties)>("DrvAdvancedDocumentProperties");
  // The export hands back the sheet's own IDCANCEL. AdvancedDocumentPropertiesW, tested further
  // down, reports the same cancel as 0.
  EXPECT_EQ(advanced(nullptr, printer_, name.data(), &out.dm, &in.dm), IDCANCEL);
}

// With no PROPSHEETUI_INFO the document entry reads lParam as a DOCUMENTPROPERTYHEADER and works
// without a sheet. When both are missing, or the info is zeroed and lParam is 0, both entries
// return -1.
TEST_F(PropertiesTest, SheetEntriesWithoutASheet) {
  auto document = Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  auto device = Export<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
  EXPECT_EQ(document(nullptr, 0), -1);
  PROPSHEETUI_INFO info = {};
  EXPECT_EQ(document(&info, 0), -1);
  EXPECT_EQ(device(nullptr, 0), -1);
  EXPECT_EQ(device(&info, 0), -1);
  DriverDevMode out = {};
  std::u16string name = kUiPrinter;
  // cbOut goes in as 0 and DM_COPY still succeeds, so the caller need not state a size first; the
  // call sets cbOut to the size of the driver's structure.
  DOCUMENTPROPERTYHEADER header = {sizeof(header), 0, printer_, name.data(), nullptr, &out.dm, 0, DM_COPY};
  EXPECT_EQ(document(nullptr, (LPARAM)&header), IDOK);
  EXPECT_EQ(header.cbOut, (DWORD)kDevModeSize);
  EXPECT_EQ(out.Signature, kDevModeSignature);
}

// The permission probe writes "Permission"; a sheet closed by nobody is
// cancelled and the call fails.
TEST_F(PropertiesTest, PrinterPropertiesProbesPermissionAndFailsWhenCancelled) {
  // The export's result is FALSE, yet the value is already stored, so the probe does not depend on
  // how the sheet is closed. The bytes 1, 0, 0, 0 are the DWORD 1 in little-endian order.
  auto properties = Export<decltype(&PrinterProperties)>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  EXPECT_FALSE(properties(nullptr, printer_));
  DWORD type = 0;
  std::vector<BYTE> permission = Stored(u"Permission", &type);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(permission, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));
}

TEST_F(PropertiesTest, ConvertDevModeModes) {
  auto convert = Export<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  ASSERT_NE(convert, nullptr);
  std::u16string name = kUiPrinter;
  std::u16string missing = u"No Such Printer";
  DriverDevMode in = Defaults().DevMode;
  in.dm.dmOrientation = DMORIENT_LANDSCAPE;
  DriverDevMode out = {};
  // given is the buffer size passed in through the size pointer and needed is the size expected
  // back in the same variable. With withNeeded false the pointer is null and both numbers go
  // unused. In each row that has the pointer, 520 comes back even if the call fails, which is what
  // lets a caller query with size 0 and then allocate.
  struct Case {
    const char* what;
    std::u16string* printer;
    DWORD mode;
    bool withIn, withOut, withNeeded;
    LONG given;
    BOOL result;
    DWORD error;  // 0: success
    LONG needed;
  } cases[] = {
      {"convert", &name, CDM_CONVERT, true, true, true, 520, TRUE, 0, 520},
      {"convert, one byte short", &name, CDM_CONVERT, true, true, true, 519, FALSE, ERROR_INSUFFICIENT_BUFFER, 520},
      {"convert without input", &name, CDM_CONVERT, false, true, true, 520, FALSE, ERROR_INVALID_PARAMETER, 520},
      {"convert without output", &name, CDM_CONVERT, true, false, true, 520, FALSE, ERROR_INVALID_PARAMETER, 520},
      {"convert, unknown printer", &missing, CDM_CONVERT, true, true, true, 520, FALSE, ERROR_INVALID_PARAMETER, 520},
      {"default", &name, CDM_DRIVER_DEFAULT, false, true, true, 600, TRUE, 0, 520},
      {"default, one byte short", &name, CDM_DRIVER_DEFAULT, false, true, true, 519, FALSE, ERROR_INSUFFICIENT_BUFFER,
       520},
      {"default, size query", &name, CDM_DRIVER_DEFAULT, false, false, true, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 520},
      {"default without size", &name, CDM_DRIVER_DEFAULT, false, true, false, 0, FALSE, ERROR_INVALID_PARAMETER, 0},
      {"NT 3.51 form", &name, CDM_CONVERT351, true, true, true, 520, FALSE, ERROR_INVALID_PARAMETER, 520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filling the output with 0xCC before each row means a correct signature or orientation must
    // have been written by this very call and not by an earlier row.
    std::memset(&out, 0xCC, sizeof(out));
    LONG needed = c.given;
    SetLastError(0xdeadbeef);
    BOOL ok = convert(c.printer->data(), c.withIn ? &in.dm : nullptr, c.withOut ? &out.dm : nullptr,
                      c.withNeeded ? &needed : nullptr, c.mode);
    EXPECT_EQ(ok, c.result);
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.withNeeded) {
      EXPECT_EQ(needed, c.needed);
    }
    if (ok) {
      EXPECT_EQ(out.Signature, kDevModeSignature);
      // Landscape was set only in the input, so CDM_CONVERT must carry it over, while
      // CDM_DRIVER_DEFAULT has no input and gives the printer's portrait.
      EXPECT_EQ(out.Orient, c.mode == CDM_CONVERT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    }
  }
}

TEST_F(PropertiesTest, DocumentPropertiesThroughTheSpooler) {
  std::u16string name = kUiPrinter;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0), kDevModeSize);
  DriverDevMode out = {};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), &out.dm, nullptr, DM_OUT_BUFFER), IDOK);
  DriverSettings defaults = Defaults();
  // The comparison covers the whole structure, the driver's private part after the public DEVMODE
  // included.
  EXPECT_EQ(std::memcmp(&out, &defaults.DevMode, sizeof(out)), 0);
  // Round trip: what an application changes comes back merged and checked.
  out.dm.dmOrientation = DMORIENT_LANDSCAPE;
  out.dm.dmCopies = 4;
  out.CutNum = 5;
  DriverDevMode back = {};
  // The printer handle is null here, so the name alone has to identify the printer. The changes
  // cover both parts of the structure: orientation and copies are public fields, CutNum is the
  // driver's.
  ASSERT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), &back.dm, &out.dm, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(back.Orient, DMORIENT_LANDSCAPE);
  EXPECT_EQ(back.Copies, 4);
  EXPECT_EQ(back.CutNum, 5);
  EXPECT_EQ(back.Signature, kDevModeSignature);
  // The sheet entry's no-UI path takes a missing input as the printer's settings.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), &back.dm, nullptr, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  // back still held landscape from the call before, so portrait shows that the buffer was filled
  // again from the printer's settings.
  EXPECT_EQ(back.Orient, DMORIENT_PORTRAIT);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), &back.dm, nullptr, DM_OUT_BUFFER | DM_IN_PROMPT),
            IDCANCEL);
  EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer_, name.data(), &back.dm, &out.dm), 0);
  // The printer's stored settings are not changed by document properties.
  std::vector<BYTE> block = Stored(u"Private DevMode");
  ASSERT_EQ(block.size(), sizeof(PrinterDataBlock));
  EXPECT_EQ(std::memcmp(block.data(), &defaults.Printer, block.size()), 0);
}

// The entry returns FALSE at each of the four levels but still fills in some fields. A higher
// level extends the structure of the one below, so one ATTRIBUTE_INFO_4 serves them all.
TEST_F(PropertiesTest, JobAttributesAreNeverTheDrivers) {
  auto query = Export<decltype(&DrvQueryJobAttributes)>("DrvQueryJobAttributes");
  DriverDevMode job = Defaults().DevMode;
  // The two resolutions differ so that a mix-up of the horizontal and vertical values would show.
  job.dm.dmPrintQuality = 203;
  job.dm.dmYResolution = 406;
  for (DWORD level = 1; level <= 4; ++level) {
    SCOPED_TRACE(level);
    ATTRIBUTE_INFO_4 info;
    // A field that still reads 0x11 in each byte was not touched. At level 2 only the colour
    // optimization changes, to 0; from level 3 on the resolutions become 203 and 406; the copies
    // and duplex flags keep the pattern throughout.
    std::memset(&info, 0x11, sizeof(info));
    EXPECT_FALSE(query(printer_, &job.dm, level, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(info.dwJobNumberOfCopies, 0x11111111u);
    EXPECT_EQ(info.dwColorOptimization, level >= 2 ? 0u : 0x11111111u);
    EXPECT_EQ(info.dmPrintQuality, level >= 3 ? 203 : 0x1111);
    EXPECT_EQ(info.dmYResolution, level >= 3 ? 406 : 0x1111);
    EXPECT_EQ(info.dwDuplexFlags, 0x11111111u);
  }
}

TEST_F(PropertiesTest, SmallEntries) {
  SetLastError(0xdeadbeef);
  auto profile = Export<decltype(&DrvQueryColorProfile)>("DrvQueryColorProfile");
  EXPECT_FALSE(profile(printer_, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  // The marker proves that the entry clears the resource number itself; 0 together with TRUE means
  // the job may print.
  DWORD resource = 0xdeadbeef;
  EXPECT_TRUE(Export<decltype(&DevQueryPrint)>("DevQueryPrint")(printer_, nullptr, &resource));
  EXPECT_EQ(resource, 0u);
  DEVQUERYPRINT_INFO query = {sizeof(query), 1, printer_, nullptr, nullptr, 0, 0};
  EXPECT_TRUE(Export<decltype(&DevQueryPrintEx)>("DevQueryPrintEx")(&query));
  auto event = Export<decltype(&DrvDocumentEvent)>("DrvDocumentEvent");
  EXPECT_EQ(event(printer_, nullptr, 5, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED);
  auto upgrade = Export<decltype(&DrvUpgradePrinter)>("DrvUpgradePrinter");
  DRIVER_UPGRADE_INFO_1 info = {};
  // Levels 1 and 2 are accepted when there is an info block. A null block, or a level on either
  // side of that range, fails with ERROR_INVALID_PARAMETER.
  const struct {
    DWORD level;
    bool withInfo;
    BOOL result;
  } cases[] = {{1, true, TRUE}, {2, true, TRUE}, {1, false, FALSE}, {0, true, FALSE}, {3, true, FALSE}};
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(upgrade(c.level, c.withInfo ? reinterpret_cast<LPBYTE>(&info) : nullptr), c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
  }
}

}  // namespace
