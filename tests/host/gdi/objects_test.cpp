// Palettes, colour translation, clip and brush objects, and the services that
// still fail loudly.
#include "gdi_fixture.h"

#include "platform/host.h"

namespace {

// Accepted palettes sit in ScopedPalette, which deletes them at the end of the scope. Refused
// calls return null, so they leave nothing to delete.
TEST(EngCreatePalette, ModesAndRefusals) {
  ScopedPalette indexed(PAL_INDEXED, {kBlack, kWhite});
  EXPECT_NE(indexed.get(), nullptr);
  ScopedPalette bgr(PAL_BGR, {});
  EXPECT_NE(bgr.get(), nullptr);
  // The three masks split 16 bits into 5, 6 and 5 without overlap; the refusal below keeps two of
  // them and zeroes the green one.
  ScopedPalette fields(PAL_BITFIELDS, {}, 0xF800, 0x07E0, 0x001F);
  EXPECT_NE(fields.get(), nullptr);

  // A marker value goes in first, so the check after the call proves that the refusal itself set
  // the error.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0, 0x1F), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);

  // A raw handle, because the test deletes it twice: the second delete must report failure.
  // ScopedPalette would add a third.
  HPALETTE h = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_TRUE(EngDeletePalette(h));
  EXPECT_FALSE(EngDeletePalette(h));
}

// Colour to a two-entry palette picks the entry nearest in brightness.
TEST(Xlate, ColourToMonochromeByBrightness) {
  ScopedPalette mono(PAL_INDEXED, {kBlack, kWhite});
  ScopedPalette rgb(PAL_BGR, {});
  XLATEOBJ* xlo = QzHostCreateXlate(rgb.get(), mono.get());
  ASSERT_NE(xlo, nullptr);
  EXPECT_TRUE(xlo->flXlate & XO_TO_MONO);
  EXPECT_FALSE(xlo->flXlate & XO_TRIVIAL);
  // The grays put the switch between 0x7F and 0x80. The pure colours show that the channels are
  // weighted: a plain average of 0x00FF00 is 85, which would be dark, yet green must give index 1.
  struct {
    ULONG bgrPixel;  // as read from a 24-bit bitmap: blue in the low byte
    ULONG index;
  } cases[] = {{0x000000, 0}, {0xFFFFFF, 1}, {0x808080, 1}, {0x7F7F7F, 0}, {0xFF0000, 0},  // pure red: dark
               {0x00FF00, 1},                                                              // pure green: light
               {0x0000FF, 0},                                                              // pure blue: dark
               {0xFFFF00, 1}};                                                             // yellow
  for (const auto& c : cases) EXPECT_EQ(XLATEOBJ_iXlate(xlo, c.bgrPixel), c.index) << std::hex << c.bgrPixel;

  // An inverted palette swaps the answers.
  ScopedPalette inverted(PAL_INDEXED, {kWhite, kBlack});
  XLATEOBJ* inv = QzHostCreateXlate(rgb.get(), inverted.get());
  EXPECT_EQ(XLATEOBJ_iXlate(inv, 0xFFFFFF), 0u);
  QzHostDeleteXlate(inv);
  QzHostDeleteXlate(xlo);
}

// Entry i of the gray ramp is i * 0x010101, so the table must switch between entries 127 and 128,
// the same threshold as direct colour.
TEST(Xlate, IndexedSourcesUseATableAndReportTheirPalette) {
  std::vector<ULONG> grays;
  for (ULONG i = 0; i < 256; ++i) grays.push_back(i * 0x010101);
  ScopedPalette gray(PAL_INDEXED, grays);
  ScopedPalette mono(PAL_INDEXED, {kBlack, kWhite});
  XLATEOBJ* xlo = QzHostCreateXlate(gray.get(), mono.get());
  ASSERT_NE(xlo, nullptr);
  ASSERT_TRUE(xlo->flXlate & XO_TABLE);
  ASSERT_EQ(xlo->cEntries, 256u);
  EXPECT_EQ(xlo->pulXlate[0], 0u);
  EXPECT_EQ(xlo->pulXlate[127], 0u);
  EXPECT_EQ(xlo->pulXlate[128], 1u);
  EXPECT_EQ(XLATEOBJ_iXlate(xlo, 255), 1u);

  // With no buffer and a count of 0 the call returns the number of entries.
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_SRCPALETTE, 0, nullptr), 256u);
  // Neither 7 is a palette colour here, so matching values below prove that both entries were
  // written.
  ULONG two[2] = {7, 7};
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo, XO_DESTPALETTE, 2, two), 2u);
  EXPECT_EQ(two[0], kBlack);
  EXPECT_EQ(two[1], kWhite);
  QzHostDeleteXlate(xlo);

  // The same palette on both sides translates nothing.
  XLATEOBJ* same = QzHostCreateXlate(mono.get(), mono.get());
  EXPECT_TRUE(same->flXlate & XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(same, 1), 1u);
  QzHostDeleteXlate(same);

  // A 1-bit source with a red/white colour table is not black and white.
  ULONG redWhite[2] = {0x0000FF, kWhite};
  XLATEOBJ* fmt = QzHostCreateXlateFromFormat(BMF_1BPP, 2, redWhite, mono.get());
  ULONG src[2];
  ASSERT_EQ(XLATEOBJ_cGetPalette(fmt, XO_SRCPALETTE, 2, src), 2u);
  EXPECT_EQ(src[0], 0x0000FFu);
  QzHostDeleteXlate(fmt);

  // A null translation hands the index back unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 42), 42u);
  EXPECT_EQ(QzHostCreateXlate(nullptr, mono.get()), nullptr);
}

