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
#include <string>
#include <vector>

namespace qzhost::gdi {

// The engine's tables are shared by every module of the process.
std::mutex& EngineLock();

// A palette as the colour translation sees it.
struct PaletteDesc {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;   // PAL_INDEXED: red in the low byte
  ULONG masks[3] = {0, 0, 0};  // PAL_BITFIELDS: red, green, blue
};

struct Device {
  DHPDEV dhpdev = nullptr;
  std::vector<DRVFN> drvfn;  // the driver's DDI table
  bool hasInfo = false;
  DEVINFO info{};
  bool hasPalette = false;
  PaletteDesc palette;  // of DEVINFO.hpalDefault

  PFN Function(ULONG index) const {
    for (const DRVFN& f : drvfn) {
      if (f.iFunc == index) return f.pfn;
    }
    return nullptr;
  }
};

struct Surface {
  SURFOBJ so{};  // first: EngLockSurface hands out its address
  uint8_t* ownBits = nullptr;
  FLONG hooks = 0;
  bool banding = false;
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

// A brush pattern as the engine draws it: pixel values of the target format,
// tiled from the brush origin.
struct EnginePattern {
  LONG cx = 0;
  LONG cy = 0;
  std::vector<ULONG> pixels;        // cx * cy, row by row
  std::vector<uint8_t> foreground;  // empty, or 1 where a hatch line is

  ULONG At(LONG x, LONG y) const { return pixels[(size_t)y * (size_t)cx + (size_t)x]; }
};

enum class BrushKind { Solid, Color, Pattern, Hatch };

struct Brush {
  BRUSHOBJ bo{};  // first
  COLORREF rgb = 0;
  std::vector<uint8_t> realized;  // the driver's realization (pvRbrush)
  BrushKind kind = BrushKind::Solid;
  HSURF target = nullptr;  // the surface the brush was made for
  ULONG targetFormat = 0;
  ULONG iHatch = 0;
  bool haveEngine = false;  // engine is made
  EnginePattern engine;     // what the engine tiles when iSolidColor is 0xFFFFFFFF
  HSURF pattern = nullptr;  // the pattern handed to DrvRealizeBrush
  bool realizeTried = false;
};

// A path of figures in FIX coordinates.
struct Path {
  PATHOBJ po{};  // first
  struct Figure {
    std::vector<POINTFIX> points;
    FLONG flags = 0;  // PD_CLOSEFIGURE, PD_BEZIERS
  };
  std::vector<Figure> figures;
  size_t next = 0;  // the running enumeration
};

// A string of glyphs without bits.
struct String {
  STROBJ so{};  // first
  std::u16string text;
  std::vector<GLYPHPOS> glyphs;
  ULONG batches = 1;  // STROBJ_bEnum hands the glyphs out in this many pieces
  size_t next = 0;    // the running enumeration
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
  std::map<const PATHOBJ*, std::unique_ptr<Path>> paths;
  std::map<const STROBJ*, std::unique_ptr<String>> strings;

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
Path* FindPath(const PATHOBJ* ppo);
String* FindString(const STROBJ* pstro);

// Bits per pixel of a BMF_* format; 0 for formats without a pixel layout.
ULONG BitsPerPixel(ULONG iFormat);

// The palette a bitmap of a format has when nobody says otherwise.
PaletteDesc DefaultPaletteForFormat(ULONG iFormat);

// A translation object of the engine from one palette to another (takes
// EngineLock itself); delete with QzHostDeleteXlate.
XLATEOBJ* MakeXlate(const PaletteDesc& src, const PaletteDesc& dst);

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

// The palette a surface's pixels mean: its device's palette when the format
// fits it, else the format's default.
PaletteDesc SurfacePalette(const SURFOBJ* so);

// ---------------------------------------------------------------- drawing helpers

// The colour translation of one transfer, resolved once.
struct Translator {
  bool identity = true;
  std::vector<ULONG> table;
  PaletteDesc src;
  PaletteDesc dst;

