// Blending and shading into engine bitmaps: EngAlphaBlend (constant and
// per-pixel alpha) and EngGradientFill (horizontal and vertical rectangles,
// triangles), both dithered into surfaces of two colours.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cmath>

namespace qzhost::gdi {
namespace {

// The source and destination palettes of a call: the translation object's,
// else the surfaces' own.
bool Palettes(XLATEOBJ* pxlo, const SURFOBJ* src, const SURFOBJ* dst, PaletteDesc* s, PaletteDesc* d) {
  *d = SurfacePalette(dst);
  // The source may be null, as in a gradient fill; its palette is then left alone.
  if (src != nullptr) *s = SurfacePalette(src);
  if (pxlo == nullptr) return true;
  // The lock covers both the lookup and the copying of the palettes, so the entry cannot change
  // halfway. An unknown translation object returns false, which the callers report as an invalid
  // parameter.
  std::lock_guard<std::mutex> guard(EngineLock());
  Xlate* x = FindXlate(pxlo);
  if (x == nullptr) return false;
  if (src != nullptr) *s = x->src;
  *d = x->dst;
  return true;
}

// Colours carry red in the low byte, then green, then blue, so shifts of 0, 8 and 16 pick them
// out.
ULONG Channel(ULONG rgb, int shift) { return (rgb >> shift) & 0xFF; }

// Blends one colour over another, channel by channel; the result's top byte stays 0. Adding 127
// before dividing by 255 rounds to the nearest value. With constant alpha 128, source 200 over
// destination 100 gives (25600 + 12700 + 127) / 255 = 150. srcAlpha counts only when AC_SRC_ALPHA
// is set.
ULONG Blend(ULONG srcRgb, ULONG srcAlpha, ULONG dstRgb, const BLENDFUNCTION& bf) {
  ULONG sca = bf.SourceConstantAlpha;
  ULONG out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    ULONG sc = Channel(srcRgb, shift), dc = Channel(dstRgb, shift), v;
    if (bf.AlphaFormat & AC_SRC_ALPHA) {
      // Premultiplied source: its colour scaled by the constant alpha, the
      // destination kept by what the combined alpha leaves.
      ULONG a = (srcAlpha * sca + 127) / 255;
      // With pixel alpha 128 and constant alpha 255, a is 128: a source of 128 over 255 gives 128
      // + 127 = 255.
      v = (sc * sca + 127) / 255 + (dc * (255 - a) + 127) / 255;
    } else {
      v = (sc * sca + dc * (255 - sca) + 127) / 255;
    }
    // A source colour larger than its alpha can push the sum past 255, and without the limit it
    // would spill into the next channel.
    out |= std::min<ULONG>(v, 255) << shift;
  }
  return out;
}

struct VertexColour {
  double r, g, b;
};

// Vertex channels are 16 bits wide with the 8-bit level in the high byte, so 0xFF00 becomes 255.
// The vertex's alpha is not used.
VertexColour ColourOf(const TRIVERTEX& v) {
  return {(double)(v.Red >> 8), (double)(v.Green >> 8), (double)(v.Blue >> 8)};
}

// Rounds only here, after interpolation, and clamps each channel so that a small overshoot cannot
// reach its neighbour.
ULONG ToRgb(const VertexColour& c) {
  auto ch = [](double v) { return (ULONG)std::clamp(std::lround(v), 0L, 255L); };
  return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16);
}

