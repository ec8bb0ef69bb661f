// Image transfers into engine bitmaps: copies, stretches, clipping, colour
// translation and raster operations.
#include "gdi_fixture.h"

namespace {

// Each test fills small bitmaps, runs a transfer between them and compares the destination, mostly
// as a text picture with '#' for a 1 bit and '.' for a 0 bit. The fixture owns two palettes, a
// two-entry one and a direct-colour one, which tests pair into translation objects when source and
// destination formats differ; a null translation is passed where pixel values carry over
// unchanged. Rectangles exclude their right and bottom edges, and the expected pictures depend on
// that. Translations, clips and brushes are created and deleted by the individual tests, the
// palettes by the fixture.
class Blt : public ::testing::Test {
 protected:
  void SetUp() override {
    mono_ = EngCreatePalette(PAL_INDEXED, 2, monoColors_, 0, 0, 0);
    rgb_ = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ASSERT_NE(mono_, nullptr);
    ASSERT_NE(rgb_, nullptr);
  }
  void TearDown() override {
    EngDeletePalette(mono_);
    EngDeletePalette(rgb_);
  }
  // 1-bit bitmap from rows of '#' (1) and '.' (0).
  static void Draw(Bitmap& bmp, const std::vector<std::string>& rows) {
    // Writes '.' pixels as well as '#', so drawing over a used bitmap resets the area the rows
    // cover.
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x) bmp.Set((LONG)x, (LONG)y, rows[y][x] == '#');
  }

  // The order sets the meaning of a bit: index 0 is black and index 1 white, so '#' stands for
  // white wherever this palette is used.
  ULONG monoColors_[2] = {kBlack, kWhite};
  HPALETTE mono_ = nullptr;
  HPALETTE rgb_ = nullptr;
};

TEST_F(Blt, CopyBits24To1TranslatesEachPixel) {
  Bitmap src(4, 2, BMF_24BPP, 0);  // bottom-up source
  Bitmap dst(8, 2, BMF_1BPP);
  src.Set(0, 0, 0xFFFFFF);
  src.Set(1, 0, 0x000000);
  src.Set(2, 0, 0x00FF00);
  src.Set(3, 0, 0x0000FF);
  src.Set(0, 1, 0x808080);
  XLATEOBJ* xlo = QzHostCreateXlate(rgb_, mono_);
  RECTL dest = {2, 0, 6, 2};
  POINTL at = {0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, xlo, &dest, &at));
  // Source column 0 lands at x = 2. Pure green turns white and pure blue black. Plain RGB distance
  // would make green black, since it is one channel away from black but two from white, so the
  // expected result follows brightness. The source pixels not set in row 1 stay 0 and come out
  // black.
  EXPECT_EQ(dst.Picture(),
            "..#.#...\n"
            "..#.....\n");
  QzHostDeleteXlate(xlo);
}

