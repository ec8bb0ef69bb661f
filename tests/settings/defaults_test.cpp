// Defaults of the settings record, the public DEVMODE part, paper lookups,
// unit conversion and the option tables.
#include "printer_fixture.h"

#include "platform/wide.h"
#include "settings/tables.h"
#include "settings/devmode.h"
#include "settings/papers.h"

namespace {

using DefaultsTest = PrinterTest;

// SetDefaultSettings gets a record full of junk and must define it completely. The checks go from
// the printer part through the private DEVMODE part to the bytes it has to clear.
TEST_F(DefaultsTest, DefaultRecordForThePrinter) {
  DriverSettings s;
  // With a nonzero fill, a member the function forgets to set cannot pass as a zero default by
  // luck.
  memset(&s, 0xAB, sizeof(s));
  EXPECT_EQ(SetDefaultSettings(&s, printer_, kPrinterName), 0);

  const DriverDevMode& dm = s.DevMode;
  const PrinterDataBlock& p = s.Printer;
  EXPECT_EQ(p.PaperNum, 1);
  EXPECT_EQ(memcmp(&p.Papers[0], &DefaultPaperTable[0], sizeof(PaperEntry)), 0);
  EXPECT_EQ(p.HeadDensity, 305);
  EXPECT_EQ(p.OverlayKeyMax, 1);
  EXPECT_EQ(memcmp(&p.HTInfo, &DefaultHalftoneInfo, sizeof(DEVHTINFO)), 0);
  EXPECT_EQ(memcmp(&dm.ColorAdjust, &DefaultColorAdjustment, sizeof(COLORADJUSTMENT)), 0);

  // The free-size paper is paper 0 under another name.
  EXPECT_EQ(dm.PaperID, 258);
  PaperEntry expected = DefaultPaperTable[0];
  // The whole name field is cleared before the new name goes in, because the memcmp below also
  // compares the characters after the terminator.
  memset(expected.PaperName, 0, sizeof(expected.PaperName));
  WideCopy(expected.PaperName, 64, FreeSizePaperName);
  EXPECT_EQ(memcmp(&dm.FreePaper, &expected, sizeof(PaperEntry)), 0);
  EXPECT_EQ(std::u16string(dm.FreePaper.PaperName), U16("フリーサイズ"));

  // The fields are copied into one table so that a mismatch is reported by field name.
  struct Field {
    const char* name;
    int16_t value;
    int16_t expected;
  } fields[] = {
      {"Copies", dm.Copies, 1},       {"Orient", dm.Orient, 1},
      {"CutNum", dm.CutNum, 1},       {"Double", dm.Double, 1},
      {"SaveKey", dm.SaveKey, 1},     {"PrintSpeed", dm.PrintSpeed, 2},
      {"Dither", dm.Dither, 2},       {"PRO", dm.PRO, 2},
      {"ColorText", dm.ColorText, 1}, {"Position", dm.Position, 1},
      {"Overlay", dm.Overlay, 0},     {"CompulsorySet", dm.CompulsorySet, 0},
      {"Flip", dm.Flip, 0},           {"ControlCut", dm.ControlCut, 0},
      {"SYNC", dm.SYNC, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  EXPECT_EQ(dm.Reserved464, 1u);
  // The defaults carry signature 0. The DEVMODE tests that need a signed record set
  // kDevModeSignature themselves after calling SetDefaultSettings.
  EXPECT_EQ(dm.Signature, 0u);
  for (int16_t word : dm.Reserved506) EXPECT_EQ(word, 0);
  // Nothing of the 0xAB fill survives in the overlay list or the reserved words.
  const uint8_t* overlays = reinterpret_cast<const uint8_t*>(p.Overlays);
  for (size_t i = 0; i < sizeof(p.Overlays); ++i) ASSERT_EQ(overlays[i], 0) << i;
}

TEST_F(DefaultsTest, PublicPartOfTheDefaults) {
  DriverSettings s;
  // The server prefix takes 9 characters, so 22 of the printer name remain, which with the
  // terminator fill the 32-character field.
  SetDefaultSettings(&s, printer_, u"\\\\server\\QZ907R Label with a name longer than the field,winspool");
  const DEVMODEW& dm = s.DevMode.dm;
  // Cut at ',' and to 31 characters; the server prefix stays.
  EXPECT_EQ(std::u16string(dm.dmDeviceName), u"\\\\server\\QZ907R Label with a na");
  EXPECT_EQ(dm.dmSpecVersion, 0x401);
  EXPECT_EQ(dm.dmDriverVersion, 0x0D00);
  // 220 public bytes and 300 private ones make a record of 520 bytes. Readers find the private
  // part through these two words.
  EXPECT_EQ(dm.dmSize, 220);
  EXPECT_EQ(dm.dmDriverExtra, 300);
  // Flagged are orientation, paper size, length and width (0x0F), copies, default source and print
  // quality (0x700) and the Y resolution (0x2000). Scale, colour, duplex, TrueType option and
  // collate hold values below but are not flagged as set.
  EXPECT_EQ(dm.dmFields, 0x270Fu);
  EXPECT_EQ(dm.dmOrientation, 1);
  EXPECT_EQ(dm.dmPaperSize, 258);
  // Tenths of a millimetre: 111.0 by 181.0 mm.
  EXPECT_EQ(dm.dmPaperWidth, 1110);
  EXPECT_EQ(dm.dmPaperLength, 1810);
  EXPECT_EQ(dm.dmScale, 100);
  EXPECT_EQ(dm.dmCopies, 1);
  EXPECT_EQ(dm.dmDefaultSource, 256);
  EXPECT_EQ(dm.dmPrintQuality, 305);
  EXPECT_EQ(dm.dmYResolution, 305);
  EXPECT_EQ(dm.dmColor, 1);
  EXPECT_EQ(dm.dmDuplex, 1);
  EXPECT_EQ(dm.dmTTOption, 1);
  EXPECT_EQ(dm.dmCollate, 0);

  // The same record is used again, so a null name has to clear the name left by the first call,
  // not merely skip it.
  SetDefaultSettings(&s, printer_, nullptr);
  for (WCHAR c : s.DevMode.dm.dmDeviceName) EXPECT_EQ(c, 0);
}

TEST_F(DefaultsTest, UnknownDriverNameFallsBackToTheModelRow) {
  AddDriver(u"Some Other Label Driver");
  ASSERT_TRUE(QzHostAddPrinter(u"Other", u"Some Other Label Driver", u"USB002", nullptr));
  HANDLE other = Open(u"Other");
  ASSERT_NE(other, nullptr);
  // Row 0 is a real model row, so the result does not tell the caller that the driver name was not
  // found.
  EXPECT_EQ(FindModelIndex(other, u"Other"), 0);
  DriverSettings s;
  SetDefaultSettings(&s, other, u"Other");
  EXPECT_EQ(s.Printer.HeadDensity, 305);
  EXPECT_EQ(s.Printer.OverlayKeyMax, 1);
  ClosePrinter(other);
  // Without a printer at all the row is the same.
  EXPECT_EQ(FindModelIndex(nullptr, nullptr), 0);
}

TEST_F(DefaultsTest, PublicPaperSizeByUnit) {
  struct Case {
    int16_t unit;
    int16_t width;
    int16_t height;
    short expectedWidth;
    short expectedLength;
  } cases[] = {
      {0, 1110, 1810, 1110, 1810},  // 0.1 mm as stored
      {1, 4000, 7000, 1016, 1778},  // 0.001 inch to 0.1 mm, rounded
      {2, 1333, 2173, 1333, 2173},  // dots as stored
  };
  for (const Case& c : cases) {
    DriverSettings s;
    SetDefaultSettings(&s, printer_, kPrinterName);
    // The default PaperID 258 selects Papers[0], so changing this entry changes the current paper.
    // In the inch case 4000 thousandths are 4 inches, or 101.6 mm, which gives 1016.
    s.Printer.Papers[0].Unit = c.unit;
    s.Printer.Papers[0].LabelWidth = c.width;
    s.Printer.Papers[0].LabelHeight = c.height;
    // The public part was already filled by SetDefaultSettings and does not follow later edits
    // until it is rebuilt here.
    FillPublicDevMode(&s, printer_, kPrinterName);
    EXPECT_EQ(s.DevMode.dm.dmPaperWidth, c.expectedWidth) << "unit " << c.unit;
    EXPECT_EQ(s.DevMode.dm.dmPaperLength, c.expectedLength) << "unit " << c.unit;
  }
}

TEST_F(DefaultsTest, FreeSizePaperReportsItsStoredLengths) {
  DriverSettings s;
  SetDefaultSettings(&s, printer_, kPrinterName);
  // Id 256 selects FreePaper instead of a registered entry. Its lengths go out unconverted
  // whatever the unit: 4000 stays 4000 here, while a registered paper in the same unit reports
  // 1016.
  s.DevMode.PaperID = 256;
  s.DevMode.FreePaper.Unit = 1;
  s.DevMode.FreePaper.LabelWidth = 4000;
  s.DevMode.FreePaper.LabelHeight = 3000;
  FillPublicDevMode(&s, printer_, kPrinterName);
  EXPECT_EQ(s.DevMode.dm.dmPaperSize, 256);
  EXPECT_EQ(s.DevMode.dm.dmPaperWidth, 4000);
  EXPECT_EQ(s.DevMode.dm.dmPaperLength, 3000);
}

// Ids from 258 count up from index 0, and 256 gives the index just past the registered papers,
// here 1. An accepted id may still lie past PaperNum, as 259 and 260 do, so a caller must not
// index Papers with the result unchecked.
TEST(PaperTest, PaperIndexFromPaperSizeBounds) {
  DriverSettings s = {};
  s.Printer.PaperNum = 1;
  struct Case {
    int paperId;
    int expected;
  } cases[] = {{255, -1}, {256, 1}, {257, -1}, {258, 0}, {259, 1}, {260, 2}, {261, -1}, {0, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(PaperIndexFromPaperSize(&s, c.paperId), c.expected) << c.paperId;
  // One registered paper plus the free-size paper.
  EXPECT_EQ(GetPaperCount(&s), 2);
}

TEST(PaperTest, IndexesPastTheRegisteredPapersSelectTheFreeSizePaper) {
  DriverSettings s = {};
  s.Printer.PaperNum = 2;
  s.Printer.Papers[0].LabelWidth = 100;
  s.Printer.Papers[1].LabelWidth = 200;
  s.DevMode.FreePaper.LabelWidth = 999;
  // Index -1 also selects the free-size paper, so the result for an unknown paper id can be passed
  // on to GetPaperSize as it is.
  struct Case {
    int index;
    int width;
  } cases[] = {{0, 100}, {1, 200}, {2, 999}, {3, 999}, {-1, 999}};
  for (const Case& c : cases) {
    PaperSize size = {};
    GetPaperSize(&s, c.index, &size);
    EXPECT_EQ(size.Width, c.width) << c.index;
  }
  // 259 - 258 is index 1, the paper 200 wide.
  s.DevMode.PaperID = 259;
  PaperEntry current;
  GetCurrentPaperEntry(&current, &s);
  EXPECT_EQ(current.LabelWidth, 200);
}

// A "Private DevMode" from elsewhere may claim any number of papers; lookups
// must stay inside the 20 entries.
TEST(PaperTest, CorruptPaperCountStaysInsideTheRecord) {
  for (int16_t count : {int16_t(-5), int16_t(21), int16_t(1000), int16_t(32767)}) {
    DriverSettings* s = new DriverSettings();
    s->Printer.PaperNum = count;
    s->Printer.Papers[19].LabelWidth = 19;
    s->DevMode.FreePaper.LabelWidth = 999;
    // This id means index 500, which the counts 1000 and 32767 claim to cover although the array
    // ends at 19.
    s->DevMode.PaperID = (int16_t)(258 + 500);
    PaperEntry current;
    GetCurrentPaperEntry(&current, s);
    EXPECT_EQ(current.LabelWidth, 999) << count;
    PaperSize size = {};
    GetPaperSize(s, 19, &size);
    // Index 19 is the last real entry. The counts above 19 reach it, while a negative count
    // registers no paper and leaves the free-size one.
    EXPECT_EQ(size.Width, count > 19 ? 19 : 999) << count;
    // No value is checked here; the call only has to get through a corrupt count with neither
    // printer nor name.
    FillPublicDevMode(s, nullptr, nullptr);
    delete s;
  }
}

// Lengths are rounded to the nearest unit: 1110 tenths of a millimetre times 305 / 254 is 1332.9,
// so 1333 dots. When nothing is converted the entry keeps its old unit, so callers must read Unit
// afterwards and not assume the target.
TEST(PaperTest, ConvertPaperUnits) {
  struct Case {
    int16_t from;
    int target;
    int16_t width;
    int16_t height;
    int16_t expectedWidth;
    int16_t expectedHeight;
    int16_t expectedUnit;
  } cases[] = {
      {0, 2, 1110, 1810, 1333, 2173, 2},                                     // 0.1 mm to dots at 305 dpi
      {0, 1, 1110, 1810, 4370, 7126, 1},                                     // 0.1 mm to 0.001 inch
      {1, 2, 4370, 7126, 1333, 2173, 2},                                     // 0.001 inch to dots
      {1, 0, 4000, 7000, 1016, 1778, 0},                                     // 0.001 inch to 0.1 mm
      {2, 0, 1333, 2173, 1333, 2173, 2},                                     // dots are never converted back
      {0, 0, 1110, 1810, 1110, 1810, 0}, {0, 7, 1110, 1810, 1110, 1810, 0},  // unknown target
  };
  DriverSettings s = {};
  // Conversion to dots takes the resolution from the record, so it must be set before the calls.
  s.Printer.HeadDensity = 305;
  for (const Case& c : cases) {
    PaperEntry e = DefaultPaperTable[0];
    e.Unit = c.from;
    e.LabelWidth = c.width;
    e.LabelHeight = c.height;
    ConvertPaperUnits(&e, &s, c.target);
    EXPECT_EQ(e.LabelWidth, c.expectedWidth) << c.from << "->" << c.target;
    EXPECT_EQ(e.LabelHeight, c.expectedHeight) << c.from << "->" << c.target;
    EXPECT_EQ(e.Unit, c.expectedUnit) << c.from << "->" << c.target;
  }
  // Every length of the entry moves with it, the darkness keys do not.
  PaperEntry e = DefaultPaperTable[0];
  ConvertPaperUnits(&e, &s, 2);
  EXPECT_EQ(e.GapSize, 36);
  EXPECT_EQ(e.EyeMarkSize, 36);
  EXPECT_EQ(e.PrintableLeft, 18);
  EXPECT_EQ(e.PrintableWidth, 1249);
  EXPECT_EQ(e.PrintableHeight, 2137);
  EXPECT_EQ(e.PaperKind, 1);
  EXPECT_EQ(e.Thickness, 4);
}

// Only the low 16 bits of the value are compared, so 0x10002 finds the row of 2. A value without a
// row, such as 9, falls back to row 0.
TEST(ChoiceTest, CodesByValue) {
  struct Case {
    const ChoiceEntry* table;
    int value;
    int row;
    const char* code;
  } cases[] = {
      {SpeedTable, 1, 0, "3"},         {SpeedTable, 8, 7, "10"},        {SpeedTable, 255, 8, " "},
      {SpeedTable, 9, 0, "3"},         {SpeedTable, 0x10002, 1, "4"},   {DarknessLevelTable, 5, 4, "5"},
      {DarknessLevelTable, 0, 0, "1"}, {DarknessLevelTable, 3, 2, "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindChoice(c.table, c.value), c.row) << c.value;
    char code[10] = "untouched";
    GetChoiceCode(c.table, c.value, code);
    EXPECT_STREQ(code, c.code) << c.value;
  }
  char code[10] = "untouched";
  // A negative value writes nothing, unlike an unknown positive one, which gets the code of row 0.
  // The caller's buffer must therefore hold something valid beforehand.
  GetChoiceCode(SpeedTable, -1, code);
  EXPECT_STREQ(code, "untouched");
}

TEST(ChoiceTest, DarknessRangeCodes) {
  struct Case {
    int value;
    int row;
    const char* code;
  } cases[] = {{0, 0, "A"}, {5, 5, "F"}, {255, 6, " "}, {6, 0, "A"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindNamedChoice(c.value), c.row) << c.value;
    char code[10] = "untouched";
    // The codes come out right with a null first argument, so they do not depend on it.
    GetNamedChoiceCode(nullptr, c.value, code);
    EXPECT_STREQ(code, c.code) << c.value;
  }
  char code[10] = "untouched";
  // 0x8001 is positive as an int but negative in its low 16 bits, and it is the latter that leaves
  // the buffer alone.
  GetNamedChoiceCode(nullptr, 0x8001, code);
  EXPECT_STREQ(code, "untouched");
  EXPECT_EQ(std::u16string(DarknessRangeTable[6].Name), U16("プリンタ設定に従う"));
}

TEST(TablesTest, ModelResolutionAndHalftoneRows) {
  EXPECT_EQ(std::u16string(DriverModelTable[0].Name), u"KOVA QZ907R");
  EXPECT_EQ(DriverModelTable[1].Name[0], 0);
  EXPECT_EQ(std::u16string(ResolutionTable[0].Name), U16("305dpi( 12本/mm)"));
  EXPECT_EQ(GetAspectXY(), 432);
  EXPECT_EQ(GetPrivateDevModeChunkSize(), -1);
  // Types per Dither row; row 4 has no patterns, so the driver falls back.
  const int types[5] = {1, 3, 3, 2, 0};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(HalftoneTable[row].TypeA, types[row]) << row;
    EXPECT_EQ(HalftoneTable[row].TypeB, types[row]) << row;
    // A reader of the table must test the pattern pointer before indexing it, since Dither can be
    // 4.
    EXPECT_EQ(HalftoneTable[row].PatternA == nullptr, row == 4) << row;
  }
  EXPECT_EQ(HalftoneTable[0].PatternA[0], 128);
  EXPECT_EQ(HalftoneTable[2].PatternA[9], 1);      // the one white pixel at gray 1
  EXPECT_EQ(HalftoneTable[3].PatternA[80], 0x00);  // group 10 at gray 80
  EXPECT_EQ(HalftoneTable[3].PatternA[81], 0xff);
}

}  // namespace
