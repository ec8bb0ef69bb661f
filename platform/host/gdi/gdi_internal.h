// Records of the host GDI engine (not exported). Each public object record
// (SURFOBJ, XLATEOBJ, CLIPOBJ, BRUSHOBJ) is the first member of a larger host
// record, so the pointer the driver gets is also the host record's address.
#pragma once

#include "platform/ddi.h"
#include "platform/host_gdi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qzhost::gdi {

// The engine's tables are shared by every module of the process.
std::mutex& EngineLock();

struct Device {
  DHPDEV dhpdev = nullptr;
};

struct Surface {
  SURFOBJ so{};  // first: EngLockSurface hands out its address
  uint8_t* ownBits = nullptr;
  FLONG hooks = 0;
  bool banding = false;
};

// A palette as the colour translation sees it.
struct PaletteDesc {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;   // PAL_INDEXED: red in the low byte
  ULONG masks[3] = {0, 0, 0};  // PAL_BITFIELDS: red, green, blue
};

struct Palette {
  PaletteDesc desc;
};

struct Xlate {
  XLATEOBJ xo{};  // first
  PaletteDesc src;
  PaletteDesc dst;
  std::vector<ULONG> table;  // source index -> destination index
};

struct Clip {
  CLIPOBJ co{};  // first
  std::vector<RECTL> rects;
  std::vector<RECTL> order;  // the rectangles in the order of the running enumeration
  size_t next = 0;
};

struct Brush {
  BRUSHOBJ bo{};  // first
  COLORREF rgb = 0;
  std::vector<uint8_t> realized;
};

// The live objects. Handles are never reused, so a stale handle is refused
// instead of reaching a newer object.
struct Tables {
  uintptr_t nextHandle = 0x10000;
  std::map<uintptr_t, std::unique_ptr<Device>> devices;
  std::map<uintptr_t, std::unique_ptr<Surface>> surfaces;
  std::map<const SURFOBJ*, Surface*> surfaceObjs;
  std::map<uintptr_t, std::unique_ptr<Palette>> palettes;
  std::map<const XLATEOBJ*, std::unique_ptr<Xlate>> xlates;
  std::map<const CLIPOBJ*, std::unique_ptr<Clip>> clips;
  std::map<const BRUSHOBJ*, std::unique_ptr<Brush>> brushes;

  uintptr_t NewHandle() {
    nextHandle += 4;
    return nextHandle;
  }
};

// Only under EngineLock.
Tables& GdiTables();

// Lookups under EngineLock; NULL for a handle or pointer that is not live.
Device* FindDevice(HDEV hdev);
Surface* FindSurface(HSURF hsurf);
Surface* FindSurfaceObj(const SURFOBJ* pso);
Palette* FindPalette(HPALETTE hpal);
Xlate* FindXlate(const XLATEOBJ* pxlo);
Clip* FindClip(const CLIPOBJ* pco);
Brush* FindBrush(const BRUSHOBJ* pbo);

// Bits per pixel of a BMF_* format; 0 for formats without a pixel layout.
ULONG BitsPerPixel(ULONG iFormat);

// The palette a bitmap of a format has when nobody says otherwise.
PaletteDesc DefaultPaletteForFormat(ULONG iFormat);

// Colour translation: a source pixel value to RGB (red in the low byte), and
// RGB to the nearest destination pixel value.
ULONG PixelToRgb(const PaletteDesc& pal, ULONG pixel);
ULONG RgbToPixel(const PaletteDesc& pal, ULONG rgb);
// Luminance 0..255 of an RGB value (red in the low byte).
ULONG Luminance(ULONG rgb);

// Pixel access of a bitmap SURFOBJ; the caller keeps x and y inside the bitmap.
ULONG ReadPixel(const SURFOBJ* so, LONG x, LONG y);
void WritePixel(SURFOBJ* so, LONG x, LONG y, ULONG value);

// TRUE when the SURFOBJ is an engine bitmap with a pixel layout we can draw.
bool IsDrawableBitmap(const SURFOBJ* so);

// The rectangles a drawing call may touch: the clip object's rectangles cut
// to bounds, or bounds itself for no clip / DC_TRIVIAL.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& bounds);

// Intersection of two well-ordered rectangles; FALSE when empty.
bool IntersectRect(const RECTL& a, const RECTL& b, RECTL* out);

}  // namespace qzhost::gdi
