// Bad input to every drawing call: empty, inverted, off-surface and huge
// rectangles and coordinates, missing or empty clips, sources smaller than
// their rectangles, palettes of one entry. Surfaces live inside guard bytes;
// nothing may touch them, and calls that should draw nothing leave the
// surface as it was.
#include "gdi_fixture.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>

namespace {

// The rows start at this offset inside the allocation and the trailing guard has the same length,
// so one index can walk both guards.
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A bitmap on caller memory with guard bytes before and after its rows.
class GuardedBitmap {
 public:
  GuardedBitmap(LONG cx, LONG cy, ULONG format, bool topDown) {
    ULONG bpp = format == BMF_1BPP ? 1 : format == BMF_8BPP ? 8 : format == BMF_24BPP ? 24 : 32;
    // Rows are padded to whole 32-bit words: 3 pixels of 8 bits are 24 bits, (24 + 31) / 32 * 4 =
    // 4 bytes; 8 pixels of 24 bits take 24 bytes.
    stride_ = (LONG)(((ULONG)cx * bpp + 31) / 32 * 4);
    bytes_ = (size_t)stride_ * (size_t)cy;
    // The bitmap is created on a pointer into this vector, so the vector must not be resized or
    // reassigned afterwards.
    memory_.assign(kGuard + bytes_ + kGuard, kGuardByte);
    // Neighbouring bytes differ, so a stray copy or fill shows up when Bits() is compared. Row
    // padding gets the pattern too.
    for (size_t i = 0; i < bytes_; ++i) memory_[kGuard + i] = (uint8_t)(0x5A ^ i);
    hsurf_ = (HSURF)EngCreateBitmap(SIZEL{cx, cy}, stride_, format, topDown ? BMF_TOPDOWN : 0, memory_.data() + kGuard);
    so_ = EngLockSurface(hsurf_);
  }
  // The surface goes first; memory_, which holds its pixels, is destroyed only after this body has
  // run.
  ~GuardedBitmap() { EngDeleteSurface(hsurf_); }
  SURFOBJ* so() const { return so_; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (memory_[i] != kGuardByte || memory_[kGuard + bytes_ + i] != kGuardByte) return false;
    return true;
  }
  // Returns a copy, padding included, so a snapshot taken before a call stays unchanged while the
  // call draws.
  std::vector<uint8_t> Bits() const {
    return std::vector<uint8_t>(memory_.begin() + kGuard, memory_.begin() + (ptrdiff_t)(kGuard + bytes_));
  }