TEST_F(Blt, BitBltHonoursRectangularAndComplexClips) {
  Bitmap src(8, 4, BMF_1BPP);
  src.Fill(1);
  RECTL dest = {0, 0, 8, 4};
  POINTL at = {0, 0};

  Bitmap a(8, 4, BMF_1BPP);
  RECTL clipRect = {2, 1, 5, 3};
  CLIPOBJ* rect = QzHostCreateClip(DC_RECT, &clipRect, 1);
  // A ROP4 holds one operation for each mask state. Both bytes are 0xCC, a source copy, so the
  // result needs no mask and null is passed for it.
  ASSERT_TRUE(EngBitBlt(a.so(), src.so(), nullptr, rect, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(a.Picture(),
            "........\n"
            "..###...\n"
            "..###...\n"
            "........\n");

  Bitmap b(8, 4, BMF_1BPP);
  // The second part reaches beyond the 8 by 4 bitmap and must be cut to columns 6 and 7 of rows 2
  // and 3.
  RECTL parts[] = {{0, 0, 1, 1}, {6, 2, 20, 20}};
  CLIPOBJ* complex = QzHostCreateClip(DC_COMPLEX, parts, 2);
  ASSERT_TRUE(EngBitBlt(b.so(), src.so(), nullptr, complex, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(b.Picture(),
            "#.......\n"
            "........\n"
            "......##\n"
            "......##\n");
  QzHostDeleteClip(rect);
  QzHostDeleteClip(complex);
}

// Empty, inverted and off-surface rectangles draw nothing and write nowhere
// outside the bitmap; the bitmap lies inside a guarded buffer.
TEST_F(Blt, DegenerateRectanglesNeverWriteOutside) {
  // Twenty 1-bit pixels need 3 bytes, padded to a 4-byte stride. The 24 bytes of bits sit between
  // two 64-byte guards filled with 0x5A.
  const LONG stride = 4, rows = 6;
  std::vector<uint8_t> buffer(64 + stride * rows + 64, 0x5A);
  uint8_t* bits = buffer.data() + 64;
  std::fill(bits, bits + stride * rows, 0);
  Bitmap dst(20, rows, BMF_1BPP, BMF_TOPDOWN, bits, stride);
  ASSERT_NE(dst.so(), nullptr);
  Bitmap src(64, 64, BMF_1BPP);
  // A source of all ones turns every drawn pixel nonzero, which is what lets drew() detect drawing
  // at all.
  src.Fill(1);
  POINTL at = {0, 0};

  // A stretch mirrors an inverted destination; a block transfer draws nothing.
  struct {
    RECTL dest;
    RECTL clip;
    bool bltDraws;
    bool stretchDraws;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 20, 6}, false, false},               // empty destination
      {{5, 5, 2, 2}, {0, 0, 20, 6}, false, true},                // inverted destination
      {{0, 0, 20, 6}, {10, 4, 3, 1}, false, false},              // inverted clip
      {{0, 0, 20, 6}, {3, 3, 3, 3}, false, false},               // empty clip
      {{100, 100, 140, 140}, {0, 0, 1000, 1000}, false, false},  // off the surface
      {{-30, -30, 40, 40}, {-100, -100, 100, 100}, true, true},  // larger than the surface
  };
  auto drew = [&]() { return std::any_of(bits, bits + stride * rows, [](uint8_t v) { return v != 0; }); };
  auto guardsIntact = [&]() {
    return std::all_of(buffer.begin(), buffer.begin() + 64, [](uint8_t v) { return v == 0x5A; }) &&
           std::all_of(buffer.end() - 64, buffer.end(), [](uint8_t v) { return v == 0x5A; });
  };
  for (const auto& c : cases) {
    CLIPOBJ* pco = QzHostCreateClip(DC_RECT, &c.clip, 1);
    RECTL dest = c.dest;
    std::fill(bits, bits + stride * rows, 0);
    // Success is expected in every case: having nothing to draw is not an error. In the last case
    // the destination starts at -30, so surface pixel (0, 0) reads source pixel (30, 30), still
    // inside the 64 by 64 source.
    EXPECT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, pco, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(drew(), c.bltDraws);
    EXPECT_TRUE(guardsIntact());
    // Cleared again so that pixels from the block transfer are not credited to the stretch.
    std::fill(bits, bits + stride * rows, 0);
    RECTL srcRect = {0, 0, 64, 64};
    EXPECT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, pco, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                              COLORONCOLOR));
    // For the inverted destination {5, 5, 2, 2} the stretch covers columns and rows 2 to 4,
    // mirrored both ways.
    EXPECT_EQ(drew(), c.stretchDraws);
    EXPECT_TRUE(guardsIntact());
    QzHostDeleteClip(pco);
  }
}

