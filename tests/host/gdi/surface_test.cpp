// Engine bitmaps: geometry, association, locking, erasing and deletion.
#include "gdi_fixture.h"

#include <algorithm>

namespace {

// Builds engine bitmaps with EngCreateBitmap, directly or through the Bitmap helper, and inspects
// the SURFOBJ fields and pixel memory that result. The parameterized suite covers memory the
// engine lays out itself, and the tests after it cover caller memory, refusals, device
// association, deletion and filling. Each GeometryCase pairs a format and width with the row size
// in bytes that must come out. Wherever an error code is checked, the last error is first set to
// 0xdeadbeef, so a stale value cannot pass for a fresh one.
struct GeometryCase {
  ULONG format;
  LONG width;
  LONG expectedStride;
};

class BitmapGeometry : public ::testing::TestWithParam<GeometryCase> {};

// Rows are padded to a multiple of 4 bytes: 33 pixels at 1 bit take 5 bytes and become 8, and 5
// pixels at 24 bits take 15 and become 16. Both orientations must give the same size and differ
// only in scan 0 and the sign of the delta.
TEST_P(BitmapGeometry, RowsAreAlignedAndOrientationSetsScan0) {
  const GeometryCase& c = GetParam();
  for (bool topDown : {true, false}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    Bitmap bmp(c.width, 5, c.format, topDown ? BMF_TOPDOWN : 0);
    ASSERT_NE(bmp.so(), nullptr);
    SURFOBJ* so = bmp.so();
    EXPECT_EQ(so->hsurf, bmp.handle());
    EXPECT_EQ(so->sizlBitmap.cx, c.width);
    EXPECT_EQ(so->sizlBitmap.cy, 5);
    EXPECT_EQ(so->cjBits, (ULONG)(c.expectedStride * 5));
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, topDown ? BMF_TOPDOWN : 0);
    EXPECT_NE(so->iUniq, 0u);
    EXPECT_EQ(so->dhsurf, nullptr);
    if (topDown) {
      EXPECT_EQ(so->pvScan0, so->pvBits);
      EXPECT_EQ(so->lDelta, c.expectedStride);
    } else {
      // With 5 rows, the top row of a bottom-up bitmap is the fifth in memory, 4 strides past
      // pvBits. The negative delta then walks from it back towards pvBits.
      EXPECT_EQ((uint8_t*)so->pvScan0, (uint8_t*)so->pvBits + 4 * c.expectedStride);
      EXPECT_EQ(so->lDelta, -c.expectedStride);
    }
    const uint8_t* bits = (const uint8_t*)so->pvBits;
    // Memory the engine allocates itself must start out as zeros, padding bytes included, since
    // the check spans all of cjBits.
    EXPECT_TRUE(std::all_of(bits, bits + so->cjBits, [](uint8_t b) { return b == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Strides, BitmapGeometry,
                         ::testing::Values(GeometryCase{BMF_1BPP, 1, 4}, GeometryCase{BMF_1BPP, 32, 4},
                                           GeometryCase{BMF_1BPP, 33, 8}, GeometryCase{BMF_1BPP, 1280, 160},
                                           GeometryCase{BMF_8BPP, 1, 4}, GeometryCase{BMF_8BPP, 5, 8},
                                           GeometryCase{BMF_8BPP, 8, 8}, GeometryCase{BMF_24BPP, 1, 4},
                                           GeometryCase{BMF_24BPP, 3, 12}, GeometryCase{BMF_24BPP, 5, 16},
                                           GeometryCase{BMF_32BPP, 3, 12}));

// The row width of 10 is neither the 7 bytes the pixels need nor the 8 that padding would give, so
// a recomputed stride would show. Scan 0 lies 2 rows of 10 in, at byte 20.
TEST(EngCreateBitmap, CallerBitsKeepTheCallersRowWidth) {
  std::vector<uint8_t> bits(10 * 3, 0xAB);
  Bitmap bmp(7, 3, BMF_8BPP, 0, bits.data(), 10);
  ASSERT_NE(bmp.so(), nullptr);
  EXPECT_EQ(bmp.so()->pvBits, bits.data());
  EXPECT_EQ(bmp.so()->pvScan0, bits.data() + 20);
  EXPECT_EQ(bmp.so()->lDelta, -10);
  EXPECT_EQ(bits[0], 0xAB);  // caller bits are not cleared
}

// Among the cases, 8 pixels at 24 bits need 24 bytes, so a row width of 23 is one short. The
// pointer 16 given with it is not usable memory, so the refusal has to come before the bits are
// touched. The last case would need 40,000,000,000 bytes, more than the 32-bit cjBits can hold.
TEST(EngCreateBitmap, RefusesBadArguments) {
  struct {
    LONG cx, cy;
    ULONG format;
    PVOID bits;
    LONG width;
  } cases[] = {{0, 5, BMF_1BPP, nullptr, 0},     {5, 0, BMF_1BPP, nullptr, 0},
               {-3, 5, BMF_8BPP, nullptr, 0},    {5, 5, 0, nullptr, 0},
               {5, 5, BMF_JPEG, nullptr, 0},     {5, 5, 99, nullptr, 0},
               {8, 2, BMF_24BPP, (PVOID)16, 23}, {100000, 100000, BMF_32BPP, nullptr, 0}};
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(EngCreateBitmap(SIZEL{c.cx, c.cy}, c.width, c.format, 0, c.bits), nullptr);
    EXPECT_NE(GetLastError(), 0xdeadbeefu);
  }
}

TEST(EngAssociateSurface, RecordsDeviceAndHooksAndRefusesBadHandles) {
  HDEV hdev = QzHostCreateDevice();
  ASSERT_NE(hdev, nullptr);
  int pdev = 0;
  // Only the address of pdev matters; it is a recognizable value to find again in dhpdev after the
  // association.
  ASSERT_TRUE(QzHostSetDevicePdev(hdev, (DHPDEV)&pdev));
  Bitmap bmp(16, 16, BMF_1BPP);

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngAssociateSurface((HSURF)(uintptr_t)0x1234, hdev, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngAssociateSurface(bmp.handle(), (HDEV)(uintptr_t)0x1234, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  ASSERT_TRUE(EngAssociateSurface(bmp.handle(), hdev, 0x3A5FF));
  EXPECT_EQ(bmp.so()->hdev, hdev);
  EXPECT_EQ(bmp.so()->dhpdev, (DHPDEV)&pdev);
  HDEV gotDev = nullptr;
  FLONG hooks = 0;
  // Starts as TRUE so that the FALSE expected below must have been written by the call.
  BOOL banding = TRUE;
  ASSERT_TRUE(QzHostGetSurfaceInfo(bmp.handle(), &gotDev, &hooks, &banding));
  EXPECT_EQ(gotDev, hdev);
  EXPECT_EQ(hooks, 0x3A5FFu);
  EXPECT_FALSE(banding);
  ASSERT_TRUE(EngMarkBandingSurface(bmp.handle()));
  // Outputs the caller does not want may be NULL.
  ASSERT_TRUE(QzHostGetSurfaceInfo(bmp.handle(), nullptr, nullptr, &banding));
  EXPECT_TRUE(banding);
  EXPECT_TRUE(QzHostDeleteDevice(hdev));
}

TEST(EngDeleteSurface, DeletedHandlesAreRefusedEverywhere) {
  // Holds a raw handle instead of a Bitmap because the test deletes the surface itself and goes on
  // using the dead handle.
  HSURF h = (HSURF)EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr);
  ASSERT_NE(h, nullptr);
  // This lock is never released, and the deletion that follows must succeed all the same.
  ASSERT_NE(EngLockSurface(h), nullptr);
  ASSERT_TRUE(EngDeleteSurface(h));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EngDeleteSurface(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(EngLockSurface(h), nullptr);
  EXPECT_FALSE(EngMarkBandingSurface(h));
  // A new bitmap never reuses the handle of a deleted one.
  Bitmap next(8, 8, BMF_8BPP);
  EXPECT_NE(next.handle(), h);
}

TEST(EngEraseSurface, FillsOnlyTheRectangleInsideTheSurface) {
  Bitmap bmp(20, 4, BMF_1BPP, 0);  // bottom-up: row 0 is the last in memory
  // Right and bottom are exclusive: columns 3 to 12 and rows 1 and 2 are filled, 10 pixels in each
  // row.
  RECTL r = {3, 1, 13, 3};
  ASSERT_TRUE(EngEraseSurface(bmp.so(), &r, 1));
  EXPECT_EQ(bmp.Picture(),
            "....................\n"
            "...##########.......\n"
            "...##########.......\n"
            "....................\n");
  // The rectangle is cut to the surface on the left, top and right, which leaves row 0 alone. The
  // 21 characters compared are its 20 pixels and the line break.
  RECTL beyond = {-5, -5, 100, 1};
  ASSERT_TRUE(EngEraseSurface(bmp.so(), &beyond, 1));
  EXPECT_EQ(bmp.Picture().substr(0, 21), "####################\n");
  // 20 pixels at 1 bit take 3 bytes, padded to 4, so row 0 starts 3 rows in, at byte 12.
  const uint8_t* lastRow = (const uint8_t*)bmp.so()->pvBits + 3 * 4;
  EXPECT_EQ(lastRow[0], 0xFF);  // row 0 of a bottom-up bitmap

  // 24 and 32 bits: every pixel of the rectangle, none beside it, at odd
  // widths where the copied runs end mid-pixel.
  for (ULONG format : {BMF_24BPP, BMF_32BPP}) {
    SCOPED_TRACE(format);
    Bitmap rgb(13, 3, format);
    RECTL all = {0, 0, 13, 3};
    // A white background first, so that a fill that strays outside the smaller rectangle shows up.
    ASSERT_TRUE(EngEraseSurface(rgb.so(), &all, 0xFFFFFF));
    RECTL part = {1, 1, 12, 2};
    // The three color bytes all differ, so swapped or shifted bytes cannot go unnoticed as they
    // would with white.
    ASSERT_TRUE(EngEraseSurface(rgb.so(), &part, 0x123456));
    for (LONG y = 0; y < 3; ++y) {
      for (LONG x = 0; x < 13; ++x) {
        bool inside = y == 1 && x >= 1 && x < 12;
        EXPECT_EQ(rgb.Get(x, y), inside ? 0x123456u : 0xFFFFFFu) << x << "," << y;
      }
    }
    EXPECT_FALSE(EngEraseSurface(rgb.so(), nullptr, 0));
  }
}

}  // namespace