VertexColour Lerp(const VertexColour& a, const VertexColour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// Checks its arguments, finds the palettes and the clipped area, then blends by one of two routes:
// whole rows for a two-colour destination, or pixel by pixel. Both sample the source at pixel
// centres and skip destination pixels whose sample falls outside the source bitmap. A rectangle
// that is empty or reversed succeeds and draws nothing.
QZHOST_API BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                       RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  if (!IsDrawableBitmap(psoDest) || !IsDrawableBitmap(psoSrc) || prclDest == nullptr || prclSrc == nullptr ||
      pBlendObj == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BLENDFUNCTION& bf = pBlendObj->BlendFunction;
  bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0;
  // Per-pixel alpha is read from the top byte of the raw pixel, which only a 32-bit source has.
  if (bf.BlendOp != AC_SRC_OVER || (perPixel && psoSrc->iBitmapFormat != BMF_32BPP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PaletteDesc srcPal, dstPal;
  if (!Palettes(pxlo, psoSrc, psoDest, &srcPal, &dstPal)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL& d = *prclDest;
  const RECTL& s = *prclSrc;
  // Widened before subtracting, since the difference of two LONGs may not fit in a LONG.
  int64_t dw = (int64_t)d.right - d.left, dh = (int64_t)d.bottom - d.top;
  int64_t sw = (int64_t)s.right - s.left, sh = (int64_t)s.bottom - s.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return TRUE;
  RECTL area;
  if (!DrawArea(psoDest, pco, d, &area)) return TRUE;
  ULONG mask = PixelMask(psoDest->iBitmapFormat);
  MonoDither dither;
  // ReferenceBlitsOnly switches the row route off, as does a palette that MakeMonoDither turns
  // down; the pixel loop further down then does the work. Both routes dither from origin (0, 0).
  if (!ReferenceBlitsOnly() && psoDest->iBitmapFormat == BMF_1BPP && MakeMonoDither(dstPal, POINTL{0, 0}, &dither)) {
    // Into two colours, a row at a time: the blend of a source value over
    // either destination colour is worked out once.
    std::vector<LONG> cols((size_t)(area.right - area.left));
    for (LONG x = area.left; x < area.right; ++x) {
      // Takes the source pixel under the centre of the destination pixel. Shrinking 4 columns to 2
      // picks 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. The product can exceed 64 bits for extreme
      // rectangles, hence the wider type.
      int64_t sx = s.left + (int64_t)(((__int128)(2 * ((int64_t)x - d.left) + 1) * sw) / (2 * dw));
      // -1 marks a column whose sample lies outside the source; the row loop leaves such columns
      // out of the copy.
      cols[(size_t)(x - area.left)] = (sx < 0 || sx >= psoSrc->sizlBitmap.cx) ? -1 : (LONG)sx;
    }
    const ULONG dstRgb[2] = {PixelToRgb(dstPal, 0), PixelToRgb(dstPal, 1)};
    struct Entry {
      ULONG raw;
      bool valid;
      uint8_t lum[2];
    };
    // A direct-mapped cache from raw source value to the two possible luminances. The
    // multiplicative hash keeps the top ten bits, so the index stays below 1024. On a collision
    // the new value replaces the old, and comparing raw keeps a stale entry from being used.
    std::vector<Entry> cache(1024, Entry{0, false, {0, 0}});
    auto lumOf = [&](ULONG raw, ULONG dbit) {
      Entry& e = cache[(raw * 2654435761u) >> 22];
      if (!e.valid || e.raw != raw) {
        ULONG srcRgb = PixelToRgb(srcPal, raw);
        ULONG alpha = perPixel ? (raw >> 24) & 0xFF : 255;
        e = {raw,
             true,
             {(uint8_t)Luminance(Blend(srcRgb, alpha, dstRgb[0], bf)),
              (uint8_t)Luminance(Blend(srcRgb, alpha, dstRgb[1], bf))}};
      }
      return e.lum[dbit];
    };
    // One scan line's worth of bytes. The stride is negative in a bottom-up bitmap, so its
    // absolute value is taken.
    std::vector<uint8_t> lum(cols.size()), bits((size_t)(psoDest->lDelta < 0 ? -psoDest->lDelta : psoDest->lDelta));
    BitRowOps copy;
    copy.src = bits.data();
    for (const RECTL& r : ClipRects(pco, area)) {
      for (LONG y = r.top; y < r.bottom; ++y) {
        int64_t sy = s.top + (int64_t)(((__int128)(2 * ((int64_t)y - d.top) + 1) * sh) / (2 * dh));
        if (sy < 0 || sy >= psoSrc->sizlBitmap.cy) continue;
        uint8_t* row = (uint8_t*)psoDest->pvScan0 + (ptrdiff_t)y * psoDest->lDelta;
        for (LONG x = r.left; x < r.right; ++x) {
          LONG sx = cols[(size_t)(x - area.left)];
          // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1. The
          // whole stretch is read before any of it is written back, so the blend sees the old
          // destination bits.
          if (sx >= 0)
            lum[(size_t)(x - area.left)] = lumOf(ReadPixel(psoSrc, sx, (LONG)sy), (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        // Dithers into the scratch line, not the surface. Columns outside the source may hold
        // leftover luminances here, but the runs copied below leave them out.
        dither.Row(lum.data() + (r.left - area.left), r.left, r.right, y, bits.data());
        // Columns outside the source stay as they are.
        for (LONG x = r.left; x < r.right;) {
          while (x < r.right && cols[(size_t)(x - area.left)] < 0) ++x;
          // Finds the next run of columns that have a source. With columns -1, -1, 0, 1, -1 from x
          // = 0 the first run is 2 to 4, and the trailing gap ends in an empty run.
          LONG e = x;
          while (e < r.right && cols[(size_t)(e - area.left)] >= 0) ++e;
          CombineBits(row, x, e, copy);
          x = e;
        }
      }
    }
    // Marks the surface contents as changed, so that a copy cached under the old value is
    // recognised as out of date. The early returns above draw nothing and leave it alone.
    ++psoDest->iUniq;
    return TRUE;
  }
  for (const RECTL& r : ClipRects(pco, area)) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      // Nearest source pixel of the (possibly stretched) source rectangle.
      int64_t sy = s.top + (int64_t)(((__int128)(2 * ((int64_t)y - d.top) + 1) * sh) / (2 * dh));
      if (sy < 0 || sy >= psoSrc->sizlBitmap.cy) continue;
      for (LONG x = r.left; x < r.right; ++x) {
        int64_t sx = s.left + (int64_t)(((__int128)(2 * ((int64_t)x - d.left) + 1) * sw) / (2 * dw));
        if (sx < 0 || sx >= psoSrc->sizlBitmap.cx) continue;
        ULONG raw = ReadPixel(psoSrc, (LONG)sx, (LONG)sy);
        ULONG srcRgb = PixelToRgb(srcPal, raw);
        // The destination is read and then written in place, so the clip rectangles must not
        // overlap: a pixel visited twice would be blended twice.
        ULONG dstRgb = PixelToRgb(dstPal, ReadPixel(psoDest, x, y));
        ULONG out = Blend(srcRgb, perPixel ? (raw >> 24) & 0xFF : 255, dstRgb, bf);
        // Into two colours the blend is dithered, or a translucent shade
        // would snap to black or white and vanish.
        WritePixel(psoDest, x, y, DitheredPixel(dstPal, out, x, y, POINTL{0, 0}) & mask);
      }
    }
  }
  ++psoDest->iUniq;
  return TRUE;
}

// Validates the whole mesh, then draws its entries in order, so later ones cover earlier ones.
// Triangles are painted pixel by pixel from weighted vertex colours, rectangles by interpolating
// along one axis. Colours are dithered from the caller's origin, or from (0, 0) if none is given.
QZHOST_API BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                         ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                         POINTL* pptlDitherOrg, ULONG ulMode) {
  if (!IsDrawableBitmap(psoDest) || (nVertex > 0 && pVertex == nullptr) || (nMesh > 0 && pMesh == nullptr) ||
      ulMode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every mesh entry must name existing vertices before anything is drawn.
  for (ULONG i = 0; i < nMesh; ++i) {
    bool ok;
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_TRIANGLE& t = ((const GRADIENT_TRIANGLE*)pMesh)[i];
      ok = t.Vertex1 < nVertex && t.Vertex2 < nVertex && t.Vertex3 < nVertex;
    } else {
      const GRADIENT_RECT& g = ((const GRADIENT_RECT*)pMesh)[i];
      ok = g.UpperLeft < nVertex && g.LowerRight < nVertex;
    }
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  PaletteDesc unused, pal;
  if (!Palettes(pxlo, nullptr, psoDest, &unused, &pal)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINTL origin = pptlDitherOrg != nullptr ? *pptlDitherOrg : POINTL{0, 0};
  RECTL limit = {0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
  // Extents that miss the surface leave nothing to draw, which counts as success.
  if (prclExtents != nullptr && !IntersectRect(limit, *prclExtents, &limit)) return TRUE;
  ULONG mask = PixelMask(psoDest->iBitmapFormat);
  MonoDither dither;
  // Serves the rectangle branch; triangles go through put even on a two-colour surface.
  const bool mono = !ReferenceBlitsOnly() && psoDest->iBitmapFormat == BMF_1BPP && MakeMonoDither(pal, origin, &dither);
  auto put = [&](LONG x, LONG y, const VertexColour& c) {
    WritePixel(psoDest, x, y, DitheredPixel(pal, ToRgb(c), x, y, origin) & mask);
  };

  for (ULONG i = 0; i < nMesh; ++i) {
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
      const GRADIENT_TRIANGLE& t = ((const GRADIENT_TRIANGLE*)pMesh)[i];
      const TRIVERTEX* v[3] = {&pVertex[t.Vertex1], &pVertex[t.Vertex2], &pVertex[t.Vertex3]};
      Polyline tri;
      tri.closed = true;
      for (const TRIVERTEX* p : v) tri.points.push_back({(double)p->x, (double)p->y});
      RECTL bounds = {std::min({v[0]->x, v[1]->x, v[2]->x}), std::min({v[0]->y, v[1]->y, v[2]->y}),
                      (LONG)std::min<int64_t>((int64_t)std::max({v[0]->x, v[1]->x, v[2]->x}) + 1, INT32_MAX),
                      (LONG)std::min<int64_t>((int64_t)std::max({v[0]->y, v[1]->y, v[2]->y}) + 1, INT32_MAX)};
      RECTL area;
      // An entry outside the limit or the clip is skipped without ending the call, so the rest of
      // the mesh is still drawn.
      if (!IntersectRect(bounds, limit, &bounds) || !DrawArea(psoDest, pco, bounds, &area)) continue;
      Coverage cov(area);
      FillPolygons({tri}, true, &cov);
      double x0 = v[0]->x, y0 = v[0]->y;
      double e1x = v[1]->x - x0, e1y = v[1]->y - y0, e2x = v[2]->x - x0, e2y = v[2]->y - y0;
      // Twice the signed area of the triangle. Zero means the three vertices lie on one line, and
      // the weights below would divide by zero.
      double det = e1x * e2y - e1y * e2x;
      if (det == 0) continue;
      VertexColour c0 = ColourOf(*v[0]), c1 = ColourOf(*v[1]), c2 = ColourOf(*v[2]);
      for (const RECTL& r : ClipRects(pco, area)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
          for (const Coverage::Span& sp : cov.Row(y)) {
            for (LONG x = std::max(sp.x0, r.left); x < std::min(sp.x1, r.right); ++x) {
              double px = x + 0.5 - x0, py = y + 0.5 - y0;
              // The weights of the second and third vertex at the pixel's centre. For (0,0),
              // (10,0), (0,10) and pixel (2,3) they are 0.25 and 0.35, leaving 0.4 for the first.
              // The sign of det cancels out, so either winding works. Clamping holds pixels whose
              // centre lies just outside an edge to valid colours.
              double b1 = std::clamp((px * e2y - py * e2x) / det, 0.0, 1.0);
              double b2 = std::clamp((e1x * py - e1y * px) / det, 0.0, 1.0);
              double b0 = std::max(0.0, 1 - b1 - b2);
              put(x, y,
                  {c0.r * b0 + c1.r * b1 + c2.r * b2, c0.g * b0 + c1.g * b1 + c2.g * b2,
                   c0.b * b0 + c1.b * b1 + c2.b * b2});
            }
          }
        }
      }
    } else {
      const GRADIENT_RECT& g = ((const GRADIENT_RECT*)pMesh)[i];
      const TRIVERTEX* a = &pVertex[g.UpperLeft];
      const TRIVERTEX* b = &pVertex[g.LowerRight];
      // The colours run from the vertex at the smaller coordinate of the
      // gradient's direction to the other.
      bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
      // Swaps on the gradient's own axis alone; the rectangle below takes the minimum and maximum
      // of both axes, so the vertices may be any two opposite corners.
      if (horizontal ? a->x > b->x : a->y > b->y) std::swap(a, b);
      RECTL rect = {std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y)};
      RECTL area;
      if (!IntersectRect(rect, limit, &area) || !DrawArea(psoDest, pco, area, &area)) continue;
      VertexColour ca = ColourOf(*a), cb = ColourOf(*b);
      // Cannot be zero here: an empty rectangle has already failed the intersection above, so the
      // divisions by it are sound.
      double span = horizontal ? (double)rect.right - rect.left : (double)rect.bottom - rect.top;
      if (mono) {
        // Into two colours, a row at a time: the colour of a column (or of a
        // row) is worked out once, then dithered along the row.
        std::vector<uint8_t> lum((size_t)(area.right - area.left));
        // Measured from the full rectangle's edge, not the clipped one, so clipping does not shift
        // the colours. Over 0 to 4 with levels 0 and 200 the columns get 0, 50, 100 and 150; the
        // end colour belongs to the exclusive edge.
        auto level = [&](LONG at, LONG from) {
          return (uint8_t)Luminance(ToRgb(Lerp(ca, cb, ((double)at - from) / span)));
        };
        if (horizontal) {
          // Across a horizontal gradient each row has the same luminances, so they are worked out
          // once before the row loop.
          for (LONG x = area.left; x < area.right; ++x) lum[(size_t)(x - area.left)] = level(x, rect.left);
        }
        std::vector<uint8_t> bits((size_t)(psoDest->lDelta < 0 ? -psoDest->lDelta : psoDest->lDelta));
        BitRowOps copy;
        copy.src = bits.data();
        for (const RECTL& r : ClipRects(pco, area)) {
          for (LONG y = r.top; y < r.bottom; ++y) {
            // In a vertical gradient the whole row shares one level, so the line is refilled for
            // each y; the dither pattern still varies along it.
            if (!horizontal) std::fill(lum.begin(), lum.end(), level(y, rect.top));
            dither.Row(lum.data() + (r.left - area.left), r.left, r.right, y, bits.data());
            CombineBits((uint8_t*)psoDest->pvScan0 + (ptrdiff_t)y * psoDest->lDelta, r.left, r.right, copy);
          }
        }
        continue;
      }
      for (const RECTL& r : ClipRects(pco, area)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
          for (LONG x = r.left; x < r.right; ++x) {
            // The same fraction as in the row route, taken from the unclipped rectangle, so each
            // clip rectangle continues the same gradient.
            double t = horizontal ? ((double)x - rect.left) / span : ((double)y - rect.top) / span;
            put(x, y, Lerp(ca, cb, t));
          }
        }
      }
    }
  }
  // Reached even when each entry was skipped, so a changed value does not prove that pixels were
  // written.
  ++psoDest->iUniq;
  return TRUE;
}

}  // extern "C"
