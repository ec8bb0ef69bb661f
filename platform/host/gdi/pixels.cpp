// Pixel access, rectangles and colour conversion shared by the drawing code.
#include "gdi/gdi_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qzhost::gdi {

// Returns the raw pixel value, which PixelToRgb can turn into a colour. The coordinates are not
// checked, so callers must already have clipped them to the surface.
ULONG ReadPixel(const SURFOBJ* so, LONG x, LONG y) {
  // lDelta is signed, so a surface whose rows run upwards in memory works with the same formula.
  // Widening y first keeps the product from overflowing 32 bits.
  const uint8_t* row = (const uint8_t*)so->pvScan0 + (ptrdiff_t)y * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
      // Even x is the high half of the byte, odd x the low half.
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP: {
      const uint8_t* p = row + (ptrdiff_t)x * 2;
      // Assembled byte by byte with the lowest first, which needs no alignment and does not depend
      // on the byte order of the host.
      return (ULONG)p[0] | ((ULONG)p[1] << 8);
    }
    case BMF_24BPP: {
      const uint8_t* p = row + (ptrdiff_t)x * 3;
      return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16);
    }
    case BMF_32BPP: {
      const uint8_t* p = row + (ptrdiff_t)x * 4;
      return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16) | ((ULONG)p[3] << 24);
    }
    default:
      return 0;
  }
}

// The counterpart of ReadPixel, with the same layout and the same need for clipped coordinates.
// Value bits above the pixel depth are dropped, and an unknown format writes nothing.
void WritePixel(SURFOBJ* so, LONG x, LONG y, ULONG value) {
  uint8_t* row = (uint8_t*)so->pvScan0 + (ptrdiff_t)y * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      // For x = 10 this is 0x20 in byte 1. The other seven bits belong to neighbouring pixels and
      // must be kept.
      uint8_t bit = (uint8_t)(0x80 >> (x & 7));
      if (value & 1)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= (uint8_t)~bit;
      return;
    }
    case BMF_4BPP: {
      uint8_t& b = row[x >> 1];
      // Rewrites one half of the byte and keeps the other, which is the neighbouring pixel.
      b = (x & 1) ? (uint8_t)((b & 0xF0) | (value & 0x0F)) : (uint8_t)((b & 0x0F) | ((value & 0x0F) << 4));
      return;
    }
    case BMF_8BPP:
      row[x] = (uint8_t)value;
      return;
    case BMF_16BPP: {
      uint8_t* p = row + (ptrdiff_t)x * 2;
      p[0] = (uint8_t)value;
      p[1] = (uint8_t)(value >> 8);
      return;
    }
    case BMF_24BPP: {
      uint8_t* p = row + (ptrdiff_t)x * 3;
      p[0] = (uint8_t)value;
      p[1] = (uint8_t)(value >> 8);
      p[2] = (uint8_t)(value >> 16);
      return;
    }
    case BMF_32BPP: {
      uint8_t* p = row + (ptrdiff_t)x * 4;
      p[0] = (uint8_t)value;
      p[1] = (uint8_t)(value >> 8);
      p[2] = (uint8_t)(value >> 16);
      p[3] = (uint8_t)(value >> 24);
      return;
    }
    default:
      return;
  }
}

// Right and bottom are exclusive, so rectangles that merely touch do not intersect: one ending at
// 10 and one starting at 10 return false. The result is built in a local, so out may be one of the
// inputs, as DrawArea does, and it is left alone when there is no overlap.
bool IntersectRect(const RECTL& a, const RECTL& b, RECTL* out) {
  RECTL r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

// Reduces a clip to plain rectangles cut to bounds, in the clip's own order; an empty list means
// nothing may be painted. A complex clip is read under EngineLock, so the caller must not hold it.
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& bounds) {
  std::vector<RECTL> out;
  RECTL r;
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    // Intersecting bounds with itself is a test that drops an empty rectangle.
    if (IntersectRect(bounds, bounds, &r)) out.push_back(r);
    return out;
  }
  if (pco->iDComplexity == DC_RECT) {
    if (IntersectRect(pco->rclBounds, bounds, &r)) out.push_back(r);
    return out;
  }
  // The engine reads its own clip objects directly, so a driver that is
  // enumerating the same clip when it hands a call back keeps its place.
  {
    std::lock_guard<std::mutex> guard(EngineLock());
    Clip* clip = FindClip(pco);
    // A complex clip that is not registered yields no rectangles, so nothing is painted rather
    // than painting unclipped.
    if (clip == nullptr) return out;
    for (const RECTL& c : clip->rects) {
      if (IntersectRect(c, bounds, &r)) out.push_back(r);
    }
  }
  return out;
}

// Red is in the low byte. The weights add up to 100, so white stays at 255, and the 50 rounds to
// nearest: pure red gives (7650 + 50) / 100 = 77.
ULONG Luminance(ULONG rgb) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return (r * 30 + g * 59 + b * 11 + 50) / 100;
}

