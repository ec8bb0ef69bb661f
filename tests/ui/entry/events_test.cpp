// Printer initialisation through AddPrinterW and DrvPrinterEvent: the printer
// data a new printer holds, byte for byte, and the event table.
#include "ui_fixture.h"

#include "settings/font_records.h"

namespace {

using EventsTest = UiTest;

TEST_F(EventsTest, NewPrinterHoldsTheDriversPrinterData) {
  DWORD type = 0;
  std::vector<BYTE> block = Stored(u"Private DevMode", &type);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  // The size is asserted before the comparison because memcmp takes its length from the stored
  // block; a longer one would read past the defaults.
  ASSERT_EQ(block.size(), 6708u);
  DriverSettings defaults = Defaults();
  EXPECT_EQ(std::memcmp(block.data(), &defaults.Printer, block.size()), 0);

  std::vector<BYTE> name = Stored(u"SPLUserModePrinterDriver", &type);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Seven characters of two bytes each make 14, so the value is stored without a terminator. That
  // is why the string below is built with an explicit length.
  ASSERT_EQ(name.size(), 14u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.data()), 7), u"QZ907R2");

  std::vector<BYTE> slots = Stored(u"Agfa TrueType Font", &type);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  // Two slots of 3136 bytes each. The comparison below reads this many bytes from "expected", so
  // the number has to match the size of its two records.
  ASSERT_EQ(slots.size(), 6272u);
  FontRecord expected[2] = {};
  FillDefaultTrueTypeFonts(expected);
  EXPECT_EQ(std::memcmp(slots.data(), expected, slots.size()), 0);
}

// The printer's default DEVMODE came from the module (CDM_DRIVER_DEFAULT).
TEST_F(EventsTest, NewPrinterHasTheDriversDefaultDevMode) {
  DWORD needed = 0;
  // The marker value proves that the error code read below was set by this call. With no buffer,
  // GetPrinterW fails and reports the size needed for the second call.
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  ASSERT_NE(info->pDevMode, nullptr);
  DriverSettings defaults = Defaults();
  // pDevMode belongs to the data returned in "buffer", so the vector has to live until this
  // comparison is done.
  EXPECT_EQ(std::memcmp(info->pDevMode, &defaults.DevMode, sizeof(DriverDevMode)), 0);
}

TEST_F(EventsTest, EventTable) {
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  ASSERT_NE(event, nullptr);
  std::u16string name = kUiPrinter;
  // The range runs past both ends of the table: 1 to 8 succeed, while -1, 0, 9 and 10 return FALSE
  // with ERROR_INVALID_PARAMETER. The last error is reset in each round so that a code from an
  // earlier event cannot satisfy the check.
  for (int e = -1; e <= 10; ++e) {
    SCOPED_TRACE(e);
    SetLastError(0xdeadbeef);
    bool known = e >= 1 && e <= 8;
    EXPECT_EQ(event(name.data(), e, 0, 0), known ? TRUE : FALSE);
    if (!known) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
  }
}

// Initialisation replaces the stored settings by the defaults and keeps the
// TrueType slots the user chose.
TEST_F(EventsTest, InitialisationResetsSettingsAndKeepsReadableSlots) {
  DriverSettings changed = Defaults();
  changed.Printer.PaperNum = 2;
  Store(u"Private DevMode", &changed.Printer, sizeof(changed.Printer));
  FontRecord slots[2] = {};
  FillDefaultTrueTypeFonts(slots);
  // One slot is moved off its default, so the final comparison can tell slots that were kept from
  // slots that were filled again with the defaults.
  slots[1].Deco.Size = 44;
  Store(u"Agfa TrueType Font", slots, sizeof(slots));
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  std::u16string name = kUiPrinter;
  ASSERT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  DriverSettings defaults = Defaults();
  std::vector<BYTE> block = Stored(u"Private DevMode");
  ASSERT_EQ(block.size(), sizeof(PrinterDataBlock));
  // PaperNum was stored as 2 before the event, so equality with the defaults shows that the block
  // was really rewritten.
  EXPECT_EQ(std::memcmp(block.data(), &defaults.Printer, block.size()), 0);
  std::vector<BYTE> kept = Stored(u"Agfa TrueType Font");
  ASSERT_EQ(kept.size(), sizeof(slots));
  EXPECT_EQ(std::memcmp(kept.data(), slots, sizeof(slots)), 0);
}

// A printer the module cannot open is left alone, and the event still succeeds.
TEST_F(EventsTest, InitialisingAPrinterThatCannotBeOpenedWritesNothing) {
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  std::u16string missing = u"No Such Printer";
  EXPECT_TRUE(event(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  // The second half uses a printer that does exist but takes away the administrator right, so
  // opening it fails for another reason than an unknown name.
  QzHostSetPrinterAdministrator(FALSE);
  std::u16string name = kUiPrinter;
  std::vector<BYTE> before = Stored(u"Private DevMode");
  EXPECT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(Stored(u"Private DevMode"), before);
  // The right is given back at the end. The checks above are EXPECT, which do not leave the test
  // on failure, so this line is still reached when one of them fails.
  QzHostSetPrinterAdministrator(TRUE);
}

}  // namespace
