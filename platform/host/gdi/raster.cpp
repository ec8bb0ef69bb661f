// The engine's rasterisation helpers: raster operations, ordered dithering,
// colour adjustment, coverage of filled and stroked shapes, and painting
// covered pixels through a clip with a brush and a mix.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cmath>

namespace qzhost::gdi {

// Works on 32 bits at once, whatever the pixel depth. The complements set high bits too, so the
// caller has to mask the result, as PaintCoverage does with PixelMask.
ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
  // Each set bit i of the operation names one combination of the three inputs
  // (pattern = bit 2, source = bit 1, destination = bit 0) whose result is 1.
  ULONG result = 0;
  for (ULONG idx = 0; idx < 8; ++idx) {
    if (!((rop3 >> idx) & 1)) continue;
    // Each term is 1 exactly where the three inputs match idx, and the terms are joined with OR.
    // For 0xCC the bits 2, 3, 6 and 7 are set, the combinations with source 1, so the result is s.
    result |= ((idx & 4) ? p : ~p) & ((idx & 2) ? s : ~s) & ((idx & 1) ? d : ~d);
  }
  return result;
}

// An input matters if flipping it changes some entry of the truth table. Source is index bit 1, so
// entries 0, 1, 4 and 5 are compared with those two places higher: 0xCC differs and uses the
// source, 0xF0 does not.
bool RopUsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
// Pattern is index bit 2, so the low four entries are compared with the high four.
bool RopUsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }
// Destination is index bit 0, so even entries are compared with the odd ones above them.
// PaintCoverage uses the answer to avoid needless reads.
bool RopUsesDest(ULONG rop3) { return (((rop3 >> 1) ^ rop3) & 0x55) != 0; }

// Converts a mix code from 1 to 16; anything else returns false and leaves rop3 alone.
bool Rop2ToRop3(ULONG rop2, ULONG* rop3) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return false;
  // A binary operation is a truth table over (pen, destination); spread it
  // over the source bit, which it ignores.
  ULONG table = rop2 - 1;
  ULONG out = 0;
  // R2_COPYPEN is 13, so table is 12, binary 1100, which is set for pen = 1. That sets bits 4 to 7
  // and gives 0xF0, the operation that copies the pattern.
  for (ULONG i = 0; i < 8; ++i) {
    ULONG p = (i >> 2) & 1, d = i & 1;
    if ((table >> ((p << 1) | d)) & 1) out |= 1u << i;
  }
  *rop3 = out;
  return true;
}

ULONG PixelMask(ULONG iFormat) {
  ULONG bpp = BitsPerPixel(iFormat);
  // 32 bits are handled apart because shifting a 32-bit value by 32 is undefined.
  return bpp >= 32 ? 0xFFFFFFFF : ((1u << bpp) - 1);
}

namespace {

// Holds the thresholds 0 to 255 once each in a 16 by 16 tile.
struct DitherMatrix {
  uint8_t m[16][16];
  DitherMatrix() {
    // The recursive ordered-dither matrix: each doubling places the four
    // quadrants' thresholds as far from each other as possible.
    m[0][0] = 0;
    for (int n = 1; n < 16; n *= 2) {
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          // The old value is read before its cell is overwritten, since the top left quadrant
          // still holds the previous, smaller matrix. The first doubling turns {0} into the rows
          // {0, 2} and {3, 1}.
          int v = 4 * m[y][x];
          m[y][x] = (uint8_t)v;
          m[y][x + n] = (uint8_t)(v + 2);
          m[y + n][x] = (uint8_t)(v + 3);
          m[y + n][x + n] = (uint8_t)(v + 1);
        }
      }
    }
  }
};

// The remainder operator follows the sign of v, so -1 % 16 is -1. This gives 15 instead, which
// lets tiles continue evenly to the left of and above their origin. n must be positive.
LONG Mod(int64_t v, LONG n) {
  int64_t r = v % n;
  return (LONG)(r < 0 ? r + n : r);
}

}  // namespace

// The matrix repeats every 16 pixels in both directions, negative coordinates included. It is
// built on first use.
ULONG DitherThreshold(LONG x, LONG y) {
  static const DitherMatrix matrix;
  return matrix.m[Mod(y, 16)][Mod(x, 16)];
}

