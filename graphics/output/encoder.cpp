// The raster image encoder: the page bitmap leaves as ESC "GB" commands, one
// per run of byte columns with dots in a strip of up to 8 rows.
#include "graphics/output/append.h"
#include "graphics/output/encoder.h"

#include "graphics/output/blocks.h"
#include "graphics/output/packets.h"
#include "settings/text.h"

#include <cstring>

// Whole 16-byte vectors where the target has them (every x86-64 has SSE2);
// 64-bit words elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QZ_ENCODER_SSE2 1
#else
#define QZ_ENCODER_SSE2 0
#endif

namespace {

constexpr int kStripRows = 8;
// Blank byte columns that end a run; shorter gaps are sent inside it.
constexpr uint32_t kRunBreakColumns = 8;
// Covers the position and size header of the next command.
constexpr uint32_t kCommandReserve = 256;

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// True when a byte of the word is zero (exact for whether one is, not for which).
bool HasZeroByte(uint64_t v) { return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0; }

void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

void InvertBytes(uint8_t* p, size_t length) {
  size_t i = 0;
#if QZ_ENCODER_SSE2
  const __m128i ones = _mm_set1_epi8(-1);
  for (; i + 64 <= length; i += 64) {
    __m128i* at = reinterpret_cast<__m128i*>(p + i);
    const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
    const __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
    _mm_storeu_si128(at, _mm_xor_si128(a, ones));
    _mm_storeu_si128(at + 1, _mm_xor_si128(b, ones));
    _mm_storeu_si128(at + 2, _mm_xor_si128(c, ones));
    _mm_storeu_si128(at + 3, _mm_xor_si128(d, ones));
  }
#endif
  for (; i + 8 <= length; i += 8) Store64(p + i, ~Load64(p + i));
  for (; i < length; ++i) p[i] = (uint8_t)~p[i];
}

// No dot in the first length bytes of the row.
bool IsBlankRow(const uint8_t* row, size_t length) {
  size_t i = 0;
#if QZ_ENCODER_SSE2
  const __m128i* at = reinterpret_cast<const __m128i*>(row);
  __m128i any = _mm_setzero_si128();
  for (; i + 64 <= length; i += 64, at += 4) {
    const __m128i ab = _mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    const __m128i cd = _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3));
    any = _mm_or_si128(any, _mm_or_si128(ab, cd));
  }
  for (; i + 16 <= length; i += 16, ++at) any = _mm_or_si128(any, _mm_loadu_si128(at));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
  uint64_t word = 0;
  for (; i + 8 <= length; i += 8) word |= Load64(row + i);
  for (; i < length; ++i) word |= row[i];
  return word == 0;
}

struct Strip {
  PDEV* pdev;
  const uint8_t* bits;
  int32_t stride;
  int32_t row;
  int32_t rows;
  uint8_t* buffer;
  uint32_t capacity;
  uint32_t used;
  bool result;
  bool overflow;
};

void EmitRun(Strip& strip, uint32_t first, uint32_t length) {
  const uint32_t need = kStripRows * length + kCommandReserve;
  if (strip.used > 0 && strip.used + need >= strip.capacity) {
    strip.result = SendImageChunk(strip.pdev, strip.buffer, strip.used);
    strip.used = 0;
  }
  // Only a bitmap tens of thousands of pixels wide could fail this.
  if (need > strip.capacity) {
    strip.overflow = true;
    return;
  }
  strip.used += BuildImageCommand(strip.pdev, strip.buffer + strip.used, (int32_t)(first * 8), strip.row,
                                  (int32_t)length, strip.rows);
}

// One column step of the run rule: data columns extend the run (with the blank
// columns before them), the eighth blank column in a row ends it.
struct RunScanner {
  uint32_t length = 0;
  uint32_t first = 0;
  uint32_t blanks = 0;