namespace {

// Position of the lowest set bit, 10 for 0x7C00. A zero mask gives 32, which is not a valid shift
// count, so the channel functions below return before calling this for one.
int MaskShift(ULONG mask) {
  int s = 0;
  while (s < 32 && !(mask & (1u << s))) ++s;
  return s;
}

// Counts the unbroken run of ones from the lowest set bit, 5 for 0x03E0.
int MaskBits(ULONG mask) {
  int n = 0;
  for (ULONG m = mask >> MaskShift(mask); m & 1; m >>= 1) ++n;
  return n;
}

// Scales a channel of any width to 0..255 so that its maximum becomes 255. With 5 bits, 16 gives
// (16 * 255 + 15) / 31 = 132, where the added half of the divisor rounds.
ULONG ExtractChannel(ULONG pixel, ULONG mask) {
  if (mask == 0) return 0;
  int bits = MaskBits(mask);
  ULONG v = (pixel & mask) >> MaskShift(mask);
  // Wider channels keep their top 8 bits.
  if (bits >= 8) return v >> (bits - 8);
  ULONG max = (1u << bits) - 1;
  return (v * 255 + max / 2) / max;
}

// The reverse of ExtractChannel. With 5 bits, 132 gives (132 * 31 + 127) / 255 = 16, the value it
// came from.
ULONG InsertChannel(ULONG value8, ULONG mask) {
  if (mask == 0) return 0;
  int bits = MaskBits(mask);
  ULONG v = bits >= 8 ? (value8 << (bits - 8)) : (value8 * ((1u << bits) - 1) + 127) / 255;
  return (v << MaskShift(mask)) & mask;
}

}  // namespace

// Converts a raw pixel to a colour with red in the low byte, the order used throughout the colour
// code here. An index past the end of the palette reads as black.
ULONG PixelToRgb(const PaletteDesc& pal, ULONG pixel) {
  switch (pal.mode) {
    case PAL_INDEXED:
      return pixel < pal.colors.size() ? (pal.colors[pixel] & 0xFFFFFF) : 0;
    case PAL_RGB:
      return pixel & 0xFFFFFF;
    case PAL_BITFIELDS:
      return ExtractChannel(pixel, pal.masks[0]) | (ExtractChannel(pixel, pal.masks[1]) << 8) |
             (ExtractChannel(pixel, pal.masks[2]) << 16);
    case PAL_BGR:
    default:
      // Swaps the outer bytes and keeps green: 0x112233 becomes 0x332211.
      return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
  }
}

// Finds the pixel value that represents a colour. Direct modes compute it, while indexed ones
// search the palette, so the cost there grows with its size.
ULONG RgbToPixel(const PaletteDesc& pal, ULONG rgb) {
  rgb &= 0xFFFFFF;
  switch (pal.mode) {
    case PAL_INDEXED: {
      if (pal.colors.empty()) return 0;
      if (pal.colors.size() == 2) {
        // Two colours: the entry nearest in brightness, as GDI maps colour to
        // monochrome.
        LONG l = (LONG)Luminance(rgb);
        LONG d0 = std::abs(l - (LONG)Luminance(pal.colors[0]));
        LONG d1 = std::abs(l - (LONG)Luminance(pal.colors[1]));
        // Equal distances choose entry 0.
        return d1 < d0 ? 1 : 0;
      }
      ULONG best = 0;
      int64_t bestDist = INT64_MAX;
      for (size_t i = 0; i < pal.colors.size(); ++i) {
        ULONG c = pal.colors[i];
        int64_t dr = (int64_t)(c & 0xFF) - (rgb & 0xFF);
        int64_t dg = (int64_t)((c >> 8) & 0xFF) - ((rgb >> 8) & 0xFF);
        int64_t db = (int64_t)((c >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
        int64_t dist = dr * dr + dg * dg + db * db;
        // Compares squared distance over the three channels. The strict test keeps the lowest
        // index among equals, and an exact match ends the search early.
        if (dist < bestDist) {
          bestDist = dist;
          best = (ULONG)i;
          if (dist == 0) break;
        }
      }
      return best;
    }
    case PAL_RGB:
      return rgb;
    case PAL_BITFIELDS:
      return InsertChannel(rgb & 0xFF, pal.masks[0]) | InsertChannel((rgb >> 8) & 0xFF, pal.masks[1]) |
             InsertChannel((rgb >> 16) & 0xFF, pal.masks[2]);
    case PAL_BGR:
    default:
      return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
}

// Supplies the colours of a surface that comes without a palette of its own. Formats not listed,
// including 24 and 32 bpp, are treated as blue-first direct colour.
PaletteDesc DefaultPaletteForFormat(ULONG iFormat) {
  PaletteDesc pal;
  switch (iFormat) {
    case BMF_1BPP:
      pal.mode = PAL_INDEXED;
      pal.colors = {0x000000, 0xFFFFFF};
      break;
    case BMF_4BPP: {
      // The 16 colours of the standard VGA palette.
      static const ULONG vga[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                                    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
      pal.mode = PAL_INDEXED;
      pal.colors.assign(vga, vga + 16);
      break;
    }
    case BMF_8BPP:
      // A gray ramp: what a printer's 8-bit surface means.
      pal.mode = PAL_INDEXED;
      // The index repeated in the three channels makes it equal to its gray level: 128 gives
      // 0x808080.
      for (ULONG i = 0; i < 256; ++i) pal.colors.push_back(i * 0x010101);
      break;
    case BMF_16BPP:
      pal.mode = PAL_BITFIELDS;
      // Five bits per channel with red highest; the top bit of the pixel is unused.
      pal.masks[0] = 0x7C00;
      pal.masks[1] = 0x03E0;
      pal.masks[2] = 0x001F;
      break;
    default:
      pal.mode = PAL_BGR;
      break;
  }
  return pal;
}

}  // namespace qzhost::gdi
