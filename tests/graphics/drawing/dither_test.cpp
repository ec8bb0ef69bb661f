// Pattern types that no halftone row of this printer selects: they are built
// the same way for any source that carries them, so they are checked here on
// hand-made sources.
#include "graphics/drawing/dither.h"
#include "platform/wide.h"
#include "stage_pdev.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint16_t> Build(uint32_t gray, const uint8_t* data, int32_t type) {
  std::vector<uint16_t> rows(kDitherRows, 0x1234);
  BuildDitherPattern(rows.data(), gray, data, type);
  return rows;
}

TEST(DitherPattern, SixteenBySixteenMatrixPutsPixelsEightToFifteenInTheHighByte) {
  // Only two thresholds above zero: pixel 0 of row 0 and pixel 8 of row 15.
  uint8_t matrix[256] = {};
  matrix[0] = 200;
  matrix[15 * 16 + 8] = 100;
  struct Case {
    uint32_t gray;
    uint16_t row0;
    uint16_t row15;
  };
  const Case cases[] = {
      {50, 0xFF7F, 0x7FFF},   // both pixels black: bit 7 of the low byte, bit 7 of the high byte
      {100, 0xFF7F, 0xFFFF},  // the gray reaches the second threshold
      {200, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gray);
    std::vector<uint16_t> rows = Build(c.gray, matrix, kHalftoneMatrix16);
    EXPECT_EQ(rows[0], c.row0);
    EXPECT_EQ(rows[15], c.row15);
    for (int i = 1; i < 15; ++i) EXPECT_EQ(rows[i], 0xFFFF) << "row " << i;
  }
}

TEST(DitherPattern, GroupTablesRepeatTheirEightRowsAndOnlyTypeTwoForcesWhite) {
  uint8_t groups[264] = {};
  for (int i = 0; i < 8; ++i) groups[248 + i] = (uint8_t)(0x10 + i);  // the group of 248..255
  groups[8 * 10 + 3] = 0xA5;                                          // the group of 80..87

  std::vector<uint16_t> at80 = Build(87, groups, kHalftoneGroupsNoWhite);
  EXPECT_EQ(at80[3], 0xA5A5);
  EXPECT_EQ(at80[11], 0xA5A5);
  EXPECT_EQ(at80[0], 0x0000);

  std::vector<uint16_t> noWhite = Build(255, groups, kHalftoneGroupsNoWhite);
  std::vector<uint16_t> withWhite = Build(255, groups, kHalftoneGroups);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(noWhite[i], (uint16_t)((0x10 + i) * 0x0101));
    EXPECT_EQ(noWhite[i + 8], noWhite[i]);
  }
  EXPECT_EQ(withWhite, std::vector<uint16_t>(kDitherRows, 0xFFFF));
  // Below 255 type 2 reads its groups like type 10.
  EXPECT_EQ(Build(254, groups, kHalftoneGroups), Build(254, groups, kHalftoneGroupsNoWhite));
}

TEST(DitherPattern, UnknownTypesAndMissingDataAreBlack) {
  const uint8_t data[256] = {};
  const std::vector<uint16_t> black(kDitherRows, 0x0000);
  for (int32_t type : {0, 5, 9, 11, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(Build(255, data, type), black);
  }
  EXPECT_EQ(Build(255, nullptr, kHalftoneMatrix8), black);
}

// The tables DrvEnableSurface builds hold, for every gray level, the pattern
// BuildDitherPattern makes for it, whichever way a type's table is filled.
TEST(DitherPattern, BothTablesHoldEveryLevelsPattern) {
  PDEV* pdev = MakeStagePdev(nullptr, WSTR(""));
  ASSERT_NE(pdev, nullptr);
  // Scattered thresholds, with 0, 255 and repeated values among them.
  for (int i = 0; i < kHalftonePatternBytes; ++i) pdev->DitherPatternA[i] = (uint8_t)((i * 37 + 11) % 256);
  pdev->DitherPatternA[5] = 0;
  pdev->DitherPatternA[70] = 255;
  for (int32_t type :
       {kHalftoneThreshold, kHalftoneGroups, kHalftoneMatrix8, kHalftoneMatrix16, kHalftoneGroupsNoWhite}) {
    SCOPED_TRACE(type);
    pdev->DitherTypeA = type;
    ASSERT_TRUE(BuildDitherTables(pdev));
    for (uint32_t gray = 0; gray < kGrayLevels; ++gray) {
      const std::vector<uint16_t> expected = Build(gray, pdev->DitherPatternA, type);
      for (int table : {kWorkDitherA, kWorkDitherB}) {
        std::vector<uint16_t> rows(kDitherRows);
        GetDitherPattern(pdev, table, gray, rows.data());
        EXPECT_EQ(rows, expected) << "gray " << gray << " table " << table;
      }
    }
  }
  FreeStagePdev(pdev);
}

}  // namespace
