// Brush objects of the front end and the brush services: solid, dithered,
// pattern and hatch brushes, their realisation by the driver (DrvRealizeBrush,
// DrvDitherColor) and the engine's own patterns for drawing with them.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

#include <algorithm>

namespace qzhost::gdi {
namespace {

// Builds brushes against a target surface and turns them, when used, into pixels the engine can
// tile or into a realization the driver allocates. The creating calls fill a Brush and hand it to
// Register, whose table owns it until QzHostDeleteBrush. ResolveBrush serves the engine's own
// drawing and dithers a colour on first need, while BRUSHOBJ_pvGetRbrush passes the content to the
// driver, which can call back into BRUSHOBJ_pvAllocRbrush. The table is shared under EngineLock,
// which its holder cannot take a second time, so the driver is called without it.
typedef BOOL(APIENTRY* PFN_RealizeBrush)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
typedef ULONG(APIENTRY* PFN_DitherColor)(DHPDEV, ULONG, ULONG, ULONG*);

// T must be the entry point's real signature, as nothing checks the cast.
template <typename T>
T FunctionCast(PFN pfn) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(pfn));
}

// What the engine needs of a device, copied so the driver is called unlocked.
struct DeviceView {
  bool found = false;
  DHPDEV dhpdev = nullptr;
  // While this is false, info is not to be relied on; the callers test it before reading a
  // capability or a dither size.
  bool hasInfo = false;
  DEVINFO info{};
  PFN_RealizeBrush realize = nullptr;
  PFN_DitherColor dither = nullptr;
};

// A null or unknown device gives the default view, whose null entry points send callers to the
// engine's own path. Takes EngineLock itself, so the caller must not hold it.
DeviceView ViewDevice(HDEV hdev) {
  DeviceView v;
  std::lock_guard<std::mutex> guard(EngineLock());
  Device* dev = hdev != nullptr ? FindDevice(hdev) : nullptr;
  if (dev == nullptr) return v;
  v.found = true;
  v.dhpdev = dev->dhpdev;
  v.hasInfo = dev->hasInfo;
  v.info = dev->info;
  v.realize = FunctionCast<PFN_RealizeBrush>(dev->Function(INDEX_DrvRealizeBrush));
  v.dither = FunctionCast<PFN_DitherColor>(dev->Function(INDEX_DrvDitherColor));
  return v;
}

constexpr LONG kMaxPattern = 4096;

// The address of bo is both the caller's handle and the table key. It is read before the move
// empties the pointer, and it stays valid because the Brush itself does not move on the heap.
BRUSHOBJ* Register(std::unique_ptr<Brush> brush) {
  std::lock_guard<std::mutex> guard(EngineLock());
  BRUSHOBJ* out = &brush->bo;
  GdiTables().brushes[out] = std::move(brush);
  return out;
}

// The engine's own dither of a colour: ordered into two colours, else the
// nearest entry.
EnginePattern OwnDither(const PaletteDesc& pal, COLORREF rgb) {
  EnginePattern p;
  bool mono = pal.mode == PAL_INDEXED && pal.colors.size() == 2;
  // A two-colour palette gets a 16 x 16 tile, 256 pixels in all; for any other palette one pixel
  // stands for the whole colour.
  p.cx = p.cy = mono ? 16 : 1;
  for (LONG y = 0; y < p.cy; ++y) {
    for (LONG x = 0; x < p.cx; ++x) p.pixels.push_back(DitheredPixel(pal, rgb, x, y, POINTL{0, 0}));
  }
  return p;
}

EnginePattern SolidPattern(ULONG value) {
  EnginePattern p;
  p.cx = p.cy = 1;
  p.pixels.push_back(value);
  return p;
}