 private:
  std::vector<uint8_t> memory_;
  LONG stride_ = 0;
  size_t bytes_ = 0;
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// Borrowed pointers, built anew for each case by the test, which also frees them. A case deletes
// only what it creates itself.
struct Objects {
  SURFOBJ* dst;
  SURFOBJ* src;  // 3 x 2, bottom-up, 8 bits
  BRUSHOBJ* brush;
  XLATEOBJ* xlo;  // from the one-entry palette
};

// With drawsNothing set, the destination must stay byte for byte the same; otherwise only the
// guards and the running time are checked.
struct Case {
  const char* name;
  bool drawsNothing;
  std::function<void(const Objects&)> call;
};

// The width is 4294967295, which does not fit a LONG, so right - left overflows in 32-bit
// arithmetic.
RECTL Huge() { return RECTL{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}; }

// The results of the drawing calls are ignored: refusing a request is as acceptable as clipping
// it.
const Case kCases[] = {
    {"inverted rectangle", true,
     [](const Objects& o) {
       RECTL r = {6, 6, 2, 2};
       EngBitBlt(o.dst, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, o.brush, nullptr, 0xF0F0);
     }},
    {"empty rectangle", true,
     [](const Objects& o) {
       // Left equals right, so the rectangle has no width although it is 6 high.
       RECTL r = {3, 3, 3, 9};
       POINTL at = {0, 0};
       EngBitBlt(o.dst, o.src, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, 0xCCCC);
     }},
    {"off the surface", true,
     [](const Objects& o) {
       RECTL r = {-50, -50, -1, -1}, far = {100, 0, 200, 8};
       EngBitBlt(o.dst, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, o.brush, nullptr, 0xF0F0);
       // EngPaint takes no rectangle, so the clip alone says where to paint; it starts at x = 100,
       // beyond the 8-pixel surface.
       CLIPOBJ* pco = QzHostCreateRegionClip(&far, 1);
       EngPaint(o.dst, pco, o.brush, nullptr, R2_WHITE);
       QzHostDeleteClip(pco);
     }},
    {"huge rectangle", false,
     [](const Objects& o) {
       RECTL r = Huge();
       EngBitBlt(o.dst, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, o.brush, nullptr, 0x5A5A);
       EngEraseSurface(o.dst, &r, 0);
     }},
    {"source smaller than its rectangle", false,
     [](const Objects& o) {
       RECTL r = {0, 0, 8, 8};
       // From (1, 1) the 3 x 2 source has only two pixels to give for 64 destination pixels. From
       // (-5, -5) its first pixel belongs at destination (5, 5).
       POINTL at = {1, 1}, before = {-5, -5};
       EngBitBlt(o.dst, o.src, nullptr, nullptr, o.xlo, &r, &at, nullptr, nullptr, nullptr, 0xCCCC);
       EngCopyBits(o.dst, o.src, nullptr, o.xlo, &r, &before);
       // Only source pixel (2, 1) lies inside this rectangle.
       RECTL srcOff = {2, 1, 9, 9};
       EngStretchBlt(o.dst, o.src, nullptr, nullptr, o.xlo, nullptr, nullptr, &r, &srcOff, nullptr, HALFTONE);
     }},
    {"source point at the coordinate limit", false,
     [](const Objects& o) {
       RECTL r = {0, 0, 8, 8};
       // Destination column 2 maps to source x = INT32_MAX, and column 3 would already overflow a
       // LONG.
       POINTL at = {INT32_MAX - 2, INT32_MIN};
       EngBitBlt(o.dst, o.src, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, 0xCCCC);
     }},
    {"huge stretch rectangles", false,
     [](const Objects& o) {
       RECTL big = Huge(), small = {0, 0, 3, 2}, inverted = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
       EngStretchBlt(o.dst, o.src, nullptr, nullptr, o.xlo, nullptr, nullptr, &big, &small, nullptr, HALFTONE);
       EngStretchBlt(o.dst, o.src, nullptr, nullptr, o.xlo, nullptr, nullptr, &small, &big, nullptr, BLACKONWHITE);
       // 0xB8 depends on pattern, source and destination, so this call needs the brush as well as
       // both surfaces.
       EngStretchBltROP(o.dst, o.src, nullptr, nullptr, o.xlo, nullptr, nullptr, &inverted, &big, nullptr, WHITEONBLACK,
                        o.brush, 0xB8B8);
       EngTransparentBlt(o.dst, o.src, nullptr, o.xlo, &big, &big, 0, 0);
       BLENDOBJ b = QzHostBlend(100);
       EngAlphaBlend(o.dst, o.src, nullptr, o.xlo, &big, &big, &b);
     }},
    {"clips: none, empty, off the surface, huge", false,
     [](const Objects& o) {
       RECTL r = {0, 0, 8, 8}, off = {20, 20, 30, 30}, big = Huge();
       // The pieces overlap and differ in reach: the first covers the whole surface, the second
       // ends at x = 0 and so misses it, the third is one pixel inside the first.
       RECTL pieces[] = {big, {INT32_MIN, 0, 0, INT32_MAX}, {5, 5, 6, 6}};
       CLIPOBJ* clips[] = {nullptr, QzHostCreateRegionClip(nullptr, 0), QzHostCreateClip(DC_RECT, &off, 1),
                           QzHostCreateClip(DC_COMPLEX, pieces, 3)};
       for (CLIPOBJ* pco : clips) {
         EngBitBlt(o.dst, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, o.brush, nullptr, 0x5555);
         EngPaint(o.dst, pco, o.brush, nullptr, R2_NOT);
         if (pco != nullptr) QzHostDeleteClip(pco);
       }
     }},
    {"lines across huge coordinates", false,
     [](const Objects& o) {
       // The three lines are nearly flat, nearly upright and diagonal from right to left; each has
       // a coordinate difference of 4294967295.
       EngLineTo(o.dst, nullptr, o.brush, INT32_MIN, 0, INT32_MAX, 7, nullptr, R2_NOT);
       EngLineTo(o.dst, nullptr, o.brush, 3, INT32_MIN, 4, INT32_MAX, nullptr, R2_NOT);
       EngLineTo(o.dst, nullptr, o.brush, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, nullptr, R2_NOT);
     }},
    {"paths at the edge of FIX", false,
     [](const Objects& o) {
       PATHOBJ* ppo = QzHostCreatePath();
       // FIX has 4 fraction bits, so 16 * 4 is pixel 4 and INT32_MAX lies near pixel 134217728.
       POINTFIX pts[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 16 * 4}};
       QzHostAddPathFigure(ppo, pts, 4, PD_CLOSEFIGURE);
       // A start point and three Bezier points: the curve begins at pixel (0, 0) and ends at (1,
       // 1), but its control points pull it to the limits.
       POINTFIX curve[] = {{0, 0}, {INT32_MAX, 0}, {INT32_MIN, INT32_MAX}, {16, 16}};
       QzHostAddPathFigure(ppo, curve, 4, PD_BEZIERS);
       EngFillPath(o.dst, ppo, nullptr, o.brush, nullptr, R2_NOT, FP_WINDINGMODE);
       LINEATTRS wide;
       QzHostInitLineAttrs(&wide, 5);
       EngStrokePath(o.dst, ppo, nullptr, nullptr, o.brush, nullptr, &wide, R2_NOT);
       LINEATTRS thin;
       QzHostInitLineAttrs(&thin, 1);
       EngStrokeAndFillPath(o.dst, ppo, nullptr, nullptr, o.brush, &thin, o.brush, nullptr, R2_NOT, FP_ALTERNATEMODE);
       QzHostDeletePath(ppo);
     }},
    {"gradients and parallelograms far away", false,
     [](const Objects& o) {
       // The rectangle uses vertices 0 and 1, the triangle all three. Colour has to be
       // interpolated over a span wider than 32 signed bits.
       TRIVERTEX v[] = {QzHostVertex(INT32_MIN, INT32_MIN, 0), QzHostVertex(INT32_MAX, INT32_MAX, 0xFFFFFF),
                        QzHostVertex(INT32_MIN, INT32_MAX, 0x808080)};
       GRADIENT_RECT rect = QzHostGradientRect(0, 1);
       GRADIENT_TRIANGLE tri = QzHostGradientTriangle(0, 1, 2);
       EngGradientFill(o.dst, nullptr, nullptr, v, 3, &rect, 1, nullptr, nullptr, GRADIENT_FILL_RECT_V);
       EngGradientFill(o.dst, nullptr, nullptr, v, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE);
       POINTFIX corners[] = {{INT32_MIN, 0}, {INT32_MAX, 0}, {0, INT32_MAX}};
       RECTL srcRect = {0, 0, 3, 2};
       EngPlgBlt(o.dst, o.src, nullptr, nullptr, o.xlo, nullptr, nullptr, corners, &srcRect, nullptr, HALFTONE);
     }},
    {"text far away and beside the surface", false,
     [](const Objects& o) {
       const WCHAR text[] = {'A', 0x3042, 'z'};
       POINTL at[] = {{INT32_MIN, INT32_MAX}, {-3, 4}, {6, 9}};
       RECTL bk = Huge();
       STROBJ* pstro = QzHostCreateString(text, 3, nullptr, at, &bk);
       // The all-zero rectangle ends the list, since EngTextOut is given no count.
       RECTL extra[] = {{-10, 2, 100, 3}, {0, 0, 0, 0}};
       EngTextOut(o.dst, pstro, nullptr, nullptr, extra, &bk, o.brush, o.brush, nullptr, R2_NOT);
       QzHostDeleteString(pstro);
     }},
};

class BadInput : public ::testing::TestWithParam<ULONG> {};

// Each case gets fresh surfaces, brush and translation, so one case's drawing cannot affect the
// next. The palettes are shared and deleted after the loop.
TEST_P(BadInput, NothingOutsideTheSurfaceIsTouched) {
  ULONG one[1] = {0x808080};
  HPALETTE single = EngCreatePalette(PAL_INDEXED, 1, one, 0, 0, 0);
  ASSERT_NE(single, nullptr);
  ULONG mono[2] = {kBlack, kWhite};
  HPALETTE dstPal = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The destination is top-down and the source bottom-up, so both row orders are covered.
    GuardedBitmap dst(8, 8, GetParam(), true), src(3, 2, BMF_8BPP, false);
    BRUSHOBJ* brush = QzHostCreateSolidBrush(1, 0xFFFFFF);
    // The source's bytes start at 0x5A and none is 0, so every source pixel is an index past the
    // palette's single entry.
    XLATEOBJ* xlo = QzHostCreateXlate(single, dstPal);
    ASSERT_NE(xlo, nullptr);
    std::vector<uint8_t> before = dst.Bits();
    auto start = std::chrono::steady_clock::now();
    c.call(Objects{dst.so(), src.so(), brush, xlo});
    // A loop that steps through billions of off-surface coordinates would overrun this limit even
    // if it wrote nothing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(dst.GuardsIntact());
    EXPECT_TRUE(src.GuardsIntact());
    if (c.drawsNothing) {
      EXPECT_EQ(dst.Bits(), before);
    }
    QzHostDeleteXlate(xlo);
    QzHostDeleteBrush(brush);
  }
  EngDeletePalette(single);
  EngDeletePalette(dstPal);
}

