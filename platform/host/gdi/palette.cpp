// Palettes and the colour translation objects built from them.
#include "gdi/gdi_internal.h"

#include "platform/kernel.h"

namespace qzhost::gdi {
namespace {

// Decides whether a translation can be the identity. Indexed palettes must match in length, order
// and value; bitfield palettes must match in their three masks; for the remaining modes the mode
// alone fixes the pixel layout, so equal modes are enough.
bool SameColours(const PaletteDesc& a, const PaletteDesc& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == PAL_INDEXED) return a.colors == b.colors;
  if (a.mode == PAL_BITFIELDS) return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
  return true;
}

}  // namespace

// Builds the translation outside the lock from copies of both descriptions, so later changes to a
// palette or its deletion do not affect it. It takes EngineLock itself to register the result, and
// that mutex is not recursive, so callers must have released it. The table of translations owns
// the object until QzHostDeleteXlate.
XLATEOBJ* MakeXlate(const PaletteDesc& src, const PaletteDesc& dst) {
  auto x = std::make_unique<Xlate>();
  x->src = src;
  x->dst = dst;
  XLATEOBJ& xo = x->xo;
  xo.iSrcType = (USHORT)src.mode;
  xo.iDstType = (USHORT)dst.mode;
  // Has to be settled first, since both the table fill and the monochrome test below read this
  // flag.
  if (SameColours(src, dst)) xo.flXlate |= XO_TRIVIAL;
  if (src.mode == PAL_INDEXED) {
    x->table.resize(src.colors.size());
    for (size_t i = 0; i < src.colors.size(); ++i) {
      // A trivial translation gets an identity table rather than a colour search. With duplicate
      // colours the search would return the first match: in {0, 0xFF, 0xFF} index 2 would become
      // 1.
      x->table[i] = (xo.flXlate & XO_TRIVIAL) ? (ULONG)i : RgbToPixel(dst, src.colors[i]);
    }
    xo.flXlate |= XO_TABLE;
    xo.cEntries = (ULONG)x->table.size();
    // Points into the vector's storage, so the table must not be resized once this is set.
    xo.pulXlate = x->table.data();
  }
  if (dst.mode == PAL_INDEXED && dst.colors.size() == 2 && !(xo.flXlate & XO_TRIVIAL)) xo.flXlate |= XO_TO_MONO;

  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  xo.iUniq = (ULONG)t.NewHandle();
  // Taken before the move, which empties x. Moving the unique_ptr leaves the Xlate where it is on
  // the heap, so this address stays valid and serves as the lookup key.
  XLATEOBJ* out = &x->xo;
  t.xlates[out] = std::move(x);
  return out;
}

namespace {

// A null pPal asks for the entry count without copying. Otherwise the copy stops at the smaller of
// the two sizes, so a 256-entry palette read with cPal 16 returns 16. Palettes that are not
// indexed report 0.
ULONG CopyPaletteEntries(const PaletteDesc& pal, ULONG cPal, ULONG* pPal) {
  if (pal.mode != PAL_INDEXED) return 0;
  ULONG n = (ULONG)pal.colors.size();
  if (pPal == nullptr) return n;
  if (cPal < n) n = cPal;
  for (ULONG i = 0; i < n; ++i) pPal[i] = pal.colors[i];
  return n;
}

// Follows the same null-means-count convention as CopyPaletteEntries, with a fixed count of three
// masks in the order red, green, blue.
ULONG CopyMasks(const PaletteDesc& pal, ULONG cPal, ULONG* pPal) {
  if (pal.mode != PAL_BITFIELDS) return 0;
  if (pPal == nullptr) return 3;
  ULONG n = cPal < 3 ? cPal : 3;
  for (ULONG i = 0; i < n; ++i) pPal[i] = pal.masks[i];
  return n;
}

}  // namespace
}  // namespace qzhost::gdi

using namespace qzhost::gdi;

