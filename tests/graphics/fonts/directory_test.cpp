// The font directory built from the built-in tables and the printer data.
#include "font_fixture.h"
#include "settings/devmode.h"
#include "settings/font_records.h"

namespace {

// The main directory holds 19 built-in faces, then the registered and download fonts, then the two
// printer control faces. The first added font therefore sits at index 19 and pushes the control
// faces up by one for each font added.
constexpr uint16_t kBuiltinFaces = 19;
constexpr uint16_t kFirstRegistered = kBuiltinFaces;

// With nothing registered, the main directory holds 21 faces, indexes 0 to 20. The order of the
// names is part of the check, because the other tests address faces by these indexes.
TEST_F(FontTest, WithoutRegisteredFontsHoldsBuiltinAndControlFaces) {
  ASSERT_TRUE(Build());
  const std::vector<std::u16string> expected = {u"KOVA ｱｳﾄﾗｲﾝP",
                                                u"KOVA X20P",
                                                u"KOVA X21P",
                                                u"KOVA X22P",
                                                u"KOVA X23P",
                                                u"KOVA X24P",
                                                u"KOVA ｱｳﾄﾗｲﾝ",
                                                u"KOVA X20",
                                                u"KOVA X21",
                                                u"KOVA X22",
                                                u"KOVA X23",
                                                u"KOVA X24",
                                                u"KOVA OCR-A",
                                                u"KOVA OCR-B",
                                                u"KOVA 漢字 16",
                                                u"KOVA 漢字 22",
                                                u"KOVA 漢字 24",
                                                u"KOVA 漢字 32",
                                                u"KOVA 漢字 40",
                                                u"KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)",
                                                u"KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)"};
  EXPECT_EQ(MainFaceNames(), expected);
  // Sized in advance exactly: 10 + 8 N + 686 B + 172 K.
  const uint64_t total = fm()->Directory->TotalSize;
  // Here N is 21 faces, B the 19 built-in ones and K the two control faces: 10 + 168 + 13034 + 344
  // = 13556 bytes.
  EXPECT_EQ(total, 10u + 8 * 21 + 686 * 19 + 172 * 2);
  EXPECT_EQ((uint64_t)Face(0).EntrySize, 686u);
  EXPECT_EQ((uint64_t)Face(20).EntrySize, 172u);
  EXPECT_EQ(Face(20).Class, 0x4010);
  EXPECT_NE(fm()->RunBlocks[0], nullptr);
  EXPECT_EQ(fm()->DecorationFonts, nullptr);

  // The printer had no TrueType slots: the defaults are written back and offered.
  EXPECT_EQ(FaceNameOf(Face(0x2000)), u"CG Times");
  // Indexes from 0x2000 address the separate TrueType directory, so its two slots do not add to
  // the 21 main faces.
  EXPECT_EQ(FaceNameOf(Face(0x2001)), u"CG Triumvirate");
  EXPECT_EQ(std::string(Face(0x2001).HorizontalCode), "RDB");
  EXPECT_EQ((uint64_t)Face(0x2000).EntrySize, 182u);
}

// Reads the sub-records of built-in entries through the getters, then checks that a getter returns
// FALSE for a missing sub-record, a null target or an index past the end.
TEST_F(FontTest, BuiltinFacesCarryCodesMetricsAndWidths) {
  ASSERT_TRUE(Build());
  const FaceRecord kanji16 = Face(14);
  // The face id is one-based while the index is zero-based: index 14 has id 15. That leaves id 0
  // free to mark the default metrics row further down.
  EXPECT_EQ(kanji16.FaceId, 15);
  EXPECT_EQ(std::string(kanji16.HorizontalCode), "K8");
  EXPECT_EQ(std::string(kanji16.VerticalCode), "k8");

  FaceMetrics metrics;
  ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, 14));
  EXPECT_EQ(metrics.Height, 16);
  EXPECT_EQ(metrics.DoubleByte, 1);
  // At 305 dpi no OCR row applies: the default row.
  ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, 12));
  EXPECT_EQ(metrics.FaceId, 0);
  EXPECT_EQ(metrics.CharSet, 128);
  EXPECT_EQ(metrics.Ascent, 33);

  WidthTable widths;
  // One expected width per face, in directory order: entries 0 to 5 belong to the proportional
  // faces whose names end in P.
  const uint16_t space[6] = {135, 3, 9, 12, 24, 24};
  const uint16_t letterA[6] = {152, 5, 11, 18, 30, 32};
  for (uint16_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(GetFaceWidths(fm(), &widths, i));
    EXPECT_EQ(widths.Widths[' '], space[i]) << "face " << i;
    EXPECT_EQ(widths.Widths['A'], letterA[i]) << "face " << i;
    EXPECT_EQ(widths.Widths[0x1F], 0);
  }
  // Index 7 is the fixed-pitch X20. The getter succeeds but the table holds 0 for 'A', so success
  // alone does not mean that there is a width per character.
  ASSERT_TRUE(GetFaceWidths(fm(), &widths, 7));
  EXPECT_EQ(widths.Widths['A'], 0);

  // Sub-records the face does not have, and indexes outside the directories.
  TextOptionRecord options;
  EXPECT_FALSE(GetFaceOptionRecord(fm(), &options, 0));
  EXPECT_FALSE(GetFaceRecord(fm(), nullptr, 0));
  FaceRecord face;
  // Main indexes end at 20 and TrueType indexes at 0x2001, so 21 and 0x2002 are the first ones
  // past each end.
  EXPECT_FALSE(GetFaceRecord(fm(), &face, 21));
  EXPECT_FALSE(GetFaceRecord(fm(), &face, 0x2002));
  EXPECT_FALSE(GetFaceRecord(fm(), &face, kFaceIndexNone));
}