// The pattern a dithered colour is drawn with: the driver's DrvDitherColor
// answer when it gives one, else the engine's own.
EnginePattern DitherPattern(const SURFOBJ* target, COLORREF rgb) {
  PaletteDesc pal = SurfacePalette(target);
  DeviceView dev = ViewDevice(target->hdev);
  // A driver without DrvDitherColor, or a device whose DEVINFO was not filled in, leaves no usable
  // dither size, so the engine dithers.
  if (dev.dither == nullptr || !dev.hasInfo) return OwnDither(pal, rgb);
  LONG cx = dev.info.cxDither, cy = dev.info.cyDither;
  ULONG format = dev.info.iDitherFormat;
  ULONG bpp = BitsPerPixel(format);
  // The sizes come from the driver, so they are bounded before they size a buffer; a format
  // without a known pixel width is turned away here too.
  if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256 || bpp == 0) return OwnDither(pal, rgb);
  // The driver writes cxDither x cyDither pixels of iDitherFormat, rows 32-bit
  // aligned; the buffer is zeroed so a short answer reads as index 0.
  LONG rowBytes = (LONG)(((ULONG)cx * bpp + 31) / 32 * 4);
  // For example, 10 pixels of 4 bits are 40 bits, rounded up to two 32-bit words or 8 bytes a row;
  // 8 such rows take 64 / 4 + 1 = 17 words.
  std::vector<ULONG> buffer((size_t)rowBytes * (size_t)cy / 4 + 1, 0);
  ULONG r = dev.dither(dev.dhpdev, DM_DEFAULT, rgb & 0xFFFFFF, buffer.data());
  // The driver asks for a solid colour, so the buffer is ignored and one pixel of the target's
  // palette is used.
  if (r == DCR_SOLID) return SolidPattern(RgbToPixel(pal, rgb));
  if (r != DCR_DRIVER) return OwnDither(pal, rgb);
  // A surface on the stack that lends the buffer to ReadPixel; it is never registered, and its
  // positive lDelta makes row 0 the first row.
  SURFOBJ view{};
  view.sizlBitmap = SIZEL{cx, cy};
  view.pvBits = view.pvScan0 = buffer.data();
  view.lDelta = rowBytes;
  view.iBitmapFormat = format;
  EnginePattern p;
  p.cx = cx;
  p.cy = cy;
  // The dither format may differ from the target's, so each value is cut to the bits a target
  // pixel holds.
  ULONG mask = PixelMask(target->iBitmapFormat);
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) p.pixels.push_back(ReadPixel(&view, x, y) & mask);
  }
  return p;
}

// Tells whether a cell of the 8 x 8 hatch tile lies on a line; x and y run from 0 to 7, with y
// downwards. HS_FDIAGONAL falls from (0,0) to (7,7), HS_BDIAGONAL rises from (0,7) to (7,0), and
// the default draws both diagonals.
bool HatchBit(ULONG iHatch, LONG x, LONG y) {
  switch (iHatch) {
    case HS_HORIZONTAL:
      return y == 0;
    case HS_VERTICAL:
      return x == 0;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 0 || y == 0;
    default:
      return x == y || x + y == 7;
  }
}

// A top-down bitmap holding a pattern, for DrvRealizeBrush.
HSURF PatternSurface(const EnginePattern& p, ULONG format) {
  // No bits are passed in, so the engine allocates them. The caller owns the surface and must
  // release it with EngDeleteSurface.
  HSURF h = (HSURF)EngCreateBitmap(SIZEL{p.cx, p.cy}, 0, format, BMF_TOPDOWN, nullptr);
  if (h == nullptr) return nullptr;
  SURFOBJ* so = EngLockSurface(h);
  for (LONG y = 0; y < p.cy; ++y) {
    for (LONG x = 0; x < p.cx; ++x) WritePixel(so, x, y, p.At(x, y));
  }
  EngUnlockSurface(so);
  return h;
}

// The target must be a registered surface because a brush keeps only its handle and locks it again
// later. The lookup takes EngineLock, so call this without holding it.
bool ValidTarget(const SURFOBJ* so) {
  if (!IsDrawableBitmap(so)) return false;
  std::lock_guard<std::mutex> guard(EngineLock());
  return FindSurfaceObj(so) != nullptr;
}

}  // namespace

