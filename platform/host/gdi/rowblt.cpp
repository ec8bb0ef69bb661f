// The row path of the engine's transfers: what print jobs draw, a row and a
// machine word at a time. A 1-bit destination takes every ROP3 with no brush
// or a solid one, from no source, a 1-bit source at any bit offset (shifted a
// byte at a time) or any other format through the translation a row at a
// time; a same-format copy of whole bytes per pixel is a row copy. Stretches
// and clips come in as the column and row maps the caller made, so the row
// path reads and writes exactly the pixels the per-pixel path does.
#include "gdi/gdi_internal.h"

#include <atomic>
#include <cstring>

namespace qzhost::gdi {
namespace {

std::atomic<bool> referenceOnly{false};

// The eight-bit ROP3 on 64 pixels of 1 bit; the common ones directly.
inline uint64_t Rop64(ULONG rop3, uint64_t p, uint64_t s, uint64_t d) {
  switch (rop3) {
    case 0x00:  // BLACKNESS
      return 0;
    case 0xFF:  // WHITENESS
      return ~0ull;
    case 0xCC:  // SRCCOPY
      return s;
    case 0x33:  // NOTSRCCOPY
      return ~s;
    case 0x88:  // SRCAND
      return s & d;
    case 0xEE:  // SRCPAINT
      return s | d;
    case 0x66:  // SRCINVERT
      return s ^ d;
    case 0xF0:  // PATCOPY
      return p;
    case 0x55:  // DSTINVERT
      return ~d;
    case 0xAA:  // the destination itself
      return d;
    default:
      return ApplyRop3(rop3, (ULONG)p, (ULONG)s, (ULONG)d) |
             ((uint64_t)ApplyRop3(rop3, (ULONG)(p >> 32), (ULONG)(s >> 32), (ULONG)(d >> 32)) << 32);
  }
}

inline uint8_t Rop8(ULONG rop3, uint8_t p, uint8_t s, uint8_t d) { return (uint8_t)Rop64(rop3, p, s, d); }

// Bits [x0, x1) of a row of 1-bit pixels as a mask of its byte b.
inline uint8_t ByteMask(LONG b, LONG x0, LONG x1) {
  LONG lo = std::max<LONG>(x0 - b * 8, 0), hi = std::min<LONG>(x1 - b * 8, 8);
  return (uint8_t)((0xFF >> lo) & (0xFF << (8 - hi)));
}

// The bytes [b0, b1] of a 1-bit row whose bit x is source bit x + shift of
// srcRow (srcBytes long; bits outside it are 0).
void ShiftRow(const uint8_t* srcRow, LONG srcBytes, int64_t shift, LONG b0, LONG b1, uint8_t* out) {
  const int64_t byteShift = shift >> 3;  // floor, also for a negative shift
  const int bit = (int)(shift & 7);
  auto at = [&](int64_t i) -> unsigned { return (i >= 0 && i < srcBytes) ? srcRow[i] : 0u; };
  LONG b = b0;
  // The middle, where both source bytes lie inside the row, without checks.
  int64_t safeFrom = std::max<int64_t>(b0, -byteShift);
  int64_t safeTo = std::min<int64_t>(b1, (int64_t)srcBytes - 2 - byteShift);
  for (; b < safeFrom && b <= b1; ++b) {
    out[b] = (uint8_t)((at(b + byteShift) << bit) | (at(b + byteShift + 1) >> (8 - bit)));
  }
  if (bit == 0) {
    if (b <= safeTo) {
      std::memcpy(out + b, srcRow + b + byteShift, (size_t)(safeTo - b + 1));
      b = (LONG)safeTo + 1;
    }
  } else {
    // Eight bytes at a time from nine source bytes, read as one big-endian
    // word and the byte after it.
    for (; b + 7 <= safeTo; b += 8) {
      uint64_t w;
      std::memcpy(&w, srcRow + b + byteShift, 8);
      w = __builtin_bswap64(w);
      w = (w << bit) | (srcRow[b + byteShift + 8] >> (8 - bit));
      w = __builtin_bswap64(w);
      std::memcpy(out + b, &w, 8);
    }
    for (; b <= safeTo; ++b) {
      out[b] = (uint8_t)((srcRow[b + byteShift] << bit) | (srcRow[b + byteShift + 1] >> (8 - bit)));
    }
  }
  for (; b <= b1; ++b) out[b] = (uint8_t)((at(b + byteShift) << bit) | (at(b + byteShift + 1) >> (8 - bit)));
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The low bits of a brush's pattern pixels, and where its hatch lines are, as
// 1-bit rows aligned with the destination over bytes [b0, b1]: a row of the
// pattern is laid out once and kept.
class PatternBits {
 public:
  PatternBits(const BrushColour* brush, LONG b0, LONG b1, LONG rowBytes)
      : brush_(brush), b0_(b0), b1_(b1), rowBytes_(rowBytes) {
    if (brush_ == nullptr || brush_->solid) return;
    const EnginePattern& p = brush_->pattern;
    hatch_ = !p.foreground.empty();
    // Very tall patterns of wide rows are laid out again for every row.
    keepRows_ = (size_t)p.cy * (size_t)rowBytes_ <= (4u << 20);
    size_t rows = keepRows_ ? (size_t)p.cy : 1;
    pattern_.assign(rows * (size_t)rowBytes_, 0);
    if (hatch_) fore_.assign(rows * (size_t)rowBytes_, 0);
    made_.assign(rows, false);
  }
  bool Solid() const { return brush_ == nullptr || brush_->solid; }
  bool Hatch() const { return hatch_; }
  // The rows of destination row y; NULL for a solid brush (or, for fore, a
  // brush without hatch lines).
  void Row(LONG y, const uint8_t** pattern, const uint8_t** fore) {
    *pattern = *fore = nullptr;
    if (Solid()) return;
    const EnginePattern& p = brush_->pattern;
    LONG py = (LONG)Mod((int64_t)y - brush_->origin.y, p.cy);
    size_t slot = keepRows_ ? (size_t)py : 0;
    uint8_t* pat = pattern_.data() + slot * (size_t)rowBytes_;
    uint8_t* fg = hatch_ ? fore_.data() + slot * (size_t)rowBytes_ : nullptr;
    if (!keepRows_ || !made_[slot]) {
      const ULONG* pixels = p.pixels.data() + (size_t)py * (size_t)p.cx;
      const uint8_t* lines = hatch_ ? p.foreground.data() + (size_t)py * (size_t)p.cx : nullptr;
      LONG px = (LONG)Mod((int64_t)b0_ * 8 - brush_->origin.x, p.cx);
      for (LONG b = b0_; b <= b1_; ++b) {
        uint8_t pb = 0, fb = 0;
        for (int k = 0; k < 8; ++k) {
          pb = (uint8_t)((pb << 1) | (pixels[px] & 1));
          if (hatch_) fb = (uint8_t)((fb << 1) | (lines[px] != 0 ? 1 : 0));
          if (++px == p.cx) px = 0;
        }
        pat[b] = pb;
        if (hatch_) fg[b] = fb;
      }
      made_[slot] = true;
    }
    *pattern = pat;
    *fore = fg;
  }

 private:
  static int64_t Mod(int64_t v, int64_t n) {
    int64_t r = v % n;
    return r < 0 ? r + n : r;
  }
  const BrushColour* brush_;
  LONG b0_, b1_, rowBytes_;
  bool hatch_ = false;
  bool keepRows_ = true;
  std::vector<uint8_t> pattern_, fore_;
  std::vector<bool> made_;
};

inline const uint8_t* RowOf(const SURFOBJ* so, LONG y) {
  return (const uint8_t*)so->pvScan0 + (ptrdiff_t)y * so->lDelta;
}

inline LONG RowBytes(const SURFOBJ* so) { return so->lDelta < 0 ? -so->lDelta : so->lDelta; }

// Source pixel value of one format at column x of a row.
template <ULONG Format>
inline ULONG Read(const uint8_t* row, LONG x) {
  if constexpr (Format == BMF_1BPP) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  if constexpr (Format == BMF_4BPP) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
  if constexpr (Format == BMF_8BPP) return row[x];
  if constexpr (Format == BMF_16BPP) return (ULONG)row[2 * x] | ((ULONG)row[2 * x + 1] << 8);
  if constexpr (Format == BMF_24BPP) {
    const uint8_t* p = row + (ptrdiff_t)x * 3;
    return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16);
  }
  if constexpr (Format == BMF_32BPP) {
    const uint8_t* p = row + (ptrdiff_t)x * 4;
    return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16) | ((ULONG)p[3] << 24);
  }
  return 0;
}

// The translation of raw source pixels to 1 bit, remembered per value: a
// label or a picture has far fewer colours than pixels.
class BitCache {
 public:
  explicit BitCache(const Translator* xlate) : xlate_(xlate) {}
  uint8_t Bit(ULONG raw) {
    Entry& e = entries_[(raw * 2654435761u) >> (32 - kBits)];
    if (!e.valid || e.raw != raw) e = {raw, (uint8_t)(xlate_->Map(raw) & 1), true};
    return e.bit;
  }

