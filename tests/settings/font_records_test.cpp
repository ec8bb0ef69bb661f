// The per-printer font records: created fonts, TrueType slots, download fonts.
#include "printer_fixture.h"

#include "platform/wide.h"
#include "settings/font_records.h"

#include <string>

namespace {

// Checks how font records kept in a printer's data are counted, loaded and replaced by defaults.
// The tests write raw values under the names the settings code reads, then compare what it
// returns. Count and records are separate values, so a test can make them disagree on purpose.
// Records are zeroed before name and kind are filled in, which keeps whole-record comparisons
// meaningful. The font code tests extend the same fixture with a table of codes stored in numbered
// chunks.
FontRecord MakeRecord(uint16_t kind, const char16_t* name) {
  FontRecord r = {};
  WideCopy(r.RecordName, 32, name);
  r.Kind = kind;
  return r;
}

class FontRecordsTest : public PrinterTest {
 protected:
  // Stores the count, the version and a zero word. A smaller size cuts the value short for
  // misshapen cases; it must not exceed 6, because words holds three 16-bit values.
  void StoreNumber(uint16_t count, uint16_t version, size_t size = 6) {
    const uint16_t words[3] = {count, version, 0};
    Store(u"CreateFont Number", words, size);
  }
  void StoreData(const std::vector<FontRecord>& records) {
    Store(u"CreateFont Data", records.data(), records.size() * sizeof(FontRecord));
  }
};

TEST_F(FontRecordsTest, RegisteredFontsKeepTheirOrderPerKind) {
  StoreNumber(3, 0x0D00);
  // The kinds are interleaved: 0 is a decoration, 1 a barcode. Splitting 0, 1, 0 must give two
  // decorations and one barcode, with Deco C moving from stored index 2 to deco[1].
  StoreData({MakeRecord(0, u"Deco A"), MakeRecord(1, u"Bar B"), MakeRecord(0, u"Deco C")});
  int count = -1;
  EXPECT_TRUE(ReadCreateFontNumber(printer_, kPrinterName, &count, nullptr));
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(IsCreateFontDataCurrent(printer_, kPrinterName));

  int decorations = -1, barcodes = -1;
  ASSERT_TRUE(CountRegisteredFonts(printer_, kPrinterName, &decorations, &barcodes));
  EXPECT_EQ(decorations, 2);
  EXPECT_EQ(barcodes, 1);

  // The counts size the arrays, so the ASSERT above has to stop the test before a leftover -1
  // could become a vector size.
  std::vector<FontRecord> deco(decorations), bar(barcodes);
  EXPECT_EQ(LoadRegisteredFonts(printer_, kPrinterName, decorations, barcodes, deco.data(), bar.data()), 3);
  EXPECT_EQ(std::u16string(deco[0].RecordName), u"Deco A");
  EXPECT_EQ(std::u16string(deco[1].RecordName), u"Deco C");
  EXPECT_EQ(std::u16string(bar[0].RecordName), u"Bar B");
}

// An older version or a size other than six bytes reads as no fonts. That is a success with zero
// counts, not a failure, even though two good records are stored.
TEST_F(FontRecordsTest, OutdatedOrMisshapenNumberLoadsNoFonts) {
  struct Case {
    const char* what;
    uint16_t version;
    size_t size;
  } cases[] = {{"older version", 0x0C00, 6}, {"four bytes", 0x0D00, 4}, {"eight bytes", 0x0D00, 8}};
  StoreData({MakeRecord(0, u"Deco A"), MakeRecord(1, u"Bar B")});
  for (const Case& c : cases) {
    if (c.size <= 6) {
      StoreNumber(2, c.version, c.size);
    } else {
      const uint16_t words[4] = {2, c.version, 0, 0};
      Store(u"CreateFont Number", words, sizeof(words));
    }
    int decorations = -1, barcodes = -1;
    EXPECT_TRUE(CountRegisteredFonts(printer_, kPrinterName, &decorations, &barcodes)) << c.what;
    EXPECT_EQ(decorations, 0) << c.what;
    EXPECT_EQ(barcodes, 0) << c.what;
    EXPECT_FALSE(IsCreateFontDataCurrent(printer_, kPrinterName)) << c.what;
  }
  int count = -1;
  ReadCreateFontNumber(printer_, kPrinterName, &count, nullptr);
  EXPECT_EQ(count, 0);  // the eight-byte value is no count
}

TEST_F(FontRecordsTest, CreateFontDataThatCannotBeRead) {
  StoreNumber(2, 0x0D00);
  int decorations = -1, barcodes = -1;
  // The count promises records the value does not hold.
  EXPECT_FALSE(CountRegisteredFonts(printer_, kPrinterName, &decorations, &barcodes));
  // Now there are more records than the count, three against two, and that mismatch fails as well.
  // The load then returns 0 although there is room for one record of each kind.
  StoreData({MakeRecord(0, u"Deco A"), MakeRecord(1, u"Bar B"), MakeRecord(1, u"Bar C")});
  EXPECT_FALSE(CountRegisteredFonts(printer_, kPrinterName, &decorations, &barcodes));
  FontRecord deco = {}, bar = {};
  EXPECT_EQ(LoadRegisteredFonts(printer_, kPrinterName, 1, 1, &deco, &bar), 0);
}

// Counts that are smaller than what is stored must not overrun the caller's
// arrays, and a value shorter than the count yields only its whole records.
TEST_F(FontRecordsTest, LoadStaysInsideTheCallersArrays) {
  StoreNumber(3, 0x0D00);
  StoreData({MakeRecord(0, u"Deco A"), MakeRecord(0, u"Deco B"), MakeRecord(1, u"Bar C")});
  // Room for one decoration and two barcodes, while two and one are stored. Deco B is dropped, but
  // the scan goes on and still picks up Bar C, so the result is 1 + 1 = 2.
  std::vector<FontRecord> deco(1), bar(2);
  EXPECT_EQ(LoadRegisteredFonts(printer_, kPrinterName, 1, 2, deco.data(), bar.data()), 2);
  EXPECT_EQ(std::u16string(deco[0].RecordName), u"Deco A");
  EXPECT_EQ(std::u16string(bar[0].RecordName), u"Bar C");

  // One whole record plus 100 zero bytes, while the count still says 3. A zeroed record would have
  // kind 0, so a decoration count above 0 would mean the tail had been taken for a record.
  std::vector<uint8_t> shortData(sizeof(FontRecord) + 100, 0);
  FontRecord one = MakeRecord(1, u"Bar only");
  memcpy(shortData.data(), &one, sizeof(one));
  Store(u"CreateFont Data", shortData.data(), shortData.size());
  int decorations = -1, barcodes = -1;
  ASSERT_TRUE(CountRegisteredFonts(printer_, kPrinterName, &decorations, &barcodes));
  EXPECT_EQ(decorations, 0);
  EXPECT_EQ(barcodes, 1);
}

// The load fills both slots and also writes them back, so the stored bytes must equal the returned
// ones.
TEST_F(FontRecordsTest, MissingTrueTypeSlotsAreWrittenWithTheDefaults) {
  FontRecord slots[2] = {};
  ASSERT_TRUE(LoadTrueTypeFontSlots(printer_, kPrinterName, slots));
  std::vector<uint8_t> stored = Stored(u"Agfa TrueType Font");
  ASSERT_EQ(stored.size(), 2 * sizeof(FontRecord));
  EXPECT_EQ(memcmp(stored.data(), slots, stored.size()), 0);

  const char16_t* faces[2] = {u"CG Times", u"CG Triumvirate"};
  for (int i = 0; i < 2; ++i) {
    const FontRecord& r = slots[i];
    EXPECT_EQ(std::u16string(r.RecordName), faces[i]);
    EXPECT_EQ(std::u16string(r.Deco.DecoFontName), faces[i]);
    EXPECT_EQ(std::u16string(r.Deco.ResiFontName), faces[i]);
    EXPECT_EQ(r.Kind, kFontKindTrueType);
    EXPECT_EQ(r.Deco.PrintNum, 1);
    EXPECT_EQ(r.Deco.Incriment, 1);
    EXPECT_EQ(r.Deco.ActivateData, 1);
    EXPECT_EQ(r.Deco.Decorate, 0);
    EXPECT_EQ(r.Deco.NegativeData, 0);
  }
}

TEST_F(FontRecordsTest, StoredTrueTypeSlotsAreKept) {
  FontRecord mine[2] = {MakeRecord(2, u"My Serif"), MakeRecord(2, u"My Sans")};
  mine[0].Deco.Size = 42;
  Store(u"Agfa TrueType Font", mine, sizeof(mine));
  FontRecord slots[2] = {};
  ASSERT_TRUE(LoadTrueTypeFontSlots(printer_, kPrinterName, slots));
  EXPECT_EQ(memcmp(slots, mine, sizeof(mine)), 0);
}

TEST_F(FontRecordsTest, TrueTypeSlotsOfTheWrongSizeAreReplaced) {
  // One record where two are expected. The good half is not kept: slot 0 loses its stored name,
  // and the stored value grows to two records.
  FontRecord mine = MakeRecord(2, u"Half a pair");
  Store(u"Agfa TrueType Font", &mine, sizeof(mine));
  FontRecord slots[2] = {};
  ASSERT_TRUE(LoadTrueTypeFontSlots(printer_, kPrinterName, slots));
  EXPECT_EQ(std::u16string(slots[0].RecordName), u"CG Times");
  EXPECT_EQ(Stored(u"Agfa TrueType Font").size(), 2 * sizeof(FontRecord));
}

TEST_F(FontRecordsTest, StoredFontCount) {
  uint8_t out[6];
  memset(out, 0x55, sizeof(out));
  EXPECT_TRUE(ReadStoredFontCount(printer_, kPrinterName, out));
  for (uint8_t b : out) EXPECT_EQ(b, 0);

  const uint8_t six[6] = {1, 0, 3, 0, 9, 9};
  Store(u"FONT_NUM", six, sizeof(six));
  EXPECT_TRUE(ReadStoredFontCount(printer_, kPrinterName, out));
  EXPECT_EQ(memcmp(out, six, 6), 0);

  // Four of the six bytes are not copied in part. out still holds the earlier six bytes here, so
  // the zeros prove that the call clears it.
  Store(u"FONT_NUM", six, 4);
  EXPECT_TRUE(ReadStoredFontCount(printer_, kPrinterName, out));
  for (uint8_t b : out) EXPECT_EQ(b, 0);
}

TEST_F(FontRecordsTest, StoredFontData) {
  StoredFontRecord record = {};
  record.Code[0] = 'A';
  record.Code[1] = '1';
  memcpy(record.FaceName, "Logo", 4);
  record.CodeCount = 9001;
  Store(u"FONT12_DATA", &record, sizeof(record));
  StoredFontRecord out = {};
  EXPECT_TRUE(ReadStoredFontData(printer_, kPrinterName, &out, 12));
  EXPECT_EQ(memcmp(&out, &record, sizeof(out)), 0);

  // A missing value leaves the caller's record as it was.
  StoredFontRecord untouched;
  // The pattern survives in CodeCount as 0x77777777. The call still reports success, so its result
  // alone does not tell whether a record was read.
  memset(&untouched, 0x77, sizeof(untouched));
  EXPECT_TRUE(ReadStoredFontData(printer_, kPrinterName, &untouched, 13));
  EXPECT_EQ(untouched.CodeCount, 0x77777777u);
}

class StoredFontCodesTest : public FontRecordsTest {
 protected:
  // Two full chunks of 4000 and a last one of 1001.
  static constexpr int kTotal = 9001;