// Applies the reference levels, contrast, brightness and negative to each channel separately with
// the same formula, which is what lets ColourAdjuster use one table. A missing structure, or one
// with a wrong size or value, returns the colour unchanged.
ULONG AdjustColour(const COLORADJUSTMENT* ca, ULONG rgb) {
  if (ca == nullptr || ca->caSize != sizeof(COLORADJUSTMENT)) return rgb;
  LONG black = ca->caReferenceBlack, white = ca->caReferenceWhite;
  LONG contrast = ca->caContrast, brightness = ca->caBrightness;
  // With black at most 4000 and white at least 6000, the divisor below is at least 2000.
  if (black > 4000 || white < 6000 || white > 10000 || contrast < -100 || contrast > 100 || brightness < -100 ||
      brightness > 100) {
    return rgb;
  }
  ULONG out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // Work in 1/10000 of full intensity, the unit of the reference levels.
    int64_t v = (int64_t)((rgb >> shift) & 0xFF) * 10000 / 255;
    v = (v - black) * 10000 / (white - black);
    // Contrast stretches around the midpoint: 7500 with contrast 50 becomes 2500 * 150 / 100 +
    // 5000 = 8750.
    v = (v - 5000) * (100 + contrast) / 100 + 5000;
    // One step of brightness is one percent of full intensity.
    v += (int64_t)brightness * 100;
    // Clamping has to come before the inversion, so that the negative also stays within 0 to
    // 10000.
    v = std::clamp<int64_t>(v, 0, 10000);
    if (ca->caFlags & CA_NEGATIVE) v = 10000 - v;
    out |= (ULONG)((v * 255 + 5000) / 10000) << shift;
  }
  return out;
}

// On a two-colour palette the brightness decides how many pixels of the tile take the lighter
// entry; other palettes take the matching pixel value without dithering. The origin fixes where
// the tile starts.
ULONG DitheredPixel(const PaletteDesc& pal, ULONG rgb, LONG x, LONG y, POINTL origin) {
  if (pal.mode == PAL_INDEXED && pal.colors.size() == 2) {
    // The lighter entry may be at either index, so it is looked up instead of assumed. Equal
    // entries pick index 1.
    ULONG light = Luminance(pal.colors[1]) >= Luminance(pal.colors[0]) ? 1 : 0;
    ULONG t = DitherThreshold((LONG)((int64_t)x - origin.x), (LONG)((int64_t)y - origin.y));
    // Level 0 never and level 255 always passes the 256 thresholds.
    return Luminance(rgb) * 256 > t * 255 + 127 ? light : 1 - light;
  }
  return RgbToPixel(pal, rgb);
}

// Prepares row-wise dithering for two-colour palettes and returns false, with out untouched, for
// others. The choice of light must match DitheredPixel, or the two routes would give different
// images.
bool MakeMonoDither(const PaletteDesc& pal, POINTL origin, MonoDither* out) {
  if (pal.mode != PAL_INDEXED || pal.colors.size() != 2) return false;
  out->light = Luminance(pal.colors[1]) >= Luminance(pal.colors[0]) ? 1 : 0;
  out->origin = origin;
  return true;
}

// Dithers pixels x0 up to but not including x1 of line y. lum starts at x0, while bits is the
// start of the whole scan line. Bytes are written whole: positions outside the range in the first
// and last byte get the darker index, so a caller that needs the old pixels there must keep them
// itself.
void MonoDither::Row(const uint8_t* lum, LONG x0, LONG x1, LONG y, uint8_t* bits) const {
  if (x0 >= x1) return;
  // The least luminance that passes each threshold of the row: DitheredPixel's
  // l * 256 > t * 255 + 127 is l > (t * 255 + 127) / 256.
  // Each row twice over, so eight pixels from any phase read on without
  // wrapping.
  struct Levels {
    uint8_t row[16][32];
    Levels() {
      for (LONG ty = 0; ty < 16; ++ty) {
        for (LONG k = 0; k < 16; ++k) {
          // The result fits a byte: threshold 0 needs a luminance of 1 and threshold 255 needs
          // (65025 + 127) / 256 + 1 = 255. So level 0 never passes and level 255 always does.
          row[ty][k] = row[ty][k + 16] = (uint8_t)((DitherThreshold(k, ty) * 255 + 127) / 256 + 1);
        }
      }
    }
  };
  static const Levels levels;
  // Unsigned subtraction wraps modulo 2^32, a multiple of 16, so the low four bits are right for
  // negative distances as well: line -1 with origin 0 uses row 15.
  const uint8_t* need = levels.row[((uint32_t)y - (uint32_t)origin.y) & 15];
  const uint8_t on = light ? 0xFF : 0x00;
  uint32_t phase = ((uint32_t)x0 - (uint32_t)origin.x) & 15;
  for (LONG x = x0; x < x1;) {
    LONG b = x >> 3;
    // Stops at the next byte boundary or at x1. A range of 5 to 20 is handled as 5 to 8, 8 to 16
    // and 16 to 20.
    LONG end = std::min<LONG>(x1, (b + 1) * 8);
    unsigned acc = 0;
    // A full, aligned byte takes the fixed eight-step loop. phase is at most 15, so the highest
    // index read is 22, inside the doubled row.
    if (end - x == 8) {
      const uint8_t* l = lum + (x - x0);
      for (int k = 0; k < 8; ++k) acc |= (unsigned)(l[k] >= need[phase + k]) << (7 - k);
      phase = (phase + 8) & 15;
      x = end;
    } else {
      for (; x < end; ++x, phase = (phase + 1) & 15) {
        if (lum[x - x0] >= need[phase]) acc |= 0x80u >> (x & 7);
      }
    }
    // acc has a 1 where the pixel is light. If the light index is 0, on is 0 and the XOR inverts
    // the byte; if it is 1, the byte is stored as it is.
    bits[b] = (uint8_t)(acc ^ (uint8_t)~on);
  }
}

// The three channels are adjusted alike, so running the 256 levels through the low channel is
// enough to tabulate the whole adjustment.
ColourAdjuster::ColourAdjuster(const COLORADJUSTMENT* ca) {
  for (ULONG v = 0; v < 256; ++v) lut_[v] = (uint8_t)(AdjustColour(ca, v) & 0xFF);
}

// A solid brush ignores position. A pattern is tiled from origin in both directions, so its width
// and height must be positive; the difference is taken in 64 bits so that it cannot overflow.
ULONG BrushColour::At(LONG x, LONG y) const {
  if (solid) return color;
  return pattern.At(Mod((int64_t)x - origin.x, pattern.cx), Mod((int64_t)y - origin.y, pattern.cy));
}

// Tells PaintCoverage which half of the mix applies. Solid brushes and patterns without a
// foreground map count as foreground everywhere.
bool BrushColour::Foreground(LONG x, LONG y) const {
  if (solid || pattern.foreground.empty()) return true;
  LONG px = Mod((int64_t)x - origin.x, pattern.cx), py = Mod((int64_t)y - origin.y, pattern.cy);
  return pattern.foreground[(size_t)py * (size_t)pattern.cx + (size_t)px] != 0;
}

// ---------------------------------------------------------------- coverage

Coverage::Coverage(const RECTL& area) : area_(area) {
  // There is one list of spans per row of the area, indexed from its top.
  if (!Empty()) rows_.resize((size_t)(area_.bottom - area_.top));
}

// Adds the pixels from x0 up to but not including x1, cut to the area. The ends arrive as 64-bit
// values and are narrowed after clipping, so far-off ends cannot wrap. Spans may overlap, as Row
// sorts that out later.
void Coverage::SetSpan(LONG y, int64_t x0, int64_t x1) {
  if (y < area_.top || y >= area_.bottom) return;
  x0 = std::max<int64_t>(x0, area_.left);
  x1 = std::min<int64_t>(x1, area_.right);
  if (x0 >= x1) return;
  rows_[(size_t)(y - area_.top)].push_back({(LONG)x0, (LONG)x1});
}

// Sorts and merges the row in place on reading, despite being const. y must lie inside the area,
// and the reference should not be kept across a SetSpan on the same row, which may move the
// storage.
const std::vector<Coverage::Span>& Coverage::Row(LONG y) const {
  auto& spans = rows_[(size_t)(y - area_.top)];
  if (spans.size() > 1) {
    // Overlapping pieces of one shape are merged so each pixel is painted once.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
    size_t w = 0;
    for (size_t i = 1; i < spans.size(); ++i) {
      // Spans that merely touch are joined too: 2 to 5 and 5 to 9 become 2 to 9. w marks the last
      // merged span, and the maximum covers a span lying wholly inside it.
      if (spans[i].x0 <= spans[w].x1) {
        spans[w].x1 = std::max(spans[w].x1, spans[i].x1);
      } else {
        spans[++w] = spans[i];
      }
    }
    spans.resize(w + 1);
  }
  return spans;
}

namespace {

// A double cut to a range that fits the area, so the conversion is defined.
int64_t CeilClamped(double v, const RECTL& area) {
  // One step beyond either side is enough to mark a value as outside; SetSpan does the exact cut.
  double lo = (double)area.left - 1, hi = (double)area.right + 1;
  // Written as a negated comparison so that a NaN also ends up at lo instead of reaching the
  // conversion.
  if (!(v > lo)) return (int64_t)lo;
  if (v > hi) return (int64_t)hi;
  return (int64_t)std::ceil(v);
}

// Keeps the end points in drawing order, because the direction gives the sign for the winding
// rule.
struct Edge {
  double x0, y0, x1, y1;
};

// The modulo joins the last point back to the first, so a polygon is filled as closed whatever its
// closed flag says. Horizontal edges are left out: they cross no row centre and would divide by
// zero in the intersection.
void CollectEdges(const Polyline& poly, std::vector<Edge>* edges) {
  size_t n = poly.points.size();
  if (n < 2) return;
  for (size_t i = 0; i < n; ++i) {
    const PointD& a = poly.points[i];
    const PointD& b = poly.points[(i + 1) % n];
    if (a.y != b.y) edges->push_back({a.x, a.y, b.x, b.y});
  }
}

}  // namespace

// Scan conversion by row centres: for each row the edge crossings are sorted by x, and the
// stretches that count as inside go to the coverage. Spans are added to what is already there,
// which WideLines uses to build a stroke from pieces.
void FillPolygons(const std::vector<Polyline>& polys, bool winding, Coverage* cov) {
  if (cov->Empty()) return;
  std::vector<Edge> edges;
  for (const Polyline& p : polys) CollectEdges(p, &edges);
  if (edges.empty()) return;
  double top = edges[0].y0, bottom = edges[0].y0;
  for (const Edge& e : edges) {
    top = std::min({top, e.y0, e.y1});
    bottom = std::max({bottom, e.y0, e.y1});
  }
  const RECTL& area = cov->Area();
  // The first row is the one whose centre is at or below the top: 2.5 gives row 2 and 2.6 gives
  // row 3. CeilClamped reads left and right, so the vertical limits are passed in those places.
  int64_t y0 = std::max<int64_t>(area.top, CeilClamped(top - 0.5, RECTL{area.top, 0, area.bottom, 0}));
  int64_t y1 = std::min<int64_t>(area.bottom, CeilClamped(bottom - 0.5, RECTL{area.top, 0, area.bottom, 0}));
  std::vector<std::pair<double, int>> crossings;
  for (int64_t y = y0; y < y1; ++y) {
    double yc = (double)y + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      // Counts the upper end of an edge but not the lower one, so a vertex shared by two edges
      // running on downwards is crossed once, not twice.
      if (yc < lo || yc >= hi) continue;
      double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      crossings.push_back({x, e.y1 > e.y0 ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      count += winding ? crossings[i].second : 1;
      // Two nested squares drawn in the same direction give counts 1, 2, 1, 0. The winding rule
      // fills the inner one as well, while the parity rule leaves it as a hole.
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      // Pixels whose centre lies in [left crossing, right crossing).
      cov->SetSpan((LONG)y, CeilClamped(crossings[i].first - 0.5, area),
                   CeilClamped(crossings[i + 1].first - 0.5, area));
    }
  }
}

// Draws a line one pixel wide, with one pixel for each step along the longer axis. The end point
// is left out, so connected lines do not paint their joint twice, and a line of zero length draws
// nothing.
void CosmeticLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Coverage* cov) {
  if (cov->Empty()) return;
  const RECTL& area = cov->Area();
  int64_t dx = x1 - x0, dy = y1 - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  bool xMajor = adx >= ady;
  int64_t steps = xMajor ? adx : ady;
  int64_t major0 = xMajor ? x0 : y0;
  int64_t minorDelta = xMajor ? dy : dx;
  int64_t dir = (xMajor ? dx : dy) < 0 ? -1 : 1;
  // The limits are inclusive here, hence the 1 taken off the exclusive right or bottom.
  int64_t lo = xMajor ? area.left : area.top, hi = (xMajor ? area.right : area.bottom) - 1;
  // Only the steps whose major coordinate lies inside the area are walked, so
  // a line across huge coordinates costs no more than the area.
  int64_t first = 0, last = steps - 1;
  // Solves lo <= major0 + dir * i <= hi for i. A line starting at -1000 and going right into an
  // area that begins at 0 starts at step 1000.
  if (dir > 0) {
    first = std::max<int64_t>(first, lo - major0);
    last = std::min<int64_t>(last, hi - major0);
  } else {
    first = std::max<int64_t>(first, major0 - hi);
    last = std::min<int64_t>(last, major0 - lo);
  }
  for (int64_t i = first; i <= last; ++i) {
    int64_t major = major0 + dir * i;
    // Computes i * minorDelta / steps + 1/2 as one fraction, so no error builds up from step to
    // step. A line from (0,0) to (4,2) gets the y values 0, 1, 1, 2. The products can exceed 64
    // bits for large coordinates.
    __int128 num = (__int128)2 * i * minorDelta + steps;
    __int128 den = (__int128)2 * steps;
    __int128 q = num / den;
    // Division truncates towards zero, which would round falling lines differently. From (0,0) to
    // (4,-2), step 2 gives -4 / 8, which truncates to 0 but has to be -1.
    if ((num % den != 0) && ((num < 0) != (den < 0))) --q;  // floor
    int64_t minor = (xMajor ? y0 : x0) + (int64_t)q;
    // The minor coordinate was not limited beforehand and must fit a LONG before the cast below.
    if (minor < INT32_MIN || minor > INT32_MAX) continue;
    if (xMajor) {
      cov->SetSpan((LONG)minor, major, major + 1);
    } else {
      cov->SetSpan((LONG)major, minor, minor + 1);
    }
  }
}

namespace {

// Fills the pixels whose centres lie within r of the centre, row by row, with the half width taken
// from the circle equation.
void Disk(double cx, double cy, double r, Coverage* cov) {
  const RECTL& area = cov->Area();
  int64_t y0 = std::max<int64_t>(area.top, CeilClamped(cy - r - 0.5, RECTL{area.top, 0, area.bottom, 0}));
  // The extra row allows for rounding at the lower edge; rows outside the circle are skipped by
  // the h2 test.
  int64_t y1 = std::min<int64_t>(area.bottom, CeilClamped(cy + r - 0.5, RECTL{area.top, 0, area.bottom, 0}) + 1);
  for (int64_t y = y0; y < y1; ++y) {
    double dy = (double)y + 0.5 - cy;
    double h2 = r * r - dy * dy;
    if (h2 < 0) continue;
    double h = std::sqrt(h2);
    cov->SetSpan((LONG)y, CeilClamped(cx - h - 0.5, area), CeilClamped(cx + h - 0.5, area));
  }
}

}  // namespace

// Builds a stroke as the union of one rectangle per segment and disks at the joints. The pieces
// overlap, but Coverage::Row merges them, so a mix that depends on the destination is not applied
// twice. The negated test also rejects a NaN width.
void WideLines(const std::vector<Polyline>& lines, double width, ULONG endCap, Coverage* cov) {
  if (cov->Empty() || !(width > 0)) return;
  double half = width / 2;
  for (const Polyline& line : lines) {
    // Lines run through pixel centres; the fill samples pixel centres at +0.5.
    std::vector<PointD> pts;
    for (const PointD& p : line.points) {
      // Skipping repeated points guarantees that a segment has a length above zero, which the
      // division by len needs.
      if (pts.empty() || pts.back().x != p.x + 0.5 || pts.back().y != p.y + 0.5) pts.push_back({p.x + 0.5, p.y + 0.5});
    }
    // Adds the closing segment unless the figure already returns to its start, which would create
    // a segment of zero length.
    if (line.closed && pts.size() > 1 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y)) {
      pts.push_back(pts.front());
    }
    // A line reduced to one point has no direction, so it leaves a mark just with round caps.
    if (pts.size() == 1) {
      if (endCap == ENDCAP_ROUND) Disk(pts[0].x, pts[0].y, half, cov);
      continue;
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      PointD a = pts[i], b = pts[i + 1];
      double dx = b.x - a.x, dy = b.y - a.y;
      double len = std::sqrt(dx * dx + dy * dy);
      double ux = dx / len, uy = dy / len;
      // Square caps lengthen the two outer ends of an open line by half the width. Inner segment
      // ends stay put, as they are covered by the joints.
      if (endCap == ENDCAP_SQUARE && !line.closed) {
        if (i == 0) a = {a.x - ux * half, a.y - uy * half};
        if (i + 2 == pts.size()) b = {b.x + ux * half, b.y + uy * half};
      }
      // The normal scaled to half the width. A horizontal segment with width 4 has the normal (0,
      // 2), so the rectangle reaches 2 units to either side.
      double nx = -uy * half, ny = ux * half;
      Polyline quad;
      quad.closed = true;
      quad.points = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
      // The winding rule fills the rectangle whichever way its corners run.
      FillPolygons({quad}, true, cov);
    }
    // Joins are round; ends are round only with ENDCAP_ROUND.
    for (size_t i = 0; i < pts.size(); ++i) {
      // A closed line has no ends, so its points are all treated as joints.
      bool end = !line.closed && (i == 0 || i + 1 == pts.size());
      if (!end || endCap == ENDCAP_ROUND) Disk(pts[i].x, pts[i].y, half, cov);
    }
  }
}