 private:
  static constexpr int kBits = 10;
  struct Entry {
    ULONG raw = 0;
    uint8_t bit = 0;
    bool valid = false;
  };
  const Translator* xlate_;
  Entry entries_[1 << kBits];
};

// One source row through the columns' map and the translation into 1-bit
// destination bits (and, for a transparent transfer, the kept bits); a byte
// of the destination is put together before it is stored.
template <ULONG Format>
void MapRow(const RowTransfer& t, BitCache& cache, const uint8_t* srcRow, uint8_t* bits, uint8_t* keep) {
  const LONG width = t.area.right - t.area.left;
  LONG byte = t.area.left >> 3;
  uint8_t have = 0, acc = 0, kept = 0;
  auto flush = [&]() {
    bits[byte] = (uint8_t)((bits[byte] & ~have) | acc);
    if (keep != nullptr) keep[byte] = (uint8_t)((keep[byte] & ~have) | kept);
    have = acc = kept = 0;
  };
  // A column repeated by a stretch takes the value of the one before.
  LONG lastSx = -1;
  ULONG raw = 0;
  bool on = false;
  for (LONG i = 0; i < width; ++i) {
    LONG x = t.area.left + i;
    if ((x >> 3) != byte) {
      flush();
      byte = x >> 3;
    }
    LONG sx = t.cols[i];
    if (sx < 0) continue;
    if (sx != lastSx) {
      raw = Read<Format>(srcRow, sx);
      on = cache.Bit(raw) != 0;
      lastSx = sx;
    }
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    have |= bit;
    if (on) acc |= bit;
    if (keep != nullptr && raw != t.transColor) kept |= bit;
  }
  flush();
}

using MapRowFn = void (*)(const RowTransfer&, BitCache&, const uint8_t*, uint8_t*, uint8_t*);

// MapRow for columns [x0, x1) that take source pixels x + shift one after
// the other, without transparency: the source is read in order and a run of
// one value is translated once.
template <ULONG Format>
void MapRun(BitCache& cache, const uint8_t* srcRow, int64_t shift, LONG x0, LONG x1, uint8_t* bits) {
  LONG sx = (LONG)(x0 + shift);
  ULONG lastRaw = Read<Format>(srcRow, sx);
  unsigned lastBit = cache.Bit(lastRaw);
  LONG x = x0;
  while (x < x1) {
    LONG b = x >> 3;
    LONG end = std::min<LONG>(x1, (b + 1) * 8);
    unsigned acc = 0;
    uint8_t have = ByteMask(b, x, end);
    for (; x < end; ++x, ++sx) {
      ULONG raw = Read<Format>(srcRow, sx);
      if (raw != lastRaw) {
        lastRaw = raw;
        lastBit = cache.Bit(raw);
      }
      acc |= lastBit << (7 - (x & 7));
    }
    bits[b] = (uint8_t)((bits[b] & ~have) | acc);
  }
}

using MapRunFn = void (*)(BitCache&, const uint8_t*, int64_t, LONG, LONG, uint8_t*);

// The two-colour translation of a direct-colour source (blue in the first
// byte of a pixel), as RgbToPixel makes it: the nearest colour in brightness,
// a table over the 256 luminances.
struct LumaBits {
  uint8_t bit[256];
  static bool Make(const Translator& xlate, ULONG srcFormat, LumaBits* out) {
    if (xlate.identity || !xlate.table.empty() || xlate.src.mode != PAL_BGR || xlate.dst.mode != PAL_INDEXED ||
        xlate.dst.colors.size() != 2 || (srcFormat != BMF_24BPP && srcFormat != BMF_32BPP)) {
      return false;
    }
    for (ULONG l = 0; l < 256; ++l) out->bit[l] = (uint8_t)(xlate.Map(RgbToPixel(xlate.src, l * 0x010101)) & 1);
    return true;
  }
};

// Luminance() by the weighted sum of its channels, without the division.
struct LuminanceByWeight {
  uint8_t of[255 * 100 + 1];
  LuminanceByWeight() {
    for (unsigned w = 0; w <= 255 * 100; ++w) of[w] = (uint8_t)((w + 50) / 100);
  }
};

// MapRun for a direct-colour source of bytes per pixel through LumaBits.
template <int Bytes>
void MapLuma(const LumaBits& luma, const uint8_t* srcRow, int64_t shift, LONG x0, LONG x1, uint8_t* bits) {
  static const LuminanceByWeight weights;
  // The bit of the pixel at p: Luminance() of red p[2], green p[1], blue p[0].
  auto bit = [&](const uint8_t* p) -> unsigned {
    return luma.bit[weights.of[(unsigned)p[2] * 30 + (unsigned)p[1] * 59 + (unsigned)p[0] * 11]];
  };
  const uint8_t* p = srcRow + (x0 + shift) * Bytes;
  LONG x = x0;
  while (x < x1) {
    LONG b = x >> 3;
    LONG end = std::min<LONG>(x1, (b + 1) * 8);
    if (end - x == 8) {
      // A whole byte of eight pixels.
      unsigned acc = 0;
      for (int k = 0; k < 8; ++k) acc |= bit(p + k * Bytes) << (7 - k);
      bits[b] = (uint8_t)acc;
      x += 8;
      p += 8 * Bytes;
      continue;
    }
    unsigned acc = 0;
    uint8_t have = ByteMask(b, x, end);
    for (; x < end; ++x, p += Bytes) acc |= bit(p) << (7 - (x & 7));
    bits[b] = (uint8_t)((bits[b] & ~have) | acc);
  }
}

MapRunFn MapRunFor(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return MapRun<BMF_1BPP>;
    case BMF_4BPP:
      return MapRun<BMF_4BPP>;
    case BMF_8BPP:
      return MapRun<BMF_8BPP>;
    case BMF_16BPP:
      return MapRun<BMF_16BPP>;
    case BMF_24BPP:
      return MapRun<BMF_24BPP>;
    case BMF_32BPP:
      return MapRun<BMF_32BPP>;
    default:
      return nullptr;
  }
}