// The OCR faces have rows only for 200 and 300 dpi heads; their ANSI rows
// give them no vertical items.
TEST_F(FontTest, OcrMetricsFollowTheHeadDensity) {
  constexpr uint16_t kOcrA = 12, kOcrB = 13;
  const struct {
    int16_t density;
    int16_t ocrAId, ocrAAscent, ocrBAscent;
    uint8_t charset;
    // Expected CountFaces result: eight items for a face, but four for an OCR face that uses its
    // ANSI row. That makes 19 * 8 + 2 * 4 = 160 at 200 and 300 dpi, and 21 * 8 = 168 at 305 dpi.
    uint32_t items;
  } cases[] = {
      {200, 13, 21, 23, 0, 19 * 8 + 2 * 4},
      {300, 13, 32, 35, 0, 19 * 8 + 2 * 4},
      {305, 0, 33, 33, 128, 21 * 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.density << " dpi");
    // Each round drops the directory of the round before. The density is then changed before
    // Build, so that the new directory is made from it.
    DisableDeviceFonts(fm());
    settings_.Printer.HeadDensity = c.density;
    ASSERT_TRUE(Build());
    FaceMetrics a, b;
    ASSERT_TRUE(GetFaceMetrics(fm(), &a, kOcrA));
    ASSERT_TRUE(GetFaceMetrics(fm(), &b, kOcrB));
    EXPECT_EQ(a.FaceId, c.ocrAId);
    EXPECT_EQ(a.Ascent, c.ocrAAscent);
    EXPECT_EQ(b.Ascent, c.ocrBAscent);
    EXPECT_EQ(a.CharSet, c.charset);
    // The last character goes with the row that was chosen: 0x5C in the ANSI OCR rows, 0xFF in the
    // default row with character set 128.
    EXPECT_EQ(a.LastChar, c.charset == 0 ? 0x5C : 0xFF);
    EXPECT_EQ(CountFaces(fm()), c.items);
  }
}

// The code equals (orient - 1) + 2 * flip: portrait gives 0, or 2 when flipped, and landscape
// gives 1, or 3 when flipped.
TEST_F(FontTest, RotationCodeFromOrientationAndFlip) {
  const struct { int16_t orient, flip, code; } cases[] = {{1, 0, 0}, {1, 1, 2}, {2, 0, 1}, {2, 1, 3}};
  for (const auto& c : cases) {
    DisableDeviceFonts(fm());
    settings_.DevMode.Orient = c.orient;
    settings_.DevMode.Flip = c.flip;
    ASSERT_TRUE(Build());
    EXPECT_EQ(fm()->RotationCode, c.code) << "orient " << c.orient << " flip " << c.flip;
  }
}

