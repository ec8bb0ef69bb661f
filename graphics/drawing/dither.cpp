// Gray levels, dither patterns and the brush services: the printer prints
// only black dots, so colours become gray levels and gray levels patterns.
#include "graphics/drawing/dither.h"

#include "platform/ddi.h"
#include "graphics/device/surface.h"
#include "platform/kernel.h"

#include <cstring>

namespace {

constexpr uint16_t kAllWhite = 0xFFFF;
constexpr uint16_t kAllBlack = 0x0000;
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;
constexpr ULONG kColorBits = 0x00FFFFFF;
constexpr ULONG kPatternBrush = 0xFFFFFFFF;

uint16_t DoubledByte(uint8_t b) { return (uint16_t)(b | (b << 8)); }

void FillRows(uint16_t out[kDitherRows], uint16_t word) {
  for (int i = 0; i < kDitherRows; ++i) out[i] = word;
}

// Row bytes for gray levels 8g .. 8g + 7, the 8-row cell repeated below itself.
void BuildFromGroups(uint16_t out[kDitherRows], uint32_t gray, const uint8_t* data) {
  for (int i = 0; i < 8; ++i) {
    const uint16_t row = DoubledByte(data[(gray & 0xF8) + i]);
    out[i] = row;
    out[i + 8] = row;
  }
}

// An 8 x 8 threshold matrix: a pixel is black when the gray is below its
// threshold; the cell repeats four times in the pattern.
void BuildFromMatrix8(uint16_t out[kDitherRows], uint32_t gray, const uint8_t* data) {
  for (int i = 0; i < 8; ++i) {
    uint8_t row = 0xFF;
    for (int j = 0; j < 8; ++j) {
      if (gray < data[i * 8 + j]) row &= (uint8_t) ~(0x80 >> j);
    }
    out[i] = DoubledByte(row);
    out[i + 8] = DoubledByte(row);
  }
}

// A 16 x 16 threshold matrix; pixels 0..7 are the low byte of the word.
void BuildFromMatrix16(uint16_t out[kDitherRows], uint32_t gray, const uint8_t* data) {
  for (int i = 0; i < kDitherRows; ++i) {
    uint16_t row = kAllWhite;
    for (int j = 0; j < 16; ++j) {
      if (gray >= data[i * 16 + j]) continue;
      const int byte = j / 8;
      row &= (uint16_t) ~((0x80 >> (j % 8)) << (8 * byte));
    }
    out[i] = row;
  }
}

// Tables hold each pattern as 32 bytes of little-endian words.
void StorePattern(uint8_t* at, const uint16_t words[kDitherRows]) {
  for (int i = 0; i < kDitherRows; ++i) {
    at[2 * i] = (uint8_t)(words[i] & 0xFF);
    at[2 * i + 1] = (uint8_t)(words[i] >> 8);
  }
}

void LoadPattern(const uint8_t* at, uint16_t words[kDitherRows]) {
  for (int i = 0; i < kDitherRows; ++i) words[i] = (uint16_t)(at[2 * i] | (at[2 * i + 1] << 8));
}

// The patterns of all gray levels of a threshold matrix (8 x 8 repeated, or
// 16 x 16), as BuildFromMatrix8 and BuildFromMatrix16 make them one by one: a
// pixel is white from the gray of its threshold up, so each level is the one
// below it with the pixels of its own threshold added.
void BuildMatrixTable(uint8_t* table, const uint8_t* data, bool sixteen) {
  static_assert(kDitherRows == 16);
  uint16_t turnWhite[kGrayLevels][kDitherRows] = {};
  const int size = sixteen ? 16 : 8;
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const uint8_t threshold = data[i * size + j];
      if (sixteen) {
        turnWhite[threshold][i] |= (uint16_t)((0x80 >> (j % 8)) << (8 * (j / 8)));
      } else {
        const uint16_t both = DoubledByte((uint8_t)(0x80 >> j));
        turnWhite[threshold][i] |= both;
        turnWhite[threshold][i + 8] |= both;
      }
    }
  }
  uint16_t words[kDitherRows] = {};
  for (int gray = 0; gray < kGrayLevels; ++gray) {
    for (int i = 0; i < kDitherRows; ++i) words[i] |= turnWhite[gray][i];
    StorePattern(table + gray * kDitherPatternBytes, words);
  }
}