MapRowFn MapRowFor(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return MapRow<BMF_1BPP>;
    case BMF_4BPP:
      return MapRow<BMF_4BPP>;
    case BMF_8BPP:
      return MapRow<BMF_8BPP>;
    case BMF_16BPP:
      return MapRow<BMF_16BPP>;
    case BMF_24BPP:
      return MapRow<BMF_24BPP>;
    case BMF_32BPP:
      return MapRow<BMF_32BPP>;
    default:
      return nullptr;
  }
}

// The constant offset of source to destination columns when every column of
// the area has a source pixel and they follow each other; FALSE otherwise.
bool ColumnShift(const RowTransfer& t, LONG from, LONG to, int64_t* shift) {
  if (from >= to) return false;
  int64_t s = (int64_t)t.cols[from] - (t.area.left + from);
  for (LONG i = from; i < to; ++i) {
    if (t.cols[i] < 0 || (int64_t)t.cols[i] - (t.area.left + i) != s) return false;
  }
  *shift = s;
  return true;
}

// The luminance of every column's halftone sample for one source row span:
// the average colour of the span, adjusted. Columns that repeat the span
// before them (an enlargement) take its value.
void HalftoneSamples(const RowTransfer& t, const ColourAdjuster& adjust, LONG first, LONG last, LONG r0, LONG r1,
                     uint8_t* lum) {
  ULONG lastRgb = 0;
  uint8_t lastLum = (uint8_t)Luminance(adjust.Apply(0));
  for (LONG i = first; i < last; ++i) {
    LONG c0 = t.cols[i], c1 = t.colsEnd[i];
    if (c0 < 0) continue;
    if (i > first && t.cols[i - 1] == c0 && t.colsEnd[i - 1] == c1) {
      lum[i] = lum[i - 1];
      continue;
    }
    if (c1 - c0 == 1 && r1 - r0 == 1) {
      // A span of one pixel is its own average; a run of one colour is
      // adjusted once.
      ULONG rgb = PixelToRgb(t.xlate->src, ReadPixel(t.src, c0, r0));
      if (rgb != lastRgb) {
        lastRgb = rgb;
        lastLum = (uint8_t)Luminance(adjust.Apply(rgb));
      }
      lum[i] = lastLum;
      continue;
    }
    uint64_t r = 0, g = 0, b = 0, n = 0;
    for (LONG sy = r0; sy < r1; ++sy) {
      for (LONG sx = c0; sx < c1; ++sx) {
        ULONG rgb = PixelToRgb(t.xlate->src, ReadPixel(t.src, sx, sy));
        r += rgb & 0xFF;
        g += (rgb >> 8) & 0xFF;
        b += (rgb >> 16) & 0xFF;
        ++n;
      }
    }
    ULONG rgb = (ULONG)((r + n / 2) / n) | ((ULONG)((g + n / 2) / n) << 8) | ((ULONG)((b + n / 2) / n) << 16);
    lum[i] = (uint8_t)Luminance(adjust.Apply(rgb));
  }
}

