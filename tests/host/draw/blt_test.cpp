// Block transfers: every ternary raster operation, masks, halftoning with a
// colour adjustment, transparent and parallelogram transfers.
#include "gdi_fixture.h"

namespace {

// 1-bit bitmap from rows of '#' (1) and '.' (0).
void Draw(Bitmap& bmp, const std::vector<std::string>& rows) {
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) bmp.Set((LONG)x, (LONG)y, rows[y][x] == '#');
}

TEST(Rop3, EveryOperationIsItsTruthTable) {
  // Pixel i of the row holds pattern bit 2, source bit 1 and destination bit
  // 0 of i, so the result row spells the operation's own bits.
  Bitmap pattern(8, 1, BMF_1BPP), src(8, 1, BMF_1BPP);
  Draw(pattern, {"....####"});
  Draw(src, {"..##..##"});
  Bitmap target(8, 1, BMF_1BPP);
  BRUSHOBJ* pbo = QzHostCreatePatternBrush(target.so(), pattern.so(), nullptr);
  ASSERT_NE(pbo, nullptr);
  RECTL dest = {0, 0, 8, 1};
  POINTL at = {0, 0};
  for (ULONG rop3 = 0; rop3 < 256; ++rop3) {
    Bitmap dst(8, 1, BMF_1BPP);
    Draw(dst, {".#.#.#.#"});
    ROP4 rop4 = rop3 | (rop3 << 8);
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &dest, &at, nullptr, pbo, &at, rop4)) << rop3;
    ULONG got = 0;
    for (LONG x = 0; x < 8; ++x) got |= dst.Get(x, 0) << x;
    ASSERT_EQ(got, rop3);
  }
  QzHostDeleteBrush(pbo);
}

TEST(Rop3, MultiBitPixelsCombineBitwise) {
  Bitmap src(2, 1, BMF_8BPP), dst(2, 1, BMF_8BPP);
  src.Set(0, 0, 0xF0);
  src.Set(1, 0, 0x3C);
  dst.Set(0, 0, 0x0F);
  dst.Set(1, 0, 0xFF);
  RECTL dest = {0, 0, 2, 1};
  POINTL at = {0, 0};
  ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0x6666));
  EXPECT_EQ(dst.Get(0, 0), 0xFFu);
  EXPECT_EQ(dst.Get(1, 0), 0xC3u);
}

TEST(Rop4, MaskChoosesForegroundOrBackgroundOperation) {
  struct {
    ROP4 rop4;
    const char* result;
  } cases[] = {
      {0xAACC, ".#.###"},  // source where the mask is set, destination elsewhere
      {0xCCAA, "##...#"},  // the reverse
      {0x00FF, ".#..##"},  // white where set, black elsewhere (the mask itself)
      {0x55CC, "###.##"},  // source where set, inverted destination elsewhere
  };
  Bitmap src(6, 1, BMF_1BPP), mask(8, 1, BMF_1BPP);
  Draw(src, {"##..##"});
  Draw(mask, {"...#..##"});  // used from x = 2
  RECTL dest = {0, 0, 6, 1};
  POINTL at = {0, 0}, maskAt = {2, 0};
  for (const auto& c : cases) {
    Bitmap dst(6, 1, BMF_1BPP);
    Draw(dst, {".#.#.#"});
    ASSERT_TRUE(
        EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &dest, &at, &maskAt, nullptr, nullptr, c.rop4))
        << std::hex << c.rop4;
    EXPECT_EQ(dst.Picture(), std::string(c.result) + "\n") << std::hex << c.rop4;
  }
  // A mask-using operation without a mask, or with a mask of the wrong
  // depth, is refused.
  Bitmap dst(6, 1, BMF_1BPP), deep(6, 1, BMF_8BPP);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &dest, &at, nullptr, nullptr, nullptr, 0xAACC));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(EngBitBlt(dst.so(), src.so(), deep.so(), nullptr, nullptr, &dest, &at, &at, nullptr, nullptr, 0xAACC));
}