// A decoration font borrows the id, metrics and widths of a built-in face. The kanji cases find it
// by their size in dots, the others by resident name and pitch, where 2 picks the proportional
// face and 1 the fixed one: X21 gives id 3 or id 9.
TEST_F(FontTest, DecorationFontsTakeTheirTemplateBySizeAndPitch) {
  struct Case {
    const char16_t* resident;
    int16_t size;
    int16_t pitch;
    int16_t templateId;  // 0: no template, the font is left out
  } cases[] = {
      {u"漢字", 256, 1, 17},  // 24 x 24 dots: h3 23 <= 24 <= 24, h5 24
      {u"漢字", 128, 1, 15},  // 16 x 16 dots
      {u"漢字", 2, 1, 0},     // 17 x 17 dots fit no kanji face
      {u"X21", 0, 2, 3},      // the proportional face and its widths
      {u"X21", 0, 1, 9},     {u"ｱｳﾄﾗｲﾝ", 0, 1, 7}, {u"Nothing", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " pitch " << c.pitch);
    DisableDeviceFonts(fm());
    RegisterFonts({DecorationFont(u"Deco", c.resident, c.size, c.pitch)});
    ASSERT_TRUE(Build());
    if (c.templateId == 0) {
      // The slot it was sized for stays unused.
      EXPECT_EQ(fm()->Directory->Count, 21);
      EXPECT_EQ(FindFaceByName(fm(), u"Deco"), kFaceIndexNone);
      continue;
    }
    ASSERT_EQ(fm()->Directory->Count, 22);
    const FaceRecord face = Face(kFirstRegistered);
    EXPECT_EQ(FaceNameOf(face), u"Deco");
    EXPECT_EQ(face.FaceId, c.templateId);
    // A decoration entry is 30 bytes larger than the 686 of a built-in one.
    EXPECT_EQ((uint64_t)face.EntrySize, 716u);
    FaceMetrics metrics;
    WidthTable widths, templateWidths;
    ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, kFirstRegistered));
    EXPECT_EQ(metrics.FaceId, c.templateId);
    ASSERT_TRUE(GetFaceWidths(fm(), &widths, kFirstRegistered));
    // CopyWidthTable takes the face id, not the directory index; id 3, for example, is the face at
    // index 2.
    CopyWidthTable(&templateWidths, c.templateId);
    EXPECT_EQ(memcmp(&widths, &templateWidths, sizeof(widths)), 0);
  }
}

