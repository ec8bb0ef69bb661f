// Printer-data access and the spooler queries, through the host spooler.
#include "printer_fixture.h"
#include "settings/printer_data.h"

#include <string>

namespace {

using PrinterDataTest = PrinterTest;

// Checks how printer data and spooler details are read through the host spooler, above all how
// sizes, short buffers and failures are handled. Tests put a known state on the fixture's printer,
// query it, and often look at a marker just past the allowed size. What a short buffer does
// depends on the item: the printer name and the DEVMODE are cut to fit, while raw values,
// attributes and the version directory fail.
TEST_F(PrinterDataTest, ReadPrinterDataReportsTheStoredSize) {
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(SetPrinterDataBinary(printer_, kPrinterName, u"Blob", REG_DWORD, bytes, sizeof(bytes)));
  // Whatever type is asked for, the driver stores binary values.
  DWORD type = 0, needed = 0;
  std::u16string name = u"Blob";
  uint8_t raw[8];
  ASSERT_EQ(GetPrinterDataW(printer_, name.data(), &type, raw, sizeof(raw), &needed), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);

  struct Case {
    DWORD size;
    BOOL ok;
  } cases[] = {{5, TRUE}, {6, TRUE}, {4, FALSE}, {0, FALSE}};
  for (const Case& c : cases) {
    uint8_t out[8];
    memset(out, 0xEE, sizeof(out));
    needed = 0xdeadbeef;
    EXPECT_EQ(ReadPrinterData(printer_, nullptr, u"Blob", out, c.size, &needed), c.ok) << c.size;
    EXPECT_EQ(needed, 5u) << c.size;
    // The index is the smaller of the size and 5. For size 6 it is 5, where the value ends; for
    // size 4 it is 4, the first byte past the buffer.
    EXPECT_EQ(out[c.size < 5 ? c.size : 5], 0xEE) << "wrote past " << c.size;
  }
  needed = 0xdeadbeef;
  EXPECT_FALSE(ReadPrinterData(printer_, nullptr, u"Missing", raw, sizeof(raw), &needed));
  EXPECT_FALSE(ReadPrinterData(nullptr, nullptr, u"Blob", raw, sizeof(raw), nullptr));
}

// The version directory is the driver directory plus "\3", and the help and data files are named
// inside it. Some selectors share a result, such as the two for the driver name.
TEST_F(PrinterDataTest, TextSelectors) {
  struct Case {
    int selector;
    std::u16string expected;
  } cases[] = {
      {kItemDriverName, kDriverName},
      {kItemDriverName11, kDriverName},
      {kItemPrinterName, kPrinterName},
      {kItemPortName, u"USB001"},
      {kItemPrintProcessor, u"winprint"},
      {kItemDriverDirectory, u"C:\\Windows\\System32\\spool\\drivers\\x64"},
      {kItemDriverVersionDirectory, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"},
      {kItemDriverVersionDirectory3, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"},
      {kItemDriverVersionDirectory100, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"},
      {kItemHelpFile, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.hlp"},
      {kItemDataFile, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.DLL"},
  };
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH];
    ASSERT_TRUE(GetPrinterItem(printer_, kPrinterName, out, sizeof(out), c.selector)) << c.selector;
    EXPECT_EQ(std::u16string(out), c.expected) << c.selector;
  }
}

TEST_F(PrinterDataTest, TextIsCutToTheBufferWithItsTerminator) {
  WCHAR out[8];
  for (WCHAR& ch : out) ch = 'x';
  // The size is in bytes. Twelve bytes hold six characters, so "QZ907R Label" becomes the five of
  // "QZ907" and a terminator, and out[6] is the first element beyond.
  ASSERT_TRUE(GetPrinterItem(printer_, kPrinterName, out, 6 * sizeof(WCHAR), kItemPrinterName));
  EXPECT_EQ(std::u16string(out), u"QZ907");
  EXPECT_EQ(out[6], 'x');

  // The version directory needs room for "\3" and the terminator.
  const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\x64";
  // The full text takes dir.size() + 3 characters, and the fourth extra element is the marker.
  // With room for one character less the query fails instead of cutting the path.
  std::vector<WCHAR> buffer(dir.size() + 4, 'x');
  DWORD exact = (DWORD)((dir.size() + 3) * sizeof(WCHAR));
  EXPECT_TRUE(GetPrinterItem(printer_, kPrinterName, buffer.data(), exact, kItemDriverVersionDirectory));
  EXPECT_EQ(std::u16string(buffer.data()), dir + u"\\3");
  EXPECT_EQ(buffer[dir.size() + 3], 'x');
  EXPECT_FALSE(
      GetPrinterItem(printer_, kPrinterName, buffer.data(), exact - sizeof(WCHAR), kItemDriverVersionDirectory));
}

TEST_F(PrinterDataTest, AttributeSelectors) {
  ASSERT_TRUE(QzHostSetPrinterAttributes(kPrinterName, 0x1A40));
  for (int selector : {kItemAttributes2, kItemAttributes4, kItemAttributes5}) {
    DWORD attributes = 0;
    ASSERT_TRUE(GetPrinterItem(printer_, kPrinterName, &attributes, sizeof(attributes), selector)) << selector;
    EXPECT_EQ(attributes, 0x1A40u) << selector;
    // Three bytes cannot hold a DWORD, and the query fails rather than giving part of it.
    uint8_t small[3] = {9, 9, 9};
    EXPECT_FALSE(GetPrinterItem(printer_, kPrinterName, small, sizeof(small), selector)) << selector;
  }
}

TEST_F(PrinterDataTest, DevModeSelectorCopiesWhatFits) {
  DriverSettings s = StoredDefaults(printer_);
  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinterName, &s.DevMode.dm));
  uint8_t out[600];
  memset(out, 0xEE, sizeof(out));
  ASSERT_TRUE(GetPrinterItem(printer_, kPrinterName, out, sizeof(out), kItemDevMode));
  EXPECT_EQ(memcmp(out, &s.DevMode, sizeof(s.DevMode)), 0);
  EXPECT_EQ(out[520], 0);  // zeroed over the whole buffer first

  // A buffer shorter than the DEVMODE still succeeds and gets its first 100 bytes, so success does
  // not mean the structure is complete.
  memset(out, 0xEE, sizeof(out));
  ASSERT_TRUE(GetPrinterItem(printer_, kPrinterName, out, 100, kItemDevMode));
  EXPECT_EQ(memcmp(out, &s.DevMode, 100), 0);
  EXPECT_EQ(out[100], 0xEE);

  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinterName, nullptr));
  EXPECT_FALSE(GetPrinterItem(printer_, kPrinterName, out, sizeof(out), kItemDevMode));
}