extern "C" {

// The palette is filled while still private to this call, so the lock is needed just for handing
// out the handle and storing it. On an early return the unique_ptr frees the unfinished object.
QZHOST_API HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                              FLONG flBlue) {
  auto pal = std::make_unique<Palette>();
  PaletteDesc& d = pal->desc;
  d.mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      // An indexed palette needs at least one entry, and 65536 is the largest accepted size.
      if (cColors == 0 || cColors > 65536) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      d.colors.assign(cColors, 0);
      if (pulColors != nullptr) {
        // The top byte is cleared so that SameColours, which compares whole values, is not misled
        // by flag bits. Without pulColors the entries stay black.
        for (ULONG i = 0; i < cColors; ++i) d.colors[i] = pulColors[i] & 0xFFFFFF;
      }
      break;
    case PAL_BITFIELDS:
      if (flRed == 0 || flGreen == 0 || flBlue == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      d.masks[0] = flRed;
      d.masks[1] = flGreen;
      d.masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  std::lock_guard<std::mutex> guard(EngineLock());
  auto& t = GdiTables();
  uintptr_t h = t.NewHandle();
  t.palettes[h] = std::move(pal);
  return (HPALETTE)h;
}

// Translations made from this palette hold their own copies and keep working. Erasing a handle
// that is not in the table removes nothing and is reported as an invalid handle.
QZHOST_API BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  std::lock_guard<std::mutex> guard(EngineLock());
  if (GdiTables().palettes.erase((uintptr_t)hpal) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

QZHOST_API XLATEOBJ* QzHostCreateXlate(HPALETTE hpalSrc, HPALETTE hpalDst) {
  // The descriptions are copied out within the inner scope so that the lock is released before
  // MakeXlate takes the same mutex; calling it with the lock held would deadlock.
  PaletteDesc src, dst;
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    Palette* s = FindPalette(hpalSrc);
    Palette* d = FindPalette(hpalDst);
    if (s == nullptr || d == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    src = s->desc;
    dst = d->desc;
  }
  return MakeXlate(src, dst);
}

// Makes a translation for a source known by its bitmap format rather than by a palette handle. The
// format's default palette is the starting point, and caller colours replace it for depths up to 8
// bits.
QZHOST_API XLATEOBJ* QzHostCreateXlateFromFormat(ULONG iSrcFormat, ULONG cColors, const ULONG* pulColors,
                                                 HPALETTE hpalDst) {
  ULONG bpp = BitsPerPixel(iSrcFormat);
  if (bpp == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PaletteDesc src = DefaultPaletteForFormat(iSrcFormat);
  if (bpp <= 8 && pulColors != nullptr && cColors > 0) {
    // Entries beyond what the depth can address are dropped: 20 colours at 4 bpp become 16. A
    // shorter list stays short, and in a table lookup the pixel values past its end translate to
    // 0.
    ULONG n = cColors < (1u << bpp) ? cColors : (1u << bpp);
    src.colors.assign(pulColors, pulColors + n);
    for (ULONG& c : src.colors) c &= 0xFFFFFF;
  }
  PaletteDesc dst;
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    Palette* d = FindPalette(hpalDst);
    if (d == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    dst = d->desc;
  }
  return MakeXlate(src, dst);
}

// Frees the object together with the table behind pulXlate, so neither pointer may be used
// afterwards. A pointer that is not registered erases nothing.
QZHOST_API VOID QzHostDeleteXlate(XLATEOBJ* pxlo) {
  std::lock_guard<std::mutex> guard(EngineLock());
  GdiTables().xlates.erase(pxlo);
}

// Translates one pixel value by the cheapest route that applies: unchanged, through the table, or
// through RGB. A null object means no translation; an unknown one yields 0xFFFFFFFF with the last
// error set.
QZHOST_API ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (pxlo == nullptr) return iColor;
  std::lock_guard<std::mutex> guard(EngineLock());
  Xlate* x = FindXlate(pxlo);
  if (x == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFF;
  }
  if (x->xo.flXlate & XO_TRIVIAL) return iColor;
  // A table exists for indexed sources. An index past its end gives 0 instead of reading outside
  // the vector.
  if (!x->table.empty()) return iColor < x->table.size() ? x->table[iColor] : 0;
  // Direct-colour sources have too many values for a table, so the pixel is converted to RGB and
  // then matched to the destination each time.
  return RgbToPixel(x->dst, PixelToRgb(x->src, iColor));
}

QZHOST_API ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  std::lock_guard<std::mutex> guard(EngineLock());
  Xlate* x = FindXlate(pxlo);
  if (x == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  switch (iPal) {
    case XO_SRCPALETTE:
      return CopyPaletteEntries(x->src, cPal, pPal);
    // Both destination requests are answered from the same stored description.
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE:
      return CopyPaletteEntries(x->dst, cPal, pPal);
    case XO_SRCBITFIELDS:
      return CopyMasks(x->src, cPal, pPal);
    case XO_DESTBITFIELDS:
      return CopyMasks(x->dst, cPal, pPal);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

}  // extern "C"