// Three fonts from the same resident face, registered in this order and so found at 19, 20 and 21:
// one without Decorate, one measured in 0.1 mm and one in 0.001 inch.
TEST_F(FontTest, DecorationFontOptionsAndSerialNumbers) {
  FontRecord plain = DecorationFont(u"Plain", u"X22", 0);
  plain.Deco.SizeX = 100;  // options are not kept without Decorate
  FontRecord decorated = DecorationFont(u"Decorated", u"X22", 0);
  decorated.Deco.Decorate = 1;
  decorated.Deco.Unit = 0;  // 0.1 mm
  decorated.Deco.SizeX = 100;
  decorated.Deco.SizeY = 50;
  decorated.Deco.Bold = 3;
  decorated.Deco.Range = 1;
  decorated.Deco.Mode = 2;
  decorated.Deco.PrintNum = 5;
  decorated.Deco.NegativeData = 7;
  // The copy keeps Decorate, the sizes and the serial number fields, so the differences checked
  // below come from Unit and Range.
  FontRecord inches = decorated;
  SetWide(inches.Deco.DecoFontName, u"Inches");
  inches.Deco.Unit = 1;  // 0.001 inch
  inches.Deco.Range = 0;
  RegisterFonts({plain, decorated, inches});
  ASSERT_TRUE(Build());

  EXPECT_EQ(Face(19).Class, kFaceBuiltin);
  TextOptionRecord options;
  // The option record can be read for an undecorated font too, but the SizeX of 100 set above does
  // not reach it.
  ASSERT_TRUE(GetFaceOptionRecord(fm(), &options, 19));
  EXPECT_EQ(options.SizeX, 0);

  EXPECT_EQ(Face(20).Class, kFaceBuiltin | kFaceHasOptions | kFaceHasSerial);
  ASSERT_TRUE(GetFaceOptionRecord(fm(), &options, 20));
  // Converts to dots at 305 dpi, with 254 units to the inch and half the divisor added to round:
  // 30627 / 254 gives 120, and 15377 / 254 gives 60 for SizeY.
  EXPECT_EQ(options.SizeX, (100 * 305 + 127) / 254);
  EXPECT_EQ(options.SizeY, (50 * 305 + 127) / 254);
  EXPECT_EQ(options.Bold, 3);
  SerialNumberRecord serial;
  ASSERT_TRUE(GetFaceSerialRecord(fm(), &serial, 20));
  EXPECT_EQ(serial.Mode, 2);
  EXPECT_EQ(serial.PrintNum, 5);
  EXPECT_EQ(serial.NegativeData, 7);

  ASSERT_TRUE(GetFaceOptionRecord(fm(), &options, 21));
  // With 1000 units to the inch the same 100 becomes 31000 / 1000 = 31 dots.
  EXPECT_EQ(options.SizeX, (100 * 305 + 500) / 1000);
  // Range 0 leaves the serial record readable but unfilled: Mode is 0 although the copied font
  // still carries 2.
  ASSERT_TRUE(GetFaceSerialRecord(fm(), &serial, 21));
  EXPECT_EQ(serial.Mode, 0);
}

// In category 0x2008 the character set depends on the barcode id: 1400 and 2700 get 128, the other
// ids here 0. In category 0x4008 id 100 gets 128 as well, so the id alone does not decide it.
TEST_F(FontTest, BarcodeFontCharsetFollowsKindAndCategory) {
  struct Case {
    uint16_t category;
    int16_t barcodeId;
    uint8_t charset;
  } cases[] = {
      {0x2008, 100, 0},    {0x2008, 1300, 0},   {0x2008, 2200, 0},  {0x2008, 2300, 0},
      {0x2008, 1400, 128}, {0x2008, 2700, 128}, {0x4008, 100, 128},
  };
  std::vector<FontRecord> fonts;
  // Two cases use id 100 and so share a name. Both still get a face of their own, which is why the
  // loop below goes by index and not by name.
  for (const Case& c : cases) fonts.push_back(BarcodeFont(u"Bar" + Digits(c.barcodeId), c.category, c.barcodeId));
  fonts[0].Bar.Range = 1;
  fonts[0].Bar.PrintNum = 9;
  RegisterFonts(fonts);
  ASSERT_TRUE(Build());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "barcode " << cases[i].barcodeId << " category " << cases[i].category);
    const uint16_t index = (uint16_t)(kFirstRegistered + i);
    const FaceRecord face = Face(index);
    EXPECT_EQ((uint64_t)face.EntrySize, 3174u);
    // The mask drops the top bit, so the serial number flag of the first font does not disturb the
    // comparison with the category.
    EXPECT_EQ(face.Class & 0x7FFF, cases[i].category);
    FaceMetrics metrics;
    ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, index));
    EXPECT_EQ(metrics.CharSet, cases[i].charset);
    BarcodeFaceRecord barcode;
    ASSERT_TRUE(GetFaceBarcodeRecord(fm(), &barcode, index));
    EXPECT_EQ(barcode.BarcodeKind, cases[i].barcodeId);
  }
  EXPECT_EQ(Face(kFirstRegistered).Class, 0x2008 | kFaceHasSerial);
  SerialNumberRecord serial;
  ASSERT_TRUE(GetFaceSerialRecord(fm(), &serial, kFirstRegistered));
  EXPECT_EQ(serial.PrintNum, 9);
}