bool OneBitDestination(const RowTransfer& t) {
  const LONG width = t.area.right - t.area.left;
  const bool withSource = t.src != nullptr;
  // The columns that have a source pixel: the first and one past the last.
  LONG first = 0, last = width;
  if (withSource) {
    while (first < width && t.cols[first] < 0) ++first;
    while (last > first && t.cols[last - 1] < 0) --last;
    if (first == last) return true;
  }
  MonoDither dither;
  if (t.halftone && (!withSource || t.transparent || !MakeMonoDither(t.xlate->dst, t.htOrigin, &dither))) return false;
  int64_t shift = 0;
  const bool shifted = withSource && !t.halftone && t.src->iBitmapFormat == BMF_1BPP && !t.transparent &&
                       ColumnShift(t, first, last, &shift);
  MapRowFn mapRow = withSource ? MapRowFor(t.src->iBitmapFormat) : nullptr;
  if (withSource && !shifted && mapRow == nullptr) return false;
  int64_t runShift = 0;
  MapRunFn mapRun = withSource && !shifted && !t.halftone && !t.transparent && ColumnShift(t, first, last, &runShift)
                        ? MapRunFor(t.src->iBitmapFormat)
                        : nullptr;
  LumaBits luma;
  const bool useLuma = mapRun != nullptr && LumaBits::Make(*t.xlate, t.src->iBitmapFormat, &luma);

  // Rows of bits aligned with the destination row, over the area's bytes.
  const LONG dstBytes = RowBytes(t.dst);
  std::vector<uint8_t> bits(withSource ? (size_t)dstBytes : 0);
  std::vector<uint8_t> keep(t.transparent ? (size_t)dstBytes : 0);
  std::vector<uint8_t> lum(t.halftone ? (size_t)width : 0);
  const ColourAdjuster adjust(t.halftone ? t.ca : nullptr);
  // A source of the two colours 0 and 1 may be translated: to itself, to the
  // other one, or both to one.
  uint8_t map0 = 0, map1 = 0xFF;
  if (shifted) {
    map0 = (t.xlate->Map(0) & 1) ? 0xFF : 0;
    map1 = (t.xlate->Map(1) & 1) ? 0xFF : 0;
  }
  PatternBits brush(t.brush, t.area.left >> 3, (t.area.right - 1) >> 3, dstBytes);
  BitRowOps ops;
  ops.rop3 = ops.ropBack = t.rop3;
  ops.src = withSource ? bits.data() : nullptr;
  ops.keep = t.transparent ? keep.data() : nullptr;
  ops.patternFill = (t.brushColor & 1) ? 0xFF : 0;
  BitCache cache(t.xlate);
  // Columns without a source pixel between the first and the last one.
  bool gaps = false;
  for (LONG i = first; withSource && i < last && !gaps; ++i) gaps = t.cols[i] < 0;
  const LONG x0 = t.area.left + first, x1 = t.area.left + last;
  LONG lastSourceRow = -1, lastSpanEnd = -1;
  for (LONG y = t.area.top; y < t.area.bottom; ++y) {
    LONG sy = withSource ? t.rows[y - t.area.top] : 0;
    if (sy < 0) continue;
    uint8_t* dstRow = (uint8_t*)RowOf(t.dst, y);
    if (t.halftone) {
      // The samples are made once per source span; the dither differs by row.
      LONG end = t.rowsEnd[y - t.area.top];
      if (sy != lastSourceRow || end != lastSpanEnd) {
        HalftoneSamples(t, adjust, first, last, sy, end, lum.data());
        lastSourceRow = sy;
        lastSpanEnd = end;
      }
      dither.Row(lum.data() + first, x0, x1, y, bits.data());
    } else if (withSource && sy != lastSourceRow) {
      // A row repeated by a stretch is mapped once.
      const uint8_t* srcRow = RowOf(t.src, sy);
      if (shifted) {
        ShiftRow(srcRow, RowBytes(t.src), shift, x0 >> 3, (x1 - 1) >> 3, bits.data());
        if (map0 != 0 || map1 != 0xFF) {
          for (LONG b = x0 >> 3; b <= (x1 - 1) >> 3; ++b) bits[b] = (uint8_t)((bits[b] & map1) | (~bits[b] & map0));
        }
      } else if (useLuma) {
        if (t.src->iBitmapFormat == BMF_24BPP) {
          MapLuma<3>(luma, srcRow, runShift, x0, x1, bits.data());
        } else {
          MapLuma<4>(luma, srcRow, runShift, x0, x1, bits.data());
        }
      } else if (mapRun != nullptr) {
        mapRun(cache, srcRow, runShift, x0, x1, bits.data());
      } else {
        mapRow(t, cache, srcRow, bits.data(), t.transparent ? keep.data() : nullptr);
      }
      lastSourceRow = sy;
    }
    const uint8_t* unusedFore;
    brush.Row(y, &ops.pattern, &unusedFore);
    for (const RECTL& r : *t.rects) {
      if (y < r.top || y >= r.bottom) continue;
      LONG a = std::max(r.left, x0), b = std::min(r.right, x1);
      if (a >= b) continue;
      if (gaps) {
        // Columns without a source pixel inside the span stay as they are.
        for (LONG x = a; x < b;) {
          while (x < b && t.cols[x - t.area.left] < 0) ++x;
          LONG e = x;
          while (e < b && t.cols[e - t.area.left] >= 0) ++e;
          if (x < e) CombineBits(dstRow, x, e, ops);
          x = e;
        }
        continue;
      }
      CombineBits(dstRow, a, b, ops);
    }
  }
  return true;
}