// A source point or rectangle that reaches past the source reads nothing
// outside it: those destination pixels stay as they were.
TEST_F(Blt, SourceOutsideTheBitmapIsNotRead) {
  Bitmap src(4, 4, BMF_1BPP);
  src.Fill(1);
  Bitmap dst(8, 2, BMF_1BPP);
  RECTL dest = {0, 0, 8, 2};
  // Destination (x, y) reads source (2 + x, 3 + y). In a 4 by 4 source only x = 0 and 1 of the
  // first row stay inside.
  POINTL at = {2, 3};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &dest, &at));
  EXPECT_EQ(dst.Picture(),
            "##......\n"
            "........\n");
  // Eight source columns go onto eight destination columns, so x reads x - 4 and the first four
  // fall left of the source. The destination rectangle is two rows high, but the bitmap has only
  // one.
  RECTL srcRect = {-4, 0, 4, 1};
  Bitmap wide(8, 1, BMF_1BPP);
  ASSERT_TRUE(EngStretchBlt(wide.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(wide.Picture(), "....####\n");
}

TEST_F(Blt, StretchEnlargesShrinksAndMirrorsByNearestPixel) {
  Bitmap src(3, 2, BMF_1BPP);
  Draw(src, {"#..", ".#."});
  Bitmap big(6, 4, BMF_1BPP);
  // An exact doubling: every source pixel becomes a 2 by 2 block.
  RECTL dest = {0, 0, 6, 4}, srcRect = {0, 0, 3, 2};
  ASSERT_TRUE(EngStretchBlt(big.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(big.Picture(),
            "##....\n"
            "##....\n"
            "..##..\n"
            "..##..\n");

  Bitmap mirrored(3, 2, BMF_1BPP);
  RECTL flipped = {3, 0, 0, 2};  // right < left mirrors horizontally
  ASSERT_TRUE(EngStretchBlt(mirrored.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &flipped, &srcRect,
                            nullptr, COLORONCOLOR));
  EXPECT_EQ(mirrored.Picture(),
            "..#\n"
            ".#.\n");

  // Shrinking black on white keeps thin black lines; colour on colour samples.
  Bitmap lines(4, 1, BMF_1BPP);
  Draw(lines, {"##.#"});  // 1 = white here, 0 = black
  RECTL half = {0, 0, 2, 1}, all = {0, 0, 4, 1};
  Bitmap bw(2, 1, BMF_1BPP), cc(2, 1, BMF_1BPP);
  ASSERT_TRUE(EngStretchBlt(bw.so(), lines.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &half, &all, nullptr,
                            BLACKONWHITE));
  ASSERT_TRUE(EngStretchBlt(cc.so(), lines.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &half, &all, nullptr,
                            COLORONCOLOR));
  // Each destination pixel covers two source pixels. BLACKONWHITE combines them with AND: "##"
  // stays white, while ".#" turns black because of its single black pixel.
  EXPECT_EQ(bw.Picture(), "#.\n");
  // COLORONCOLOR keeps one pixel of each pair. The second result is white, so it was taken from
  // column 3 and the black pixel in column 2 is dropped.
  EXPECT_EQ(cc.Picture(), "##\n");
}

TEST_F(Blt, TwentyFourToTwentyFourAndEightToOne) {
  Bitmap src(2, 2, BMF_24BPP);
  src.Set(0, 0, 0x112233);
  src.Set(1, 0, 0x445566);
  src.Set(0, 1, 0x778899);
  src.Set(1, 1, 0xAABBCC);
  Bitmap dst(4, 4, BMF_24BPP, 0);
  RECTL dest = {0, 0, 4, 4}, srcRect = {0, 0, 2, 2};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                            COLORONCOLOR));
  // With a factor of two, destination (x, y) reads source (x / 2, y / 2), so these four probes
  // each hit a different source pixel: (1, 1) reads (0, 0) and (2, 2) reads (1, 1).
  EXPECT_EQ(dst.Get(1, 1), 0x112233u);
  EXPECT_EQ(dst.Get(3, 0), 0x445566u);
  EXPECT_EQ(dst.Get(0, 3), 0x778899u);
  EXPECT_EQ(dst.Get(2, 2), 0xAABBCCu);

  std::vector<ULONG> grays;
  // Repeats the index in all three channels, so index 200 becomes 0xC8C8C8 and the pixel value is
  // its gray level.
  for (ULONG i = 0; i < 256; ++i) grays.push_back(i * 0x010101);
  ScopedPalette gray(PAL_INDEXED, grays);
  Bitmap g(4, 1, BMF_8BPP);
  g.Set(0, 0, 0);
  g.Set(1, 0, 200);
  g.Set(2, 0, 100);
  g.Set(3, 0, 255);
  XLATEOBJ* xlo = QzHostCreateXlate(gray.get(), mono_);
  Bitmap m(4, 1, BMF_1BPP);
  RECTL line = {0, 0, 4, 1};
  POINTL at = {0, 0};
  ASSERT_TRUE(EngBitBlt(m.so(), g.so(), nullptr, nullptr, xlo, &line, &at, nullptr, nullptr, nullptr, 0xCCCC));
  // Level 100 goes to black and 200 to white. Copying the low bit of the index instead would lose
  // the white at 200.
  EXPECT_EQ(m.Picture(), ".#.#\n");
  QzHostDeleteXlate(xlo);
}

TEST_F(Blt, HalftoneSpreadsGraysIntoDots) {
  Bitmap src(16, 16, BMF_24BPP);
  XLATEOBJ* xlo = QzHostCreateXlate(rgb_, mono_);
  RECTL dest = {0, 0, 16, 16}, srcRect = {0, 0, 16, 16};
  struct {
    ULONG color;
    int minWhite, maxWhite;
  } cases[] = {{0x000000, 0, 0}, {0xFFFFFF, 256, 256}, {0x808080, 120, 136}, {0x404040, 56, 72}};
  // The bounds are the gray level's share of 256 pixels, give or take 8: 0x80 gives about 128
  // white pixels and 0x40 about 64. Black and white allow no stray dots.
  for (const auto& c : cases) {
    src.Fill(c.color);
    Bitmap dst(16, 16, BMF_1BPP);
    ASSERT_TRUE(
        EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, xlo, nullptr, nullptr, &dest, &srcRect, nullptr, HALFTONE));
    int white = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) white += (int)dst.Get(x, y);
    EXPECT_GE(white, c.minWhite) << std::hex << c.color;
    EXPECT_LE(white, c.maxWhite) << std::hex << c.color;
  }
  QzHostDeleteXlate(xlo);
}