// Each case stores an announced count and a block of records. Missing whole records are tolerated,
// but leftover bytes or a record of an unknown kind fail the whole build.
TEST_F(FontTest, RegisteredFontsAreReadOnlyWhenTheDataMatchesItsCount) {
  FontRecord unknown = DecorationFont(u"Unknown kind", u"X20", 0);
  unknown.Kind = 7;
  const FontRecord bar = BarcodeFont(u"Bar", 0x2008, 100);
  const FontRecord deco = DecorationFont(u"Deco", u"X20", 0);
  struct Case {
    std::vector<FontRecord> records;
    size_t cut;                              // bytes left out at the end of the stored data
    int announced;                           // "CreateFont Number"
    std::vector<std::u16string> registered;  // empty: the build fails
  } cases[] = {
      // Decoration fonts come before barcode fonts.
      {{bar, deco}, 0, 2, {u"Deco", u"Bar"}},
      // Fewer whole records than announced: the records that are there.
      {{deco, bar}, 0, 3, {u"Deco", u"Bar"}},
      // A record cut short, or one of another kind, is not what the count says.
      {{deco, bar}, sizeof(FontRecord) - 100, 3, {}},
      {{bar, deco, unknown}, 0, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    DisableDeviceFonts(fm());
    // The stored value is three 16-bit words: the count, the driver version and a zero.
    uint16_t number[3] = {(uint16_t)c.announced, GetDriverVersion(), 0};
    Store(u"CreateFont Number", number, sizeof(number));
    // The cut shortens the last record. In the third case one whole record and 100 bytes of the
    // second remain.
    Store(u"CreateFont Data", c.records.data(), c.records.size() * sizeof(FontRecord) - c.cut);
    if (c.registered.empty()) {
      EXPECT_FALSE(Build());
      // Nothing is left behind.
      EXPECT_EQ(fm()->Directory, nullptr);
      EXPECT_EQ(fm()->TrueTypeDir, nullptr);
      EXPECT_EQ(fm()->RunBlocks[0], nullptr);
      EXPECT_EQ(fm()->DecorationFonts, nullptr);
      EXPECT_EQ(fm()->BarcodeFonts, nullptr);
      continue;
    }
    ASSERT_TRUE(Build());
    std::vector<std::u16string> names = MainFaceNames();
    // 21 is the 19 built-in faces plus the two control faces. The registered names lie between
    // them, so the slice below starts at 19.
    ASSERT_EQ(names.size(), 21 + c.registered.size());
    EXPECT_EQ(std::vector<std::u16string>(names.begin() + 19, names.begin() + 19 + c.registered.size()), c.registered);
  }
}

// Builds a stored record with plausible metrics. The code must have at least two characters, which
// are copied without a terminator. The count is what the record announces and need not match the
// codes stored with it; the test of damaged fonts relies on that.
StoredFontRecord DownloadRecord(const char* code, const char* name, uint32_t codes) {
  StoredFontRecord r = {};
  memcpy(r.Code, code, 2);
  r.Kind = 0;
  strncpy(r.FaceName, name, sizeof(r.FaceName));
  r.CodeCount = codes;
  r.PitchFlags = 1;
  r.Family = 0x20;
  r.CharSet = 128;
  r.Weight = 400;
  r.Ascent = 20;        // h2
  r.Height = 24;        // h3
  r.AverageWidth = 12;  // h4
  r.MaxWidth = 24;      // h5
  r.FirstChar = 0x20;
  r.LastChar = 0xDF;
  return r;
}

// Covers the three classes a download font can get here: horizontal, vertical and placed character
// by character. They take indexes 19 to 21 in slot order.
TEST_F(FontTest, DownloadFontsWithTheirCodes) {
  SetDownloadFontCount(3);
  // Each code is a character, its advance and its width: 'A' advances by 30 and enters the width
  // table as 28.
  StoreDownloadFont(1, DownloadRecord("A1", "Logo", 2), {{u'A', 30, 28}, {u'あ', 48, 46}});
  StoredFontRecord vertical = DownloadRecord("B2", "\x8a\xbf\x8e\x9a", 0);  // 漢字 in code page 932
  vertical.VerticalForm = 1;
  vertical.PitchFlags = 0;
  StoreDownloadFont(2, vertical, {});
  // Placed character by character, ANSI: device codes come from code page 1252.
  StoredFontRecord ansi = DownloadRecord("C3", "Accents", 1);
  ansi.Kind = 1;
  ansi.VerticalForm = 1;
  ansi.CharSet = 0;
  StoreDownloadFont(3, ansi, {{u'é', 40, 38}});
  ASSERT_TRUE(Build());
  ASSERT_EQ(fm()->Directory->Count, 24);

  const FaceRecord logo = Face(19);
  EXPECT_EQ(FaceNameOf(logo), u"Logo");
  EXPECT_EQ(logo.Class, kFaceDownloadHorizontal | kFaceDownload);
  EXPECT_EQ((uint32_t)logo.CodeCount, 2u);
  // The horizontal code is "RF" followed by the two characters of the stored code.
  EXPECT_EQ(std::string(logo.HorizontalCode), "RFA1");
  // Each downloaded code adds 8 bytes to the 686 of a built-in entry, so two codes add 16.
  EXPECT_EQ((uint64_t)logo.EntrySize, 686u + 16);
  FaceMetrics metrics;
  ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, 19));
  // PitchFlags 1 becomes pitch 2; the next font has PitchFlags 0 and gets pitch 1.
  EXPECT_EQ(metrics.Pitch, 2);
  EXPECT_EQ(metrics.Ascent, 20);
  EXPECT_EQ(metrics.Height, 24);
  EXPECT_EQ(metrics.AverageWidth, 12);
  EXPECT_EQ(metrics.MaxWidth, 24);
  EXPECT_EQ(metrics.DoubleByte, 1);
  CodeListEntry code;
  ASSERT_TRUE(GetFaceCodePointer(fm(), &code, 19, 1));
  EXPECT_EQ(code.DeviceCode, 0xA082);  // 0x82 0xA0, first byte low
  EXPECT_EQ(code.Advance, 48);
  EXPECT_EQ(code.Character, u'あ');
  EXPECT_FALSE(GetFaceCodePointer(fm(), &code, 19, 2));
  WidthTable widths;
  ASSERT_TRUE(GetFaceWidths(fm(), &widths, 19));
  EXPECT_EQ(widths.Widths['A'], 28);

  const FaceRecord kanji = Face(20);
  EXPECT_EQ(FaceNameOf(kanji), u"漢字");
  EXPECT_EQ(kanji.Class, kFaceDownloadVertical | kFaceDownload);
  ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, 20));
  EXPECT_EQ(metrics.Pitch, 1);
  EXPECT_EQ(metrics.DoubleByte, 0);

  // Kind 1 takes precedence over VerticalForm: the class is neither vertical nor marked with
  // kFaceDownload.
  EXPECT_EQ(Face(21).Class, kFacePerCharacter);
  ASSERT_TRUE(GetFaceCodePointer(fm(), &code, 21, 0));
  EXPECT_EQ(code.DeviceCode, 0xE9);
  ASSERT_TRUE(GetFaceWidths(fm(), &widths, 21));
  // The width table is indexed by the device code, here the single byte 0xE9 for é.
  EXPECT_EQ(widths.Widths[0xE9], 38);
  ASSERT_TRUE(GetFaceMetrics(fm(), &metrics, 21));
  EXPECT_EQ(metrics.CharSet, 0);
  EXPECT_EQ(metrics.DoubleByte, 0);
}