  ULONG Map(ULONG v) const {
    if (identity) return v;
    if (!table.empty()) return v < table.size() ? table[v] : 0;
    return RgbToPixel(dst, PixelToRgb(src, v));
  }
};

struct BrushColour;

// A transfer the row path may draw: for every column and row of area the
// source pixel it takes (negative: none, the destination stays), one ROP3
// without a mask, and a solid brush or none.
struct RowTransfer {
  SURFOBJ* dst = nullptr;
  const SURFOBJ* src = nullptr;  // NULL when the ROP has no source
  const Translator* xlate = nullptr;
  RECTL area{};
  const std::vector<RECTL>* rects = nullptr;  // the clip's rectangles inside area
  const LONG* cols = nullptr;                 // area.right - area.left entries
  const LONG* rows = nullptr;                 // area.bottom - area.top entries
  ULONG rop3 = 0xCC;
  ULONG brushColor = 0;                // the solid brush's pixel value
  const BrushColour* brush = nullptr;  // a patterned brush instead (NULL: brushColor)
  bool transparent = false;            // source pixels equal to transColor are left out
  ULONG transColor = 0;
  // HALFTONE: every pixel is the average of the source span from its column's
  // and row's entry of cols and rows to the one of colsEnd and rowsEnd,
  // adjusted by ca and dithered from htOrigin.
  bool halftone = false;
  const LONG* colsEnd = nullptr;
  const LONG* rowsEnd = nullptr;
  const COLORADJUSTMENT* ca = nullptr;
  POINTL htOrigin = {0, 0};
};

// Draws a transfer a row and a machine word at a time where the formats allow
// it (1-bit destinations, same-format copies); FALSE when the call needs the
// per-pixel path, which stays the reference for every case.
bool RowBlt(const RowTransfer& t);

// TRUE while the row path is switched off (tests compare both paths).
bool ReferenceBlitsOnly();

// The brush of one drawing call, resolved to pixel values of the destination.
struct BrushColour {
  bool solid = true;
  ULONG color = 0;
  EnginePattern pattern;
  POINTL origin = {0, 0};

  ULONG At(LONG x, LONG y) const;
  // TRUE when the pattern pixel is a hatch line (or the brush has no hatch).
  bool Foreground(LONG x, LONG y) const;
};

// Resolves a brush for drawing into dst: a solid colour index, or the
// engine's pattern (realising a dithered colour through the driver). FALSE
// with ERROR_INVALID_PARAMETER when the brush cannot be drawn.
bool ResolveBrush(BRUSHOBJ* pbo, const SURFOBJ* dst, const POINTL* origin, BrushColour* out);

// Bitwise ternary raster operation of pattern, source and destination.
ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d);
bool RopUsesSource(ULONG rop3);
bool RopUsesPattern(ULONG rop3);
bool RopUsesDest(ULONG rop3);
// The ROP3 of a binary raster operation R2_BLACK .. R2_WHITE; FALSE otherwise.
bool Rop2ToRop3(ULONG rop2, ULONG* rop3);
// All-ones mask of the pixel width of a format.
ULONG PixelMask(ULONG iFormat);

// The 16 x 16 ordered-dither threshold (0..255) at a pixel.
ULONG DitherThreshold(LONG x, LONG y);

// COLORADJUSTMENT applied to one RGB colour (reference black and white,
// contrast, brightness, negative); NULL or an invalid record changes nothing.
ULONG AdjustColour(const COLORADJUSTMENT* ca, ULONG rgb);

// An RGB colour as a pixel of a palette; into two colours it is dithered
// ordered from origin, into more the nearest entry.
ULONG DitheredPixel(const PaletteDesc& pal, ULONG rgb, LONG x, LONG y, POINTL origin);

// DitheredPixel into a palette of two colours, a row at a time.
struct MonoDither {
  ULONG light = 1;  // the pixel value of the lighter colour
  POINTL origin = {0, 0};
  // Pixels [x0, x1) of row y into a 1-bit row (bit x of bits is pixel x;
  // the other bits of the first and last byte are left undefined); lum[i] is
  // the luminance of the colour at x0 + i.
  void Row(const uint8_t* lum, LONG x0, LONG x1, LONG y, uint8_t* bits) const;
};
// FALSE when the palette is not one of two colours.
bool MakeMonoDither(const PaletteDesc& pal, POINTL origin, MonoDither* out);

// AdjustColour as a table per channel, made once per call: each channel's
// result depends on that channel alone.
class ColourAdjuster {
 public:
  explicit ColourAdjuster(const COLORADJUSTMENT* ca);
  ULONG Apply(ULONG rgb) const {
    return (ULONG)lut_[rgb & 0xFF] | ((ULONG)lut_[(rgb >> 8) & 0xFF] << 8) | ((ULONG)lut_[(rgb >> 16) & 0xFF] << 16);
  }

