// Clip objects of the front end and their enumeration.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstdint>

namespace qzhost::gdi {
namespace {

// The union of rectangles as a region: horizontal bands, each a sorted list
// of disjoint spans, neighbouring bands with the same spans joined, so no
// pixel is enumerated twice.
std::vector<RECTL> BandedRegion(const RECTL* rects, ULONG count) {
  std::vector<RECTL> in;
  std::vector<LONG> ys;
  for (ULONG i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    // Empty or inverted rectangles cover no pixel and must not add band edges.
    if (r.left >= r.right || r.top >= r.bottom) continue;
    in.push_back(r);
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  // Each distinct top or bottom is a band edge, so within a band every rectangle either spans the
  // full height or is absent. (0,0)-(10,10) and (5,5)-(15,15) give edges 0, 5, 10, 15 and the
  // spans 0-10, 0-15 and 5-15.
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECTL> out;
  std::vector<std::pair<LONG, LONG>> previous;
  // Index in out of the first rectangle of the last band written, so that a whole band can be
  // lengthened at once.
  size_t previousStart = 0;
  for (size_t b = 0; b + 1 < ys.size(); ++b) {
    LONG top = ys[b], bottom = ys[b + 1];
    std::vector<std::pair<LONG, LONG>> spans;
    for (const RECTL& r : in) {
      if (r.top <= top && r.bottom >= bottom) spans.push_back({r.left, r.right});
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (const auto& s : spans) {
      // Sorted by left edge, a span can only meet the last merged one. The <= also joins spans
      // that merely touch: 0-4 and 4-9 become 0-9.
      if (!merged.empty() && s.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    // A band with the spans of the one directly above extends it: (0,0)-(4,2) over (0,2)-(4,5)
    // ends as the single rectangle (0,0)-(4,5). A gap leaves previous empty, so bands on either
    // side of it are not joined.
    if (!merged.empty() && merged == previous && !out.empty() && out.back().bottom == top) {
      for (size_t i = previousStart; i < out.size(); ++i) out[i].bottom = bottom;
      continue;
    }
    previousStart = out.size();
    for (const auto& s : merged) out.push_back(RECTL{s.first, top, s.second, bottom});
    previous = merged;
  }
  return out;
}

RECTL BoundsOf(const std::vector<RECTL>& rects) {
  // An empty region has no first rectangle to start from; its bounds are all zero.
  if (rects.empty()) return RECTL{0, 0, 0, 0};
  RECTL b = rects[0];
  for (const RECTL& r : rects) {
    b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right), std::max(b.bottom, r.bottom)};
  }
  return b;
}

CLIPOBJ* RegisterClip(std::unique_ptr<Clip> clip) {
  // Gives CLIPOBJ_bEnum something to walk even when CLIPOBJ_cEnumStart has not been called.
  clip->order = clip->rects;
  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  clip->co.iUniq = (ULONG)t.NewHandle();
  // The address is read before the move; it is the table key and the caller's handle, and stays
  // fixed while the table owns the Clip.
  CLIPOBJ* out = &clip->co;
  t.clips[out] = std::move(clip);
  return out;
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// Picks the complexity from the shape of the union, where QzHostCreateClip takes it from the
// caller. A count of 0 is allowed and makes an empty region.
QZHOST_API CLIPOBJ* QzHostCreateRegionClip(const RECTL* rects, ULONG count) {
  if (rects == nullptr && count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto clip = std::make_unique<Clip>();
  clip->rects = BandedRegion(rects, count);
  CLIPOBJ& co = clip->co;
  co.iMode = TC_RECTANGLES;
  co.rclBounds = BoundsOf(clip->rects);
  if (clip->rects.size() <= 1) {
    // One rectangle, or an empty region: rclBounds says it all.
    co.iDComplexity = DC_RECT;
    co.iFComplexity = FC_RECT;
    // An empty region keeps no rectangle, so enumerating it yields none rather than one of zero
    // size.
    clip->rects.assign(clip->rects.empty() ? 0 : 1, co.rclBounds);
  } else {
    co.iDComplexity = DC_COMPLEX;
    co.iFComplexity = FC_COMPLEX;
  }
  return RegisterClip(std::move(clip));
}

QZHOST_API CLIPOBJ* QzHostCreateClip(ULONG iDComplexity, const RECTL* rects, ULONG count) {
  auto clip = std::make_unique<Clip>();
  CLIPOBJ& co = clip->co;
  co.iMode = TC_RECTANGLES;
  switch (iDComplexity) {
    case DC_TRIVIAL:
      co.iDComplexity = DC_TRIVIAL;
      co.iFComplexity = FC_RECT;
      // With no rectangle given, the bounds run from the origin to the largest coordinate, so they
      // cut nothing off at the right or bottom.
      co.rclBounds = (rects != nullptr && count > 0) ? rects[0] : RECTL{0, 0, INT32_MAX, INT32_MAX};
      clip->rects.push_back(co.rclBounds);
      break;
    case DC_RECT:
      if (rects == nullptr || count != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      co.iDComplexity = DC_RECT;
      co.iFComplexity = FC_RECT;
      co.rclBounds = rects[0];
      clip->rects.push_back(rects[0]);
      break;
    case DC_COMPLEX: {
      if (rects == nullptr || count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // This stays complex even when the union comes down to one rectangle, as the caller asked
      // for that kind.
      co.iDComplexity = DC_COMPLEX;
      co.iFComplexity = FC_COMPLEX;
      clip->rects = BandedRegion(rects, count);
      co.rclBounds = BoundsOf(clip->rects);
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return RegisterClip(std::move(clip));
}

// Destroys the Clip along with the CLIPOBJ inside it, so pco is dangling afterwards. A pointer
// that is not in the table is ignored.
QZHOST_API VOID QzHostDeleteClip(CLIPOBJ* pco) {
  std::lock_guard<std::mutex> guard(EngineLock());
  GdiTables().clips.erase(pco);
}

QZHOST_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Clip* clip = FindClip(pco);
  if (clip == nullptr || iType != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  // Starts again from the banded order, so an earlier direction leaves no trace.
  clip->order = clip->rects;
  auto byRows = [iDirection](const RECTL& a, const RECTL& b) {
    bool up = (iDirection & CD_UPWARDS) != 0;
    bool left = (iDirection & CD_LEFTWARDS) != 0;
    // Rectangles of a band share their top, so comparing tops orders whole bands and the left edge
    // decides only within one.
    if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
    return left ? a.left > b.left : a.left < b.left;
  };
  if (iDirection != CD_ANY) std::stable_sort(clip->order.begin(), clip->order.end(), byRows);
  clip->next = 0;
  ULONG n = (ULONG)clip->order.size();
  // cLimit bounds the counting, not the enumeration: with 5 rectangles a limit of 3 returns
  // 0xFFFFFFFF and a limit of 0 returns 5, and CLIPOBJ_bEnum delivers all 5 either way.
  return (cLimit == 0 || n <= cLimit) ? n : 0xFFFFFFFF;
}

QZHOST_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Clip* clip = FindClip(pco);
  if (clip == nullptr || pul == nullptr || cj < sizeof(ENUMRECTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (pul != nullptr && cj >= sizeof(ULONG)) *pul = 0;
    return FALSE;
  }
  ENUMRECTS* out = (ENUMRECTS*)pul;
  // The buffer holds a count followed by rectangles: with a 4-byte count and 16-byte rectangles,
  // cj = 100 has room for (100 - 4) / 16 = 6. The size check above ensures at least one, so each
  // call makes progress.
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  ULONG c = 0;
  while (c < room && clip->next < clip->order.size()) out->arcl[c++] = clip->order[clip->next++];
  out->c = c;
  // TRUE means rectangles remain for another call. The last batch comes with FALSE, so the caller
  // must use out->c before it stops.
  return clip->next < clip->order.size() ? TRUE : FALSE;
}

}  // extern "C"
