// The engine's object tables and the devices of the front end.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

namespace qzhost::gdi {

// The mutex is not recursive: code that holds it must not call functions that take it themselves,
// such as SurfacePalette.
std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

Tables& GdiTables() {
  static Tables* tables = new Tables();  // outlives modules unloaded at exit
  return *tables;
}

namespace {

// The record a table holds under key, or NULL.
template <class Table, class Key>
auto FindIn(Table& table, Key key) -> decltype(&*table.begin()->second) {
  // find, unlike operator[], adds no empty entry for an unknown key. The &* below gives a plain
  // pointer from both the owning tables and the raw pointers of surfaceObjs.
  auto it = table.find(key);
  return it == table.end() ? nullptr : &*it->second;
}

}  // namespace

Device* FindDevice(HDEV hdev) { return FindIn(GdiTables().devices, (uintptr_t)hdev); }

Surface* FindSurface(HSURF hsurf) { return FindIn(GdiTables().surfaces, (uintptr_t)hsurf); }

Surface* FindSurfaceObj(const SURFOBJ* pso) { return FindIn(GdiTables().surfaceObjs, pso); }

Palette* FindPalette(HPALETTE hpal) { return FindIn(GdiTables().palettes, (uintptr_t)hpal); }

Xlate* FindXlate(const XLATEOBJ* pxlo) { return FindIn(GdiTables().xlates, pxlo); }

Clip* FindClip(const CLIPOBJ* pco) { return FindIn(GdiTables().clips, pco); }

Brush* FindBrush(const BRUSHOBJ* pbo) { return FindIn(GdiTables().brushes, pbo); }

Path* FindPath(const PATHOBJ* ppo) { return FindIn(GdiTables().paths, ppo); }

String* FindString(const STROBJ* pstro) { return FindIn(GdiTables().strings, pstro); }

// Takes EngineLock itself, so the caller must not hold it. The palette is returned by value and
// stays usable after the device changes or goes.
PaletteDesc SurfacePalette(const SURFOBJ* so) {
  PaletteDesc fallback = DefaultPaletteForFormat(so->iBitmapFormat);
  std::lock_guard<std::mutex> guard(EngineLock());
  Device* dev = so->hdev != nullptr ? FindDevice(so->hdev) : nullptr;
  if (dev == nullptr || !dev->hasPalette) return fallback;
  // An indexed device palette fits a surface whose pixels can address it.
  const PaletteDesc& p = dev->palette;
  ULONG bpp = BitsPerPixel(so->iBitmapFormat);
  if (p.mode == PAL_INDEXED) {
    // A 4-bit surface takes at most 1 << 4 = 16 colours, so a device palette of 256 falls back to
    // the format's default. Testing bpp > 8 first also keeps the shift in range.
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
  // NewHandle adds 4 before it returns, so the first handle of the process is 0x10004.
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
    // A surface carries its own copy of the PDEV, which would go stale without this.
    if (entry.second->so.hdev == hdev) entry.second->so.dhpdev = dhpdev;
  }
  return TRUE;
}

QZHOST_API BOOL QzHostSetDeviceDriver(HDEV hdev, const DRVFN* pdrvfn, ULONG count) {
  // A NULL table with count 0 is valid and clears the device's functions.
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
  // Replaces the whole table with a copy, so the caller's array need not outlive the call.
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
  // With no default palette, or an unknown handle, the old colours stay in dev->palette but this
  // flag keeps SurfacePalette from using them.
  dev->hasPalette = pal != nullptr;
  if (pal != nullptr) dev->palette = pal->desc;
  return TRUE;
}

QZHOST_API BOOL QzHostDeleteDevice(HDEV hdev) {
  std::lock_guard<std::mutex> guard(EngineLock());
  // Erasing the entry frees the Device. Surfaces keep the old HDEV, and as handles are not reused,
  // SurfacePalette then finds no device and uses the format's default.
  if (GdiTables().devices.erase((uintptr_t)hdev) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