  // `count` data columns from `column` on, after the blanks counted so far.
  void Data(uint32_t column, uint32_t count) {
    if (length == 0) {
      first = column;
      length = count;
    } else {
      length += blanks + count;
    }
    blanks = 0;
  }
  void Blank(Strip& strip) {
    if (++blanks == kRunBreakColumns) {
      if (length > 0) EmitRun(strip, first, length);
      length = 0;
      blanks = 0;
    }
  }
  // Eight columns with both kinds at once; bit i of blankBits is set when
  // column + i is blank. Blanks inside the eight never reach eight in a row,
  // so only the leading ones can end the run before it.
  void Mixed(Strip& strip, uint32_t column, unsigned blankBits) {
    uint32_t leading = 0;
    while ((blankBits >> leading) & 1u) ++leading;
    uint32_t last = 7;
    while ((blankBits >> last) & 1u) --last;
    blanks += leading;
    if (blanks >= kRunBreakColumns) {
      if (length > 0) EmitRun(strip, first, length);
      length = 0;
    }
    Data(column + leading, last - leading + 1);
    blanks = 7 - last;
  }
  // Eight blank columns at once always end a run; the count is moot without one.
  void EightBlanks(Strip& strip) {
    if (length > 0) EmitRun(strip, first, length);
    length = 0;
    blanks = 0;
  }
  void Column(Strip& strip, uint32_t column, uint8_t value) {
    if (value != 0) {
      Data(column, 1);
    } else {
      Blank(strip);
    }
  }
};

void EncodeStrip(Strip& strip, uint32_t widthBytes) {
  const uint8_t* top = strip.bits + (size_t)strip.row * (size_t)strip.stride;
  RunScanner scan;
  uint32_t j = 0;
#if QZ_ENCODER_SSE2
  for (; j + 16 <= widthBytes; j += 16) {
    __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j));
    for (int r = 1; r < strip.rows; ++r) {
      any = _mm_or_si128(any,
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + (size_t)r * (size_t)strip.stride + j)));
    }
    // One bit per blank column; each half is taken as the word loop below takes a word.
    const int blank = _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128()));
    for (uint32_t half = 0; half < 2; ++half) {
      const int bits = (blank >> (8 * half)) & 0xFF;
      const uint32_t column = j + 8 * half;
      if (bits == 0xFF) {
        scan.EightBlanks(strip);
      } else if (bits == 0) {
        scan.Data(column, 8);
      } else {
        scan.Mixed(strip, column, (unsigned)bits);
      }
    }
  }
#endif
  for (; j + 8 <= widthBytes; j += 8) {
    uint64_t word = 0;
    for (int r = 0; r < strip.rows; ++r) word |= Load64(top + (size_t)r * (size_t)strip.stride + j);
    if (word == 0) {
      scan.EightBlanks(strip);
      continue;
    }
    if (!HasZeroByte(word)) {
      scan.Data(j, 8);
      continue;
    }
    uint8_t bytes[8];
    std::memcpy(bytes, &word, sizeof bytes);
    for (uint32_t i = 0; i < 8; ++i) scan.Column(strip, j + i, bytes[i]);
  }
  for (; j < widthBytes; ++j) {
    uint8_t value = 0;
    for (int r = 0; r < strip.rows; ++r) value |= top[(size_t)r * (size_t)strip.stride + j];
    scan.Column(strip, j, value);
  }
  if (scan.length > 0) EmitRun(strip, scan.first, scan.length);
}

}  // namespace

void EmitBand(PDEV* pdev) {
  EmitTextItems(pdev);
  // GDI draws black as 0; the printer takes 1 as a dot.
  InvertBandBitmap(&pdev->Bitmap);
  SendRotation(pdev);
  FlushOutput(pdev);
  pdev->PacketType = kPacketSelfFramed;
  EncodeBandImage(pdev);
  FlushOutput(pdev);
  pdev->PacketType = kPacketData;
  ResetRotation(pdev);
}