TEST_F(PrinterDataTest, FailingQueries) {
  WCHAR out[MAX_PATH];
  for (int selector : {5, 9, 15, 101, -1}) {
    // The marker shows that an unknown selector still empties the text before the query fails.
    out[0] = 'x';
    EXPECT_FALSE(GetPrinterItem(printer_, kPrinterName, out, sizeof(out), selector)) << selector;
    EXPECT_EQ(out[0], 0) << selector;
  }
  EXPECT_FALSE(GetPrinterItem(nullptr, kPrinterName, out, sizeof(out), kItemDriverName));
  EXPECT_FALSE(GetPrinterItem(printer_, kPrinterName, nullptr, 100, kItemDriverName));
  // One byte is less than a single WCHAR, so not even a terminator would fit.
  EXPECT_FALSE(GetPrinterItem(printer_, kPrinterName, out, 1, kItemDriverName));
}

// The host contract every query relies on: a NULL buffer fails with
// ERROR_INSUFFICIENT_BUFFER and reports the size.
TEST_F(PrinterDataTest, SpoolerSizeProtocol) {
  DWORD needed = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GE(needed, sizeof(PRINTER_INFO_2W));
  std::vector<BYTE> block(needed);
  // One byte short must fail. This call writes needed again, and the next one relies on it still
  // holding the full size.
  EXPECT_FALSE(GetPrinterW(printer_, 2, block.data(), needed - 1, &needed));
  EXPECT_TRUE(GetPrinterW(printer_, 2, block.data(), needed, &needed));
}

TEST_F(PrinterDataTest, JobDocumentName) {
  DOC_INFO_1W doc = {};
  std::u16string document = u"Shipping label";
  std::u16string type = u"RAW";
  doc.pDocName = document.data();
  doc.pDatatype = type.data();
  DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  WCHAR out[MAX_PATH];
  // Asked before EndDocPrinter, while the document is still open. The call takes no size, so the
  // test hands it MAX_PATH characters.
  EXPECT_TRUE(GetJobDocumentName(printer_, kPrinterName, job, out));
  EXPECT_EQ(std::u16string(out), document);
  EndDocPrinter(printer_);

  out[0] = 'x';
  // An unknown job number fails and leaves an empty name instead of the old contents.
  EXPECT_FALSE(GetJobDocumentName(printer_, kPrinterName, job + 100, out));
  EXPECT_EQ(out[0], 0);
}

}  // namespace
