// Area fills and lines into engine bitmaps: EngPaint, EngFillPath,
// EngStrokePath, EngStrokeAndFillPath and EngLineTo. Each builds the pixels
// its shape covers inside the surface and clip bounds, then paints them once
// with the brush and the mix.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cmath>

namespace qzhost::gdi {
namespace {

// Rounds down, so -0.5 becomes -1, and limits the result to 32 bits. The negated test also sends
// NaN to INT32_MIN, since every comparison with NaN is false.
LONG ClampToLong(double v) {
  if (!(v > (double)INT32_MIN)) return INT32_MIN;
  if (v >= (double)INT32_MAX) return INT32_MAX;
  return (LONG)std::floor(v);
}

// The pixels around the figures, widened by pad on every side.
RECTL FigureBounds(const std::vector<Polyline>& polys, double pad) {
  double l = 0, t = 0, r = 0, b = 0;
  // The first point sets all four sides; starting from 0 would pull the origin into the bounds.
  bool first = true;
  for (const Polyline& p : polys) {
    for (const PointD& q : p.points) {
      if (first) {
        l = r = q.x;
        t = b = q.y;
        first = false;
      }
      l = std::min(l, q.x);
      r = std::max(r, q.x);
      t = std::min(t, q.y);
      b = std::max(b, q.y);
    }
  }
  if (first) return RECTL{0, 0, 0, 0};
  // Right and bottom are exclusive and the values are rounded down, hence the 2 more. A single
  // point at x = 3.7 with pad 1 gives left 2 and right 6.
  return RECTL{ClampToLong(l - pad), ClampToLong(t - pad), ClampToLong(r + pad + 2), ClampToLong(b + pad + 2)};
}

// Halves go up: 2.5 becomes 3 and -2.5 becomes -2. The limits keep huge coordinates inside what
// the cast can hold.
int64_t RoundToPixel(double v) {
  double lo = -4.0e12, hi = 4.0e12;
  return (int64_t)std::floor(std::clamp(v, lo, hi) + 0.5);
}

// CosmeticLine leaves out a segment's last pixel, which the next segment draws as its first. The
// end pixel of an open figure therefore stays undrawn, and a single point draws nothing.
void StrokeCosmetic(const std::vector<Polyline>& polys, Coverage* cov) {
  for (const Polyline& p : polys) {
    size_t n = p.points.size();
    for (size_t i = 0; i + 1 < n; ++i) {
      CosmeticLine(RoundToPixel(p.points[i].x), RoundToPixel(p.points[i].y), RoundToPixel(p.points[i + 1].x),
                   RoundToPixel(p.points[i + 1].y), cov);
    }
    // The closing segment runs from the last point back to the first and so also draws the last
    // point's pixel.
    if (p.closed && n > 1) {
      CosmeticLine(RoundToPixel(p.points[n - 1].x), RoundToPixel(p.points[n - 1].y), RoundToPixel(p.points[0].x),
                   RoundToPixel(p.points[0].y), cov);
    }
  }
}

bool CheckSurface(SURFOBJ* pso) {
  if (!IsDrawableBitmap(pso)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

bool Flatten(PATHOBJ* ppo, std::vector<Polyline>* polys) {
  if (ppo == nullptr || !FlattenPath(ppo, polys)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// The width of a stroke in pixels: geometric lines carry it as a float,
// cosmetic lines are one pixel.
bool StrokeWidth(const LINEATTRS* pla, double* width) {
  if (pla == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Width 0 stands for a cosmetic line; Stroke draws widths up to 1 with StrokeCosmetic.
  if (!(pla->fl & LA_GEOMETRIC)) {
    *width = 0;
    return true;
  }
  double w = pla->elWidth.e;
  // Written as a negation so that NaN is refused along with negative widths.
  if (!(w >= 0) || w > 1.0e6) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *width = w;
  return true;
}

// Covers the outline's pixels first and paints them together at the end, so a pixel where segments
// cross gets the mix once. That matters for mixes that depend on the destination, such as an XOR.
bool Stroke(SURFOBJ* pso, const std::vector<Polyline>& polys, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
            const LINEATTRS* pla, double width, MIX mix) {
  BrushColour brush;
  if (!ResolveBrush(pbo, pso, pptlBrushOrg, &brush)) return false;
  RECTL area;
  if (!DrawArea(pso, pco, FigureBounds(polys, width / 2 + 1), &area)) {
    // Nothing is visible, but PaintCoverage still runs on an empty coverage so that an invalid mix
    // is reported.
    RECTL none = {0, 0, 0, 0};
    return PaintCoverage(pso, pco, Coverage(none), brush, mix);
  }
  Coverage cov(area);
  if (width <= 1) {
    StrokeCosmetic(polys, &cov);
  } else {
    WideLines(polys, width, pla->iEndCap, &cov);
  }
  return PaintCoverage(pso, pco, cov, brush, mix);
}

bool Fill(SURFOBJ* pso, const std::vector<Polyline>& polys, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
          FLONG flOptions) {
  // Exactly one of the two modes is accepted, not a combination.
  if (flOptions != FP_ALTERNATEMODE && flOptions != FP_WINDINGMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  BrushColour brush;
  if (!ResolveBrush(pbo, pso, pptlBrushOrg, &brush)) return false;
  RECTL area;
  // An empty area does not end the call: the coverage stays empty and PaintCoverage still checks
  // the mix.
  if (!DrawArea(pso, pco, FigureBounds(polys, 1), &area)) area = RECTL{0, 0, 0, 0};
  Coverage cov(area);
  FillPolygons(polys, flOptions == FP_WINDINGMODE, &cov);
  return PaintCoverage(pso, pco, cov, brush, mix);
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// Widths 0 and 1 give a cosmetic line, with the width in elWidth.l. Wider ones are geometric and
// carry it as a float in elWidth.e; StrokeWidth reads that member only when LA_GEOMETRIC is set.
QZHOST_API VOID QzHostInitLineAttrs(LINEATTRS* pla, ULONG width) {
  if (pla == nullptr) return;
  *pla = LINEATTRS{};
  if (width <= 1) {
    pla->elWidth.l = 1;
    return;
  }
  pla->fl = LA_GEOMETRIC;
  pla->iJoin = JOIN_ROUND;
  pla->iEndCap = ENDCAP_ROUND;
  pla->elWidth.e = (FLOATL)width;
  pla->eMiterLimit = 10.0f;
}

QZHOST_API BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  if (!CheckSurface(pso)) return FALSE;
  BrushColour brush;
  if (!ResolveBrush(pbo, pso, pptlBrushOrg, &brush)) return FALSE;
  // The clip region is the area painted; without one, the whole surface.
  RECTL area;
  if (!DrawArea(pso, pco, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}, &area)) area = RECTL{0, 0, 0, 0};
  Coverage cov(area);
  for (LONG y = area.top; y < area.bottom; ++y) cov.SetSpan(y, area.left, area.right);
  return PaintCoverage(pso, pco, cov, brush, mix) ? TRUE : FALSE;
}

QZHOST_API BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                     MIX mix, FLONG flOptions) {
  std::vector<Polyline> polys;
  // The surface is checked before the path, so with both invalid the path is not flattened.
  if (!CheckSurface(pso) || !Flatten(ppo, &polys)) return FALSE;
  return Fill(pso, polys, pco, pbo, pptlBrushOrg, mix, flOptions) ? TRUE : FALSE;
}

QZHOST_API BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  std::vector<Polyline> polys;
  double width;
  if (!CheckSurface(pso) || !StrokeWidth(plineattrs, &width) || !Flatten(ppo, &polys)) return FALSE;
  return Stroke(pso, polys, pco, pbo, pptlBrushOrg, plineattrs, width, mix) ? TRUE : FALSE;
}

QZHOST_API BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  std::vector<Polyline> polys;
  double width;
  if (!CheckSurface(pso) || !StrokeWidth(plineattrs, &width) || !Flatten(ppo, &polys)) return FALSE;
  // The outline is drawn over the interior, as GDI does.
  if (!Fill(pso, polys, pco, pboFill, pptlBrushOrg, mixFill, flOptions)) return FALSE;
  // mixFill serves the outline too. If this step fails, the interior is already painted and stays.
  return Stroke(pso, polys, pco, pboStroke, pptlBrushOrg, plineattrs, width, mixFill) ? TRUE : FALSE;
}

QZHOST_API BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                   RECTL* prclBounds, MIX mix) {
  if (!CheckSurface(pso)) return FALSE;
  BrushColour brush;
  if (!ResolveBrush(pbo, pso, nullptr, &brush)) return FALSE;
  // Right and bottom are exclusive, hence the + 1: a line from (2, 5) to (10, 5) has bounds {2, 5,
  // 11, 6}. The sum is made in 64 bits because a coordinate of INT32_MAX would overflow a LONG.
  RECTL bounds = {std::min(x1, x2), std::min(y1, y2), (LONG)std::min<int64_t>((int64_t)std::max(x1, x2) + 1, INT32_MAX),
                  (LONG)std::min<int64_t>((int64_t)std::max(y1, y2) + 1, INT32_MAX)};
  RECTL area;
  if (!DrawArea(pso, pco, bounds, &area)) area = RECTL{0, 0, 0, 0};
  Coverage cov(area);
  // The end point (x2, y2) is left out, so a line continued from there does not paint that pixel
  // twice.
  CosmeticLine(x1, y1, x2, y2, &cov);
  return PaintCoverage(pso, pco, cov, brush, mix) ? TRUE : FALSE;
}

}  // extern "C"
