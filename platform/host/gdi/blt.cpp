// Bit-block transfers into engine bitmaps: EngBitBlt (ROP4 with source,
// brush, destination and mask), EngCopyBits, EngStretchBlt and
// EngStretchBltROP (COLORONCOLOR, BLACKONWHITE, WHITEONBLACK, HALFTONE),
// EngTransparentBlt and EngPlgBlt. Every pixel written is inside the
// destination's clip rectangles and the bitmap; every pixel read is inside
// the source and mask bitmaps.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qzhost::gdi {
namespace {

// Fills the palettes and colour mapping DoBlt and Parallelogram convert pixels with. A null pxlo
// succeeds with the surfaces' own palettes; without a source the destination's palette stands in
// for both. A pxlo that FindXlate does not recognise returns false, which callers report as
// ERROR_INVALID_PARAMETER.
bool MakeTranslator(XLATEOBJ* pxlo, const SURFOBJ* srcSo, const SURFOBJ* dstSo, Translator* out) {
  out->dst = SurfacePalette(dstSo);
  out->src = srcSo != nullptr ? SurfacePalette(srcSo) : out->dst;
  if (pxlo == nullptr) return true;
  // The lock is held until return, so the lookup and the reads of x's fields happen under the same
  // guard.
  std::lock_guard<std::mutex> guard(EngineLock());
  Xlate* x = FindXlate(pxlo);
  if (x == nullptr) return false;
  out->src = x->src;
  out->dst = x->dst;
  out->identity = (x->xo.flXlate & XO_TRIVIAL) != 0;
  // A trivial translation leaves the table unset; identity alone tells users of the Translator
  // that pixel values pass through.
  if (!out->identity) out->table = x->table;
  return true;
}

// A checked transfer as DoBlt takes it. Transfer fills it with pointers to its own locals (brush,
// translator, source snapshot), so it must not outlive that call. xlate has to be set whenever src
// is.
struct BltArgs {
  SURFOBJ* dst = nullptr;
  const SURFOBJ* src = nullptr;   // NULL when the operation has no source
  const SURFOBJ* mask = nullptr;  // NULL: no mask bitmap
  POINTL maskOrg = {0, 0};        // mask point of the source's (or destination's) first pixel
  bool brushMask = false;         // the hatch brush's lines are the mask
  CLIPOBJ* pco = nullptr;
  const Translator* xlate = nullptr;
  RECTL destRect{};  // may be inverted: mirrors the image
  RECTL srcRect{};   // may be inverted: mirrors the image
  ULONG mode = COLORONCOLOR;
  ULONG ropFore = 0xCC;  // where the mask is 1
  ULONG ropBack = 0xCC;  // where the mask is 0
  const BrushColour* brush = nullptr;
  POINTL htOrigin = {0, 0};
  const COLORADJUSTMENT* ca = nullptr;
  bool transparent = false;  // source pixels equal to transColor are left out
  // Compared with the raw source pixel before colour translation, so it is a value in the source's
  // own format.
  ULONG transColor = 0;
};

// For the destination offsets [from, to) of an axis of count pixels: the
// first and one-past-last source coordinate each maps to (the nearest sample
// when enlarging or at the same size, the eliminated span when shrinking with
// spans), with first >= last when it falls outside the source.
void MapAxis(int64_t from, int64_t to, int64_t count, int64_t s0, int64_t s1, bool mirror, LONG srcLimit, bool spans,
             std::vector<LONG>* first, std::vector<LONG>* last) {
  // Expects s0 <= s1 and count > 0; DoBlt orders the source rectangle first and passes mirroring
  // separately.
  int64_t sw = s1 - s0;
  first->resize((size_t)(to - from));
  last->resize((size_t)(to - from));
  for (int64_t i = from; i < to; ++i) {
    // Mirroring flips the destination offset, not the source: with count 4, offset 0 reads what
    // offset 3 would have read.
    int64_t k = mirror ? (count - 1 - i) : i;
    int64_t a, b;
    // Spans tile the source without gaps or overlap, since each end is computed as the next start.
    // Shrinking 10 source pixels to 4 gives [0,2), [2,5), [5,7) and [7,10). The 128-bit product
    // matters because both factors can reach about 2^32.
    if (spans && sw > count) {
      a = s0 + (int64_t)((__int128)k * sw / count);
      b = s0 + (int64_t)((__int128)(k + 1) * sw / count);
    } else {
      // Samples at the centre of the destination pixel. Enlarging 2 pixels to 4 gives 2/8, 6/8,
      // 10/8 and 14/8, so coordinates 0, 0, 1, 1; shrinking 10 to 4 without spans picks 1, 3, 6
      // and 8.
      a = s0 + (int64_t)((__int128)(2 * k + 1) * sw / (2 * count));
      b = a + 1;
    }
    // Clips the span to the bitmap, which the source rectangle may overhang. A span wholly outside
    // collapses to first == last: sample -3 starts as [-3,-2), becomes 0 and -2, and ends as -2
    // and -2. Users must test for that before reading, as the coordinate itself may be invalid.
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, srcLimit);
    if (a > b) a = b;
    (*first)[(size_t)(i - from)] = (LONG)a;
    (*last)[(size_t)(i - from)] = (LONG)b;
  }
}