bool ResolveBrush(BRUSHOBJ* pbo, const SURFOBJ* dst, const POINTL* origin, BrushColour* out) {
  if (pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  out->origin = origin != nullptr ? *origin : POINTL{0, 0};
  // A solid brush is answered from the BRUSHOBJ alone, without a table lookup; 0xFFFFFFFF is the
  // mark for a brush that has no single colour.
  if (pbo->iSolidColor != 0xFFFFFFFF) {
    out->solid = true;
    out->color = pbo->iSolidColor & PixelMask(dst->iBitmapFormat);
    return true;
  }
  COLORREF rgb;
  HSURF target;
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    Brush* brush = FindBrush(pbo);
    // Without a stored pattern only a colour brush can go on, since its pattern can be computed
    // from rgb.
    if (brush == nullptr || (!brush->haveEngine && brush->kind != BrushKind::Color)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    if (brush->haveEngine) {
      out->solid = false;
      // The pattern is copied under the lock, so the result outlives a later deletion of the
      // brush.
      out->pattern = brush->engine;
      return true;
    }
    // These are copied out because the lock must be dropped before dithering: DitherPattern
    // reaches ViewDevice, which takes EngineLock, and a std::mutex locked twice by one thread
    // would hang or worse.
    rgb = brush->rgb;
    target = brush->target;
  }
  SURFOBJ* so = target != nullptr ? EngLockSurface(target) : nullptr;
  EnginePattern pattern = DitherPattern(so != nullptr ? so : dst, rgb);
  std::lock_guard<std::mutex> guard(EngineLock());
  // The brush is looked up again, as it may have been deleted or given a pattern by another thread
  // while the lock was free. The first stored pattern stays, and this call still returns the one
  // it computed.
  Brush* brush = FindBrush(pbo);
  if (brush != nullptr && !brush->haveEngine) {
    brush->engine = pattern;
    brush->haveEngine = true;
  }
  out->solid = false;
  out->pattern = std::move(pattern);
  return true;
}

}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// The pixel value and the colour are stored as given, without a check that they agree: drawing
// uses iSolidColor, while BRUSHOBJ_ulGetBrushColor reports rgb.
QZHOST_API BRUSHOBJ* QzHostCreateSolidBrush(ULONG iSolidColor, COLORREF rgb) {
  auto brush = std::make_unique<Brush>();
  brush->bo.iSolidColor = iSolidColor;
  brush->rgb = rgb & 0xFFFFFF;
  return Register(std::move(brush));
}