// A same-format SRCCOPY of whole bytes per pixel without translation.
bool RowCopy(const RowTransfer& t) {
  const ULONG bpp = BitsPerPixel(t.dst->iBitmapFormat);
  const LONG width = t.area.right - t.area.left;
  int64_t shift;
  if (!ColumnShift(t, 0, width, &shift)) return false;
  const size_t pixelBytes = bpp / 8;
  for (LONG y = t.area.top; y < t.area.bottom; ++y) {
    LONG sy = t.rows[y - t.area.top];
    if (sy < 0) continue;
    uint8_t* dstRow = (uint8_t*)RowOf(t.dst, y);
    const uint8_t* srcRow = RowOf(t.src, sy);
    for (const RECTL& r : *t.rects) {
      if (y < r.top || y >= r.bottom) continue;
      LONG a = std::max(r.left, t.area.left), b = std::min(r.right, t.area.right);
      if (a >= b) continue;
      std::memmove(dstRow + (size_t)a * pixelBytes, srcRow + (size_t)(a + shift) * pixelBytes,
                   (size_t)(b - a) * pixelBytes);
    }
  }
  return true;
}

}  // namespace

void CombineBits(uint8_t* dst, LONG x0, LONG x1, const BitRowOps& o) {
  if (x0 >= x1) return;
  auto combine = [&](uint64_t p, uint64_t s, uint64_t d, uint64_t f) {
    uint64_t r = Rop64(o.rop3, p, s, d);
    if (o.fore != nullptr && o.ropBack != o.rop3) r = (r & f) | (Rop64(o.ropBack, p, s, d) & ~f);
    return r;
  };
  const uint64_t fill = o.patternFill ? ~0ull : 0;
  LONG b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  auto one = [&](LONG b) {
    uint8_t m = ByteMask(b, x0, x1);
    if (o.keep != nullptr) m &= o.keep[b];
    if (m == 0) return;
    uint8_t d = dst[b];
    uint8_t r = (uint8_t)combine(o.pattern != nullptr ? o.pattern[b] : o.patternFill, o.src != nullptr ? o.src[b] : 0,
                                 d, o.fore != nullptr ? o.fore[b] : 0xFF);
    dst[b] = (uint8_t)((d & ~m) | (r & m));
  };
  one(b0);
  if (b1 == b0) return;
  LONG b = b0 + 1;
  // Whole bytes inside the span, eight at a time.
  for (; b + 8 <= b1; b += 8) {
    uint64_t d = Load64(dst + b);
    uint64_t s = o.src != nullptr ? Load64(o.src + b) : 0;
    uint64_t k = o.keep != nullptr ? Load64(o.keep + b) : ~0ull;
    uint64_t p = o.pattern != nullptr ? Load64(o.pattern + b) : fill;
    uint64_t f = o.fore != nullptr ? Load64(o.fore + b) : ~0ull;
    uint64_t r = combine(p, s, d, f);
    r = (d & ~k) | (r & k);
    std::memcpy(dst + b, &r, 8);
  }
  for (; b < b1; ++b) one(b);
  one(b1);
}

