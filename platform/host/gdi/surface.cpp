// Engine bitmaps: creation with the Windows geometry, association with a
// device, locking, erasing and deletion.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace qzhost::gdi {

// Creates engine bitmaps and keeps them in two tables, one by handle and one by the address of the
// SURFOBJ inside the Surface. EngCreateBitmap works out the row geometry and enters the surface in
// both; the calls that take a handle look it up under the engine lock and set the last error when
// it is not found. EngLockSurface hands out a pointer into the stored Surface, which
// EngDeleteSurface ends. Erasing works straight on the SURFOBJ, row by row, without that lock.
ULONG BitsPerPixel(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

// Leans on BitsPerPixel giving 0 for a format it does not know, so a surface that passes also has
// a known pixel size.
bool IsDrawableBitmap(const SURFOBJ* so) {
  return so != nullptr && so->iType == STYPE_BITMAP && so->pvScan0 != nullptr && so->sizlBitmap.cx > 0 &&
         so->sizlBitmap.cy > 0 && BitsPerPixel(so->iBitmapFormat) != 0;
}

namespace {

// Bitmaps above this size are refused rather than attempted.
constexpr uint64_t kMaxBitmapBytes = 1ull << 30;

// Fills [x0, x1) of one row with a pixel value.
void FillRow(SURFOBJ* so, LONG y, LONG x0, LONG x1, ULONG value) {
  // The signed product matters: lDelta is negative for a bottom-up bitmap, where row y lies below
  // pvScan0 in memory.
  uint8_t* row = (uint8_t*)so->pvScan0 + (ptrdiff_t)y * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_8BPP:
      memset(row + x0, (int)(value & 0xFF), (size_t)(x1 - x0));
      return;
    case BMF_1BPP: {
      uint8_t full = (value & 1) ? 0xFF : 0x00;
      LONG x = x0;
      // Single pixels up to a byte boundary, then whole bytes, then the rest. For [3, 21): pixels
      // 3 to 7, byte 1 by memset, pixels 16 to 20. A span that ends before the boundary leaves
      // bytes at 0.
      for (; x < x1 && (x & 7) != 0; ++x) WritePixel(so, x, y, value);
      LONG bytes = (x1 - x) / 8;
      if (bytes > 0) {
        memset(row + x / 8, full, (size_t)bytes);
        x += bytes * 8;
      }
      for (; x < x1; ++x) WritePixel(so, x, y, value);
      return;
    }
    case BMF_24BPP:
    case BMF_32BPP: {
      // One pixel written as the format writes it, then copied along the row
      // in doubling runs: a window's white background is a page of pixels.
      if (x1 <= x0) return;
      size_t bytesPerPixel = so->iBitmapFormat == BMF_24BPP ? 3 : 4;
      WritePixel(so, x0, y, value);
      uint8_t* start = row + (size_t)x0 * bytesPerPixel;
      size_t total = (size_t)(x1 - x0) * bytesPerPixel;
      for (size_t done = bytesPerPixel; done < total;) {
        // A run is never longer than what is already written, so the two memcpy ranges cannot
        // overlap. Ten 24-bit pixels grow from 3 bytes to 6, 12 and 24, and a last run of 6 makes
        // 30.
        size_t run = std::min(done, total - done);
        memcpy(start + done, start, run);
        done += run;
      }
      return;
    }
    default:
      // Formats of 4 and 16 bits per pixel end up here.
      for (LONG x = x0; x < x1; ++x) WritePixel(so, x, y, value);
  }
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

QZHOST_API HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bpp = BitsPerPixel(iFormat);
  if (bpp == 0 || sizl.cx <= 0 || sizl.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The least bytes a row needs, against the same rounded up to 32 bits: 33 pixels of 1 bit give 5
  // and 8.
  uint64_t packed = ((uint64_t)sizl.cx * bpp + 7) / 8;
  uint64_t aligned = (((uint64_t)sizl.cx * bpp + 31) / 32) * 4;
  uint64_t stride;
  if (pvBits != nullptr) {
    // Caller-supplied bits keep the caller's row width.
    if (lWidth <= 0 || (uint64_t)lWidth < packed) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    stride = (uint64_t)lWidth;
  } else {
    // Rows of engine-allocated bits are 32-bit aligned; a wider request is kept.
    stride = aligned;
    // A wider request is rounded up to a multiple of 4 too: 10 becomes 12.
    if (lWidth > 0 && (uint64_t)lWidth > stride) stride = (((uint64_t)lWidth + 3) / 4) * 4;
  }
  uint64_t total = stride * (uint64_t)sizl.cy;
  // The limit also keeps total and stride within the narrower casts to cjBits and lDelta below.
  if (total > kMaxBitmapBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }

  auto surface = std::make_unique<Surface>();
  uint8_t* bits = (uint8_t*)pvBits;
  if (bits == nullptr) {
    bits = (uint8_t*)((fl & BMF_NOZEROINIT) ? malloc((size_t)total) : calloc(1, (size_t)total));
    if (bits == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Recorded so that EngDeleteSurface can free it; bits passed in by the caller are not recorded
    // here.
    surface->ownBits = bits;
  }

  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  uintptr_t h = t.NewHandle();
  SURFOBJ& so = surface->so;
  so.hsurf = (HSURF)h;
  so.sizlBitmap = sizl;
  so.cjBits = (ULONG)total;
  so.pvBits = bits;
  if (fl & BMF_TOPDOWN) {
    so.pvScan0 = bits;
    so.lDelta = (LONG)stride;
  } else {
    // Bottom-up: scan 0 is the last row in memory. Three rows of 8 bytes put pvScan0 at bits + 16
    // with lDelta -8, so row 2 starts at bits.
    so.pvScan0 = bits + (size_t)(stride * (uint64_t)(sizl.cy - 1));
    so.lDelta = -(LONG)stride;
  }
  so.iUniq = 1;
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = (USHORT)(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
  // Must come before the move below, which leaves surface empty. The Surface itself stays at its
  // address.
  t.surfaceObjs[&surface->so] = surface.get();
  t.surfaces[h] = std::move(surface);
  return (HBITMAP)h;
}

QZHOST_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Surface* surface = FindSurface(hsurf);
  Device* device = FindDevice(hdev);
  if (surface == nullptr || device == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->so.hdev = hdev;
  surface->so.dhpdev = device->dhpdev;
  surface->hooks = flHooks;
  return TRUE;
}

QZHOST_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  auto it = t.surfaces.find((uintptr_t)hsurf);
  if (it == t.surfaces.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The address entry and the bits go first, since both are reached through the Surface that the
  // last erase destroys.
  t.surfaceObjs.erase(&it->second->so);
  free(it->second->ownBits);
  t.surfaces.erase(it);
  return TRUE;
}

QZHOST_API SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Surface* surface = FindSurface(hsurf);
  if (surface == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &surface->so;
}

QZHOST_API VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
  // Locks are not counted: a surface stays valid until EngDeleteSurface.
}

QZHOST_API BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Surface* surface = FindSurface(hsurf);
  if (surface == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  surface->banding = true;
  return TRUE;
}

QZHOST_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (!IsDrawableBitmap(pso) || prcl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL bounds = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  RECTL r;
  // FillRow checks no bounds, so the clipping here keeps it inside the bitmap. A rectangle wholly
  // outside paints nothing, yet the call succeeds and iUniq still goes up.
  if (IntersectRect(*prcl, bounds, &r)) {
    for (LONG y = r.top; y < r.bottom; ++y) FillRow(pso, y, r.left, r.right, iColor);
  }
  ++pso->iUniq;
  return TRUE;
}

QZHOST_API BOOL QzHostGetSurfaceInfo(HSURF hsurf, HDEV* hdev, FLONG* hooks, BOOL* banding) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Surface* surface = FindSurface(hsurf);
  if (surface == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Each output is optional, and none is written when the handle is unknown.
  if (hdev != nullptr) *hdev = surface->so.hdev;
  if (hooks != nullptr) *hooks = surface->hooks;
  if (banding != nullptr) *banding = surface->banding ? TRUE : FALSE;
  return TRUE;
}

}  // extern "C"