// Unlike bad registered fonts, a bad download font does not fail the build; it is skipped and the
// following slots are still read.
TEST_F(FontTest, DamagedDownloadFontsAreLeftOut) {
  SetDownloadFontCount(5);
  // 1: two codes announced, one delivered.
  StoreDownloadFont(1, DownloadRecord("A1", "Short codes", 2), {{u'A', 30, 28}});
  // 2: no height to scale by.
  StoredFontRecord flat = DownloadRecord("A2", "Flat", 1);
  flat.Height = 0;
  StoreDownloadFont(2, flat, {{u'A', 30, 28}});
  // 3: a record cut short.
  StoredFontRecord cut = DownloadRecord("A3", "Cut", 0);
  Store(u"FONT3_DATA", &cut, 60);
  // 4: no record at all; 5: a good one.
  StoreDownloadFont(5, DownloadRecord("A5", "Good", 1), {{u'B', 30, 28}});
  ASSERT_TRUE(Build());
  std::vector<std::u16string> names = MainFaceNames();
  // 21 faces plus the good font. It comes from slot 5 but takes index 19, so skipped slots leave
  // no gaps.
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names[19], u"Good");
}

// The second TrueType slot is renamed to a name that a built-in face also has, to show which
// directory wins. KOVA X20 is at index 7 in the main directory, yet the lookup returns 0x2001. One
// leading @ is ignored, a second one is not, and a mere prefix does not match.
TEST_F(FontTest, FindFaceByName) {
  FontRecord slots[2];
  memset(slots, 0, sizeof(slots));
  FillDefaultTrueTypeFonts(slots);
  SetWide(slots[1].Deco.DecoFontName, u"KOVA X20");
  Store(u"Agfa TrueType Font", slots, sizeof(slots));
  ASSERT_TRUE(Build());

  struct Case {
    const char16_t* name;
    uint16_t index;
  } cases[] = {
      {u"KOVA 漢字 16", 14},
      {u"@KOVA 漢字 16", 14},
      {u"KOVA X20", 0x2001},
      {u"CG Times", 0x2000},
      {u"KOVA X20P", 1},
      {u"KOVA X2", kFaceIndexNone},
      {u"@@KOVA X20P", kFaceIndexNone},
      {u"", kFaceIndexNone},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFaceByName(fm(), c.name), c.index) << "case " << (&c - cases);

  // Once the directory is freed, a name that was found before gives kFaceIndexNone.
  FreeFontDirectory(fm());
  EXPECT_EQ(FindFaceByName(fm(), u"KOVA X20P"), kFaceIndexNone);
}