bool EncodeBandImage(PDEV* pdev) {
  const BandBitmap& bitmap = pdev->Bitmap;
  if (bitmap.Bits == nullptr || bitmap.Width <= 0 || bitmap.Height <= 0) return true;
  const uint32_t widthBytes = ((uint32_t)bitmap.Width + 7) / 8;
  if (bitmap.BytesPerRow <= 0 || widthBytes > (uint32_t)bitmap.BytesPerRow) return false;
  if (pdev->EncoderBuffer == nullptr || pdev->EncoderSize == 0) return false;

  Strip strip{pdev, bitmap.Bits, bitmap.BytesPerRow, 0, 0, pdev->EncoderBuffer, pdev->EncoderSize, 0, true, false};
  const int32_t height = bitmap.Height;
  int32_t r = 0;
  while (r < height) {
    const uint8_t* row = bitmap.Bits + (size_t)r * (size_t)bitmap.BytesPerRow;
    if (IsBlankRow(row, widthBytes)) {
      // A blank row ends the current chunk, so chunks follow the image's blocks.
      if (strip.used > 0) {
        strip.result = SendImageChunk(pdev, strip.buffer, strip.used);
        strip.used = 0;
      }
      ++r;
      // Rows without padding lie end to end: the blank ones that follow are
      // found a strip's worth at a time.
      if (widthBytes == (uint32_t)bitmap.BytesPerRow) {
        const size_t span = (size_t)kStripRows * widthBytes;
        while (r + kStripRows <= height && IsBlankRow(bitmap.Bits + (size_t)r * widthBytes, span)) r += kStripRows;
      }
      continue;
    }
    strip.row = r;
    strip.rows = r + kStripRows - 1 < height ? kStripRows : height - r;
    EncodeStrip(strip, widthBytes);
    r += strip.rows;
  }
  if (strip.used > 0) strip.result = SendImageChunk(pdev, strip.buffer, strip.used);
  return strip.overflow ? false : strip.result;
}

uint32_t BuildImageCommand(PDEV* pdev, uint8_t* out, int32_t x, int32_t row, int32_t runBytes, int32_t rows) {
  const BandBitmap& bitmap = pdev->Bitmap;
  int32_t px = x;
  int32_t py = row;
  ComputeImagePosition(pdev, &px, &py);
  char header[64];
  int length = FormatHorizontalPosition(header, px);
  length += FormatVerticalPosition(header + length, py);
  memcpy(header + length, ESC "GB", 3);
  length += 3;
  length += FormatDecimal(header + length, runBytes, 3);
  length += FormatDecimal(header + length, (rows - 1) / kStripRows + 1, 3);
  std::memcpy(out, header, (size_t)length);
  uint8_t* at = out + length;
  const uint8_t* source = bitmap.Bits + (size_t)row * (size_t)bitmap.BytesPerRow + (size_t)(x / 8);
  for (int32_t i = 0; i < kStripRows; ++i) {
    if (i < rows) {
      std::memcpy(at, source + (size_t)i * (size_t)bitmap.BytesPerRow, (size_t)runBytes);
    } else {
      std::memset(at, 0, (size_t)runBytes);
    }
    at += runBytes;
  }
  return (uint32_t)(at - out);
}

bool SendImageChunk(PDEV* pdev, const uint8_t* data, uint32_t length) {
  char header[32];
  const int headerLength = FormatPacketHeader(header, (long)length, kPacketData);
  AppendOutput(pdev, header, (uint32_t)headerLength);
  return AppendOutput(pdev, data, length);
}

uint32_t TrimTrailingZeros(const uint8_t* row, uint32_t length) {
  if (row == nullptr) return 0;
  while (length >= 8 && Load64(row + length - 8) == 0) length -= 8;
  while (length > 0 && row[length - 1] == 0) --length;
  return length;
}

void InvertBandBitmap(BandBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->Bits == nullptr || bitmap->BytesPerRow <= 0 || bitmap->Height <= 0) return;
  // At 1 bit per pixel whole 32-bit words are inverted, as GDI lays the rows out.
  const size_t stride = (size_t)bitmap->BytesPerRow;
  const size_t bytes = bitmap->ColorMode == kColorMode1Bpp ? stride / 4 * 4 : stride;
  // Rows that are inverted in full make one stretch of memory.
  if (bytes == stride) {
    InvertBytes(bitmap->Bits, stride * (size_t)bitmap->Height);
    return;
  }
  for (int32_t r = 0; r < bitmap->Height; ++r) InvertBytes(bitmap->Bits + (size_t)r * stride, bytes);
}
