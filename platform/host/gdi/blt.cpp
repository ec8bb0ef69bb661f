// Bit-block transfers into engine bitmaps: EngBitBlt, EngCopyBits,
// EngStretchBlt and EngStretchBltROP. Every pixel written is inside the
// destination's clip rectangles and the bitmap; every pixel read is inside the
// source bitmap.
#include "gdi/gdi_internal.h"

#include "platform/host.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qzhost::gdi {
namespace {

// The colour translation of one call, resolved once.
struct Translator {
  bool identity = true;
  std::vector<ULONG> table;
  PaletteDesc src;
  PaletteDesc dst;

  ULONG Map(ULONG v) const {
    if (identity) return v;
    if (!table.empty()) return v < table.size() ? table[v] : 0;
    return RgbToPixel(dst, PixelToRgb(src, v));
  }
};

bool MakeTranslator(XLATEOBJ* pxlo, const SURFOBJ* srcSo, const SURFOBJ* dstSo, Translator* out) {
  out->src = DefaultPaletteForFormat(srcSo != nullptr ? srcSo->iBitmapFormat : dstSo->iBitmapFormat);
  out->dst = DefaultPaletteForFormat(dstSo->iBitmapFormat);
  if (pxlo == nullptr) return true;
  std::lock_guard<std::mutex> guard(EngineLock());
  Xlate* x = FindXlate(pxlo);
  if (x == nullptr) return false;
  out->src = x->src;
  out->dst = x->dst;
  out->identity = (x->xo.flXlate & XO_TRIVIAL) != 0;
  if (!out->identity) out->table = x->table;
  return true;
}

// Applies a ternary raster operation bit by bit to pattern, source and
// destination values.
ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  switch (rop3) {
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0xAA:
      return d;
    case 0x88:
      return s & d;
    case 0xEE:
      return s | d;
    case 0x66:
      return s ^ d;
    case 0x33:
      return ~s;
    default:
      break;
  }
  ULONG result = 0;
  for (ULONG idx = 0; idx < 8; ++idx) {
    if (!((rop3 >> idx) & 1)) continue;
    ULONG term = ((idx & 4) ? p : ~p) & ((idx & 2) ? s : ~s) & ((idx & 1) ? d : ~d);
    result |= term;
  }
  return result;
}

bool RopUsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
bool RopUsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }
bool RopUsesDest(ULONG rop3) { return (((rop3 >> 1) ^ rop3) & 0x55) != 0; }

ULONG PixelMask(ULONG iFormat) {
  ULONG bpp = BitsPerPixel(iFormat);
  return bpp >= 32 ? 0xFFFFFFFF : ((1u << bpp) - 1);
}