// Stored slots whose size is not that of two records give way to the defaults, while slots of the
// right size are used as they are.
TEST_F(FontTest, TrueTypeSlotsOfTheWrongSizeAreReplacedByTheDefaults) {
  std::vector<uint8_t> shortSlots(100, 0x41);
  Store(u"Agfa TrueType Font", shortSlots.data(), shortSlots.size());
  ASSERT_TRUE(Build());
  EXPECT_EQ(FaceNameOf(Face(0x2000)), u"CG Times");

  FontRecord slots[2];
  memset(slots, 0, sizeof(slots));
  FillDefaultTrueTypeFonts(slots);
  slots[0].Deco.Decorate = 1;
  slots[0].Deco.Range = 1;
  slots[0].Deco.PrintNum = 4;
  Store(u"Agfa TrueType Font", slots, sizeof(slots));
  DisableDeviceFonts(fm());
  ASSERT_TRUE(Build());
  // Decorate and Range of the stored slot show up as the decorated and serial number flags; for a
  // TrueType face they are added to kFaceTrueType.
  EXPECT_EQ(Face(0x2000).Class, kFaceTrueType | kFaceTrueTypeDecorated | kFaceHasSerial);
  SerialNumberRecord serial;
  ASSERT_TRUE(GetFaceSerialRecord(fm(), &serial, 0x2000));
  EXPECT_EQ(serial.PrintNum, 4);
}

// The arguments are unit, density and value. Unit 0 is 0.1 mm, unit 1 is 0.001 inch and unit 2 is
// dots, which pass through unchanged. 100 tenths of a millimetre at 305 dpi give 30627 / 254 =
// 120.
TEST(FontUnits, DotsFromUnit) {
  EXPECT_EQ(DotsFromUnit(0, 305, 100), 120);
  EXPECT_EQ(DotsFromUnit(1, 305, 1000), 305);
  EXPECT_EQ(DotsFromUnit(2, 305, 77), 77);
  // Operands are 16-bit; the product must not overflow.
  EXPECT_EQ(DotsFromUnit(0, 65535, 65535), (uint16_t)((65535u * 65535u + 127u) / 254u));
}

}  // namespace