bool PaintSpans(SURFOBJ* dst, const std::vector<RECTL>& rects, const Coverage& cov, const BrushColour& brush,
                ULONG ropFore, ULONG ropBack) {
  if (ReferenceBlitsOnly() || dst->iBitmapFormat != BMF_1BPP) return false;
  if (cov.Empty()) return true;
  const RECTL& area = cov.Area();
  PatternBits bits(&brush, area.left >> 3, (area.right - 1) >> 3, RowBytes(dst));
  BitRowOps ops;
  ops.rop3 = ropFore;
  ops.ropBack = ropBack;
  ops.patternFill = (brush.color & 1) ? 0xFF : 0;
  // Clip rectangles in their order, as the per-pixel path paints them, so a
  // pixel two of them share is painted twice the same way.
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      const std::vector<Coverage::Span>& spans = cov.Row(y);
      if (spans.empty()) continue;
      bits.Row(y, &ops.pattern, &ops.fore);
      uint8_t* row = (uint8_t*)RowOf(dst, y);
      for (const Coverage::Span& s : spans) CombineBits(row, std::max(s.x0, r.left), std::min(s.x1, r.right), ops);
    }
  }
  return true;
}

bool ReferenceBlitsOnly() { return referenceOnly.load(std::memory_order_relaxed); }

bool RowBlt(const RowTransfer& t) {
  if (ReferenceBlitsOnly()) return false;
  if (t.area.left >= t.area.right || t.area.top >= t.area.bottom) return true;
  if (t.dst->iBitmapFormat == BMF_1BPP) return OneBitDestination(t);
  if (t.halftone || t.brush != nullptr) return false;
  const ULONG bpp = BitsPerPixel(t.dst->iBitmapFormat);
  if (t.src != nullptr && t.rop3 == 0xCC && !t.transparent && t.xlate->identity &&
      t.src->iBitmapFormat == t.dst->iBitmapFormat && bpp >= 8) {
    return RowCopy(t);
  }
  return false;
}

}  // namespace qzhost::gdi

extern "C" {

QZHOST_API VOID QzHostSetRowBlits(BOOL enable) {
  qzhost::gdi::referenceOnly.store(enable == FALSE, std::memory_order_relaxed);
}

}  // extern "C"