// 8 x 8 ordered-dither thresholds for halftoning into two colours.
const uint8_t kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                               {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                               {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                               {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

struct BltArgs {
  SURFOBJ* dst;
  const SURFOBJ* src;  // NULL when the operation has no source
  CLIPOBJ* pco;
  const Translator* xlate;
  RECTL destRect;  // may be inverted: mirrors the image
  RECTL srcRect;   // may be inverted: mirrors the image
  ULONG mode;      // stretch mode
  ULONG rop3;
  ULONG pattern;  // solid brush colour index
  POINTL htOrigin;
};

// For the destination offsets [from, to) of an axis of count pixels: the
// first and one-past-last source coordinate each maps to (the nearest sample
// when enlarging or at the same size, the eliminated span when shrinking with
// spans), with first >= last when it falls outside the source.
void MapAxis(int64_t from, int64_t to, int64_t count, int64_t s0, int64_t s1, bool mirror, LONG srcLimit, bool spans,
             std::vector<LONG>* first, std::vector<LONG>* last) {
  int64_t sw = s1 - s0;
  first->resize((size_t)(to - from));
  last->resize((size_t)(to - from));
  for (int64_t i = from; i < to; ++i) {
    int64_t k = mirror ? (count - 1 - i) : i;
    int64_t a, b;
    if (spans && sw > count) {
      a = s0 + (int64_t)((__int128)k * sw / count);
      b = s0 + (int64_t)((__int128)(k + 1) * sw / count);
    } else {
      a = s0 + (int64_t)((__int128)(2 * k + 1) * sw / (2 * count));
      b = a + 1;
    }
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, srcLimit);
    if (a > b) a = b;
    (*first)[(size_t)(i - from)] = (LONG)a;
    (*last)[(size_t)(i - from)] = (LONG)b;
  }
}

bool DoBlt(const BltArgs& a) {
  SURFOBJ* dst = a.dst;
  bool mirrorX = a.destRect.left > a.destRect.right;
  bool mirrorY = a.destRect.top > a.destRect.bottom;
  RECTL d = {std::min(a.destRect.left, a.destRect.right), std::min(a.destRect.top, a.destRect.bottom),
             std::max(a.destRect.left, a.destRect.right), std::max(a.destRect.top, a.destRect.bottom)};
  int64_t dw = (int64_t)d.right - d.left;
  int64_t dh = (int64_t)d.bottom - d.top;
  if (dw <= 0 || dh <= 0) return true;

  RECTL s = a.srcRect;
  if (a.src != nullptr) {
    if (s.left > s.right) {
      std::swap(s.left, s.right);
      mirrorX = !mirrorX;
    }
    if (s.top > s.bottom) {
      std::swap(s.top, s.bottom);
      mirrorY = !mirrorY;
    }
    if (s.left == s.right || s.top == s.bottom) return true;
  }

  RECTL surface = {0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
  RECTL area;
  if (!IntersectRect(d, surface, &area)) return true;
  std::vector<RECTL> rects = ClipRects(a.pco, area);
  if (rects.empty()) return true;

  // Source coordinates for every column and row of the destination rectangle.
  bool spans = a.mode == BLACKONWHITE || a.mode == WHITEONBLACK;
  std::vector<LONG> col0, col1, row0, row1;
  if (a.src != nullptr) {
    MapAxis(area.left - d.left, area.right - d.left, dw, s.left, s.right, mirrorX, a.src->sizlBitmap.cx, spans, &col0,
            &col1);
    MapAxis(area.top - d.top, area.bottom - d.top, dh, s.top, s.bottom, mirrorY, a.src->sizlBitmap.cy, spans, &row0,
            &row1);
  }

  // Halftoning into two colours needs to know which index is the light one.
  bool halftone = a.mode == HALFTONE && a.src != nullptr && a.xlate->dst.mode == PAL_INDEXED &&
                  a.xlate->dst.colors.size() == 2 && !a.xlate->identity;
  ULONG lightIndex = 1;
  if (halftone) lightIndex = Luminance(a.xlate->dst.colors[1]) >= Luminance(a.xlate->dst.colors[0]) ? 1 : 0;

  ULONG mask = PixelMask(dst->iBitmapFormat);
  bool needDest = RopUsesDest(a.rop3);
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      size_t iy = (size_t)(y - area.top);
      if (a.src != nullptr && row0[iy] >= row1[iy]) continue;
      for (LONG x = r.left; x < r.right; ++x) {
        size_t ix = (size_t)(x - area.left);
        ULONG sv = 0;
        if (a.src != nullptr) {
          if (col0[ix] >= col1[ix]) continue;
          if (halftone) {
            ULONG lum = Luminance(PixelToRgb(a.xlate->src, ReadPixel(a.src, col0[ix], row0[iy])));
            ULONG t = (ULONG)kBayer8[(y - a.htOrigin.y) & 7][(x - a.htOrigin.x) & 7] * 4 + 2;
            sv = lum > t ? lightIndex : 1 - lightIndex;
          } else if (spans && (col1[ix] - col0[ix] > 1 || row1[iy] - row0[iy] > 1)) {
            bool first = true;
            for (LONG sy = row0[iy]; sy < row1[iy]; ++sy) {
              for (LONG sx = col0[ix]; sx < col1[ix]; ++sx) {
                ULONG v = a.xlate->Map(ReadPixel(a.src, sx, sy));
                sv = first ? v : (a.mode == BLACKONWHITE ? (sv & v) : (sv | v));
                first = false;
              }
            }
          } else {
            sv = a.xlate->Map(ReadPixel(a.src, col0[ix], row0[iy]));
          }
        }
        ULONG dv = needDest ? ReadPixel(dst, x, y) : 0;
        WritePixel(dst, x, y, ApplyRop3(a.rop3, a.pattern, sv, dv) & mask);
      }
    }
  }
  ++dst->iUniq;
  return true;
}

// A copy of the source bits when source and destination share them, so an
// overlapping transfer reads the original pixels.
struct SourceSnapshot {
  SURFOBJ so{};
  std::vector<uint8_t> bits;
};

const SURFOBJ* StableSource(const SURFOBJ* src, const SURFOBJ* dst, SourceSnapshot* snap) {
  if (src == nullptr || src->pvBits != dst->pvBits || src->pvBits == nullptr) return src;
  snap->so = *src;
  snap->bits.assign((const uint8_t*)src->pvBits, (const uint8_t*)src->pvBits + src->cjBits);
  snap->so.pvBits = snap->bits.data();
  snap->so.pvScan0 = snap->bits.data() + ((const uint8_t*)src->pvScan0 - (const uint8_t*)src->pvBits);
  return &snap->so;
}

// Shared body of the four entry points.
BOOL Transfer(const char* name, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
              const RECTL* destRect, const RECTL* srcRect, ULONG mode, BRUSHOBJ* pbo, ULONG rop4, POINTL* htOrg) {
  ULONG rop3 = rop4 & 0xFF;
  if (((rop4 >> 8) & 0xFF) != rop3 || mask != nullptr) {
    // Masked operations come with the full drawing set.
    QzHostNotImplemented(name);
    return FALSE;
  }
  if (!IsDrawableBitmap(dst) || destRect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool usesSource = RopUsesSource(rop3);
  if (usesSource && (!IsDrawableBitmap(src) || srcRect == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONG pattern = 0;
  if (RopUsesPattern(rop3)) {
    if (pbo == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (pbo->iSolidColor == 0xFFFFFFFF) {
      // Pattern brushes come with the full drawing set.
      QzHostNotImplemented(name);
      return FALSE;
    }
    pattern = pbo->iSolidColor;
  }
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Translator xlate;
  if (!MakeTranslator(pxlo, usesSource ? src : nullptr, dst, &xlate)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SourceSnapshot snapshot;
  BltArgs args{};
  args.dst = dst;
  args.src = usesSource ? StableSource(src, dst, &snapshot) : nullptr;
  args.pco = pco;
  args.xlate = &xlate;
  args.destRect = *destRect;
  args.srcRect = usesSource ? *srcRect : RECTL{0, 0, 0, 0};
  args.mode = mode;
  args.rop3 = rop3;
  args.pattern = pattern;
  args.htOrigin = htOrg != nullptr ? *htOrg : POINTL{0, 0};
  return DoBlt(args) ? TRUE : FALSE;
}

// A block transfer's destination is well ordered; a source rectangle of the
// same size starts at the source point.
bool SameSizeSource(const RECTL* prclTrg, const POINTL* pptlSrc, RECTL* srcRect) {
  if (prclTrg == nullptr || pptlSrc == nullptr) return false;
  int64_t w = (int64_t)prclTrg->right - prclTrg->left;
  int64_t h = (int64_t)prclTrg->bottom - prclTrg->top;
  if (w < 0 || h < 0) w = h = 0;
  int64_t r = pptlSrc->x + w, b = pptlSrc->y + h;
  if (r > INT32_MAX || b > INT32_MAX) return false;
  *srcRect = {pptlSrc->x, pptlSrc->y, (LONG)r, (LONG)b};
  return true;
}

// An inverted destination of a block transfer is empty rather than mirrored.
RECTL OrderedOrEmpty(const RECTL& r) {
  if (r.left > r.right || r.top > r.bottom) return RECTL{r.left, r.top, r.left, r.top};
  return r;
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

QZHOST_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                   ROP4 rop4) {
  if (prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL dest = OrderedOrEmpty(*prclTrg);
  RECTL src;
  bool haveSrc = SameSizeSource(&dest, pptlSrc, &src);
  return Transfer("EngBitBlt", psoTrg, psoSrc, psoMask, pco, pxlo, &dest, haveSrc ? &src : nullptr, COLORONCOLOR, pbo,
                  rop4 & 0xFFFF, nullptr);
}

QZHOST_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                     POINTL* pptlSrc) {
  if (prclDest == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL dest = OrderedOrEmpty(*prclDest);
  RECTL src;
  bool haveSrc = SameSizeSource(&dest, pptlSrc, &src);
  return Transfer("EngCopyBits", psoDest, psoSrc, nullptr, pco, pxlo, &dest, haveSrc ? &src : nullptr, COLORONCOLOR,
                  nullptr, 0xCCCC, nullptr);
}

QZHOST_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
  return Transfer("EngStretchBlt", psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, iMode, nullptr, 0xCCCC,
                  pptlHTOrg);
}

QZHOST_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                          RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return Transfer("EngStretchBltROP", psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, iMode, pbo, rop4 & 0xFFFF,
                  pptlHTOrg);
}

}  // extern "C"