  void SetUp() override {
    FontRecordsTest::SetUp();
    codes_.resize(kTotal);
    // The first field rises by one from 0x3000, so a misplaced or repeated chunk shows up in a
    // comparison.
    for (int i = 0; i < kTotal; ++i) codes_[i] = {(uint16_t)(0x3000 + i), (uint16_t)i, (uint16_t)(i * 3)};
  }
  void StoreChunkCount(const void* data, size_t size) { Store(u"FONT3_CODE_NUM", data, size); }
  // chunk must be a single digit, since it is added to '0' as one character; first and count are
  // in records, not bytes.
  void StoreChunk(int chunk, int first, int count) {
    std::u16string name = u"FONT3_CODE0" + std::u16string(1, (char16_t)('0' + chunk));
    Store(name.c_str(), codes_.data() + first, (size_t)count * sizeof(StoredFontCode));
  }

  std::vector<StoredFontCode> codes_;
};

TEST_F(StoredFontCodesTest, ChunksOfFourThousand) {
  const uint16_t chunks = 3;
  StoreChunkCount(&chunks, sizeof(chunks));
  StoreChunk(1, 0, 4000);
  StoreChunk(2, 4000, 4000);
  StoreChunk(3, 8000, 1001);
  std::vector<StoredFontCode> out(kTotal + 1);
  out[kTotal] = {0xAAAA, 0xAAAA, 0xAAAA};
  EXPECT_EQ(ReadStoredFontCodes(printer_, kPrinterName, out.data(), kTotal, 3), kTotal);
  EXPECT_EQ(memcmp(out.data(), codes_.data(), kTotal * sizeof(StoredFontCode)), 0);
  EXPECT_EQ(out[kTotal].Character, 0xAAAA);
}

// The settings backup file restores a small chunk count as a single byte.
TEST_F(StoredFontCodesTest, OneByteChunkCount) {
  const uint8_t chunks = 1;
  StoreChunkCount(&chunks, 1);
  StoreChunk(1, 0, 10);
  std::vector<StoredFontCode> out(10);
  EXPECT_EQ(ReadStoredFontCodes(printer_, kPrinterName, out.data(), 10, 3), 10);
  EXPECT_EQ(out[9].Character, 0x3009);
}

// Only records that were really stored are counted, so the font directory can
// tell a broken download font from a whole one.
TEST_F(StoredFontCodesTest, MissingOrShortChunksAreNotCounted) {
  struct Case {
    const char* what;
    int secondChunk;  // records stored in chunk 02; -1 none
    int expected;
  } cases[] = {{"missing chunk", -1, 4000}, {"short chunk", 3999, 7999}, {"whole", 4000, kTotal}};
  const uint16_t chunks = 3;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new printer per case, so a chunk stored by one case cannot fill the gap in another.
    UseNewPrinter(u"Codes " + std::u16string(1, (char16_t)('A' + n++)));
    StoreChunkCount(&chunks, sizeof(chunks));
    StoreChunk(1, 0, 4000);
    if (c.secondChunk >= 0) StoreChunk(2, 4000, c.secondChunk);
    StoreChunk(3, 8000, 1001);
    std::vector<StoredFontCode> out(kTotal);
    // Counting stops at the first incomplete chunk. With chunk 2 missing the result is 4000, not
    // 5001; with 3999 records in it the result is 4000 + 3999 = 7999, and the 1001 in chunk 3 stay
    // uncounted.
    EXPECT_EQ(ReadStoredFontCodes(printer_, kPrinterName, out.data(), kTotal, 3), c.expected);
  }
  const int16_t none = 0;
  StoreChunkCount(&none, sizeof(none));
  std::vector<StoredFontCode> out(1);
  EXPECT_EQ(ReadStoredFontCodes(printer_, kPrinterName, out.data(), 1, 3), 0);
}

}  // namespace