// Bytes first..last of a row from a pattern row: even bytes take the pattern's
// low byte and odd ones its high byte; the masks keep the pixels outside the
// fill in the first and last byte.
void FillPatternRow(uint8_t* row, int64_t first, int64_t last, uint8_t firstMask, uint8_t lastMask, uint8_t even,
                    uint8_t odd) {
  auto merge = [&](int64_t k, uint8_t mask) {
    const uint8_t bits = k % 2 == 0 ? even : odd;
    row[k] = (uint8_t)((row[k] & ~mask) | (bits & mask));
  };
  if (first == last) {
    merge(first, (uint8_t)(firstMask & lastMask));
    return;
  }
  merge(first, firstMask);
  merge(last, lastMask);
  int64_t k = first + 1;
  const int64_t end = last;
  if (k >= end) return;
  if (even == odd) {
    memset(row + k, even, (size_t)(end - k));
    return;
  }
  if (k % 2 != 0) row[k++] = odd;
  const uint8_t pairs[8] = {even, odd, even, odd, even, odd, even, odd};
  for (; k + 8 <= end; k += 8) memcpy(row + k, pairs, sizeof pairs);
  for (; k < end; ++k) row[k] = k % 2 == 0 ? even : odd;
}

}  // namespace

bool IsKnownDitherType(int32_t type) {
  return type == kHalftoneThreshold || type == kHalftoneGroups || type == kHalftoneMatrix8 ||
         type == kHalftoneMatrix16 || type == kHalftoneGroupsNoWhite;
}

uint32_t GrayOfColor(ULONG rgb) {
  const uint32_t r = rgb & 0xFF;
  const uint32_t g = (rgb >> 8) & 0xFF;
  const uint32_t b = (rgb >> 16) & 0xFF;
  return (5 * r + 9 * g + 2 * b) >> 4;
}

void BuildDitherPattern(uint16_t out[kDitherRows], uint32_t gray, const uint8_t* patternData, int32_t type) {
  const uint32_t g = gray > 255 ? 255 : gray;
  if (patternData == nullptr) {
    FillRows(out, kAllBlack);
    return;
  }
  switch (type) {
    case kHalftoneThreshold:
      FillRows(out, g >= patternData[0] ? kAllWhite : kAllBlack);
      return;
    case kHalftoneGroups:
      if (g == 255) {
        FillRows(out, kAllWhite);
        return;
      }
      BuildFromGroups(out, g, patternData);
      return;
    case kHalftoneGroupsNoWhite:
      BuildFromGroups(out, g, patternData);
      return;
    case kHalftoneMatrix8:
      BuildFromMatrix8(out, g, patternData);
      return;
    case kHalftoneMatrix16:
      BuildFromMatrix16(out, g, patternData);
      return;
    default:
      FillRows(out, kAllBlack);
      return;
  }
}

bool BuildDitherTables(PDEV* pdev) {
  if (!IsValidPdev(pdev)) return false;
  const uint32_t needed = kGrayLevels * kDitherPatternBytes;
  uint8_t* tableA = pdev->WorkBuffers[kWorkDitherA];
  uint8_t* tableB = pdev->WorkBuffers[kWorkDitherB];
  if (tableA == nullptr || pdev->WorkSizes[kWorkDitherA] < needed) return false;
  const int32_t type = pdev->DitherTypeA;
  if (type == kHalftoneMatrix8 || type == kHalftoneMatrix16) {
    BuildMatrixTable(tableA, pdev->DitherPatternA, type == kHalftoneMatrix16);
  } else {
    for (uint32_t gray = 0; gray < kGrayLevels; ++gray) {
      uint16_t words[kDitherRows];
      BuildDitherPattern(words, gray, pdev->DitherPatternA, type);
      StorePattern(tableA + gray * kDitherPatternBytes, words);
    }
  }
  // Both tables come from the working pattern A, so B is a copy of A.
  if (tableB == nullptr || pdev->WorkSizes[kWorkDitherB] < needed) return false;
  memcpy(tableB, tableA, needed);
  return true;
}

void GetDitherPattern(PDEV* pdev, int table, uint32_t gray, uint16_t out[kDitherRows]) {
  const uint32_t g = gray > 255 ? 255 : gray;
  const uint8_t* buffer = GetWorkBuffer(pdev, table);
  if (buffer != nullptr && pdev->WorkSizes[table] >= kGrayLevels * kDitherPatternBytes) {
    LoadPattern(buffer + g * kDitherPatternBytes, out);
    return;
  }
  BuildDitherPattern(out, g, pdev->DitherPatternA, pdev->DitherTypeA);
}