TEST_F(Blt, RasterOperationsCombineSourcePatternAndDestination) {
  struct {
    ROP4 rop4;
    const char* result;
  } cases[] = {
      {0xCCCC, "..##\n"},  // SRCCOPY
      {0x8888, "...#\n"},  // SRCAND
      {0xEEEE, ".###\n"},  // SRCPAINT
      {0x6666, ".##.\n"},  // SRCINVERT
      {0x3333, "##..\n"},  // NOTSRCCOPY
      {0x5555, "#.#.\n"},  // DSTINVERT
      {0x0000, "....\n"},  // BLACKNESS
      {0xFFFF, "####\n"},  // WHITENESS
      {0xF0F0, "####\n"},  // PATCOPY with a brush of index 1
      {0xAAAA, ".#.#\n"},  // destination unchanged
  };
  Bitmap src(4, 1, BMF_1BPP);
  // With the destination ".#.#" drawn below, the four columns run through every pairing of source
  // and destination bit: 00, 01, 10, 11. Each expected string is therefore the operation's truth
  // table for a pattern bit of 1. The column's result is bit 4 + 2 * source + destination of the
  // code: for 0x66 bits 4 to 7 are 0, 1, 1, 0, giving ".##.".
  Draw(src, {"..##"});
  BRUSHOBJ* pbo = QzHostCreateSolidBrush(1, RGB(255, 255, 255));
  RECTL dest = {0, 0, 4, 1};
  POINTL at = {0, 0};
  for (const auto& c : cases) {
    Bitmap dst(4, 1, BMF_1BPP);
    // Redrawn for each case, because the operation overwrites the destination it reads.
    Draw(dst, {".#.#"});
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &dest, &at, nullptr, pbo, nullptr, c.rop4))
        << std::hex << c.rop4;
    EXPECT_EQ(dst.Picture(), c.result) << std::hex << c.rop4;
  }
  QzHostDeleteBrush(pbo);
}

TEST_F(Blt, OverlappingCopyInsideOneSurfaceReadsTheOriginal) {
  Bitmap bmp(6, 1, BMF_1BPP);
  Draw(bmp, {"##...."});
  RECTL dest = {1, 0, 6, 1};
  POINTL at = {0, 0};
  ASSERT_TRUE(EngCopyBits(bmp.so(), bmp.so(), nullptr, nullptr, &dest, &at));
  // The copy shifts columns 0 to 4 right by one and leaves column 0 alone. A plain left-to-right
  // copy in place would read pixels it had just written and smear the first one into "######".
  EXPECT_EQ(bmp.Picture(), "###...\n");
}

TEST_F(Blt, RefusesWhatItCannotDo) {
  Bitmap dst(4, 4, BMF_1BPP), src(4, 4, BMF_1BPP);
  RECTL dest = {0, 0, 4, 4};
  POINTL at = {0, 0};
  SetLastError(0xdeadbeef);
  // A source copy without a source surface is refused.
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0xdeadbeef);
  // The last argument, 0, is not one of the stretch modes; the rectangles and bitmaps are valid.
  EXPECT_FALSE(
      EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &dest, nullptr, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A brush without a colour index and without a pattern cannot be drawn.
  BRUSHOBJ* pattern = QzHostCreateSolidBrush(0xFFFFFFFF, 0);
  // All three refusals expect the same code, so without this reset the previous error would
  // satisfy the check.
  SetLastError(0xdeadbeef);
  // PATCOPY does not use a source, so the null source is acceptable here and the refusal comes
  // from the brush.
  EXPECT_FALSE(
      EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, pattern, nullptr, 0xF0F0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  QzHostDeleteBrush(pattern);
}

}  // namespace
