// Face items: their IFIMETRICS, simulations and widths, and the glyph-set copy.
#include "font_fixture.h"

namespace {

// Checks the face items built from the printer's font directory, along with the unit helpers and
// the glyph-set copy they are used with. The fixture builds a run of items for each face, and the
// tests reach a face's items at its directory index times 8. IFIMETRICS, FONTSIM and FONTDIFF are
// chained by byte offsets, which the small helpers below follow. The glyph-set tests need no
// printer and work on an image made in memory.
constexpr uint32_t kItemsPerFace = 8;
constexpr uint16_t kX20 = 7;       // main-directory index of "KOVA X20"
constexpr uint16_t kX20P = 1;      // "KOVA X20P"
constexpr uint16_t kKanji16 = 14;  // "KOVA 漢字 16"
constexpr uint16_t kControl = 19;  // first printer-control face: the default metrics

// dpwszFamilyName is a byte offset from the start of the IFIMETRICS, so the pointer is stepped in
// bytes before the cast.
std::u16string Family(const IFIMETRICS* ifi) { return (const char16_t*)((const uint8_t*)ifi + ifi->dpwszFamilyName); }

const FONTSIM* SimOf(const IFIMETRICS* ifi) {
  return ifi->dpFontSim == 0 ? nullptr : (const FONTSIM*)((const uint8_t*)ifi + ifi->dpFontSim);
}

// These offsets count from the FONTSIM and not from the IFIMETRICS; 0 means the simulation is
// absent.
const FONTDIFF* Diff(const FONTSIM* sim, PTRDIFF offset) {
  return offset == 0 ? nullptr : (const FONTDIFF*)((const uint8_t*)sim + offset);
}

TEST(FontUnits, EmHeightFromSize) {
  const struct {
    uint32_t size;
    uint16_t units;
  } cases[] = {{34, 7080}, {38, 7911}, {43, 8954}, {24, 4998}, {48, 9994}, {0, 65535}};
  for (const auto& c : cases) EXPECT_EQ(EmHeightFromSize(c.size, 305), c.units) << "size " << c.size;
}

TEST(FontUnits, VectorLengthAndLeadBytes) {
  const struct {
    LONG x, y, length;
  } vectors[] = {{0, -5, 5}, {-7, 0, 7}, {3, 4, 5}, {1, 1, 2}, {0, 0, 0}, {-30000, 40000, 50000}, {2, 3, 4}};
  for (const auto& v : vectors) EXPECT_EQ(VectorLength(v.x, v.y), v.length) << v.x << ", " << v.y;

  const struct {
    BYTE b;
    bool lead;
  } bytes[] = {{0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
               {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}};
  for (const auto& b : bytes) EXPECT_EQ(IsDoubleByteLead(b.b) != FALSE, b.lead) << std::hex << (int)b.b;
}

TEST_F(FontTest, EveryFaceHasFourStylesAndShiftJisFacesAVerticalFamily) {
  ASSERT_TRUE(BuildItems());
  // 19 built-in and 2 control faces, all Shift-JIS at 305 dpi.
  EXPECT_EQ(fm()->FaceCount, 21 * kItemsPerFace);
  const uint32_t first = kX20 * kItemsPerFace;
  const struct {
    const char16_t* family;
    USHORT weight;
    USHORT selection;
  } styles[8] = {{u"KOVA X20", 400, 0x40},  {u"KOVA X20", 400, 0x01},  {u"KOVA X20", 700, 0x20},
                 {u"KOVA X20", 700, 0x21},  {u"@KOVA X20", 400, 0x40}, {u"@KOVA X20", 400, 0x01},
                 {u"@KOVA X20", 700, 0x20}, {u"@KOVA X20", 700, 0x21}};
  for (uint32_t i = 0; i < kItemsPerFace; ++i) {
    SCOPED_TRACE(testing::Message() << "item " << first + i);
    const FaceItem& item = fm()->Items[first + i];
    EXPECT_EQ(item.Valid, 1u);
    EXPECT_EQ(item.FaceIndex, kX20);
    const IFIMETRICS* ifi = item.Ifi;  // items are packed: no reference to the pointer
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(Family(ifi), styles[i].family);
    EXPECT_EQ(ifi->usWinWeight, styles[i].weight);
    EXPECT_EQ(ifi->fsSelection, styles[i].selection);
    // The "@" names must lead back to the same directory face, as the vertical family has no entry
    // of its own there.
    EXPECT_EQ(FindFaceByName(fm(), FaceItemFamilyName(&item)), kX20);
  }
}

TEST_F(FontTest, IfiMetricsOfTheTellingFaces) {
  ASSERT_TRUE(BuildItems());
  const IFIMETRICS* x20 = fm()->Items[kX20 * kItemsPerFace].Ifi;
  ASSERT_NE(x20, nullptr);
  EXPECT_EQ(x20->cjThis, 644u);
  EXPECT_EQ(x20->dpwszFamilyName, 192);
  EXPECT_EQ(x20->dpwszFaceName, 192);
  // The family name takes 8 characters of 2 bytes from 192, so 208 is its terminator: the style
  // and unique names share it and read as empty.
  EXPECT_EQ(x20->dpwszStyleName, 192 + 2 * 8);
  EXPECT_EQ(x20->dpwszUniqueName, 192 + 2 * 8);
  EXPECT_EQ(x20->dpFontSim, 0);
  EXPECT_EQ(x20->jWinCharSet, 128);
  EXPECT_EQ(x20->jWinPitchAndFamily, 0x21);
  EXPECT_EQ(x20->flInfo, 0x82038u | 0x401000u);
  EXPECT_EQ(x20->fsType, 2);
  // The em is ascent plus descent: 7080 + 1702 = 8782. The 漢字 16 face reaches the same em with
  // 7911 + 871.
  EXPECT_EQ(x20->fwdUnitsPerEm, 8782);
  EXPECT_EQ(x20->fwdWinAscender, 7080);
  EXPECT_EQ(x20->fwdTypoAscender, 7080);
  EXPECT_EQ(x20->fwdWinDescender, 1702);
  EXPECT_EQ(x20->fwdMacDescender, -1702);
  EXPECT_EQ(x20->fwdMacLineGap, 0);
  EXPECT_EQ(x20->fwdAveCharWidth, 4998);
  EXPECT_EQ(x20->fwdMaxCharInc, 9994);
  // Half the ascent: 7080 / 2 = 3540.
  EXPECT_EQ(x20->fwdStrikeoutPosition, 3540);
  EXPECT_EQ(x20->chFirstChar, 32);
  EXPECT_EQ(x20->chLastChar, 0xDF);
  EXPECT_EQ(x20->wcLastChar, 0xFFE5);
  EXPECT_EQ(x20->wcDefaultChar, 0xFF65);
  EXPECT_EQ(x20->ptlAspect.x, 305);
  EXPECT_EQ(x20->rclFontBox.top, 7080);
  EXPECT_EQ(x20->rclFontBox.right, 9994);
  EXPECT_EQ(x20->rclFontBox.bottom, -1702);
  EXPECT_EQ(memcmp(x20->achVendId, "Unkn", 4), 0);
  EXPECT_EQ(x20->panose.bSerifStyle, 11);
  EXPECT_EQ(x20->panose.bWeight, 5);
  EXPECT_EQ(x20->panose.bProportion, 9);

  const IFIMETRICS* kanji = fm()->Items[kKanji16 * kItemsPerFace].Ifi;
  EXPECT_EQ(kanji->fwdWinAscender, 7911);
  EXPECT_EQ(kanji->fwdWinDescender, 871);

  // The default metrics: the ascent is larger than the em.
  const IFIMETRICS* control = fm()->Items[kControl * kItemsPerFace].Ifi;
  EXPECT_EQ(control->fwdWinAscender, 8954);
  // 8782 - 8954 = -172. The descent is signed and must not be clamped or read as unsigned; the
  // font box bottom is its negation, hence +172 below.
  EXPECT_EQ(control->fwdWinDescender, -172);
  EXPECT_EQ(control->rclFontBox.bottom, 172);
  EXPECT_EQ(control->chFirstChar, 0);
  EXPECT_EQ(control->chLastChar, 0xFF);

  const IFIMETRICS* proportional = fm()->Items[kX20P * kItemsPerFace].Ifi;
  EXPECT_EQ(proportional->jWinPitchAndFamily, 0x22);
  EXPECT_EQ(proportional->flInfo, 0x82038u | 0x10400000u);
  EXPECT_EQ(proportional->panose.bProportion, 0);
}

TEST_F(FontTest, SimulationsFollowTheItemsOwnStyle) {
  ASSERT_TRUE(BuildItems());
  const FaceItem* items = &fm()->Items[kX20 * kItemsPerFace];
  // "KOVA X20" has 8 characters: names end at 210, the FONTSIM starts at 212.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(items[i].Ifi->dpFontSim, 212) << "item " << i;

  const FONTSIM* italic = SimOf(items[1].Ifi);
  EXPECT_EQ(italic->dpBold, 0);
  // Three 4-byte offsets come first, so the first FONTDIFF present starts at 12, whichever style
  // it is for.
  EXPECT_EQ(italic->dpItalic, 12);
  EXPECT_EQ(italic->dpBoldItalic, 0);
  const FONTDIFF* italicDiff = Diff(italic, italic->dpItalic);
  EXPECT_EQ(italicDiff->fsSelection, 0x01);
  // A caret of 1 across and 3 up marks the slant; the upright bold style below has y = 1.
  EXPECT_EQ(italicDiff->ptlCaret.x, 1);
  EXPECT_EQ(italicDiff->ptlCaret.y, 3);
  EXPECT_EQ(italicDiff->fwdAveCharWidth, 4998);

  const FONTSIM* bold = SimOf(items[2].Ifi);
  EXPECT_EQ(bold->dpBold, 12);
  EXPECT_EQ(bold->dpItalic, 0);
  const FONTDIFF* boldDiff = Diff(bold, bold->dpBold);
  EXPECT_EQ(boldDiff->bWeight, 8);
  EXPECT_EQ(boldDiff->usWinWeight, 700);
  EXPECT_EQ(boldDiff->fsSelection, 0x20);
  // Bold adds one unit to both widths: 4998 becomes 4999 and 9994 becomes 9995.
  EXPECT_EQ(boldDiff->fwdAveCharWidth, 4999);
  EXPECT_EQ(boldDiff->fwdMaxCharInc, 9995);
  EXPECT_EQ(boldDiff->ptlCaret.y, 1);

  const FONTSIM* both = SimOf(items[3].Ifi);
  // The bold-italic item carries all three records, 20 bytes apart: 12, 32 and 52.
  EXPECT_EQ(both->dpBold, 12);
  EXPECT_EQ(both->dpItalic, 32);
  EXPECT_EQ(both->dpBoldItalic, 52);
  const FONTDIFF* bothDiff = Diff(both, both->dpBoldItalic);
  EXPECT_EQ(bothDiff->fsSelection, 0x21);
  EXPECT_EQ(bothDiff->ptlCaret.y, 3);
  EXPECT_EQ(bothDiff->usWinWeight, 700);
  // The item is bold itself, so even its italic record keeps weight 700.
  EXPECT_EQ(Diff(both, both->dpItalic)->usWinWeight, 700);
  // Everything stays inside the 644 bytes.
  EXPECT_LE(items[3].Ifi->dpFontSim + 12 + 3 * 20, 644);
}

TEST_F(FontTest, ItemWidthsAndGlyphWidths) {
  SetDownloadFontCount(1);
  StoredFontRecord logo = {};
  // Two bytes without a terminator; the record was zeroed, so what follows them is 0.
  memcpy(logo.Code, "A1", 2);
  strncpy(logo.FaceName, "Logo", sizeof(logo.FaceName));
  logo.CodeCount = 2;
  logo.PitchFlags = 1;
  logo.Family = 0x20;
  logo.CharSet = 0;
  logo.Weight = 400;
  logo.Ascent = 20;
  logo.Height = 24;
  logo.AverageWidth = 12;
  logo.MaxWidth = 24;
  logo.FirstChar = 'A';
  logo.LastChar = 'B';
  // The last number of each code is its width: 6 for A and 24 for B return in the expected values
  // below.
  StoreDownloadFont(1, logo, {{u'A', 30, 6}, {u'B', 30, 24}});
  ASSERT_TRUE(BuildItems());

  // Proportional built-in face: widths scaled from its table, the average where it has none.
  const FaceItem& x20p = fm()->Items[kX20P * kItemsPerFace];
  // Integer division: 223 / 9 gives 24. So 'A' becomes 124 / 5 = 24 and the space 76 / 5 = 15,
  // both before conversion to font units.
  const uint32_t avg10 = 24;  // (5 x 43 + 8) / 9
  EXPECT_EQ(x20p.Widths['A'], (int16_t)EmHeightFromSize((5 * avg10 + 4) / 5, 305));
  EXPECT_EQ(x20p.Widths[' '], (int16_t)EmHeightFromSize((3 * avg10 + 4) / 5, 305));
  EXPECT_EQ(x20p.Widths[0x80], 4998);
  // Fixed-pitch face: every width is the average.
  const FaceItem& x20 = fm()->Items[kX20 * kItemsPerFace];
  EXPECT_EQ(x20.Widths['W'], 4998);
  EXPECT_EQ(GlyphWidth(&x20, 0x41), 4998);
  // A double-byte code takes the maximum width, 9994, about twice the average.
  EXPECT_EQ(GlyphWidth(&x20, 0x82A0), 9994);

  // An ANSI download font: 4 items after the built-in faces, widths from its codes.
  EXPECT_EQ(fm()->FaceCount, 21 * kItemsPerFace + 4);
  // Download faces go between the 19 built-in and the 2 control faces, so this one starts at item
  // 152.
  const FaceItem& download = fm()->Items[19 * kItemsPerFace];
  EXPECT_EQ(download.FaceIndex, 19);
  EXPECT_EQ(Family(download.Ifi), u"Logo");
  // 539 / 24 gives 22. 'A' is then 143 / 12 = 11 and 'B' 539 / 12 = 44, again before conversion.
  const uint32_t logoAvg = (12 * 43 + 23) / 24;
  EXPECT_EQ(download.Widths['A'], (int16_t)EmHeightFromSize((6 * logoAvg + 11) / 12, 305));
  EXPECT_EQ(download.Widths['B'], (int16_t)EmHeightFromSize((24 * logoAvg + 11) / 12, 305));
  EXPECT_EQ(download.Ifi->jWinCharSet, 0);
  EXPECT_EQ(Family(fm()->Items[18 * kItemsPerFace + 4].Ifi), u"@KOVA 漢字 40");
  // With just 4 items for the ANSI face, the first control face starts at 156. From here on an
  // item's index is no longer its face index times 8.
  EXPECT_EQ(Family(fm()->Items[19 * kItemsPerFace + 4].Ifi), u"KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)");
}

// A glyph-set image as the resource holds it: two runs.
std::vector<uint8_t> SmallGlyphSet() {
  std::vector<uint8_t> image(16 + 2 * 16 + 5 * 4, 0);
  // The first word is 48, the header and the runs without the handles. The last two say 5 glyphs
  // in 2 runs.
  const uint32_t header[4] = {16 + 2 * 16, 0, 5, 2};
  memcpy(image.data(), header, sizeof(header));
  // Only the first character and the count of each 16-byte run are set; the handle pointers stay
  // zero for the copy to fill in.
  const uint16_t run0[2] = {0x20, 3};
  const uint16_t run1[2] = {0x3000, 2};
  memcpy(image.data() + 16, run0, sizeof(run0));
  memcpy(image.data() + 32, run1, sizeof(run1));
  const uint32_t handles[5] = {0x20, 0x21, 0x22, 0x8140, 0x8141};
  memcpy(image.data() + 48, handles, sizeof(handles));
  return image;
}

TEST(GlyphSet, CopyPointsEachRunAtItsHandles) {
  std::vector<uint8_t> image = SmallGlyphSet();
  FD_GLYPHSET* set = CopyGlyphSet(image.data(), (ULONG)image.size());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->cGlyphsSupported, 5u);
  const WCRUN* runs = set->awcrun;
  EXPECT_EQ((const uint8_t*)runs[0].phg, (const uint8_t*)set + 48);
  EXPECT_EQ(runs[0].phg[2], 0x22u);
  EXPECT_EQ(runs[1].wcLow, 0x3000);
  // Run 0 uses three handles, so this is the fifth of the image.
  EXPECT_EQ(runs[1].phg[1], 0x8141u);
  GlobalFree(set);

  // An image whose runs or handles reach past its end is refused.
  EXPECT_EQ(CopyGlyphSet(image.data(), (ULONG)image.size() - 1), nullptr);
  EXPECT_EQ(CopyGlyphSet(image.data(), 40), nullptr);
  EXPECT_EQ(CopyGlyphSet(image.data(), 8), nullptr);
  // 0x10000000 runs of 16 bytes are exactly 2^32 bytes, which wraps to 0 in 32-bit arithmetic and
  // would then look as if it fitted.
  uint32_t manyRuns = 0x10000000;
  memcpy(image.data() + 12, &manyRuns, sizeof(manyRuns));
  EXPECT_EQ(CopyGlyphSet(image.data(), (ULONG)image.size()), nullptr);
}

}  // namespace