INSTANTIATE_TEST_SUITE_P(Formats, BadInput, ::testing::Values(BMF_1BPP, BMF_8BPP, BMF_24BPP));

TEST(BadInput, OnePaletteEntryTranslatesEverythingToIt) {
  // A destination palette of one entry: every colour, halftoned or not, is
  // its index 0.
  ULONG one[1] = {0xFFFFFF};
  HPALETTE single = EngCreatePalette(PAL_INDEXED, 1, one, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  XLATEOBJ* toOne = QzHostCreateXlate(rgb, single);
  Bitmap src(4, 1, BMF_24BPP), dst(4, 1, BMF_8BPP);
  src.Set(1, 0, 0xFFFFFF);
  // Starting from 9 makes a pixel that was never written differ from the expected index 0.
  dst.Fill(9);
  RECTL r = {0, 0, 4, 1};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, toOne, nullptr, nullptr, &r, &r, nullptr, HALFTONE));
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, 0), 0u);
  // Two entries are requested but only one exists, so the call must report 1.
  ULONG got[2] = {7, 7};
  EXPECT_EQ(XLATEOBJ_cGetPalette(toOne, XO_DESTPALETTE, 2, got), 1u);
  EXPECT_EQ(got[0], 0xFFFFFFu);
  QzHostDeleteXlate(toOne);
  EngDeletePalette(single);
  EngDeletePalette(rgb);
}

}  // namespace