// The return value says whether the point lies in the mask at all; when it is false, *bit is left
// as it was.
bool MaskBit(const SURFOBJ* mask, int64_t x, int64_t y, bool* bit) {
  if (x < 0 || y < 0 || x >= mask->sizlBitmap.cx || y >= mask->sizlBitmap.cy) return false;
  *bit = ReadPixel(mask, (LONG)x, (LONG)y) != 0;
  return true;
}

// Draws in two stages: it maps each visible column and row to source coordinates, then hands the
// job to RowBlt if every pixel needs one source sample or a halftone average, and otherwise goes
// pixel by pixel. An empty or fully clipped rectangle is a success that draws nothing.
bool DoBlt(const BltArgs& a) {
  SURFOBJ* dst = a.dst;
  // The flags must be taken before the corners are sorted into d, which loses the orientation.
  bool mirrorX = a.destRect.left > a.destRect.right;
  bool mirrorY = a.destRect.top > a.destRect.bottom;
  RECTL d = {std::min(a.destRect.left, a.destRect.right), std::min(a.destRect.top, a.destRect.bottom),
             std::max(a.destRect.left, a.destRect.right), std::max(a.destRect.top, a.destRect.bottom)};
  int64_t dw = (int64_t)d.right - d.left;
  int64_t dh = (int64_t)d.bottom - d.top;
  if (dw <= 0 || dh <= 0) return true;

  RECTL s = a.srcRect;
  if (a.src != nullptr) {
    // Toggling rather than setting the flag makes two inversions cancel: an inverted source drawn
    // to an inverted destination comes out unmirrored.
    if (s.left > s.right) {
      std::swap(s.left, s.right);
      mirrorX = !mirrorX;
    }
    if (s.top > s.bottom) {
      std::swap(s.top, s.bottom);
      mirrorY = !mirrorY;
    }
    // A zero-width source would still make MapAxis return one-pixel samples, so it is stopped
    // here.
    if (s.left == s.right || s.top == s.bottom) return true;
  }

  RECTL area;
  if (!DrawArea(dst, a.pco, d, &area)) return true;
  std::vector<RECTL> rects = ClipRects(a.pco, area);
  if (rects.empty()) return true;

  // Source coordinates for every column and row of the destination rectangle.
  bool spans = a.mode == BLACKONWHITE || a.mode == WHITEONBLACK || a.mode == HALFTONE;
  // Averaging and dithering are skipped when the translation is the identity; HALFTONE then takes
  // the first pixel of each span unchanged.
  bool halftone = a.mode == HALFTONE && a.src != nullptr && !a.xlate->identity;
  std::vector<LONG> col0, col1, row0, row1;
  if (a.src != nullptr) {
    // Offsets count from the full rectangle d, not from the clipped area, so clipping never shifts
    // the image. Index 0 of the tables belongs to area.left and area.top.
    MapAxis((int64_t)area.left - d.left, (int64_t)area.right - d.left, dw, s.left, s.right, mirrorX,
            a.src->sizlBitmap.cx, spans, &col0, &col1);
    MapAxis((int64_t)area.top - d.top, (int64_t)area.bottom - d.top, dh, s.top, s.bottom, mirrorY, a.src->sizlBitmap.cy,
            spans, &row0, &row1);
  }

  // Gives the translated source value for one destination pixel. Both spans must be non-empty: the
  // halftone branch divides by the number of pixels read. The loops below skip empty spans first.
  auto sample = [&](size_t ix, size_t iy, LONG x, LONG y) -> ULONG {
    if (halftone) {
      // The average colour of the span, adjusted, then dithered.
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (LONG sy = row0[iy]; sy < row1[iy]; ++sy) {
        for (LONG sx = col0[ix]; sx < col1[ix]; ++sx) {
          ULONG rgb = PixelToRgb(a.xlate->src, ReadPixel(a.src, sx, sy));
          r += rgb & 0xFF;
          g += (rgb >> 8) & 0xFF;
          b += (rgb >> 16) & 0xFF;
          ++n;
        }
      }
      // Adding n / 2 rounds to nearest: a channel sum of 7 over 4 pixels gives (7 + 2) / 4 = 2.
      ULONG rgb = (ULONG)((r + n / 2) / n) | ((ULONG)((g + n / 2) / n) << 8) | ((ULONG)((b + n / 2) / n) << 16);
      return DitheredPixel(a.xlate->dst, AdjustColour(a.ca, rgb), x, y, a.htOrigin);
    }
    // BLACKONWHITE ANDs and WHITEONBLACK ORs the eliminated pixels, after translation to
    // destination values. Mapped values 1 and 0 therefore merge to 0 in the first mode and 1 in
    // the second.
    if (spans && a.mode != HALFTONE && (col1[ix] - col0[ix] > 1 || row1[iy] - row0[iy] > 1)) {
      ULONG v = 0;
      bool first = true;
      for (LONG sy = row0[iy]; sy < row1[iy]; ++sy) {
        for (LONG sx = col0[ix]; sx < col1[ix]; ++sx) {
          ULONG m = a.xlate->Map(ReadPixel(a.src, sx, sy));
          // The first pixel seeds v; starting the AND from 0 would make every result 0.
          v = first ? m : (a.mode == BLACKONWHITE ? (v & m) : (v | m));
          first = false;
        }
      }
      return v;
    }
    return a.xlate->Map(ReadPixel(a.src, col0[ix], row0[iy]));
  };

  // Applied to each ROP result before it is written, because an operation that inverts can set
  // bits above the destination's pixel depth.
  ULONG pixelMask = PixelMask(dst->iBitmapFormat);
  // With equal ROPs for mask bits 1 and 0 the mask cannot change the outcome, so it is not
  // consulted.
  bool masked = a.ropFore != a.ropBack;
  if (!masked) {
    // Without a mask or averaged spans every pixel takes one source pixel (or
    // the average of its halftone span), so the row path can draw it.
    bool averaged = false;
    // One span longer than a pixel in either direction is enough to need sample()'s AND or OR,
    // which the per-pixel loop supplies.
    if (spans && a.mode != HALFTONE && a.src != nullptr) {
      for (size_t i = 0; i < col0.size() && !averaged; ++i) averaged = col1[i] - col0[i] > 1;
      for (size_t i = 0; i < row0.size() && !averaged; ++i) averaged = row1[i] - row0[i] > 1;
    }
    if (!averaged) {
      std::vector<LONG> cols(col0.size()), rows(row0.size());
      // For the row path, -1 marks a column or row with no source pixel, replacing the first >=
      // last test used in this function.
      for (size_t i = 0; i < cols.size(); ++i) cols[i] = col0[i] < col1[i] ? col0[i] : -1;
      for (size_t i = 0; i < rows.size(); ++i) rows[i] = row0[i] < row1[i] ? row0[i] : -1;
      RowTransfer t;
      t.dst = dst;
      t.src = a.src;
      t.xlate = a.xlate;
      t.area = area;
      t.rects = &rects;
      t.cols = cols.data();
      t.rows = rows.data();
      t.rop3 = a.ropFore;
      t.brushColor = a.brush != nullptr ? a.brush->color : 0;
      // A solid brush travels as brushColor alone; the brush pointer is set for patterned ones,
      // whose colour depends on position.
      t.brush = a.brush != nullptr && !a.brush->solid ? a.brush : nullptr;
      t.transparent = a.transparent;
      t.transColor = a.transColor;
      t.halftone = halftone;
      // Together with cols and rows these ends give the row path the spans it needs for halftone
      // averages.
      t.colsEnd = col1.data();
      t.rowsEnd = row1.data();
      t.ca = a.ca;
      t.htOrigin = a.htOrigin;
      // A false result means the row path did not take the transfer, and the loop below draws it
      // instead.
      if (RowBlt(t)) {
        // iUniq marks the surface's current contents; drivers that cache a surface compare it, so
        // it has to change after drawing.
        ++dst->iUniq;
        return true;
      }
    }
  }
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      size_t iy = (size_t)(y - area.top);
      // Pixels that map outside the source keep their old value, whichever ROP the mask would have
      // chosen.
      if (a.src != nullptr && row0[iy] >= row1[iy]) continue;
      for (LONG x = r.left; x < r.right; ++x) {
        size_t ix = (size_t)(x - area.left);
        if (a.src != nullptr && col0[ix] >= col1[ix]) continue;
        ULONG rop = a.ropFore;
        if (masked) {
          bool bit = true;
          if (a.mask != nullptr) {
            // The mask lies over the source, or over the destination when
            // there is no source.
            int64_t mx = a.src != nullptr ? (int64_t)col0[ix] - s.left : (int64_t)x - d.left;
            // The mask follows the source pixel, so it stretches and mirrors along with the image.
            // Across, with s.left 10, a sampled column 13 and maskOrg.x 2, the mask column is 2 +
            // 3 = 5.
            int64_t my = a.src != nullptr ? (int64_t)row0[iy] - s.top : (int64_t)y - d.top;
            // A point outside the mask bitmap leaves the destination alone; it does not count as a
            // 0 bit, which would apply ropBack.
            if (!MaskBit(a.mask, a.maskOrg.x + mx, a.maskOrg.y + my, &bit)) continue;
          } else if (a.brushMask) {
            // The brush is non-null here because Transfer sets brushMask only after resolving a
            // pattern.
            bit = a.brush->Foreground(x, y);
          }
          rop = bit ? a.ropFore : a.ropBack;
        }
        ULONG sv = 0;
        if (a.src != nullptr && (RopUsesSource(rop) || a.transparent)) {
          // The key test looks at the first pixel of the span and at its raw value, ahead of any
          // translation.
          if (a.transparent && ReadPixel(a.src, col0[ix], row0[iy]) == a.transColor) continue;
          sv = sample(ix, iy, x, y);
        }
        // Each operand is fetched only if the ROP depends on it, so a ROP that ignores the
        // destination avoids reading it back.
        ULONG pv = (a.brush != nullptr && RopUsesPattern(rop)) ? a.brush->At(x, y) : 0;
        ULONG dv = RopUsesDest(rop) ? ReadPixel(dst, x, y) : 0;
        WritePixel(dst, x, y, ApplyRop3(rop, pv, sv, dv) & pixelMask);
      }
    }
  }
  ++dst->iUniq;
  return true;
}