TEST(Clip, ComplexRegionsEnumerateInBatchesAndInOrder) {
  // Deliberately out of order. The bounds join all three: left 0 comes from the second rectangle,
  // bottom 25 from the first.
  RECTL rects[] = {{10, 20, 15, 25}, {0, 0, 5, 5}, {30, 0, 35, 5}};
  CLIPOBJ* pco = QzHostCreateClip(DC_COMPLEX, rects, 3);
  ASSERT_NE(pco, nullptr);
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(pco->rclBounds.left, 0);
  EXPECT_EQ(pco->rclBounds.bottom, 25);

  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 3u);
  // Room for the count and a single rectangle, so three rectangles need several calls.
  struct {
    ULONG c;
    RECTL arcl[1];
  } one;
  std::vector<LONG> lefts;
  BOOL more;
  do {
    // The call that returns FALSE can still deliver rectangles, so each batch is read before the
    // result is tested.
    more = CLIPOBJ_bEnum(pco, sizeof(one), (ULONG*)&one);
    for (ULONG i = 0; i < one.c; ++i) lefts.push_back(one.arcl[i].left);
  } while (more);
  // Right-down order goes by rows: lefts 0 and 30 at top 0, then 10 at top 20.
  EXPECT_EQ(lefts, (std::vector<LONG>{0, 30, 10}));
  // Three rectangles exceed the limit of 2, so the count comes back as 0xFFFFFFFF; the limit of 0
  // above set no bound.
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);
  QzHostDeleteClip(pco);

  // A DC_RECT clip needs its rectangle, while a trivial one is made without any.
  EXPECT_EQ(QzHostCreateClip(DC_RECT, nullptr, 0), nullptr);
  CLIPOBJ* trivial = QzHostCreateClip(DC_TRIVIAL, nullptr, 0);
  ASSERT_NE(trivial, nullptr);
  EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);
  QzHostDeleteClip(trivial);
}

TEST(Brush, SolidColourAndRealization) {
  BRUSHOBJ* pbo = QzHostCreateSolidBrush(1, RGB(10, 20, 30));
  ASSERT_NE(pbo, nullptr);
  EXPECT_EQ(pbo->iSolidColor, 1u);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(pbo), (ULONG)RGB(10, 20, 30));
  // Nothing is realized yet, so this is null; after the allocation below the same call must return
  // that block, also held in pvRbrush.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  void* r = BRUSHOBJ_pvAllocRbrush(pbo, 64);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pbo->pvRbrush, r);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), r);
  QzHostDeleteBrush(pbo);
}

TEST(NotBuilt, FontServicesStillToComeFailLoudly) {
  // Cleared first, so the error checked below can only come from the call.
  SetLastError(0);
  EXPECT_EQ(FONTOBJ_pfdg(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace
