// Path objects of the front end, their enumeration (PATHOBJ_vEnumStart,
// PATHOBJ_bEnum, PATHOBJ_vGetBounds) and their flattening for drawing.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cmath>

namespace qzhost::gdi {
namespace {

// Enough segments per Bezier curve for a smooth line at printer resolution,
// bounded so a huge curve cannot exhaust memory.
size_t BezierSegments(const PointD& a, const PointD& b, const PointD& c, const PointD& d) {
  // The length of the control polygon is never less than that of the curve, so it serves as a
  // cheap upper estimate.
  double len = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) + std::hypot(d.x - c.x, d.y - c.y);
  // About one segment per four units: a length of 100 gives 25 segments. The upper bound of 256 is
  // reached at 1024, and the lower bound of 1 keeps a curve of zero length from dividing by zero
  // in FlattenPath.
  double n = std::ceil(len / 4);
  return (size_t)std::clamp(n, 1.0, 256.0);
}

}  // namespace

// Appends one polyline per figure to out, without clearing what is already there, and leaves the
// enumeration position alone. An unknown path returns false with out untouched. The lock is held
// throughout because the figures are read in place.
bool FlattenPath(PATHOBJ* ppo, std::vector<Polyline>* out) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Path* path = FindPath(ppo);
  if (path == nullptr) return false;
  for (const Path::Figure& f : path->figures) {
    Polyline poly;
    poly.closed = (f.flags & PD_CLOSEFIGURE) != 0;
    // Coordinates are fixed point with four fraction bits, so a stored 40 becomes 2.5.
    auto at = [&](size_t i) { return PointD{f.points[i].x / 16.0, f.points[i].y / 16.0}; };
    // Relies on figures having at least one point, which QzHostAddPathFigure ensures by refusing a
    // count of 0.
    poly.points.push_back(at(0));
    if (f.flags & PD_BEZIERS) {
      // Each triple holds two control points and an end point, and the curve starts at the last
      // point emitted. Seven points give two curves, at i = 1 and i = 4.
      for (size_t i = 1; i + 2 < f.points.size(); i += 3) {
        PointD a = poly.points.back(), b = at(i), c = at(i + 1), d = at(i + 2);
        size_t n = BezierSegments(a, b, c, d);
        // Starts at 1 because the start point is already in the list. At k = n, t is 1 and u is 0,
        // so the curve ends exactly on d and the next one joins without a gap.
        for (size_t k = 1; k <= n; ++k) {
          double t = (double)k / (double)n, u = 1 - t;
          poly.points.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                                 u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
        }
      }
    } else {
      for (size_t i = 1; i < f.points.size(); ++i) poly.points.push_back(at(i));
    }
    out->push_back(std::move(poly));
  }
  return true;
}

}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// Registers an empty path under the address of its embedded PATHOBJ. That address survives the
// move into the table because the Path itself stays on the heap. The caller ends its life with
// QzHostDeletePath.
QZHOST_API PATHOBJ* QzHostCreatePath() {
  auto path = std::make_unique<Path>();
  std::lock_guard<std::mutex> guard(EngineLock());
  PATHOBJ* out = &path->po;
  GdiTables().paths[out] = std::move(path);
  return out;
}

// Checks the arguments before taking the lock, then copies the points, so the caller's array may
// be reused after return. A rejected figure leaves the path as it was.
QZHOST_API BOOL QzHostAddPathFigure(PATHOBJ* ppo, const POINTFIX* points, ULONG count, FLONG flags) {
  bool beziers = (flags & PD_BEZIERS) != 0;
  // A Bezier figure is a start point plus whole triples, so 4, 7 or 10 points are accepted and 5
  // or 6 are not. FlattenPath and the curve count below depend on this. Flags outside the two
  // listed are refused.
  if (points == nullptr || count == 0 || count > (1u << 20) || (flags & ~(FLONG)(PD_CLOSEFIGURE | PD_BEZIERS)) ||
      (beziers && (count - 1) % 3 != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(EngineLock());
  Path* path = FindPath(ppo);
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Path::Figure f;
  f.points.assign(points, points + count);
  f.flags = flags;
  path->figures.push_back(std::move(f));
  if (beziers) path->po.fl |= PO_BEZIERS;
  // The count is rebuilt over the whole path. A Bezier figure of 7 points adds 2 and a line figure
  // of 5 points adds 4; the closing line of a closed figure is not counted.
  path->po.cCurves = 0;
  for (const Path::Figure& fig : path->figures) {
    path->po.cCurves += (fig.flags & PD_BEZIERS) ? (ULONG)(fig.points.size() - 1) / 3 : (ULONG)fig.points.size() - 1;
  }
  return TRUE;
}

// Turns whole-number points into a new path with a single line figure. Returns null when the input
// is rejected; otherwise the caller owns the path and must delete it.
QZHOST_API PATHOBJ* QzHostCreatePolyPath(const POINTL* points, ULONG count, BOOL closed) {
  if (points == nullptr || count == 0 || count > (1u << 20)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<POINTFIX> fix;
  // The product is formed in 64 bits before it is cut: 200000000 * 16 is 3200000000, which would
  // overflow a 32-bit value but is pinned to 2147483647 here.
  for (ULONG i = 0; i < count; ++i) {
    // FIX holds 28 integer bits; farther points are pinned at its edge.
    auto toFix = [](LONG v) { return (FIX)std::clamp<int64_t>((int64_t)v * 16, INT32_MIN, INT32_MAX); };
    fix.push_back(POINTFIX{toFix(points[i].x), toFix(points[i].y)});
  }
  // No lock is held here, since each of the helpers called takes it. If adding the figure fails,
  // the path has to be removed explicitly because the table already owns it.
  PATHOBJ* ppo = QzHostCreatePath();
  if (!QzHostAddPathFigure(ppo, fix.data(), count, closed ? PD_CLOSEFIGURE : 0)) {
    QzHostDeletePath(ppo);
    return nullptr;
  }
  return ppo;
}

// Also ends the life of the point arrays that PATHOBJ_bEnum handed out for this path.
QZHOST_API VOID QzHostDeletePath(PATHOBJ* ppo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  GdiTables().paths.erase(ppo);
}

QZHOST_API VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Path* path = FindPath(ppo);
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // The position lives in the path itself, so two callers enumerating the same path would share
  // it.
  path->next = 0;
}

// Hands out one figure per call. FALSE accompanies the last figure as well as the end, so a caller
// must use the record before testing the result and rely on count being 0 to see that nothing was
// returned. The points are not copied: pptfx refers to the path's own storage.
QZHOST_API BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Path* path = FindPath(ppo);
  if (path == nullptr || ppd == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (ppd != nullptr) ppd->count = 0;
    return FALSE;
  }
  if (path->next >= path->figures.size()) {
    ppd->flags = 0;
    ppd->count = 0;
    ppd->pptfx = nullptr;
    return FALSE;
  }
  // One record per figure: its start point, then lines or Bezier triples.
  Path::Figure& f = path->figures[path->next++];
  // A figure is delivered whole, so its record both begins and ends a subpath.
  ppd->flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | (f.flags & (PD_CLOSEFIGURE | PD_BEZIERS));
  // The index was already advanced above, so 1 here means the first figure of the path.
  if (path->next == 1) ppd->flags |= PD_RESETSTYLE;
  ppd->count = (ULONG)f.points.size();
  ppd->pptfx = f.points.data();
  return path->next < path->figures.size() ? TRUE : FALSE;
}

// Gives the box in the same fixed-point units as the points. Bezier control points are included,
// so the box encloses the curve but can be larger than it. A path without points, or an unknown
// one, leaves the zero rectangle written at the start.
QZHOST_API VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (prectfx == nullptr) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  std::lock_guard<std::mutex> guard(EngineLock());
  Path* path = FindPath(ppo);
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  bool first = true;
  for (const Path::Figure& f : path->figures) {
    for (const POINTFIX& p : f.points) {
      // The first point seeds the box. Starting from the zero rectangle would pull the origin in:
      // a path spanning 160 to 320 would report a left edge of 0.
      if (first) {
        *prectfx = RECTFX{p.x, p.y, p.x, p.y};
        first = false;
      }
      prectfx->xLeft = std::min(prectfx->xLeft, p.x);
      prectfx->yTop = std::min(prectfx->yTop, p.y);
      prectfx->xRight = std::max(prectfx->xRight, p.x);
      prectfx->yBottom = std::max(prectfx->yBottom, p.y);
    }
  }
}

}  // extern "C"