TEST(Rop4, StretchedMaskFollowsTheSource) {
  // The mask lies over the source rectangle, so doubling the source doubles
  // the mask with it.
  Bitmap src(3, 1, BMF_1BPP), mask(3, 1, BMF_1BPP), dst(6, 1, BMF_1BPP);
  Draw(src, {"###"});
  Draw(mask, {"#.#"});
  RECTL dest = {0, 0, 6, 1}, srcRect = {0, 0, 3, 1};
  POINTL maskAt = {0, 0};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, &maskAt,
                            COLORONCOLOR));
  EXPECT_EQ(dst.Picture(), "##..##\n");
}

TEST(StretchModes, ShrinkingKeepsBlackOrWhiteOrSamples) {
  // Four source pixels to two: BLACKONWHITE keeps a black pixel of each
  // pair, WHITEONBLACK a white one, COLORONCOLOR takes one of the two.
  struct {
    ULONG mode;
    const char* result;
  } cases[] = {
      {BLACKONWHITE, "..\n"},
      {WHITEONBLACK, "##\n"},
      {COLORONCOLOR, ".#\n"},
  };
  Bitmap src(4, 1, BMF_1BPP);
  Draw(src, {"#..#"});
  RECTL dest = {0, 0, 2, 1}, srcRect = {0, 0, 4, 1};
  for (const auto& c : cases) {
    Bitmap dst(2, 1, BMF_1BPP);
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                              c.mode));
    EXPECT_EQ(dst.Picture(), c.result) << c.mode;
  }
}

class Halftone : public ::testing::Test {
 protected:
  void SetUp() override {
    mono_ = EngCreatePalette(PAL_INDEXED, 2, monoColors_, 0, 0, 0);
    rgb_ = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    xlo_ = QzHostCreateXlate(rgb_, mono_);
  }
  void TearDown() override {
    QzHostDeleteXlate(xlo_);
    EngDeletePalette(mono_);
    EngDeletePalette(rgb_);
  }
  // White pixels of a 16 x 16 halftone of a flat gray.
  int WhiteCount(ULONG gray, COLORADJUSTMENT* ca, POINTL* origin = nullptr, Bitmap* out = nullptr) {
    Bitmap src(16, 16, BMF_24BPP);
    src.Fill(gray * 0x010101);
    Bitmap local(16, 16, BMF_1BPP);
    Bitmap& dst = out != nullptr ? *out : local;
    RECTL dest = {0, 0, 16, 16}, srcRect = {0, 0, 16, 16};
    EXPECT_TRUE(
        EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, xlo_, ca, origin, &dest, &srcRect, nullptr, HALFTONE));
    int white = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 16; ++x) white += (int)dst.Get(x, y);
    return white;
  }

  ULONG monoColors_[2] = {kBlack, kWhite};
  HPALETTE mono_ = nullptr;
  HPALETTE rgb_ = nullptr;
  XLATEOBJ* xlo_ = nullptr;
};

COLORADJUSTMENT Adjustment(WORD black, WORD white, SHORT contrast, SHORT brightness, WORD flags = 0) {
  return COLORADJUSTMENT{
      sizeof(COLORADJUSTMENT), flags, 0, 10000, 10000, 10000, black, white, contrast, brightness, 0, 0};
}

TEST_F(Halftone, ColourAdjustmentMovesTheGrayLevel) {
  struct {
    const char* name;
    COLORADJUSTMENT ca;
    ULONG gray;
    int white;
  } cases[] = {
      {"neutral", Adjustment(0, 10000, 0, 0), 128, 128},
      {"brighter", Adjustment(0, 10000, 0, 25), 128, 192},
      {"darker", Adjustment(0, 10000, 0, -25), 128, 64},
      {"reference black lifts shadows to black", Adjustment(4000, 10000, 0, 0), 96, 0},
      {"reference white makes highlights white", Adjustment(0, 6000, 0, 0), 160, 256},
      {"contrast spreads from the middle", Adjustment(0, 10000, 100, 0), 32, 0},
      {"no contrast is all middle gray", Adjustment(0, 10000, -100, 0), 16, 128},
      {"negative", Adjustment(0, 10000, 0, 0, CA_NEGATIVE), 64, 192},
  };
  for (auto& c : cases) {
    int white = WhiteCount(c.gray, &c.ca);
    EXPECT_NEAR(white, c.white, 3) << c.name;
  }
  // Out-of-range records change nothing rather than being guessed at.
  COLORADJUSTMENT bad = Adjustment(0, 10000, 0, 25);
  bad.caSize = 10;
  EXPECT_NEAR(WhiteCount(128, &bad), 128, 3);
}

