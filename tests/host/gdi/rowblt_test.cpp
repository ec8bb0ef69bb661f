// The row path of the transfers against the per-pixel path: a seeded table of
// transfers (formats 1/4/8/24/32 bits, top-down and bottom-up, every common
// ROP, offsets of 0-63 dots, widths ending inside a word, clips, stretches,
// transparent and parallelogram transfers, solid, pattern and hatch brushes,
// halftoning with and without a colour adjustment, rectangles partly or
// wholly off the surfaces, empty and inverted ones) is drawn through both,
// and every byte of the destination must agree: the pixels, the padding at
// the row ends, and the guard bytes around the bitmap that nothing may touch.
// A second table does the same for fills, strokes, lines, text, gradients and
// alpha blends.
#include "gdi_fixture.h"

#include <cstring>
#include <random>

namespace {

constexpr size_t kGuard = 32;
const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
const ULONG kRops[] = {0xCC, 0x88, 0xEE, 0x66, 0x33, 0x00, 0xFF, 0xF0, 0x55, 0xB8};

// BMF_1BPP .. BMF_32BPP are 1 .. 6.
ULONG Bpp(ULONG format) {
  static const ULONG bpp[] = {0, 1, 4, 8, 16, 24, 32};
  return bpp[format];
}

// The bits of a bitmap on caller memory, with guard bytes before and after
// and rows that may be wider than the pixels need.
struct Image {
  SIZEL size{};
  ULONG format = BMF_1BPP;
  bool topDown = true;
  LONG stride = 0;
  std::vector<uint8_t> memory;  // guard, rows, guard
};

Image RandomImage(std::mt19937& rng, ULONG format, LONG maxCx, LONG maxCy) {
  Image im;
  im.format = format;
  // Mostly bitmaps of some size, a few of a row or a column.
  LONG least = rng() % 8 == 0 ? 1 : 64;
  im.size = {least + (LONG)(rng() % (ULONG)maxCx), std::min<LONG>(least, 4) + (LONG)(rng() % (ULONG)maxCy)};
  im.topDown = rng() % 2 == 0;
  LONG packed = (LONG)(((ULONG)im.size.cx * Bpp(format) + 7) / 8);
  im.stride = packed + (LONG)(rng() % 9);
  im.memory.resize(2 * kGuard + (size_t)im.stride * (size_t)im.size.cy);
  // Mostly runs of a few values, as pictures are, with noise between.
  uint8_t value = (uint8_t)rng();
  for (uint8_t& b : im.memory) {
    if (rng() % 6 == 0) value = (uint8_t)rng();
    b = rng() % 5 == 0 ? (uint8_t)rng() : value;
  }
  return im;
}

// An engine bitmap over a copy of an image's memory.
class Surface {
 public:
  explicit Surface(const Image& im) : memory_(im.memory) {
    hsurf_ =
        (HSURF)EngCreateBitmap(im.size, im.stride, im.format, im.topDown ? BMF_TOPDOWN : 0, memory_.data() + kGuard);
    so_ = hsurf_ != nullptr ? EngLockSurface(hsurf_) : nullptr;
  }
  ~Surface() {
    if (hsurf_ != nullptr) EngDeleteSurface(hsurf_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  SURFOBJ* so() const { return so_; }
  const std::vector<uint8_t>& memory() const { return memory_; }

 private:
  std::vector<uint8_t> memory_;
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

enum class Call { BitBlt, CopyBits, StretchBlt, StretchBltROP, TransparentBlt, PlgBlt };

struct Case {
  Call call = Call::BitBlt;
  Image dst, src;
  bool withSource = true;
  RECTL dest{}, from{};
  POINTL at{};
  ULONG rop3 = 0xCC;
  ULONG mode = COLORONCOLOR;
  ULONG brushColor = 0;
  ULONG transColor = 0;
  bool translate = false;  // an XLATEOBJ between the formats' palettes
  int clip = 0;            // 0 none, 1 DC_RECT, 2 a region of rectangles
  std::vector<RECTL> clipRects;
};

LONG Coordinate(std::mt19937& rng, LONG extent) {
  // Mostly inside, sometimes off either edge.
  if (rng() % 8 != 0) return (LONG)(rng() % (ULONG)extent);
  return (LONG)(rng() % (ULONG)(extent + 80)) - 40;
}

Case RandomCase(std::mt19937& rng) {
  Case c;
  c.call = (Call)(rng() % 6);
  // Most cases draw onto a 1-bit page, as print jobs do.
  ULONG dstFormat = rng() % 3 != 0 ? BMF_1BPP : kFormats[rng() % 5];
  c.dst = RandomImage(rng, dstFormat, 200, 12);
  c.src = RandomImage(rng, rng() % 3 == 0 ? dstFormat : kFormats[rng() % 5], 200, 12);
  c.rop3 = kRops[rng() % (sizeof(kRops) / sizeof(kRops[0]))];
  c.withSource = ((c.rop3 >> 2) ^ c.rop3) & 0x33;
  c.translate = rng() % 3 != 0;
  c.brushColor = rng() % 2;
  c.mode = BLACKONWHITE + rng() % 4;
  // Destination: an offset of 0-63 dots and a width that ends anywhere.
  LONG left = rng() % 4 == 0 ? Coordinate(rng, c.dst.size.cx) : (LONG)(rng() % 64);
  LONG top = Coordinate(rng, c.dst.size.cy);
  LONG w = (LONG)(rng() % 180) - (rng() % 16 == 0 ? 20 : 0);
  LONG h = 1 + (LONG)(rng() % 14) - (rng() % 16 == 0 ? 6 : 0);
  c.dest = {left, top, left + w, top + h};
  c.at = {rng() % 4 == 0 ? Coordinate(rng, c.src.size.cx) : (LONG)(rng() % 64), Coordinate(rng, c.src.size.cy)};
  // A stretch's source: the same size, an integer factor, or any size.
  LONG sw = w, sh = h;
  switch (rng() % 3) {
    case 0:
      break;
    case 1:
      sw = w / (1 + (LONG)(rng() % 3));
      sh = h / (1 + (LONG)(rng() % 3));
      break;
    default:
      sw = (LONG)(rng() % 120) + 1;
      sh = (LONG)(rng() % 12) + 1;
  }
  c.from = {c.at.x, c.at.y, c.at.x + sw, c.at.y + sh};
  if (rng() % 12 == 0) std::swap(c.from.left, c.from.right);  // mirrored
  c.transColor = rng() % 2 ? 0 : (ULONG)rng() & 0xFFFFFF;
  c.clip = (int)(rng() % 3);
  for (int i = 0, n = c.clip == 1 ? 1 : 2 + (int)(rng() % 3); c.clip != 0 && i < n; ++i) {
    // Rectangles about the destination, cutting into it.
    LONG x = c.dest.left + (LONG)(rng() % 100) - 20, y = c.dest.top + (LONG)(rng() % 10) - 3;
    c.clipRects.push_back({x, y, x + 1 + (LONG)(rng() % 120), y + 1 + (LONG)(rng() % 10)});
  }
  return c;
}

// The brush and halftone settings of a case. They come from a sequence of
// their own, so the rest of each case stays as the seed makes it.
struct Extras {
  int brush = 0;  // 0 solid, 1 pattern, 2 hatch
  ULONG hatch = HS_HORIZONTAL;
  Image pattern;
  POINTL brushOrg{};
  POINTL htOrg{};
  bool adjust = false;
  COLORADJUSTMENT ca{};
};

Extras RandomExtras(uint32_t seed) {
  std::mt19937 rng(seed);
  Extras e;
  e.brush = rng() % 2 == 0 ? 0 : 1 + (int)(rng() % 2);
  e.hatch = rng() % HS_DDI_MAX;
  e.pattern = RandomImage(rng, kFormats[rng() % 5], 20, 20);
  e.brushOrg = {(LONG)(rng() % 40) - 20, (LONG)(rng() % 40) - 20};
  e.htOrg = {(LONG)(rng() % 40) - 20, (LONG)(rng() % 40) - 20};
  e.adjust = rng() % 2 == 0;
  e.ca.caSize = rng() % 8 == 0 ? 0 : sizeof(COLORADJUSTMENT);
  e.ca.caFlags = rng() % 2 ? CA_NEGATIVE : 0;
  e.ca.caReferenceBlack = (WORD)(rng() % 4001);
  e.ca.caReferenceWhite = (WORD)(6000 + rng() % 4001);
  e.ca.caContrast = (SHORT)((LONG)(rng() % 201) - 100);
  e.ca.caBrightness = (SHORT)((LONG)(rng() % 201) - 100);
  return e;
}

// A brush for drawing into dst; the pattern surface is kept while it lives.
class TestBrush {
 public:
  TestBrush(const Extras& e, SURFOBJ* dst, ULONG solidColor) : pattern_(e.pattern) {
    if (e.brush == 1 && pattern_.so() != nullptr) {
      bo_ = QzHostCreatePatternBrush(dst, pattern_.so(), nullptr);
    } else if (e.brush == 2) {
      bo_ = QzHostCreateHatchBrush(dst, e.hatch, 0x000000, 0xFFFFFF);
    }
    if (bo_ == nullptr) bo_ = QzHostCreateSolidBrush(solidColor, solidColor ? 0xFFFFFF : 0);
  }
  ~TestBrush() { QzHostDeleteBrush(bo_); }
  TestBrush(const TestBrush&) = delete;
  TestBrush& operator=(const TestBrush&) = delete;
  BRUSHOBJ* bo() const { return bo_; }

 private:
  Surface pattern_;
  BRUSHOBJ* bo_ = nullptr;
};

struct Outcome {
  BOOL ok = FALSE;
  DWORD error = 0;
  std::vector<uint8_t> memory;
};

// Both paths must answer alike and leave every byte alike, padding included,
// and neither may touch the guard bytes around the surface. Counts the cases
// that drew something.
void ExpectSameDrawing(const Outcome& rows, const Outcome& reference, const std::vector<uint8_t>& before, int* drawn) {
  ASSERT_EQ(rows.ok, reference.ok);
  ASSERT_EQ(rows.error, reference.error);
  ASSERT_EQ(rows.memory.size(), reference.memory.size());
  size_t first = 0;
  while (first < rows.memory.size() && rows.memory[first] == reference.memory[first]) ++first;
  ASSERT_EQ(first, rows.memory.size()) << "first different byte " << first << " of " << rows.memory.size() << " (guard "
                                       << kGuard << ")";
  if (reference.memory != before) ++*drawn;
  for (size_t g = 0; g < kGuard; ++g) {
    ASSERT_EQ(rows.memory[g], before[g]);
    ASSERT_EQ(rows.memory[rows.memory.size() - 1 - g], before[before.size() - 1 - g]);
  }
}

Outcome Draw(const Case& c, const Extras& e, bool rows) {
  QzHostSetRowBlits(rows ? TRUE : FALSE);
  Surface dst(c.dst), src(c.src);
  Outcome out;
  if (dst.so() == nullptr || src.so() == nullptr) return out;
  HPALETTE srcPal = nullptr, dstPal = nullptr;
  XLATEOBJ* xlo = nullptr;
  if (c.translate) {
    // The formats' palettes: a gray ramp for 8 bits, black and white for 1.
    auto palette = [](ULONG format) -> HPALETTE {
      static ULONG mono[2] = {0x000000, 0xFFFFFF};
      static ULONG vga[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                              0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
      static ULONG gray[256];
      for (ULONG i = 0; i < 256; ++i) gray[i] = i * 0x010101;
      switch (format) {
        case BMF_1BPP:
          return EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
        case BMF_4BPP:
          return EngCreatePalette(PAL_INDEXED, 16, vga, 0, 0, 0);
        case BMF_8BPP:
          return EngCreatePalette(PAL_INDEXED, 256, gray, 0, 0, 0);
        default:
          return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
      }
    };
    srcPal = palette(c.src.format);
    dstPal = palette(c.dst.format);
    xlo = QzHostCreateXlate(srcPal, dstPal);
  }
  CLIPOBJ* pco = nullptr;
  if (c.clip == 1) pco = QzHostCreateClip(DC_RECT, c.clipRects.data(), 1);
  if (c.clip == 2) pco = QzHostCreateRegionClip(c.clipRects.data(), (ULONG)c.clipRects.size());
  TestBrush testBrush(e, dst.so(), c.brushColor);
  BRUSHOBJ* brush = testBrush.bo();
  RECTL dest = c.dest, from = c.from;
  POINTL at = c.at, origin = e.brushOrg, htOrigin = e.htOrg;
  COLORADJUSTMENT ca = e.ca;
  COLORADJUSTMENT* pca = e.adjust ? &ca : nullptr;
  ROP4 rop4 = c.rop3 | (c.rop3 << 8);
  SetLastError(0);
  switch (c.call) {
    case Call::BitBlt:
      out.ok = EngBitBlt(dst.so(), c.withSource ? src.so() : nullptr, nullptr, pco, xlo, &dest, &at, nullptr, brush,
                         &origin, rop4);
      break;
    case Call::CopyBits:
      out.ok = EngCopyBits(dst.so(), src.so(), pco, xlo, &dest, &at);
      break;
    case Call::StretchBlt:
      out.ok = EngStretchBlt(dst.so(), src.so(), nullptr, pco, xlo, pca, &htOrigin, &dest, &from, nullptr, c.mode);
      break;
    case Call::StretchBltROP:
      out.ok = EngStretchBltROP(dst.so(), c.withSource ? src.so() : nullptr, nullptr, pco, xlo, pca, &htOrigin, &dest,
                                &from, nullptr, c.mode, brush, rop4);
      break;
    case Call::TransparentBlt:
      out.ok = EngTransparentBlt(dst.so(), src.so(), pco, xlo, &dest, &from, c.transColor, 0);
      break;
    case Call::PlgBlt: {
      // An axis-aligned parallelogram, in whole or in sixteenths of a dot.
      LONG unit = (c.rop3 & 1) ? 16 : 1;
      POINTFIX corners[3] = {
          {dest.left * 16, dest.top * unit}, {dest.right * 16, dest.top * unit}, {dest.left * 16, dest.bottom * unit}};
      out.ok = EngPlgBlt(dst.so(), src.so(), nullptr, pco, xlo, nullptr, &origin, corners, &from, nullptr,
                         c.mode == HALFTONE ? COLORONCOLOR : c.mode);
      break;
    }
  }
  out.error = GetLastError();
  out.memory = dst.memory();
  if (pco != nullptr) QzHostDeleteClip(pco);
  if (xlo != nullptr) QzHostDeleteXlate(xlo);
  if (srcPal != nullptr) EngDeletePalette(srcPal);
  if (dstPal != nullptr) EngDeletePalette(dstPal);
  return out;
}

TEST(RowBlits, DrawTheSamePictureAsThePerPixelPath) {
  std::mt19937 rng(20261219);
  int drawn = 0;
  for (int i = 0; i < 3000; ++i) {
    const Case c = RandomCase(rng);
    SCOPED_TRACE("case " + std::to_string(i) + " call " + std::to_string((int)c.call) + " dst " +
                 std::to_string(Bpp(c.dst.format)) + " src " + std::to_string(Bpp(c.src.format)) + " rop " +
                 std::to_string(c.rop3) + " mode " + std::to_string(c.mode));
    const Extras e = RandomExtras(20261219u + (uint32_t)i);
    const Outcome reference = Draw(c, e, false);
    const Outcome rows = Draw(c, e, true);
    ExpectSameDrawing(rows, reference, c.dst.memory, &drawn);
    if (HasFatalFailure()) return;
  }
  QzHostSetRowBlits(TRUE);
  // A good share of the table must draw something, or it proves little.
  EXPECT_GT(drawn, 1000);
}

// ---------------------------------------------------------------- painting

enum class Paint { Paint, FillPath, StrokePath, LineTo, TextOut, GradientRect, GradientTriangle, AlphaBlend };

struct PaintCase {
  Paint call = Paint::Paint;
  Image dst, src;
  std::vector<POINTL> points;  // the figure, the line's ends or the glyph positions
  RECTL rect{};                // the opaque rectangle, gradient or blend destination
  RECTL from{};                // the blend's source
  MIX mix = R2_COPYPEN;
  bool winding = false;
  ULONG width = 1;
  ULONG colors[3] = {0, 0, 0};
  BYTE alpha = 255;
  bool perPixelAlpha = false;
  int clip = 0;
  std::vector<RECTL> clipRects;
};

PaintCase RandomPaintCase(std::mt19937& rng) {
  PaintCase c;
  c.call = (Paint)(rng() % 8);
  c.dst = RandomImage(rng, rng() % 4 != 0 ? BMF_1BPP : kFormats[rng() % 5], 200, 40);
  c.perPixelAlpha = rng() % 2 == 0;
  c.src = RandomImage(rng, c.perPixelAlpha ? BMF_32BPP : kFormats[rng() % 5], 60, 20);
  auto point = [&]() { return POINTL{Coordinate(rng, c.dst.size.cx), Coordinate(rng, c.dst.size.cy)}; };
  for (int i = 0, n = 2 + (int)(rng() % 5); i < n; ++i) c.points.push_back(point());
  POINTL a = point(), b = point();
  c.rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  if (rng() % 12 == 0) std::swap(c.rect.left, c.rect.right);  // inverted
  LONG sx = Coordinate(rng, c.src.size.cx), sy = Coordinate(rng, c.src.size.cy);
  c.from = {sx, sy, sx + 1 + (LONG)(rng() % 80), sy + 1 + (LONG)(rng() % 20)};
  // Every binary mix, with a different one for hatch gaps now and then.
  ULONG fore = 1 + rng() % 16, back = rng() % 3 == 0 ? 1 + rng() % 16 : 0;
  c.mix = fore | (back << 8);
  c.winding = rng() % 2 == 0;
  c.width = rng() % 2 == 0 ? 1 : 2 + rng() % 9;
  for (ULONG& colour : c.colors) colour = (ULONG)rng() & 0xFFFFFF;
  c.alpha = (BYTE)rng();
  c.clip = (int)(rng() % 3);
  for (int i = 0, n = c.clip == 1 ? 1 : 2 + (int)(rng() % 3); c.clip != 0 && i < n; ++i) {
    POINTL p = point();
    c.clipRects.push_back({p.x, p.y, p.x + 1 + (LONG)(rng() % 150), p.y + 1 + (LONG)(rng() % 30)});
  }
  return c;
}

TRIVERTEX Vertex(POINTL p, ULONG rgb) {
  TRIVERTEX v{};
  v.x = p.x;
  v.y = p.y;
  v.Red = (COLOR16)((rgb & 0xFF) << 8);
  v.Green = (COLOR16)(rgb & 0xFF00);
  v.Blue = (COLOR16)((rgb >> 8) & 0xFF00);
  return v;
}

Outcome DrawPaint(const PaintCase& c, const Extras& e, bool rows) {
  QzHostSetRowBlits(rows ? TRUE : FALSE);
  Surface dst(c.dst), src(c.src);
  Outcome out;
  if (dst.so() == nullptr || src.so() == nullptr) return out;
  CLIPOBJ* pco = nullptr;
  if (c.clip == 1) pco = QzHostCreateClip(DC_RECT, c.clipRects.data(), 1);
  if (c.clip == 2) pco = QzHostCreateRegionClip(c.clipRects.data(), (ULONG)c.clipRects.size());
  TestBrush brush(e, dst.so(), c.colors[0] & 1);
  POINTL origin = e.brushOrg, htOrigin = e.htOrg;
  RECTL rect = c.rect;
  SetLastError(0);
  switch (c.call) {
    case Paint::Paint:
      out.ok = EngPaint(dst.so(), pco, brush.bo(), &origin, c.mix);
      break;
    case Paint::FillPath:
    case Paint::StrokePath: {
      PATHOBJ* path = QzHostCreatePolyPath(c.points.data(), (ULONG)c.points.size(), c.winding);
      LINEATTRS la;
      QzHostInitLineAttrs(&la, c.width);
      out.ok = c.call == Paint::FillPath ? EngFillPath(dst.so(), path, pco, brush.bo(), &origin, c.mix,
                                                       c.winding ? FP_WINDINGMODE : FP_ALTERNATEMODE)
                                         : EngStrokePath(dst.so(), path, pco, nullptr, brush.bo(), &origin, &la, c.mix);
      QzHostDeletePath(path);
      break;
    }
    case Paint::LineTo:
      out.ok = EngLineTo(dst.so(), pco, brush.bo(), c.points[0].x, c.points[0].y, c.points[1].x, c.points[1].y, nullptr,
                         c.mix);
      break;
    case Paint::TextOut: {
      // Built-in glyphs over an opaque box, with an underline.
      std::u16string text = u"Ab9-?";
      std::vector<POINTL> at(text.size());
      for (size_t i = 0; i < at.size(); ++i) at[i] = {c.points[0].x + (LONG)i * 7, c.points[0].y};
      STROBJ* str = QzHostCreateString(text.data(), (ULONG)text.size(), nullptr, at.data(), nullptr);
      RECTL extra[2] = {{c.points[0].x, c.points[0].y, c.points[0].x + 30, c.points[0].y + 2}, {0, 0, 0, 0}};
      BRUSHOBJ* opaque = QzHostCreateSolidBrush(1 - (c.colors[0] & 1), 0);
      out.ok = EngTextOut(dst.so(), str, nullptr, pco, extra, c.winding ? &rect : nullptr, brush.bo(), opaque, &origin,
                          c.mix);
      QzHostDeleteBrush(opaque);
      QzHostDeleteString(str);
      break;
    }
    case Paint::GradientRect:
    case Paint::GradientTriangle: {
      TRIVERTEX v[3] = {Vertex({rect.left, rect.top}, c.colors[0]), Vertex({rect.right, rect.bottom}, c.colors[1]),
                        Vertex(c.points[0], c.colors[2])};
      GRADIENT_RECT gr = {0, 1};
      GRADIENT_TRIANGLE gt = {0, 1, 2};
      bool triangle = c.call == Paint::GradientTriangle;
      ULONG mode = triangle ? GRADIENT_FILL_TRIANGLE : (c.winding ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
      RECTL extents = {0, 0, c.dst.size.cx, c.dst.size.cy};
      out.ok = EngGradientFill(dst.so(), pco, nullptr, v, 3, triangle ? (PVOID)&gt : (PVOID)&gr, 1, &extents,
                               e.adjust ? nullptr : &htOrigin, mode);
      break;
    }
    case Paint::AlphaBlend: {
      BLENDOBJ blend{};
      blend.BlendFunction.BlendOp = AC_SRC_OVER;
      blend.BlendFunction.SourceConstantAlpha = c.alpha;
      blend.BlendFunction.AlphaFormat = c.perPixelAlpha ? AC_SRC_ALPHA : 0;
      RECTL from = c.from;
      out.ok = EngAlphaBlend(dst.so(), src.so(), pco, nullptr, &rect, &from, &blend);
      break;
    }
  }
  out.error = GetLastError();
  out.memory = dst.memory();
  if (pco != nullptr) QzHostDeleteClip(pco);
  return out;
}

TEST(RowPainting, PaintsTheSamePictureAsThePerPixelPath) {
  std::mt19937 rng(20261220);
  int drawn = 0;
  for (int i = 0; i < 2000; ++i) {
    const PaintCase c = RandomPaintCase(rng);
    const Extras e = RandomExtras(7000000u + (uint32_t)i);
    SCOPED_TRACE("case " + std::to_string(i) + " call " + std::to_string((int)c.call) + " dst " +
                 std::to_string(Bpp(c.dst.format)) + " brush " + std::to_string(e.brush) + " mix " +
                 std::to_string(c.mix));
    const Outcome reference = DrawPaint(c, e, false);
    const Outcome rows = DrawPaint(c, e, true);
    ExpectSameDrawing(rows, reference, c.dst.memory, &drawn);
    if (HasFatalFailure()) return;
  }
  QzHostSetRowBlits(TRUE);
  EXPECT_GT(drawn, 1000);
}

}  // namespace
