// Gray levels and dither patterns: every colour the printer cannot print is
// reduced to a gray level 0 (black) .. 255 (white), and every gray level to a
// 16 x 16 pattern of black and white dots.
#pragma once

#include "graphics/device/pdev.h"

#include <cstddef>
#include <cstdint>

// One dither pattern: 16 rows of 16 pixels, one little-endian word per row;
// the low byte holds pixels 0..7 and the high byte pixels 8..15, most
// significant bit first. A set bit is white.
constexpr int kDitherRows = 16;
constexpr int kDitherPatternBytes = kDitherRows * 2;
constexpr int kGrayLevels = 256;

// Halftone source types of the halftone table.
constexpr int kHalftoneThreshold = 1;
constexpr int kHalftoneGroups = 2;
constexpr int kHalftoneMatrix8 = 3;
constexpr int kHalftoneMatrix16 = 4;
constexpr int kHalftoneGroupsNoWhite = 10;

// What DrvRealizeBrush keeps for a dithered colour (BRUSHOBJ_pvAllocRbrush).
struct RealizedBrush {
  uint32_t Color;  // the iHatch value GDI passed
  uint32_t Gray;
  uint32_t Valid;  // 1
};

// The halftone source types the dither tables are built from.
bool IsKnownDitherType(int32_t type);

// Gray of a COLORREF (red in the low byte): (5 R + 9 G + 2 B) / 16.
uint32_t GrayOfColor(ULONG rgb);

// The pattern of gray level gray (0..255) from a halftone source of the type.
void BuildDitherPattern(uint16_t out[kDitherRows], uint32_t gray, const uint8_t* patternData, int32_t type);

// Tables A (DrvDitherColor) and B (pattern fills) in work buffers 7 and 8,
// pattern i for gray level i, both from the working pattern A.
bool BuildDitherTables(PDEV* pdev);

// The pattern of a gray level from dither table A or B (index 7 or 8), built
// on the spot when the table is not there.
void GetDitherPattern(PDEV* pdev, int table, uint32_t gray, uint16_t out[kDitherRows]);

bool IsSolidBrush(const PDEV* pdev, const BRUSHOBJ* pbo);
bool IsPaletteIndexBrush(const PDEV* pdev, const BRUSHOBJ* pbo);

// The gray of a brush from its realization; false when the brush has none.
bool GetBrushGray(PDEV* pdev, BRUSHOBJ* pbo, uint32_t* gray);

// Fills the inclusive rectangle of the band surface with table B's pattern of
// the gray level, anchored to page coordinates so neighbouring fills join.
// false when the surface is not a 1-bit band bitmap of a valid PDEV.
bool FillPatternRect(SURFOBJ* pso, const RECTL* rect, uint32_t gray);
