// The engine's object tables and the devices of the front end.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

namespace qzhost::gdi {

std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

Tables& GdiTables() {
  static Tables* tables = new Tables();  // outlives modules unloaded at exit
  return *tables;
}

Device* FindDevice(HDEV hdev) {
  auto& t = GdiTables();
  auto it = t.devices.find((uintptr_t)hdev);
  return it == t.devices.end() ? nullptr : it->second.get();
}

Surface* FindSurface(HSURF hsurf) {
  auto& t = GdiTables();
  auto it = t.surfaces.find((uintptr_t)hsurf);
  return it == t.surfaces.end() ? nullptr : it->second.get();
}

Surface* FindSurfaceObj(const SURFOBJ* pso) {
  auto& t = GdiTables();
  auto it = t.surfaceObjs.find(pso);
  return it == t.surfaceObjs.end() ? nullptr : it->second;
}

Palette* FindPalette(HPALETTE hpal) {
  auto& t = GdiTables();
  auto it = t.palettes.find((uintptr_t)hpal);
  return it == t.palettes.end() ? nullptr : it->second.get();
}

Xlate* FindXlate(const XLATEOBJ* pxlo) {
  auto& t = GdiTables();
  auto it = t.xlates.find(pxlo);
  return it == t.xlates.end() ? nullptr : it->second.get();
}

Clip* FindClip(const CLIPOBJ* pco) {
  auto& t = GdiTables();
  auto it = t.clips.find(pco);
  return it == t.clips.end() ? nullptr : it->second.get();
}

Brush* FindBrush(const BRUSHOBJ* pbo) {
  auto& t = GdiTables();
  auto it = t.brushes.find(pbo);
  return it == t.brushes.end() ? nullptr : it->second.get();
}

Path* FindPath(const PATHOBJ* ppo) {
  auto& t = GdiTables();
  auto it = t.paths.find(ppo);
  return it == t.paths.end() ? nullptr : it->second.get();
}

String* FindString(const STROBJ* pstro) {
  auto& t = GdiTables();
  auto it = t.strings.find(pstro);
  return it == t.strings.end() ? nullptr : it->second.get();
}

PaletteDesc SurfacePalette(const SURFOBJ* so) {
  PaletteDesc fallback = DefaultPaletteForFormat(so->iBitmapFormat);
  std::lock_guard<std::mutex> guard(EngineLock());
  Device* dev = so->hdev != nullptr ? FindDevice(so->hdev) : nullptr;
  if (dev == nullptr || !dev->hasPalette) return fallback;
  // An indexed device palette fits a surface whose pixels can address it.
  const PaletteDesc& p = dev->palette;
  ULONG bpp = BitsPerPixel(so->iBitmapFormat);
  if (p.mode == PAL_INDEXED) {
    if (bpp > 8 || p.colors.empty() || p.colors.size() > (1u << bpp)) return fallback;
    return p;
  }
  return bpp >= 16 ? p : fallback;
}

}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

QZHOST_API HDEV QzHostCreateDevice() {
  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  uintptr_t h = t.NewHandle();
  t.devices[h] = std::make_unique<Device>();
  return (HDEV)h;
}

QZHOST_API BOOL QzHostSetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Device* dev = FindDevice(hdev);
  if (dev == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dev->dhpdev = dhpdev;
  // Surfaces already associated with the device follow its PDEV.
  for (auto& entry : GdiTables().surfaces) {
    if (entry.second->so.hdev == hdev) entry.second->so.dhpdev = dhpdev;
  }
  return TRUE;
}

QZHOST_API BOOL QzHostSetDeviceDriver(HDEV hdev, const DRVFN* pdrvfn, ULONG count) {
  if ((pdrvfn == nullptr && count != 0) || count > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(EngineLock());
  Device* dev = FindDevice(hdev);
  if (dev == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dev->drvfn.assign(pdrvfn, pdrvfn + count);
  return TRUE;
}

QZHOST_API BOOL QzHostSetDeviceInfo(HDEV hdev, const DEVINFO* pdi) {
  if (pdi == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(EngineLock());
  Device* dev = FindDevice(hdev);
  if (dev == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dev->info = *pdi;
  dev->hasInfo = true;
  // The palette is copied: the driver may delete its handle before the
  // engine's last brush is drawn.
  Palette* pal = pdi->hpalDefault != nullptr ? FindPalette(pdi->hpalDefault) : nullptr;
  dev->hasPalette = pal != nullptr;
  if (pal != nullptr) dev->palette = pal->desc;
  return TRUE;
}

QZHOST_API BOOL QzHostDeleteDevice(HDEV hdev) {
  std::lock_guard<std::mutex> guard(EngineLock());
  if (GdiTables().devices.erase((uintptr_t)hdev) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