QZHOST_API BRUSHOBJ* QzHostCreateColorBrush(SURFOBJ* psoTarget, COLORREF rgb) {
  if (!ValidTarget(psoTarget)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The top byte of a COLORREF carries flags, not colour; it must go before the equality test
  // against PixelToRgb below.
  rgb &= 0xFFFFFF;
  PaletteDesc pal = SurfacePalette(psoTarget);
  DeviceView dev = ViewDevice(psoTarget->hdev);
  auto brush = std::make_unique<Brush>();
  brush->kind = BrushKind::Color;
  brush->rgb = rgb;
  brush->target = psoTarget->hsurf;
  brush->targetFormat = psoTarget->iBitmapFormat;
  ULONG index = RgbToPixel(pal, rgb);
  // The colour is exact if it survives the trip to a pixel and back. Grey 0x808080 on a black and
  // white palette returns as one of those two, so on a device that dithers the brush is left
  // non-solid and ResolveBrush computes its pattern later.
  bool exact = PixelToRgb(pal, index) == rgb;
  bool dithers = dev.hasInfo && (dev.info.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) != 0;
  brush->bo.iSolidColor = (exact || !dithers) ? index : 0xFFFFFFFF;
  return Register(std::move(brush));
}

QZHOST_API BRUSHOBJ* QzHostCreatePatternBrush(SURFOBJ* psoTarget, SURFOBJ* psoPattern, XLATEOBJ* pxlo) {
  if (!ValidTarget(psoTarget) || !IsDrawableBitmap(psoPattern) || psoPattern->sizlBitmap.cx > kMaxPattern ||
      psoPattern->sizlBitmap.cy > kMaxPattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The pixels are copied into the target's format now, so the brush does not depend on the
  // pattern surface or the translation afterwards.
  EnginePattern p;
  p.cx = psoPattern->sizlBitmap.cx;
  p.cy = psoPattern->sizlBitmap.cy;
  ULONG mask = PixelMask(psoTarget->iBitmapFormat);
  for (LONG y = 0; y < p.cy; ++y) {
    for (LONG x = 0; x < p.cx; ++x) {
      ULONG v = ReadPixel(psoPattern, x, y);
      // Without a translation the pattern's values are taken to be target pixels already.
      p.pixels.push_back((pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, v) : v) & mask);
    }
  }
  // The driver is given this surface and the engine draws from p. It is made before the brush is
  // registered, so a failure leaves nothing in the table.
  HSURF copy = PatternSurface(p, psoTarget->iBitmapFormat);
  if (copy == nullptr) return nullptr;
  auto brush = std::make_unique<Brush>();
  brush->kind = BrushKind::Pattern;
  brush->bo.iSolidColor = 0xFFFFFFFF;
  brush->target = psoTarget->hsurf;
  brush->targetFormat = psoTarget->iBitmapFormat;
  brush->engine = std::move(p);
  brush->haveEngine = true;
  brush->pattern = copy;
  brush->iHatch = 0xFFFFFFFF;
  return Register(std::move(brush));
}

QZHOST_API BRUSHOBJ* QzHostCreateHatchBrush(SURFOBJ* psoTarget, ULONG iHatch, COLORREF rgbFore, COLORREF rgbBack) {
  if (!ValidTarget(psoTarget) || iHatch >= HS_DDI_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PaletteDesc pal = SurfacePalette(psoTarget);
  ULONG fore = RgbToPixel(pal, rgbFore & 0xFFFFFF), back = RgbToPixel(pal, rgbBack & 0xFFFFFF);
  EnginePattern lines;  // the 1-bit hatch the driver sees: 1 where a line is
  // The same tile in target pixels, for the engine; foreground records which cells are lines,
  // which the colours cannot tell when fore and back map to one pixel.
  EnginePattern p;
  lines.cx = lines.cy = p.cx = p.cy = 8;
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      bool on = HatchBit(iHatch, x, y);
      lines.pixels.push_back(on ? 1 : 0);
      p.pixels.push_back(on ? fore : back);
      p.foreground.push_back(on ? 1 : 0);
    }
  }
  HSURF hatch = PatternSurface(lines, BMF_1BPP);
  if (hatch == nullptr) return nullptr;
  auto brush = std::make_unique<Brush>();
  brush->kind = BrushKind::Hatch;
  brush->bo.iSolidColor = 0xFFFFFFFF;
  brush->rgb = rgbFore & 0xFFFFFF;
  brush->target = psoTarget->hsurf;
  brush->targetFormat = psoTarget->iBitmapFormat;
  brush->iHatch = iHatch;
  brush->engine = std::move(p);
  brush->haveEngine = true;
  brush->pattern = hatch;
  return Register(std::move(brush));
}

QZHOST_API VOID QzHostDeleteBrush(BRUSHOBJ* pbo) {
  HSURF pattern = nullptr;
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    auto& brushes = GdiTables().brushes;
    auto it = brushes.find(pbo);
    if (it == brushes.end()) return;
    // The handle is taken out before erase destroys the Brush; the surface is then deleted with
    // the lock released.
    pattern = it->second->pattern;
    brushes.erase(it);
  }
  if (pattern != nullptr) EngDeleteSurface(pattern);
}

QZHOST_API PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Brush* brush = FindBrush(pbo);
  // A realization is between 1 byte and 1 << 24 bytes, that is 16 MiB.
  if (brush == nullptr || cj == 0 || cj > (1u << 24)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The realization belongs to the brush and goes with it.
  brush->realized.assign(cj, 0);
  // pvRbrush points into the brush's own vector, so a second allocation can make the earlier
  // pointer invalid.
  pbo->pvRbrush = brush->realized.data();
  return pbo->pvRbrush;
}