// A copy of the source bits when source and destination share them, so an
// overlapping transfer reads the original pixels.
struct SourceSnapshot {
  // so is a copy of the surface header whose bit pointers lead into bits, so the two must stay
  // together.
  SURFOBJ so{};
  std::vector<uint8_t> bits;
};

// Returns either src itself or a pointer into *snap, so the caller must keep snap alive until
// drawing is finished.
const SURFOBJ* StableSource(const SURFOBJ* src, const SURFOBJ* dst, SourceSnapshot* snap) {
  // Sharing is recognised by equal pvBits, which holds for any two surfaces laid over the same
  // buffer start, not just for src == dst.
  if (src == nullptr || src->pvBits != dst->pvBits || src->pvBits == nullptr) return src;
  snap->so = *src;
  snap->bits.assign((const uint8_t*)src->pvBits, (const uint8_t*)src->pvBits + src->cjBits);
  snap->so.pvBits = snap->bits.data();
  // Keeps the distance of the first scan line from the buffer start. In a bottom-up bitmap of 4
  // rows of 16 bytes, pvScan0 lies 48 bytes in, and pointing it at the start would flip the copy.
  snap->so.pvScan0 = snap->bits.data() + ((const uint8_t*)src->pvScan0 - (const uint8_t*)src->pvBits);
  return &snap->so;
}

