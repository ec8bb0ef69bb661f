// Shapes through the engine: region clips and their enumeration, filled and
// stroked paths, lines, gradients, alpha blending and text.
#include "gdi_fixture.h"

#include <chrono>

namespace {

std::string Rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

TEST(RegionClip, OverlapsAreEnumeratedOnceInTheAskedDirection) {
  RECTL rects[] = {{0, 0, 4, 2}, {2, 1, 6, 3}};
  CLIPOBJ* pco = QzHostCreateRegionClip(rects, 2);
  ASSERT_NE(pco, nullptr);
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(pco->rclBounds.right, 6);
  EXPECT_EQ(pco->rclBounds.bottom, 3);

  // Inverting through the clip touches each pixel of the union exactly once.
  Bitmap bmp(7, 4, BMF_1BPP);
  BRUSHOBJ* pbo = QzHostCreateSolidBrush(0, 0);
  ASSERT_TRUE(EngPaint(bmp.so(), pco, pbo, nullptr, R2_NOT));
  EXPECT_EQ(bmp.Picture(), Rows({"####...", "######.", "..####.", "......."}));

  struct {
    ULONG direction;
    std::vector<LONG> tops;
    std::vector<LONG> lefts;
  } cases[] = {
      {CD_RIGHTDOWN, {0, 1, 2}, {0, 0, 2}},
      {CD_LEFTUP, {2, 1, 0}, {2, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, c.direction, 0), 3u);
    struct {
      ULONG c;
      RECTL arcl[2];
    } batch;
    std::vector<LONG> tops, lefts;
    BOOL more;
    do {
      more = CLIPOBJ_bEnum(pco, sizeof(batch), (ULONG*)&batch);
      for (ULONG i = 0; i < batch.c; ++i) {
        tops.push_back(batch.arcl[i].top);
        lefts.push_back(batch.arcl[i].left);
      }
    } while (more);
    EXPECT_EQ(tops, c.tops) << c.direction;
    EXPECT_EQ(lefts, c.lefts) << c.direction;
  }

  // Drawing through a clip the driver is enumerating keeps the driver's place.
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  struct {
    ULONG c;
    RECTL arcl[1];
  } single;
  ASSERT_TRUE(CLIPOBJ_bEnum(pco, sizeof(single), (ULONG*)&single));
  ASSERT_TRUE(EngPaint(bmp.so(), pco, pbo, nullptr, R2_NOT));
  CLIPOBJ_bEnum(pco, sizeof(single), (ULONG*)&single);
  EXPECT_EQ(single.arcl[0].top, 1);
  QzHostDeleteClip(pco);

  // A union that is one rectangle is DC_RECT; an empty one paints nothing.
  RECTL joined[] = {{0, 0, 2, 2}, {2, 0, 4, 2}, {5, 5, 5, 9}};
  CLIPOBJ* one = QzHostCreateRegionClip(joined, 3);
  EXPECT_EQ(one->iDComplexity, DC_RECT);
  EXPECT_EQ(one->rclBounds.right, 4);
  CLIPOBJ* none = QzHostCreateRegionClip(nullptr, 0);
  Bitmap clean(4, 4, BMF_1BPP);
  ASSERT_TRUE(EngPaint(clean.so(), none, pbo, nullptr, R2_WHITE));
  EXPECT_EQ(clean.Picture(), Rows({"....", "....", "....", "...."}));
  QzHostDeleteClip(one);
  QzHostDeleteClip(none);
  QzHostDeleteBrush(pbo);
}

TEST(FillPath, AlternateAndWindingRules) {
  // Two nested squares drawn the same way round: alternate leaves the inner
  // one open, winding fills it; right and bottom edges are exclusive.
  PATHOBJ* ppo = QzHostCreatePath();
  POINTFIX outer[] = {Fix(1, 1), Fix(7, 1), Fix(7, 7), Fix(1, 7)};
  POINTFIX inner[] = {Fix(3, 3), Fix(5, 3), Fix(5, 5), Fix(3, 5)};
  ASSERT_TRUE(QzHostAddPathFigure(ppo, outer, 4, PD_CLOSEFIGURE));
  ASSERT_TRUE(QzHostAddPathFigure(ppo, inner, 4, PD_CLOSEFIGURE));
  BRUSHOBJ* white = QzHostCreateSolidBrush(1, RGB(255, 255, 255));
  struct {
    FLONG mode;
    std::string picture;
  } cases[] = {
      {FP_ALTERNATEMODE,
       Rows({"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.", "........"})},
      {FP_WINDINGMODE,
       Rows({"........", ".######.", ".######.", ".######.", ".######.", ".######.", ".######.", "........"})},
  };
  for (const auto& c : cases) {
    Bitmap bmp(8, 8, BMF_1BPP);
    ASSERT_TRUE(EngFillPath(bmp.so(), ppo, nullptr, white, nullptr, R2_COPYPEN, c.mode));
    EXPECT_EQ(bmp.Picture(), c.picture) << c.mode;
  }
  // The path enumerates as it was built.
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  EXPECT_TRUE(PATHOBJ_bEnum(ppo, &pd));
  EXPECT_EQ(pd.count, 4u);
  EXPECT_EQ(pd.flags & (PD_BEGINSUBPATH | PD_CLOSEFIGURE), (FLONG)(PD_BEGINSUBPATH | PD_CLOSEFIGURE));
  EXPECT_FALSE(PATHOBJ_bEnum(ppo, &pd));
  EXPECT_EQ(pd.pptfx[0].x, 3 * 16);
  RECTFX bounds;
  PATHOBJ_vGetBounds(ppo, &bounds);
  EXPECT_EQ(bounds.xLeft, 16);
  EXPECT_EQ(bounds.yBottom, 7 * 16);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngFillPath(nullptr, ppo, nullptr, white, nullptr, R2_COPYPEN, FP_WINDINGMODE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  Bitmap bmp(8, 8, BMF_1BPP);
  EXPECT_FALSE(EngFillPath(bmp.so(), ppo, nullptr, white, nullptr, R2_COPYPEN, 7));
  QzHostDeletePath(ppo);
  QzHostDeleteBrush(white);
}

TEST(FillPath, BezierFiguresAreFlattened) {
  // A closed curve bulging right of the line x = 2 between y = 0 and y = 8.
  PATHOBJ* ppo = QzHostCreatePath();
  POINTFIX curve[] = {Fix(2, 0), Fix(8, 0), Fix(8, 8), Fix(2, 8)};
  ASSERT_TRUE(QzHostAddPathFigure(ppo, curve, 4, PD_CLOSEFIGURE | PD_BEZIERS));
  EXPECT_FALSE(QzHostAddPathFigure(ppo, curve, 3, PD_BEZIERS));
  EXPECT_NE(ppo->fl & PO_BEZIERS, 0u);
  Bitmap bmp(10, 8, BMF_1BPP);
  BRUSHOBJ* white = QzHostCreateSolidBrush(1, 0xFFFFFF);
  ASSERT_TRUE(EngFillPath(bmp.so(), ppo, nullptr, white, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EXPECT_EQ(bmp.Get(1, 4), 0u);
  EXPECT_EQ(bmp.Get(2, 4), 1u);
  EXPECT_EQ(bmp.Get(5, 4), 1u);  // the curve bulges to nearly x = 6.5 at mid height
  EXPECT_EQ(bmp.Get(6, 4), 0u);
  EXPECT_EQ(bmp.Get(7, 0), 0u);
  QzHostDeletePath(ppo);
  QzHostDeleteBrush(white);
}

TEST(Lines, CosmeticAndGeometricStrokes) {
  BRUSHOBJ* white = QzHostCreateSolidBrush(1, 0xFFFFFF);
  POINTL polyline[] = {{1, 1}, {6, 1}, {6, 4}};
  PATHOBJ* ppo = QzHostCreatePolyPath(polyline, 3, FALSE);
  struct {
    ULONG width;
    std::string picture;
  } cases[] = {
      // The last point of a cosmetic line is not drawn.
      {1, Rows({"........", ".######.", "......#.", "......#.", "........", "........"})},
      // Round ends and joins of radius 1.5 around the pixel centres.
      {3, Rows({"########", "########", "########", ".....###", ".....###", ".....###"})},
  };
  for (const auto& c : cases) {
    Bitmap bmp(8, 6, BMF_1BPP);
    LINEATTRS la;
    QzHostInitLineAttrs(&la, c.width);
    ASSERT_TRUE(EngStrokePath(bmp.so(), ppo, nullptr, nullptr, white, nullptr, &la, R2_COPYPEN)) << c.width;
    EXPECT_EQ(bmp.Picture(), c.picture) << c.width;
  }
  QzHostDeletePath(ppo);

  struct {
    LONG x1, y1, x2, y2;
    std::string picture;
  } lines[] = {
      {0, 0, 4, 0, Rows({"####.", ".....", "....."})},
      {4, 2, 0, 0, Rows({".....", ".##..", "...##"})},  // backwards: the start pixel is drawn, not the end
      {2, 0, 2, 3, Rows({"..#..", "..#..", "..#.."})},
  };
  for (const auto& l : lines) {
    Bitmap bmp(5, 3, BMF_1BPP);
    ASSERT_TRUE(EngLineTo(bmp.so(), nullptr, white, l.x1, l.y1, l.x2, l.y2, nullptr, R2_COPYPEN));
    EXPECT_EQ(bmp.Picture(), l.picture) << l.x1 << "," << l.y1;
  }
  QzHostDeleteBrush(white);
}

TEST(Lines, StrokeAndFillDrawsTheOutlineOverTheInterior) {
  BRUSHOBJ* white = QzHostCreateSolidBrush(1, 0xFFFFFF);
  BRUSHOBJ* black = QzHostCreateSolidBrush(0, 0);
  POINTL square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  PATHOBJ* ppo = QzHostCreatePolyPath(square, 4, TRUE);
  Bitmap bmp(7, 7, BMF_1BPP);
  LINEATTRS la;
  QzHostInitLineAttrs(&la, 1);
  ASSERT_TRUE(
      EngStrokeAndFillPath(bmp.so(), ppo, nullptr, nullptr, black, &la, white, nullptr, R2_COPYPEN, FP_ALTERNATEMODE));
  EXPECT_EQ(bmp.Picture(), Rows({".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}));
  QzHostDeletePath(ppo);
  QzHostDeleteBrush(white);
  QzHostDeleteBrush(black);
}

TEST(Gradient, RectanglesRunAlongTheirDirectionAndTrianglesBlendTheirCorners) {
  TRIVERTEX v[] = {QzHostVertex(0, 0, RGB(0, 0, 0)), QzHostVertex(4, 2, RGB(200, 100, 40))};
  GRADIENT_RECT rect = QzHostGradientRect(0, 1);
  Bitmap h(4, 2, BMF_24BPP), vert(4, 2, BMF_24BPP);
  ASSERT_TRUE(EngGradientFill(h.so(), nullptr, nullptr, v, 2, &rect, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(EngGradientFill(vert.so(), nullptr, nullptr, v, 2, &rect, 1, nullptr, nullptr, GRADIENT_FILL_RECT_V));
  // 24-bit pixels are blue, green, red from the low byte.
  EXPECT_EQ(h.Get(0, 1), 0x000000u);
  EXPECT_EQ(h.Get(2, 0), 0x643214u);  // half way: red 100, green 50, blue 20
  EXPECT_EQ(h.Get(2, 1), h.Get(2, 0));
  EXPECT_EQ(vert.Get(3, 0), 0x000000u);
  EXPECT_EQ(vert.Get(0, 1), 0x643214u);

  // An 8-bit gray triangle: each corner pixel takes its vertex's level.
  TRIVERTEX t[] = {QzHostVertex(0, 0, RGB(0, 0, 0)), QzHostVertex(16, 0, RGB(255, 255, 255)),
                   QzHostVertex(0, 16, RGB(128, 128, 128))};
  GRADIENT_TRIANGLE tri = QzHostGradientTriangle(0, 1, 2);
  Bitmap g(16, 16, BMF_8BPP);
  g.Fill(7);
  ASSERT_TRUE(EngGradientFill(g.so(), nullptr, nullptr, t, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
  EXPECT_LE(g.Get(0, 0), 16u);
  EXPECT_GE(g.Get(14, 0), 224u);
  EXPECT_NEAR((double)g.Get(0, 14), 120, 16);
  EXPECT_EQ(g.Get(15, 15), 7u);  // outside the triangle

  // Into two colours the gradient is dithered: about half of a mid-gray
  // rectangle is white.
  TRIVERTEX flat[] = {QzHostVertex(0, 0, RGB(128, 128, 128)), QzHostVertex(16, 16, RGB(128, 128, 128))};
  Bitmap mono(16, 16, BMF_1BPP);
  ASSERT_TRUE(EngGradientFill(mono.so(), nullptr, nullptr, flat, 2, &rect, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  int white = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) white += (int)mono.Get(x, y);
  EXPECT_NEAR(white, 128, 3);

  // A mesh naming a missing vertex is refused before anything is drawn.
  GRADIENT_RECT broken = QzHostGradientRect(0, 5);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngGradientFill(h.so(), nullptr, nullptr, v, 2, &broken, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(AlphaBlend, ConstantAndPerPixelAlpha) {
  Bitmap src(2, 1, BMF_24BPP), dst(2, 1, BMF_24BPP);
  src.Fill(0xFFFFFF);
  RECTL r = {0, 0, 2, 1};
  BLENDOBJ half = QzHostBlend(128);
  ASSERT_TRUE(EngAlphaBlend(dst.so(), src.so(), nullptr, nullptr, &r, &r, &half));
  EXPECT_EQ(dst.Get(0, 0), 0x808080u);

  // Premultiplied 32-bit source: an opaque pixel replaces, a clear one keeps.
  Bitmap argb(2, 1, BMF_32BPP), under(2, 1, BMF_24BPP);
  argb.Set(0, 0, 0xFF0000FF);  // opaque blue
  argb.Set(1, 0, 0x00000000);  // clear
  under.Fill(0x00FF00);
  BLENDOBJ perPixel = QzHostBlend(255, AC_SRC_ALPHA);
  ASSERT_TRUE(EngAlphaBlend(under.so(), argb.so(), nullptr, nullptr, &r, &r, &perPixel));
  EXPECT_EQ(under.Get(0, 0), 0x0000FFu);
  EXPECT_EQ(under.Get(1, 0), 0x00FF00u);

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngAlphaBlend(dst.so(), src.so(), nullptr, nullptr, &r, &r, &perPixel));  // no alpha in 24 bits
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(TextOut, BuiltInGlyphsOpaqueBoxAndGlyphBits) {
  BRUSHOBJ* black = QzHostCreateSolidBrush(0, 0);
  BRUSHOBJ* white = QzHostCreateSolidBrush(1, 0xFFFFFF);
  const WCHAR text[] = {'1', 'x'};
  POINTL at[] = {{1, 8}, {7, 8}};
  STROBJ* pstro = QzHostCreateString(text, 2, nullptr, at, nullptr);
  ASSERT_NE(pstro, nullptr);
  EXPECT_EQ(pstro->rclBkGround.top, 1);
  EXPECT_EQ(pstro->rclBkGround.right, 13);
  Bitmap bmp(14, 10, BMF_1BPP);
  RECTL opaque = {0, 0, 14, 10};
  ASSERT_TRUE(EngTextOut(bmp.so(), pstro, nullptr, nullptr, nullptr, &opaque, white, black, nullptr, R2_COPYPEN));
  EXPECT_EQ(bmp.Picture(),
            Rows({"..............", "...#...#...#..", "..##...#...#..", "...#....#.#...", "...#.....#....",
                  "...#....#.#...", "...#...#...#..", "..###..#...#..", "..............", ".............."}));

  // The same string handed out in batches draws the same.
  ASSERT_TRUE(QzHostSetStringBatches(pstro, 2));
  EXPECT_EQ(pstro->pgp, nullptr);
  Bitmap batched(14, 10, BMF_1BPP);
  ASSERT_TRUE(EngTextOut(batched.so(), pstro, nullptr, nullptr, nullptr, &opaque, white, black, nullptr, R2_COPYPEN));
  EXPECT_EQ(batched.Picture(), bmp.Picture());
  QzHostDeleteString(pstro);

  // A glyph that comes with bits is drawn from them at its origin offset.
  alignas(8) BYTE bits[32] = {};
  GLYPHBITS* gb = (GLYPHBITS*)bits;
  gb->ptlOrigin = POINTL{0, -2};
  gb->sizlBitmap = SIZEL{3, 2};
  bits[offsetof(GLYPHBITS, aj)] = 0xA0;      // #.#
  bits[offsetof(GLYPHBITS, aj) + 1] = 0x40;  // .#.
  GLYPHDEF def;
  def.pgb = gb;
  STROBJ* glyphs = QzHostCreateString(text, 1, nullptr, at, nullptr);
  glyphs->pgp[0].pgdf = &def;
  Bitmap plain(6, 10, BMF_1BPP);
  ASSERT_TRUE(EngTextOut(plain.so(), glyphs, nullptr, nullptr, nullptr, nullptr, white, nullptr, nullptr, R2_COPYPEN));
  EXPECT_EQ(plain.Get(1, 6), 1u);
  EXPECT_EQ(plain.Get(2, 6), 0u);
  EXPECT_EQ(plain.Get(2, 7), 1u);
  QzHostDeleteString(glyphs);
  QzHostDeleteBrush(black);
  QzHostDeleteBrush(white);
}

}  // namespace