TEST_F(Halftone, PatternIsAnchoredAtTheHalftoneOrigin) {
  Bitmap a(16, 16, BMF_1BPP), b(16, 16, BMF_1BPP);
  POINTL zero = {0, 0}, shifted = {1, 0};
  WhiteCount(100, nullptr, &zero, &a);
  WhiteCount(100, nullptr, &shifted, &b);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(b.Get((x + 1) % 16, y), a.Get(x, y)) << x << "," << y;
}

TEST_F(Halftone, ShrinkingAveragesTheSourceSpan) {
  // Alternating black and white columns shrunk by two average to mid gray,
  // where the nearest sample would give all black or all white.
  Bitmap src(32, 16, BMF_24BPP);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 32; ++x) src.Set(x, y, (x & 1) ? 0xFFFFFF : 0);
  Bitmap dst(16, 16, BMF_1BPP);
  RECTL dest = {0, 0, 16, 16}, srcRect = {0, 0, 32, 16};
  ASSERT_TRUE(
      EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, xlo_, nullptr, nullptr, &dest, &srcRect, nullptr, HALFTONE));
  int white = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) white += (int)dst.Get(x, y);
  EXPECT_NEAR(white, 128, 3);
}

TEST_F(Halftone, StretchBltRopCombinesTheHalftoneWithTheDestination) {
  Bitmap src(16, 1, BMF_24BPP), dst(16, 1, BMF_1BPP);
  src.Fill(0x000000);
  for (LONG x = 8; x < 16; ++x) src.Set(x, 0, 0xFFFFFF);
  for (LONG x = 0; x < 16; x += 2) dst.Set(x, 0, 1);
  RECTL dest = {0, 0, 16, 1}, srcRect = {0, 0, 16, 1};
  ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), nullptr, nullptr, xlo_, nullptr, nullptr, &dest, &srcRect, nullptr,
                               HALFTONE, nullptr, 0x8888));
  EXPECT_EQ(dst.Picture(), "........#.#.#.#.\n");
}

TEST(Transparent, SourcePixelsOfTheKeyAreLeftOut) {
  Bitmap src(4, 1, BMF_8BPP), dst(8, 1, BMF_8BPP);
  const ULONG values[4] = {7, 9, 7, 3};
  for (LONG x = 0; x < 4; ++x) src.Set(x, 0, values[x]);
  dst.Fill(1);
  RECTL dest = {0, 0, 8, 1}, srcRect = {0, 0, 4, 1};
  ASSERT_TRUE(EngTransparentBlt(dst.so(), src.so(), nullptr, nullptr, &dest, &srcRect, 7, 0));
  const ULONG expected[8] = {1, 1, 9, 9, 1, 1, 3, 3};
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.Get(x, 0), expected[x]) << x;
}

TEST(PlgBlt, MapsTheSourceOntoTheParallelogram) {
  Bitmap src(3, 2, BMF_8BPP);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) src.Set(x, y, 10 * y + x + 1);
  RECTL srcRect = {0, 0, 3, 2};
  struct {
    const char* name;
    POINTFIX corners[3];  // images of top-left, top-right, bottom-left
    std::vector<std::vector<ULONG>> rows;
  } cases[] = {
      {"same place", {{0, 0}, {48, 0}, {0, 32}}, {{1, 2, 3}, {11, 12, 13}, {0, 0, 0}}},
      {"mirrored", {{48, 0}, {0, 0}, {48, 32}}, {{3, 2, 1}, {13, 12, 11}, {0, 0, 0}}},
      // A quarter turn clockwise: the source's top row becomes the right column.
      {"quarter turn", {{32, 0}, {32, 48}, {0, 0}}, {{11, 1, 0}, {12, 2, 0}, {13, 3, 0}}},
  };
  for (const auto& c : cases) {
    Bitmap dst(3, 3, BMF_8BPP);
    POINTFIX pts[3] = {c.corners[0], c.corners[1], c.corners[2]};
    ASSERT_TRUE(EngPlgBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, pts, &srcRect, nullptr,
                          COLORONCOLOR))
        << c.name;
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 3; ++x) EXPECT_EQ(dst.Get(x, y), c.rows[y][x]) << c.name << " " << x << "," << y;
  }
}

}  // namespace