// The entry points' arguments before checking. Unset members describe a plain unmasked copy, so an
// entry point fills in just what it accepts. The pointers are borrowed for the duration of
// Transfer.
struct TransferCall {
  SURFOBJ* dst = nullptr;
  SURFOBJ* src = nullptr;
  SURFOBJ* mask = nullptr;
  const POINTL* maskOrg = nullptr;
  CLIPOBJ* pco = nullptr;
  XLATEOBJ* pxlo = nullptr;
  const RECTL* destRect = nullptr;
  const RECTL* srcRect = nullptr;
  ULONG mode = COLORONCOLOR;
  BRUSHOBJ* pbo = nullptr;
  const POINTL* brushOrg = nullptr;
  ULONG rop4 = kRop4SrcCopy;
  const POINTL* htOrg = nullptr;
  const COLORADJUSTMENT* ca = nullptr;
  bool transparent = false;
  ULONG transColor = 0;
};

// Shared body of the transfer entry points.
BOOL Transfer(const TransferCall& c) {
  // The low byte is the ROP for mask bit 1, the next byte for bit 0. In 0xAACC, CC copies the
  // source where the mask is 1 and AA keeps the destination where it is 0.
  ULONG fore = c.rop4 & 0xFF, back = (c.rop4 >> 8) & 0xFF;
  if (!IsDrawableBitmap(c.dst) || c.destRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A source is demanded only if something reads it. Otherwise c.src goes unchecked and DoBlt gets
  // null, so a pattern fill may pass no source. Transparency needs one to compare against the key.
  bool usesSource = RopUsesSource(fore) || RopUsesSource(back) || c.transparent;
  if (usesSource && (!IsDrawableBitmap(c.src) || c.srcRect == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The four stretch modes are consecutive values, so a range test covers them.
  if (c.mode < BLACKONWHITE || c.mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BrushColour brush;
  bool usesPattern = RopUsesPattern(fore) || RopUsesPattern(back);
  // The error code is not set here, unlike the other failures in this function.
  if (usesPattern && !ResolveBrush(c.pbo, c.dst, c.brushOrg, &brush)) return FALSE;
  bool brushMask = false;
  // Two different ROPs need something to choose between them: a 1-bpp mask bitmap or, failing
  // that, a non-solid brush with a foreground pattern. With neither, the call is refused.
  if (fore != back) {
    if (c.mask != nullptr) {
      if (!IsDrawableBitmap(c.mask) || c.mask->iBitmapFormat != BMF_1BPP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    } else if (usesPattern && !brush.solid && !brush.pattern.foreground.empty()) {
      // Without a mask bitmap the hatch brush's own lines are the mask.
      brushMask = true;
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  Translator xlate;
  if (!MakeTranslator(c.pxlo, usesSource ? c.src : nullptr, c.dst, &xlate)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Must live until DoBlt returns, since args.src may point into it.
  SourceSnapshot snapshot;
  BltArgs args;
  args.dst = c.dst;
  args.src = usesSource ? StableSource(c.src, c.dst, &snapshot) : nullptr;
  args.mask = fore != back ? c.mask : nullptr;
  args.maskOrg = c.maskOrg != nullptr ? *c.maskOrg : POINTL{0, 0};
  args.brushMask = brushMask;
  args.pco = c.pco;
  args.xlate = &xlate;
  args.destRect = *c.destRect;
  args.srcRect = usesSource ? *c.srcRect : RECTL{0, 0, 0, 0};
  args.mode = c.mode;
  args.ropFore = fore;
  args.ropBack = back;
  args.brush = usesPattern ? &brush : nullptr;
  args.htOrigin = c.htOrg != nullptr ? *c.htOrg : POINTL{0, 0};
  args.ca = c.ca;
  args.transparent = c.transparent;
  args.transColor = c.transColor;
  return DoBlt(args) ? TRUE : FALSE;
}

// A block transfer's destination is well ordered; a source rectangle of the
// same size starts at the source point.
bool SameSizeSource(const RECTL* prclTrg, const POINTL* pptlSrc, RECTL* srcRect) {
  // False means no usable source rectangle, which is not yet an error: EngBitBlt then passes a
  // null srcRect, and Transfer objects only if the operation reads the source.
  if (prclTrg == nullptr || pptlSrc == nullptr) return false;
  int64_t w = (int64_t)prclTrg->right - prclTrg->left;
  int64_t h = (int64_t)prclTrg->bottom - prclTrg->top;
  if (w < 0 || h < 0) w = h = 0;
  int64_t r = pptlSrc->x + w, b = pptlSrc->y + h;
  // The sums are 64-bit so that a source point near the top of the LONG range is rejected instead
  // of wrapping to a negative edge.
  if (r > INT32_MAX || b > INT32_MAX) return false;
  *srcRect = {pptlSrc->x, pptlSrc->y, (LONG)r, (LONG)b};
  return true;
}

// An inverted destination of a block transfer is empty rather than mirrored.
RECTL OrderedOrEmpty(const RECTL& r) {
  // Inversion on either axis empties both. Without this, DoBlt would read the swapped corners as a
  // request to mirror.
  if (r.left > r.right || r.top > r.bottom) return RECTL{r.left, r.top, r.left, r.top};
  return r;
}

// EngPlgBlt's body: the source rectangle mapped onto the parallelogram whose
// corners pptfx[0..2] are the images of its top-left, top-right and
// bottom-left corners.
BOOL Parallelogram(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, const COLORADJUSTMENT* ca,
                   const POINTL* htOrg, const POINTFIX* pptfx, const RECTL* prcl, const POINTL* pptl, ULONG iMode) {
  if (!IsDrawableBitmap(dst) || !IsDrawableBitmap(src) || pptfx == nullptr || prcl == nullptr || iMode < BLACKONWHITE ||
      iMode > HALFTONE || (mask != nullptr && (!IsDrawableBitmap(mask) || mask->iBitmapFormat != BMF_1BPP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Translator xlate;
  if (!MakeTranslator(pxlo, src, dst, &xlate)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Unlike DoBlt, an inverted source rectangle draws nothing here; mirroring comes from the order
  // of the corner points.
  int64_t sw = (int64_t)prcl->right - prcl->left, sh = (int64_t)prcl->bottom - prcl->top;
  if (sw <= 0 || sh <= 0) return TRUE;
  // POINTFIX coordinates carry 4 fraction bits, so 24 means 1.5 pixels.
  double ax = pptfx[0].x / 16.0, ay = pptfx[0].y / 16.0;
  // (ux, uy) is the parallelogram's top edge and (vx, vy) its left edge, both as vectors from the
  // first corner.
  double ux = pptfx[1].x / 16.0 - ax, uy = pptfx[1].y / 16.0 - ay;
  double vx = pptfx[2].x / 16.0 - ax, vy = pptfx[2].y / 16.0 - ay;
  double det = ux * vy - uy * vx;
  // A determinant near zero means the corners lie on one line: there is no area to fill, and the
  // divisions by det below would fail.
  if (std::fabs(det) < 1e-9) return TRUE;
  // The fourth corner is implied: the first plus both edge vectors.
  double xs[4] = {ax, ax + ux, ax + vx, ax + ux + vx}, ys[4] = {ay, ay + uy, ay + vy, ay + uy + vy};
  // The upper limit stops one short of INT32_MAX so that the + 1 on the right and bottom bounds
  // cannot overflow.
  auto clampLong = [](double v) { return (LONG)std::clamp(std::floor(v), (double)INT32_MIN, (double)INT32_MAX - 1); };
  // Bounds exclude their right and bottom edges, hence the + 1: a largest x of 7.5 floors to 7 and
  // gives right = 8, keeping column 7.
  RECTL bounds = {clampLong(*std::min_element(xs, xs + 4)), clampLong(*std::min_element(ys, ys + 4)),
                  clampLong(*std::max_element(xs, xs + 4)) + 1, clampLong(*std::max_element(ys, ys + 4)) + 1};
  RECTL area;
  if (!DrawArea(dst, pco, bounds, &area)) return TRUE;
  SourceSnapshot snapshot;
  const SURFOBJ* source = StableSource(src, dst, &snapshot);
  // The mode matters here just for halftoning, which adjusts and dithers a single source pixel
  // without averaging a span.
  bool halftone = iMode == HALFTONE && !xlate.identity;
  POINTL origin = htOrg != nullptr ? *htOrg : POINTL{0, 0};
  POINTL maskOrg = pptl != nullptr ? *pptl : POINTL{0, 0};
  ULONG pixelMask = PixelMask(dst->iBitmapFormat);
  std::vector<RECTL> rects = ClipRects(pco, area);
  // With uy and vx both 0, u depends on x alone and v on y alone, so one table per axis replaces
  // the per-pixel solution.
  if (mask == nullptr && !halftone && uy == 0 && vx == 0) {
    // An axis-aligned parallelogram is a stretch: each column and each row
    // has its own source coordinate, computed as the per-pixel loop does.
    std::vector<LONG> cols((size_t)(area.right - area.left)), rows((size_t)(area.bottom - area.top));
    for (LONG x = area.left; x < area.right; ++x) {
      double px = x + 0.5 - ax;
      // The vx term is 0 on this path, so using area.top for the row has no effect. With ax 10, ux
      // 20 and sw 10, column 15 gives u = 5.5 / 20 = 0.275 and source offset floor(2.75) = 2.
      double u = (px * vy - (area.top + 0.5 - ay) * vx) / det;
      int64_t sx = (u < 0 || u >= 1) ? -1 : prcl->left + (int64_t)std::floor(u * (double)sw);
      // Columns outside the parallelogram or the source bitmap both become -1, the same marker
      // DoBlt hands to RowBlt.
      cols[(size_t)(x - area.left)] = (sx < 0 || sx >= source->sizlBitmap.cx) ? -1 : (LONG)sx;
    }
    for (LONG y = area.top; y < area.bottom; ++y) {
      double py = y + 0.5 - ay;
      double v = (ux * py - uy * (area.left + 0.5 - ax)) / det;
      int64_t sy = (v < 0 || v >= 1) ? -1 : prcl->top + (int64_t)std::floor(v * (double)sh);
      rows[(size_t)(y - area.top)] = (sy < 0 || sy >= source->sizlBitmap.cy) ? -1 : (LONG)sy;
    }
    RowTransfer t;
    t.dst = dst;
    t.src = source;
    t.xlate = &xlate;
    t.area = area;
    t.rects = &rects;
    t.cols = cols.data();
    t.rows = rows.data();
    if (RowBlt(t)) {
      ++dst->iUniq;
      return TRUE;
    }
  }
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        // The pixel's centre is tested, relative to the first corner.
        double px = x + 0.5 - ax, py = y + 0.5 - ay;
        // Solves p = u * (ux, uy) + v * (vx, vy) by Cramer's rule; u and v are the fractions of
        // the way along the top and left edges.
        double u = (px * vy - py * vx) / det, v = (ux * py - uy * px) / det;
        // The upper limit is exclusive because u = 1 would give ox = sw, one past the source
        // rectangle.
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        int64_t ox = (int64_t)std::floor(u * (double)sw), oy = (int64_t)std::floor(v * (double)sh);
        int64_t sx = prcl->left + ox, sy = prcl->top + oy;
        // Needed besides the u and v test, as prcl itself may reach beyond the bitmap.
        if (sx < 0 || sy < 0 || sx >= source->sizlBitmap.cx || sy >= source->sizlBitmap.cy) continue;
        if (mask != nullptr) {
          bool bit;
          // The mask is indexed by the offset within the source rectangle, starting at maskOrg. A
          // 0 bit and a point outside the mask both leave the destination pixel alone.
          if (!MaskBit(mask, maskOrg.x + ox, maskOrg.y + oy, &bit) || !bit) continue;
        }
        ULONG raw = ReadPixel(source, (LONG)sx, (LONG)sy);
        ULONG value = halftone ? DitheredPixel(xlate.dst, AdjustColour(ca, PixelToRgb(xlate.src, raw)), x, y, origin)
                               : xlate.Map(raw);
        WritePixel(dst, x, y, value & pixelMask);
      }
    }
  }
  ++dst->iUniq;
  return TRUE;
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

QZHOST_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                   ROP4 rop4) {
  // Checked here because the rectangle is dereferenced before Transfer can validate it.
  if (prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL dest = OrderedOrEmpty(*prclTrg);
  RECTL src;
  bool haveSrc = SameSizeSource(&dest, pptlSrc, &src);
  TransferCall c;
  c.dst = psoTrg;
  c.src = psoSrc;
  c.mask = psoMask;
  c.maskOrg = pptlMask;
  c.pco = pco;
  c.pxlo = pxlo;
  c.destRect = &dest;
  c.srcRect = haveSrc ? &src : nullptr;
  c.pbo = pbo;
  c.brushOrg = pptlBrush;
  // The two ROP codes occupy the low 16 bits; the rest is dropped.
  c.rop4 = rop4 & 0xFFFF;
  return Transfer(c);
}

QZHOST_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                     POINTL* pptlSrc) {
  // A copy is a source blit without mask or brush.
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, kRop4SrcCopy);
}

// Both rectangles go through as given, so inverted corners mirror the image, whereas EngBitBlt
// treats an inverted destination as empty.
QZHOST_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  TransferCall c;
  c.dst = psoDest;
  c.src = psoSrc;
  c.mask = psoMask;
  c.maskOrg = pptlMask;
  c.pco = pco;
  c.pxlo = pxlo;
  c.destRect = prclDest;
  c.srcRect = prclSrc;
  c.mode = iMode;
  // A mask selects the source pixels that are copied.
  c.rop4 = psoMask != nullptr ? kRop4MaskedCopy : kRop4SrcCopy;
  c.htOrg = pptlHTOrg;
  c.ca = pca;
  return Transfer(c);
}

QZHOST_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                          RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  TransferCall c;
  c.dst = psoDest;
  c.src = psoSrc;
  c.mask = psoMask;
  c.maskOrg = pptlMask;
  c.pco = pco;
  c.pxlo = pxlo;
  c.destRect = prclDest;
  c.srcRect = prclSrc;
  c.mode = iMode;
  c.pbo = pbo;
  // One point serves as origin for both the brush pattern and the halftone dither.
  c.brushOrg = pptlHTOrg;
  c.rop4 = rop4 & 0xFFFF;
  c.htOrg = pptlHTOrg;
  c.ca = pca;
  return Transfer(c);
}

// Uses the default mode and ROP, so it stretches by nearest sample and copies every pixel except
// those whose raw source value equals TransColor.
QZHOST_API BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                           RECTL* prclDst, RECTL* prclSrc, ULONG TransColor, ULONG bCalledFromBitBlt) {
  TransferCall c;
  c.dst = psoDst;
  c.src = psoSrc;
  c.pco = pco;
  c.pxlo = pxlo;
  c.destRect = prclDst;
  c.srcRect = prclSrc;
  c.transparent = true;
  c.transColor = TransColor;
  return Transfer(c);
}

QZHOST_API BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
                                   POINTL* pptl, ULONG iMode) {
  // pptlBrushOrg becomes the halftone dither origin and pptl the mask origin; no brush takes part.
  return Parallelogram(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

}  // extern "C"