bool IsSolidBrush(const PDEV* pdev, const BRUSHOBJ* pbo) { return pbo->iSolidColor != kNoSolidColor; }

bool IsPaletteIndexBrush(const PDEV* pdev, const BRUSHOBJ* pbo) {
  return pdev->PaletteCount > 0 && pbo->iSolidColor < (ULONG)pdev->PaletteCount;
}

bool GetBrushGray(PDEV* pdev, BRUSHOBJ* pbo, uint32_t* gray) {
  if (pbo == nullptr || gray == nullptr) return false;
  const RealizedBrush* realized = (const RealizedBrush*)pbo->pvRbrush;
  if (realized == nullptr) {
    // Only a brush GDI would realize through the driver is asked for one.
    if (!IsSolidBrush(pdev, pbo) || IsPaletteIndexBrush(pdev, pbo)) {
      realized = (const RealizedBrush*)BRUSHOBJ_pvGetRbrush(pbo);
    }
  }
  if (realized == nullptr || realized->Valid == 0) return false;
  *gray = realized->Gray > 255 ? 255 : realized->Gray;
  return true;
}

bool FillPatternRect(SURFOBJ* pso, const RECTL* rect, uint32_t gray) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev) || rect == nullptr || pso->pvScan0 == nullptr || pso->iBitmapFormat != BMF_1BPP) {
    return false;
  }
  // The fill stays inside the band's page area and inside the bitmap.
  int64_t right = rect->right, bottom = rect->bottom;
  int64_t left = rect->left < 0 ? 0 : rect->left;
  int64_t top = rect->top < 0 ? 0 : rect->top;
  if (pdev->BandCount >= 1) {
    const BandRecord& band = pdev->BandTable[pdev->CurrentBand];
    bottom = bottom < band.RemainingHeight - 1 ? bottom : band.RemainingHeight - 1;
    right = right < band.PageWidth - 1 ? right : band.PageWidth - 1;
  }
  bottom = bottom < pso->sizlBitmap.cy - 1 ? bottom : pso->sizlBitmap.cy - 1;
  right = right < pso->sizlBitmap.cx - 1 ? right : pso->sizlBitmap.cx - 1;
  if (bottom < top || right < left) return true;

  const int64_t first = left / 8, last = right / 8;
  const uint8_t firstMask = (uint8_t)(0xFF >> (left % 8));
  const uint8_t lastMask = (uint8_t)(0xFF << (7 - right % 8));
  uint16_t pattern[kDitherRows];
  GetDitherPattern(pdev, kWorkDitherB, gray, pattern);
  for (int64_t y = top; y <= bottom; ++y) {
    const uint16_t word = pattern[y % kDitherRows];
    uint8_t* row = (uint8_t*)pso->pvScan0 + (ptrdiff_t)y * pso->lDelta;
    FillPatternRow(row, first, last, firstMask, lastMask, (uint8_t)(word & 0xFF), (uint8_t)(word >> 8));
  }
  ++pso->iUniq;
  return true;
}

// ---- DDI ------------------------------------------------------------------

ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev) || pul == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DCR_SOLID;
  }
  if (!IsKnownDitherType(pdev->DitherTypeA)) return DCR_SOLID;
  const uint32_t gray = GrayOfColor(rgb);
  if (pdev->Job.ColorMode == kColorMode8Bpp) {
    pul[0] = gray;
    return DCR_DRIVER;
  }
  // 32 x 16 pixels, as DEVINFO announces: each 16-pixel row twice across.
  uint16_t pattern[kDitherRows];
  GetDitherPattern(pdev, kWorkDitherA, gray, pattern);
  for (int i = 0; i < kDitherRows; ++i) pul[i] = (ULONG)pattern[i] | ((ULONG)pattern[i] << 16);
  return DCR_DRIVER;
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                              ULONG iHatch) {
  if (!IsValidPdev(PdevFromSurface(psoTarget)) || pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Hatch (0 and up) and pattern brushes (-1, which also has the top bit) are
  // left to the engine; only dithered colours become the driver's gray patterns.
  if ((iHatch & RB_DITHERCOLOR) == 0 || iHatch == kPatternBrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RealizedBrush* realized = (RealizedBrush*)BRUSHOBJ_pvAllocRbrush(pbo, sizeof(RealizedBrush));
  if (realized == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  realized->Color = iHatch;
  realized->Gray = GrayOfColor(iHatch & kColorBits);
  realized->Valid = 1;
  return TRUE;
}