// Finds the part of bounds that can be painted; false means there is nothing to draw and leaves
// area alone. For a complex clip this uses its bounding box, and the exact rectangles are applied
// later by PaintCoverage.
bool DrawArea(const SURFOBJ* dst, CLIPOBJ* pco, const RECTL& bounds, RECTL* area) {
  RECTL surface = {0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
  RECTL r;
  if (!IntersectRect(bounds, surface, &r)) return false;
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL && !IntersectRect(r, pco->rclBounds, &r)) return false;
  *area = r;
  return true;
}

// Paints the covered pixels through the clip, combining brush and destination by the mix. An
// invalid mix is the one failure and is found before a pixel is touched; an empty coverage
// succeeds without changing the surface. ClipRects may take EngineLock, so it must not be held
// here.
bool PaintCoverage(SURFOBJ* dst, CLIPOBJ* pco, const Coverage& cov, const BrushColour& brush, MIX mix) {
  ULONG fore = mix & 0xFF, back = (mix >> 8) & 0xFF;
  // The low byte is the foreground mix and the next one the background mix; a background of 0
  // repeats the foreground.
  if (back == 0) back = fore;
  ULONG ropFore, ropBack;
  if (!Rop2ToRop3(fore, &ropFore) || !Rop2ToRop3(back, &ropBack)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (cov.Empty()) return true;
  ULONG mask = PixelMask(dst->iBitmapFormat);
  const std::vector<RECTL> rects = ClipRects(pco, cov.Area());
  // When PaintSpans returns true the loop below is skipped, so it must then have painted the full
  // coverage. On false the pixels are painted one at a time.
  if (PaintSpans(dst, rects, cov, brush, ropFore, ropBack)) {
    // The changed number lets holders of a cached copy of the surface see that its contents are
    // different.
    ++dst->iUniq;
    return true;
  }
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      // The rectangles were cut to the coverage area by ClipRects, so y is a valid row for Row.
      for (const Coverage::Span& s : cov.Row(y)) {
        LONG x0 = std::max(s.x0, r.left), x1 = std::min(s.x1, r.right);
        for (LONG x = x0; x < x1; ++x) {
          ULONG rop = brush.Foreground(x, y) ? ropFore : ropBack;
          // The destination is read just for operations that depend on it; for a plain copy the
          // read would be wasted.
          ULONG d = RopUsesDest(rop) ? ReadPixel(dst, x, y) : 0;
          // The source is passed as 0 because operations made by Rop2ToRop3 do not depend on it.
          WritePixel(dst, x, y, ApplyRop3(rop, brush.At(x, y), 0, d) & mask);
        }
      }
    }
  }
  ++dst->iUniq;
  return true;
}

}  // namespace qzhost::gdi