QZHOST_API PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  BrushKind kind;
  COLORREF rgb;
  HSURF target, pattern;
  ULONG iHatch;
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    Brush* brush = FindBrush(pbo);
    if (brush == nullptr || pbo->pvRbrush != nullptr) return pbo->pvRbrush;
    // A brush the driver refused once stays unrealized, as in GDI.
    if (brush->realizeTried || brush->target == nullptr) return nullptr;
    // Set before the driver runs, so if DrvRealizeBrush asks for the realization of the same brush
    // it gets the current pointer instead of starting another round.
    brush->realizeTried = true;
    kind = brush->kind;
    rgb = brush->rgb;
    target = brush->target;
    pattern = brush->pattern;
    iHatch = brush->iHatch;
  }
  SURFOBJ* pso = EngLockSurface(target);
  if (pso == nullptr) return nullptr;
  DeviceView dev = ViewDevice(pso->hdev);
  if (dev.realize == nullptr) return nullptr;
  PaletteDesc pal = SurfacePalette(pso);
  BOOL ok = FALSE;
  // The colour travels in the low 24 bits of the hatch argument, beside the RB_DITHERCOLOR flag,
  // and no pattern surface is passed.
  if (kind == BrushKind::Color && dev.hasInfo && (dev.info.flGraphicsCaps & GCAPS_DITHERONREALIZE)) {
    // The driver dithers the colour itself.
    ok = dev.realize(pbo, pso, nullptr, nullptr, nullptr, RB_DITHERCOLOR | (rgb & 0xFFFFFF));
  } else {
    HSURF temporary = nullptr;
    XLATEOBJ* xlo = nullptr;
    if (kind == BrushKind::Color) {
      BrushColour colour;
      if (pbo->iSolidColor != 0xFFFFFFFF) {
        // A colour with a pixel value of its own still reaches the driver as a pattern, one of 1 x
        // 1.
        colour.pattern = SolidPattern(pbo->iSolidColor);
      } else if (!ResolveBrush(pbo, pso, nullptr, &colour)) {
        return nullptr;
      }
      temporary = PatternSurface(colour.pattern, pso->iBitmapFormat);
      pattern = temporary;
      // Hatch brushes hold values below HS_DDI_MAX, so this tells the driver that the pattern is
      // no hatch.
      iHatch = 0xFFFFFFFF;
    }
    SURFOBJ* psoPattern = pattern != nullptr ? EngLockSurface(pattern) : nullptr;
    if (psoPattern != nullptr) {
      // Colour and pattern brushes already hold target pixels, so source and target palettes are
      // the same; only a hatch needs a palette of its own.
      PaletteDesc src = pal;
      if (kind == BrushKind::Hatch) {
        // The hatch's 0 bits are the background colour, its 1 bits the lines.
        std::lock_guard<std::mutex> guard(EngineLock());
        Brush* brush = FindBrush(pbo);
        src.mode = PAL_INDEXED;
        src.colors = {0, 0};
        // 64 pixels are the 8 x 8 tile. Every hatch has cells on and off its lines, so the loop
        // fills both palette entries.
        if (brush != nullptr && brush->engine.pixels.size() == 64) {
          for (size_t i = 0; i < 64; ++i) {
            src.colors[brush->engine.foreground[i] ? 1 : 0] = PixelToRgb(pal, brush->engine.pixels[i]);
          }
        }
      }
      xlo = MakeXlate(src, pal);
      // EngineLock is free again here, as it must be: BRUSHOBJ_pvAllocRbrush, which the driver
      // calls to store its result, takes it.
      ok = dev.realize(pbo, pso, psoPattern, nullptr, xlo, iHatch);
      QzHostDeleteXlate(xlo);
    }
    if (temporary != nullptr) EngDeleteSurface(temporary);
  }
  // Success alone is not enough: the pointer is what BRUSHOBJ_pvAllocRbrush stored, and stays null
  // if the driver allocated nothing.
  return ok ? pbo->pvRbrush : nullptr;
}

QZHOST_API ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Brush* brush = FindBrush(pbo);
  if (brush == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  return brush->rgb;
}

}  // extern "C"