 private:
  uint8_t lut_[256];
};

// What is done to [x0, x1) of a 1-bit destination row: the ROP3 of the
// pattern, source and destination bits, where fore is clear ropBack instead;
// only where keep is set. Every row is aligned with the destination (bit x is
// pixel x); NULL: no source (0), every pixel kept, the pattern is
// patternFill, every pixel foreground.
struct BitRowOps {
  ULONG rop3 = 0xCC;
  ULONG ropBack = 0xCC;
  const uint8_t* src = nullptr;
  const uint8_t* keep = nullptr;
  const uint8_t* pattern = nullptr;
  uint8_t patternFill = 0;
  const uint8_t* fore = nullptr;
};
void CombineBits(uint8_t* dstRow, LONG x0, LONG x1, const BitRowOps& ops);

// Pixels a shape covers, inside a fixed area of the surface: per row, spans
// of [x0, x1).
class Coverage {
 public:
  struct Span {
    LONG x0;
    LONG x1;
  };
  explicit Coverage(const RECTL& area);
  const RECTL& Area() const { return area_; }
  bool Empty() const { return area_.left >= area_.right || area_.top >= area_.bottom; }
  // Adds [x0, x1) of row y, cut to the area.
  void SetSpan(LONG y, int64_t x0, int64_t x1);
  // The row's spans, sorted and merged; y inside the area.
  const std::vector<Span>& Row(LONG y) const;

 private:
  RECTL area_;
  mutable std::vector<std::vector<Span>> rows_;
};

// A figure flattened to pixel coordinates (1.0 = one pixel).
struct PointD {
  double x;
  double y;
};
struct Polyline {
  std::vector<PointD> points;
  bool closed = false;
};

// The figures of a path, Bezier curves flattened to lines. FALSE when the
// path object is not one of the engine's.
bool FlattenPath(PATHOBJ* ppo, std::vector<Polyline>* out);

// Fills polygons into coverage: pixel (x, y) is inside when its centre
// (x + 0.5, y + 0.5) is, by the alternate or winding rule.
void FillPolygons(const std::vector<Polyline>& polys, bool winding, Coverage* cov);
// A one-pixel line from (x0, y0) to (x1, y1) without its last pixel.
void CosmeticLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Coverage* cov);
// A wide line of the figures with round ends and joins, or square or butt ends.
void WideLines(const std::vector<Polyline>& lines, double width, ULONG endCap, Coverage* cov);

// Paints the covered pixels inside the clip with the brush and the mix
// (foreground R2 in the low byte, background R2 for hatch gaps in the next).
// FALSE with ERROR_INVALID_PARAMETER for an invalid mix.
bool PaintCoverage(SURFOBJ* dst, CLIPOBJ* pco, const Coverage& cov, const BrushColour& brush, MIX mix);

// PaintCoverage's row path: the covered pixels of a 1-bit destination inside
// rects painted a span and a machine word at a time. FALSE when the call
// needs the per-pixel path.
bool PaintSpans(SURFOBJ* dst, const std::vector<RECTL>& rects, const Coverage& cov, const BrushColour& brush,
                ULONG ropFore, ULONG ropBack);

// The area a drawing call may touch: bounds cut to the surface and the clip's
// bounds; FALSE when nothing is left.
bool DrawArea(const SURFOBJ* dst, CLIPOBJ* pco, const RECTL& bounds, RECTL* area);

}  // namespace qzhost::gdi
