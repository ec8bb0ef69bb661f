// Clip objects of the front end and their enumeration.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstdint>

using namespace qzhost::gdi;

extern "C" {

QZHOST_API CLIPOBJ* QzHostCreateClip(ULONG iDComplexity, const RECTL* rects, ULONG count) {
  auto clip = std::make_unique<Clip>();
  CLIPOBJ& co = clip->co;
  co.iMode = TC_RECTANGLES;
  switch (iDComplexity) {
    case DC_TRIVIAL:
      co.iDComplexity = DC_TRIVIAL;
      co.iFComplexity = FC_RECT;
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
      co.iDComplexity = DC_COMPLEX;
      co.iFComplexity = FC_COMPLEX;
      RECTL b = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (ULONG i = 0; i < count; ++i) {
        const RECTL& r = rects[i];
        if (r.left >= r.right || r.top >= r.bottom) continue;
        clip->rects.push_back(r);
        b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
             std::max(b.bottom, r.bottom)};
      }
      co.rclBounds = clip->rects.empty() ? RECTL{0, 0, 0, 0} : b;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  clip->order = clip->rects;
  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  co.iUniq = (ULONG)t.NewHandle();
  CLIPOBJ* out = &clip->co;
  t.clips[out] = std::move(clip);
  return out;
}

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
  clip->order = clip->rects;
  auto byRows = [iDirection](const RECTL& a, const RECTL& b) {
    bool up = (iDirection & CD_UPWARDS) != 0;
    bool left = (iDirection & CD_LEFTWARDS) != 0;
    if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
    return left ? a.left > b.left : a.left < b.left;
  };
  if (iDirection != CD_ANY) std::stable_sort(clip->order.begin(), clip->order.end(), byRows);
  clip->next = 0;
  ULONG n = (ULONG)clip->order.size();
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
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  ULONG c = 0;
  while (c < room && clip->next < clip->order.size()) out->arcl[c++] = clip->order[clip->next++];
  out->c = c;
  return clip->next < clip->order.size() ? TRUE : FALSE;
}

}  // extern "C"
