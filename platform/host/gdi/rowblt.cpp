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

// Combines [x0, x1) of a 1-bit destination row with the source bits (aligned
// with the destination: bit x of src is the source of pixel x) where keep is
// set. src and keep may be NULL: no source, every pixel kept.
void CombineRow(uint8_t* dst, const uint8_t* src, const uint8_t* keep, LONG x0, LONG x1, ULONG rop3, uint8_t pattern) {
  const uint64_t p64 = pattern ? ~0ull : 0;
  LONG b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  auto one = [&](LONG b) {
    uint8_t m = ByteMask(b, x0, x1);
    if (keep != nullptr) m &= keep[b];
    if (m == 0) return;
    uint8_t d = dst[b];
    uint8_t r = Rop8(rop3, pattern, src != nullptr ? src[b] : 0, d);
    dst[b] = (uint8_t)((d & ~m) | (r & m));
  };
  one(b0);
  if (b1 == b0) return;
  LONG b = b0 + 1;
  // Whole bytes inside the span, eight at a time.
  for (; b + 8 <= b1; b += 8) {
    uint64_t d, s = 0, k = ~0ull;
    std::memcpy(&d, dst + b, 8);
    if (src != nullptr) std::memcpy(&s, src + b, 8);
    if (keep != nullptr) std::memcpy(&k, keep + b, 8);
    uint64_t r = Rop64(rop3, p64, s, d);
    r = (d & ~k) | (r & k);
    std::memcpy(dst + b, &r, 8);
  }
  for (; b < b1; ++b) one(b);
  one(b1);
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
  for (LONG i = 0; i < width; ++i) {
    LONG x = t.area.left + i;
    if ((x >> 3) != byte) {
      flush();
      byte = x >> 3;
    }
    LONG sx = t.cols[i];
    if (sx < 0) continue;
    ULONG raw = Read<Format>(srcRow, sx);
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    have |= bit;
    if (cache.Bit(raw)) acc |= bit;
    if (keep != nullptr && raw != t.transColor) kept |= bit;
  }
  flush();
}

using MapRowFn = void (*)(const RowTransfer&, BitCache&, const uint8_t*, uint8_t*, uint8_t*);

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
  int64_t shift = 0;
  const bool shifted =
      withSource && t.src->iBitmapFormat == BMF_1BPP && !t.transparent && ColumnShift(t, first, last, &shift);
  MapRowFn mapRow = withSource ? MapRowFor(t.src->iBitmapFormat) : nullptr;
  if (withSource && !shifted && mapRow == nullptr) return false;

  // Rows of bits aligned with the destination row, over the area's bytes.
  const LONG dstBytes = RowBytes(t.dst);
  std::vector<uint8_t> bits(withSource ? (size_t)dstBytes : 0);
  std::vector<uint8_t> keep(t.transparent ? (size_t)dstBytes : 0);
  // A source of the two colours 0 and 1 may be translated: to itself, to the
  // other one, or both to one.
  uint8_t map0 = 0, map1 = 0xFF;
  if (shifted) {
    map0 = (t.xlate->Map(0) & 1) ? 0xFF : 0;
    map1 = (t.xlate->Map(1) & 1) ? 0xFF : 0;
  }
  const uint8_t pattern = (t.brushColor & 1) ? 0xFF : 0;
  BitCache cache(t.xlate);
  // Columns without a source pixel between the first and the last one.
  bool gaps = false;
  for (LONG i = first; withSource && i < last && !gaps; ++i) gaps = t.cols[i] < 0;
  const LONG x0 = t.area.left + first, x1 = t.area.left + last;
  LONG lastSourceRow = -1;
  for (LONG y = t.area.top; y < t.area.bottom; ++y) {
    LONG sy = withSource ? t.rows[y - t.area.top] : 0;
    if (sy < 0) continue;
    uint8_t* dstRow = (uint8_t*)RowOf(t.dst, y);
    // A row repeated by a stretch is mapped once.
    if (withSource && sy != lastSourceRow) {
      const uint8_t* srcRow = RowOf(t.src, sy);
      if (shifted) {
        ShiftRow(srcRow, RowBytes(t.src), shift, x0 >> 3, (x1 - 1) >> 3, bits.data());
        if (map0 != 0 || map1 != 0xFF) {
          for (LONG b = x0 >> 3; b <= (x1 - 1) >> 3; ++b) bits[b] = (uint8_t)((bits[b] & map1) | (~bits[b] & map0));
        }
      } else {
        mapRow(t, cache, srcRow, bits.data(), t.transparent ? keep.data() : nullptr);
      }
      lastSourceRow = sy;
    }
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
          if (x < e) CombineRow(dstRow, bits.data(), t.transparent ? keep.data() : nullptr, x, e, t.rop3, pattern);
          x = e;
        }
        continue;
      }
      CombineRow(dstRow, withSource ? bits.data() : nullptr, t.transparent ? keep.data() : nullptr, a, b, t.rop3,
                 pattern);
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

bool ReferenceBlitsOnly() { return referenceOnly.load(std::memory_order_relaxed); }

bool RowBlt(const RowTransfer& t) {
  if (ReferenceBlitsOnly()) return false;
  if (t.area.left >= t.area.right || t.area.top >= t.area.bottom) return true;
  if (t.dst->iBitmapFormat == BMF_1BPP) return OneBitDestination(t);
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
