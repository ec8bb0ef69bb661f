// The drawing hooks and gray rendering of the built driver: its DDI table
// called as GDI calls it, drawing into its own band surface with the host
// engine behind it. Pixels are read back from the surface (bit 1 = white).
#include "driver_fixture.h"
#include "settings/devmode.h"
#include "settings/tables.h"

#include <climits>
#include <functional>
#include <vector>

namespace {

constexpr ROP4 kPatCopy = 0xF0F0;
constexpr ROP4 kSrcCopy = 0xCCCC;
constexpr ROP4 kSrcAnd = 0x8888;
constexpr MIX kMixPatCopy = 0x0D0D;
constexpr ULONG kRed = 0x0000FF;  // COLORREF and palette entries: red in the low byte
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kBlack = 0x000000;

// Default printable area: 1249 x 2137 dots on a surface of 1280 x 2144.
constexpr LONG kPageWidth = 1249;
constexpr LONG kPageHeight = 2137;

// A source bitmap made by the engine, locked for drawing.
struct Bitmap {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG width, LONG height, ULONG format) {
    hsurf = (HSURF)EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
    if (hsurf != nullptr) so = EngLockSurface(hsurf);
  }
  ~Bitmap() {
    if (so != nullptr) EngUnlockSurface(so);
    if (hsurf != nullptr) EngDeleteSurface(hsurf);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  void SetRgb(LONG x, LONG y, ULONG rgb) {  // 24 bits: blue, green, red in memory
    uint8_t* p = (uint8_t*)so->pvScan0 + y * so->lDelta + x * 3;
    p[0] = (uint8_t)(rgb >> 16);
    p[1] = (uint8_t)(rgb >> 8);
    p[2] = (uint8_t)rgb;
  }
  void SetBit(LONG x, LONG y, int v) {
    uint8_t* row = (uint8_t*)so->pvScan0 + y * so->lDelta;
    if (v)
      row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
    else
      row[x / 8] &= (uint8_t) ~(0x80 >> (x % 8));
  }
};

struct XlateHolder {
  XLATEOBJ* xo = nullptr;
  ~XlateHolder() {
    if (xo != nullptr) QzHostDeleteXlate(xo);
  }
};

struct ClipHolder {
  CLIPOBJ* co = nullptr;
  ~ClipHolder() {
    if (co != nullptr) QzHostDeleteClip(co);
  }
};

struct BrushHolder {
  BRUSHOBJ* bo = nullptr;
  ~BrushHolder() {
    if (bo != nullptr) QzHostDeleteBrush(bo);
  }
};

// The rows of a type-3 pattern as the default halftone row (Dither 2) makes
// them: a pixel is white when the gray reaches its threshold.
bool DefaultPatternWhite(uint32_t gray, LONG x, LONG y) {
  return gray >= HalftoneTable[2].PatternA[(y % 8) * 8 + (x % 8)];
}

// True when the engine reported a drawing function as not built yet.
bool EngineMissing() { return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED; }

class HooksTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    for (const auto& entry : table_) drvfn_.push_back(DRVFN{entry.first, entry.second});
  }

  static DriverSettings DefaultSettings() {
    DriverSettings settings;
    SetDefaultSettings(&settings, nullptr, kPrinterName);
    settings.DevMode.Signature = kDevModeSignature;
    return settings;
  }

  // A device with its surface, known to the engine as GDI knows it, on a white page.
  Device* Open(const DriverSettings* settings = nullptr) {
    if (settings != nullptr) StorePrinterSettings(*settings);
    Device* device = EnableDevice();
    if (device == nullptr) return nullptr;
    QzHostSetDeviceDriver(device->hdev, drvfn_.data(), (ULONG)drvfn_.size());
    QzHostSetDeviceInfo(device->hdev, &device->devinfo);
    Whiten(device->so);
    return device;
  }

  static void Whiten(SURFOBJ* so) { memset(so->pvBits, 0xFF, so->cjBits); }

  static int Pixel(const SURFOBJ* so, LONG x, LONG y) {
    const uint8_t* row = (const uint8_t*)so->pvScan0 + y * so->lDelta;
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }

  static std::vector<uint8_t> Bits(const SURFOBJ* so) {
    return std::vector<uint8_t>((const uint8_t*)so->pvBits, (const uint8_t*)so->pvBits + so->cjBits);
  }

  static long CountWhite(const SURFOBJ* so, const RECTL& r) {
    long n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) n += Pixel(so, x, y);
    return n;
  }

  // Every pixel of the surface: inside(x, y) decides black or white.
  static void ExpectSurface(const SURFOBJ* so, const std::function<int(LONG, LONG)>& expected) {
    long wrong = 0;
    for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
        if (Pixel(so, x, y) != expected(x, y) && ++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // A dithered brush the driver has already realised, as GDI keeps it.
  BRUSHOBJ* RealizedBrush(Device* device, ULONG rgb) {
    BRUSHOBJ* bo = QzHostCreateSolidBrush(0xFFFFFFFF, rgb);
    EXPECT_NE(bo, nullptr);
    EXPECT_TRUE(DDI(DrvRealizeBrush)(bo, device->so, nullptr, nullptr, nullptr, RB_DITHERCOLOR | rgb));
    return bo;
  }

  XLATEOBJ* XlateFrom(Device* device, ULONG format, ULONG count, const ULONG* colors) {
    return QzHostCreateXlateFromFormat(format, count, colors, device->pdev()->hpal);
  }

  std::vector<DRVFN> drvfn_;
};

// ---- gray levels and brushes -----------------------------------------------

TEST_F(HooksTest, DitheredColoursAreRealizedWithTheirGray) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  struct Case {
    ULONG rgb;
    uint32_t gray;
  };
  const Case cases[] = {{kRed, 79}, {0x00FF00, 143}, {0xFF0000, 31}, {kWhite, 255}, {kBlack, 0}, {0x808080, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    BrushHolder brush{QzHostCreateSolidBrush(0xFFFFFFFF, c.rgb)};
    ASSERT_TRUE(DDI(DrvRealizeBrush)(brush.bo, device->so, nullptr, nullptr, nullptr, RB_DITHERCOLOR | c.rgb));
    const uint32_t* realized = (const uint32_t*)brush.bo->pvRbrush;
    ASSERT_NE(realized, nullptr);
    EXPECT_EQ(realized[0], RB_DITHERCOLOR | c.rgb);
    EXPECT_EQ(realized[1], c.gray);
    EXPECT_EQ(realized[2], 1u);
  }
}

TEST_F(HooksTest, HatchAndPatternBrushesAreRefused) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  Bitmap pattern(8, 8, BMF_1BPP);
  for (ULONG iHatch : {0u, 5u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(iHatch);
    BrushHolder brush{QzHostCreateSolidBrush(0xFFFFFFFF, kBlack)};
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DDI(DrvRealizeBrush)(brush.bo, device->so, pattern.so, nullptr, nullptr, iHatch));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(brush.bo->pvRbrush, nullptr);
  }
  // The engine asks the driver for them and gets nothing.
  BrushHolder hatch{QzHostCreateHatchBrush(device->so, HS_DDI_MAX - 1, kBlack, kWhite)};
  ASSERT_NE(hatch.bo, nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.bo), nullptr);
}

// DrvDitherColor hands GDI 32 x 16 pixels: each 16-pixel pattern row twice.
TEST_F(HooksTest, DitherCellsFollowTheDitherSetting) {
  const std::vector<uint16_t> black(16, 0x0000), white(16, 0xFFFF);
  auto onlyRow = [](int row, uint16_t bits) {
    std::vector<uint16_t> rows(16, 0x0000);
    rows[row] = rows[row + 8] = bits;
    return rows;
  };
  std::vector<uint16_t> alternate(16);
  for (int i = 0; i < 16; ++i) alternate[i] = (i % 2) ? 0xFFFF : 0x0000;
  struct Case {
    int dither;
    uint32_t gray;
    std::vector<uint16_t> rows;
  };
  const Case cases[] = {
      {0, 127, black},
      {0, 128, white},
      {1, 1, onlyRow(2, 0x4040)},  // threshold 1 sits at pixel (1, 2) of that matrix
      {2, 0, black},
      {2, 1, onlyRow(1, 0x4040)},  // and at pixel (1, 1) of the default one
      {2, 255, white},
      {3, 80, alternate},  // group 10: 00 ff 00 ff ...
      {3, 255, white},
      {7, 1, onlyRow(1, 0x4040)},   // rows past the table take the default row
      {-1, 1, onlyRow(1, 0x4040)},  // and so do negative values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Dither " + std::to_string(c.dither) + " gray " + std::to_string(c.gray));
    DriverSettings settings = DefaultSettings();
    settings.DevMode.Dither = (int16_t)c.dither;
    Device* device = Open(&settings);
    ASSERT_NE(device, nullptr);
    ULONG cell[16];
    memset(cell, 0xCC, sizeof(cell));
    const ULONG rgb = c.gray * 0x010101;
    EXPECT_EQ(DDI(DrvDitherColor)(device->dhpdev, 0, rgb, cell), (ULONG)DCR_DRIVER);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(cell[i], (ULONG)c.rows[i] * 0x10001u) << "row " << i;
    DisableDevice(device);
  }
}

// ---- pattern fills ------------------------------------------------------------

TEST_F(HooksTest, FillMasksKeepThePixelsOutsideTheRectangle) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  BrushHolder brush{RealizedBrush(device, kBlack)};
  ClipHolder clip{QzHostCreateClip(DC_TRIVIAL, nullptr, 0)};
  RECTL rect = {3, 7, 13, 8};  // pixels 3..12 of row 7
  EXPECT_TRUE(DDI(DrvBitBlt)(device->so, nullptr, nullptr, clip.co, nullptr, &rect, nullptr, nullptr, brush.bo, nullptr,
                             kPatCopy));
  const uint8_t* row = (const uint8_t*)device->so->pvScan0 + 7 * device->so->lDelta;
  EXPECT_EQ(row[0], 0xE0);  // pixels 3..7 (mask 0x1F) black
  EXPECT_EQ(row[1], 0x07);  // pixels 8..12 (mask 0xF8) black
  EXPECT_EQ(row[2], 0xFF);
  ExpectSurface(device->so, [](LONG x, LONG y) { return !(y == 7 && x >= 3 && x <= 12); });
}

// A mid gray painted through a clip: the pattern is anchored to the page and
// stops short of each clip rectangle's right and bottom edges.
TEST_F(HooksTest, GrayPaintFillsClipRectanglesUpToTheirExclusiveEdges) {
  const uint32_t gray = 96;
  const std::vector<RECTL> rectClip = {{5, 3, 29, 21}};
  const std::vector<RECTL> complexClip = {{5, 3, 29, 21}, {40, 30, 41, 31}, {60, 3, 77, 4}};
  for (const std::vector<RECTL>* rects : {&rectClip, &complexClip}) {
    SCOPED_TRACE(rects->size());
    Device* device = Open();
    ASSERT_NE(device, nullptr);
    BrushHolder brush{RealizedBrush(device, gray * 0x010101)};
    ClipHolder clip{QzHostCreateClip(rects->size() == 1 ? DC_RECT : DC_COMPLEX, rects->data(), (ULONG)rects->size())};
    ASSERT_NE(clip.co, nullptr);
    POINTL origin = {0, 0};
    EXPECT_TRUE(DDI(DrvPaint)(device->so, clip.co, brush.bo, &origin, kMixPatCopy));
    ExpectSurface(device->so, [&](LONG x, LONG y) {
      for (const RECTL& r : *rects) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return (int)DefaultPatternWhite(gray, x, y);
      }
      return 1;
    });
    DisableDevice(device);
  }
}

// GDI's PatBlt of a mid gray through a rectangular clip, with the brush GDI
// makes for the colour: the same dots, up to the clip's exclusive edges.
TEST_F(HooksTest, GrayRectangleThroughARectangularClipHasTheDriversPattern) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  const uint32_t gray = 96;
  BrushHolder brush{QzHostCreateColorBrush(device->so, gray * 0x010101)};
  ASSERT_NE(brush.bo, nullptr);
  const RECTL clipRect = {10, 7, 41, 30};
  ClipHolder clip{QzHostCreateClip(DC_RECT, &clipRect, 1)};
  RECTL target = {0, 0, 60, 25};
  POINTL origin = {0, 0};
  SetLastError(0);
  BOOL ok = DDI(DrvBitBlt)(device->so, nullptr, nullptr, clip.co, nullptr, &target, nullptr, nullptr, brush.bo, &origin,
                           kPatCopy);
  if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's brush fill is not built yet";
  EXPECT_TRUE(ok);
  ExpectSurface(device->so, [&](LONG x, LONG y) {
    if (x >= 10 && x < 41 && y >= 7 && y < 25) return (int)DefaultPatternWhite(gray, x, y);
    return 1;
  });
}

// GDI's PatBlt: a trivially clipped rectangle is the driver's pattern; fills
// that meet join without a seam.
TEST_F(HooksTest, PatternFillsOfNeighbouringRectanglesJoin) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  const uint32_t gray = 160;
  BrushHolder brush{RealizedBrush(device, gray * 0x010101)};
  ClipHolder clip{QzHostCreateClip(DC_TRIVIAL, nullptr, 0)};
  RECTL left = {3, 5, 19, 30}, right = {19, 5, 45, 30};
  for (RECTL* r : {&left, &right}) {
    EXPECT_TRUE(DDI(DrvBitBlt)(device->so, nullptr, nullptr, clip.co, nullptr, r, nullptr, nullptr, brush.bo, nullptr,
                               kPatCopy));
  }
  ExpectSurface(device->so, [&](LONG x, LONG y) {
    if (x >= 3 && x < 45 && y >= 5 && y < 30) return (int)DefaultPatternWhite(gray, x, y);
    return 1;
  });
}

// A solid brush through a rectangular clip draws only where clip and target meet.
TEST_F(HooksTest, SolidFillThroughAClipStaysInsideTheTarget) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  BrushHolder brush{QzHostCreateColorBrush(device->so, kBlack)};
  ASSERT_NE(brush.bo, nullptr);
  ASSERT_EQ(brush.bo->iSolidColor, 0u);
  const RECTL clipRect = {10, 10, 60, 40};
  ClipHolder clip{QzHostCreateClip(DC_RECT, &clipRect, 1)};
  RECTL target = {0, 0, 30, 25};
  SetLastError(0);
  BOOL ok = DDI(DrvBitBlt)(device->so, nullptr, nullptr, clip.co, nullptr, &target, nullptr, nullptr, brush.bo, nullptr,
                           kPatCopy);
  if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's solid fill is not built yet";
  EXPECT_TRUE(ok);
  ExpectSurface(device->so, [](LONG x, LONG y) { return !(x >= 10 && x < 30 && y >= 10 && y < 25); });
}

// Rectangles partly or wholly off the page, inverted, empty or huge: the fill
// stays on the printable area of the page and inside the bitmap.
TEST_F(HooksTest, FillsOfBadRectanglesStayOnThePage) {
  struct Case {
    const char* name;
    RECTL rect;
    RECTL black;  // exclusive; empty when nothing changes
  };
  const Case cases[] = {
      {"above and left", {-100, -50, 5, 4}, {0, 0, 5, 4}},
      {"past right and bottom", {1240, 2130, 99999, 99999}, {1240, 2130, kPageWidth, kPageHeight}},
      {"huge", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, kPageWidth, kPageHeight}},
      {"inverted", {20, 20, 10, 10}, {0, 0, 0, 0}},
      {"empty", {20, 20, 20, 40}, {0, 0, 0, 0}},
      {"off the page", {5000, 10, 6000, 20}, {0, 0, 0, 0}},
  };
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  BrushHolder brush{RealizedBrush(device, kBlack)};
  ClipHolder clip{QzHostCreateClip(DC_TRIVIAL, nullptr, 0)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Whiten(device->so);
    RECTL rect = c.rect;
    EXPECT_TRUE(DDI(DrvBitBlt)(device->so, nullptr, nullptr, clip.co, nullptr, &rect, nullptr, nullptr, brush.bo,
                               nullptr, kPatCopy));
    const RECTL b = c.black;
    ExpectSurface(device->so,
                  [&](LONG x, LONG y) { return !(x >= b.left && x < b.right && y >= b.top && y < b.bottom); });
  }
  // An empty clip lets nothing through, by either road.
  Whiten(device->so);
  ClipHolder empty{QzHostCreateRegionClip(nullptr, 0)};
  ASSERT_NE(empty.co, nullptr);
  RECTL all = {0, 0, 100, 100};
  POINTL brushOrigin = {0, 0};
  EXPECT_TRUE(DDI(DrvPaint)(device->so, empty.co, brush.bo, &brushOrigin, kMixPatCopy));
  for (ULONG rgb : {kBlack, 0x808080u}) {  // a solid brush, and one the engine dithers
    BrushHolder color{QzHostCreateColorBrush(device->so, rgb)};
    EXPECT_TRUE(DDI(DrvBitBlt)(device->so, nullptr, nullptr, empty.co, nullptr, &all, nullptr, nullptr, color.bo,
                               &brushOrigin, kPatCopy));
  }
  ExpectSurface(device->so, [](LONG, LONG) { return 1; });
  // The same through the clip path, with clip rectangles off the page.
  Whiten(device->so);
  const RECTL rects[] = {{-30, -30, 2, 2}, {1200, 2100, 70000, 70000}};
  ClipHolder complex{QzHostCreateClip(DC_COMPLEX, rects, 2)};
  POINTL origin = {0, 0};
  EXPECT_TRUE(DDI(DrvPaint)(device->so, complex.co, brush.bo, &origin, kMixPatCopy));
  ExpectSurface(device->so, [](LONG x, LONG y) {
    return !((x < 2 && y < 2) || (x >= 1200 && x < kPageWidth && y >= 2100 && y < kPageHeight));
  });
}

// ---- bitmaps --------------------------------------------------------------------

// A colour source under SRCAND is halftoned from the source rectangle at the
// source point into a 1-bit bitmap, which is then combined with the page.
TEST_F(HooksTest, ColourSourceWithSrcAndIsConvertedFromTheSourcePoint) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  const LONG w = 24, h = 10;
  Bitmap source(100, 40, BMF_24BPP);
  ASSERT_NE(source.so, nullptr);
  // Black everywhere but the rectangle at (50, 20), whose left half is black
  // and right half white.
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 0; x < 100; ++x) source.SetRgb(x, y, kBlack);
  for (LONG y = 20; y < 20 + h; ++y)
    for (LONG x = 50 + w / 2; x < 50 + w; ++x) source.SetRgb(x, y, kWhite);
  XlateHolder xlate{XlateFrom(device, BMF_24BPP, 0, nullptr)};
  ASSERT_NE(xlate.xo, nullptr);

  // The page already has black dots in the right half of the target's top row.
  const LONG tx = 203, ty = 117;
  for (LONG x = tx + w / 2; x < tx + w; ++x) {
    uint8_t* row = (uint8_t*)device->so->pvScan0 + ty * device->so->lDelta;
    row[x / 8] &= (uint8_t) ~(0x80 >> (x % 8));
  }
  RECTL target = {tx, ty, tx + w, ty + h};
  POINTL from = {50, 20};
  SetLastError(0);
  BOOL ok = DDI(DrvBitBlt)(device->so, source.so, nullptr, nullptr, xlate.xo, &target, &from, nullptr, nullptr, nullptr,
                           kSrcAnd);
  if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's ROP transfer is not built yet";
  ASSERT_TRUE(ok);
  ExpectSurface(device->so, [&](LONG x, LONG y) {
    if (x < tx || x >= tx + w || y < ty || y >= ty + h) return 1;
    if (x < tx + w / 2) return 0;  // black source
    return y == ty ? 0 : 1;        // white source keeps what the page had
  });
}

// The conversion draws where the target meets both the page and the source:
// no black where the source ends, nothing off the page, whatever the numbers.
TEST_F(HooksTest, ConversionDrawsOnlyWhereTargetPageAndSourceMeet) {
  struct Case {
    const char* name;
    RECTL target;
    POINTL from;
    RECTL black;
  };
  const Case cases[] = {
      {"source ends inside the target", {100, 100, 160, 120}, {10, 0}, {100, 100, 120, 110}},
      {"target above and left of the page", {-10, -5, 20, 5}, {0, 0}, {0, 0, 20, 5}},
      {"huge target", {0, 0, INT_MAX, INT_MAX}, {0, 0}, {0, 0, 30, 10}},
      {"source far away", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0}, {0, 0, 0, 0}},
      {"source point past the source", {100, 100, 160, 120}, {4000, -9000}, {0, 0, 0, 0}},
      {"inverted target", {160, 120, 100, 100}, {0, 0}, {0, 0, 0, 0}},
  };
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  Bitmap source(30, 10, BMF_24BPP);  // black
  XlateHolder xlate{XlateFrom(device, BMF_24BPP, 0, nullptr)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Whiten(device->so);
    RECTL target = c.target;
    POINTL from = c.from;
    SetLastError(0);
    BOOL ok = DDI(DrvBitBlt)(device->so, source.so, nullptr, nullptr, xlate.xo, &target, &from, nullptr, nullptr,
                             nullptr, kSrcAnd);
    if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's ROP transfer is not built yet";
    EXPECT_TRUE(ok);
    const RECTL b = c.black;
    ExpectSurface(device->so,
                  [&](LONG x, LONG y) { return !(x >= b.left && x < b.right && y >= b.top && y < b.bottom); });
  }
}

// 1-bit sources: black and white ones are copied as they are; any other pair
// of colours is halftoned rather than matched to the nearest of the two.
TEST_F(HooksTest, OneBitSourcesAreCopiedOnlyWhenBlackAndWhite) {
  struct Case {
    const char* name;
    std::vector<ULONG> palette;
    bool halftoned;
  };
  const Case cases[] = {
      {"black and white", {kBlack, kWhite}, false},
      {"white and black", {kWhite, kBlack}, false},
      {"red and white", {kRed, kWhite}, true},
      {"one entry", {kRed}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device* device = Open();
    ASSERT_NE(device, nullptr);
    // Index 0 everywhere, but index 1 in column 0.
    Bitmap source(32, 16, BMF_1BPP);
    memset(source.so->pvBits, 0, source.so->cjBits);
    for (LONG y = 0; y < 16; ++y) source.SetBit(0, y, 1);
    XlateHolder xlate{XlateFrom(device, BMF_1BPP, (ULONG)c.palette.size(), c.palette.data())};
    ASSERT_NE(xlate.xo, nullptr);
    RECTL dest = {64, 32, 96, 48};
    POINTL from = {0, 0};
    SetLastError(0);
    BOOL ok = DDI(DrvCopyBits)(device->so, source.so, nullptr, xlate.xo, &dest, &from);
    if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's halftone is not built yet";
    ASSERT_TRUE(ok);
    const RECTL area = {65, 32, 96, 48};  // index 0 only
    const long white = CountWhite(device->so, area);
    if (!c.halftoned) {
      const long expected = c.palette[0] == kWhite ? 31 * 16 : 0;
      EXPECT_EQ(white, expected);
    } else {
      // Red is a dark gray: some dots stay white, most do not.
      EXPECT_GT(white, 0);
      EXPECT_LT(white, 31 * 16 / 2);
    }
    DisableDevice(device);
  }
}

// The caller's stretch mode stays for black-and-white sources only: shrunk
// with BLACKONWHITE, columns of black and white keep their black; halftoned
// they do not.
TEST_F(HooksTest, StretchModeIsKeptOnlyForBlackAndWhiteSources) {
  for (bool blackWhite : {true, false}) {
    SCOPED_TRACE(blackWhite ? "black and white" : "red and white");
    Device* device = Open();
    ASSERT_NE(device, nullptr);
    Bitmap source(16, 8, BMF_1BPP);
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 16; ++x) source.SetBit(x, y, x % 2);
    // White first, so the translation is not the identity of the page's palette.
    const ULONG palette[2] = {kWhite, blackWhite ? kBlack : kRed};
    XlateHolder xlate{XlateFrom(device, BMF_1BPP, 2, palette)};
    RECTL dest = {16, 16, 24, 24}, src = {0, 0, 16, 8};
    POINTL origin = {0, 0};
    SetLastError(0);
    BOOL ok = DDI(DrvStretchBlt)(device->so, source.so, nullptr, nullptr, xlate.xo, nullptr, &origin, &dest, &src,
                                 nullptr, BLACKONWHITE);
    if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's stretch is not built yet";
    ASSERT_TRUE(ok);
    const long white = CountWhite(device->so, dest);
    if (blackWhite) {
      EXPECT_EQ(white, 0);
    } else {
      EXPECT_GT(white, 0);
    }
    DisableDevice(device);
  }
}

// A source smaller than its rectangle: the destination is cut with it and
// nothing is drawn past the source's right and bottom.
TEST_F(HooksTest, CopyFromASmallSourceIsCutToTheSource) {
  struct Case {
    const char* name;
    std::vector<ULONG> palette;
  };
  const Case cases[] = {{"black and white", {kBlack, kWhite}}, {"red and white", {kRed, kWhite}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device* device = Open();
    ASSERT_NE(device, nullptr);
    Bitmap source(16, 8, BMF_1BPP);
    memset(source.so->pvBits, 0, source.so->cjBits);
    XlateHolder xlate{XlateFrom(device, BMF_1BPP, 2, c.palette.data())};
    struct Copy {
      RECTL dest;
      POINTL from;
      RECTL drawn;
    };
    const Copy copies[] = {
        {{100, 100, 132, 132}, {8, 4}, {100, 100, 108, 104}},  // 8 x 4 of the source remain
        {{100, 100, 132, 132}, {16, 0}, {0, 0, 0, 0}},         // nothing remains
        {{100, 100, 132, 132}, {4000, 9000}, {0, 0, 0, 0}},
    };
    for (const Copy& copy : copies) {
      Whiten(device->so);
      RECTL dest = copy.dest;
      POINTL from = copy.from;
      SetLastError(0);
      BOOL ok = DDI(DrvCopyBits)(device->so, source.so, nullptr, xlate.xo, &dest, &from);
      if (!ok && EngineMissing()) GTEST_SKIP() << "the engine's halftone is not built yet";
      EXPECT_TRUE(ok);
      const RECTL d = copy.drawn;
      ExpectSurface(device->so, [&](LONG x, LONG y) {
        if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) return Pixel(device->so, x, y);
        return 1;
      });
      if (c.palette[0] == kBlack && d.right > d.left) {
        EXPECT_EQ(CountWhite(device->so, d), 0);
      }
    }
    DisableDevice(device);
  }
}

// A gray photograph without a colour adjustment of its own is halftoned with
// the driver's; with one of its own, with that. Stretched and rotated copies
// alike, whatever mode the caller asked for.
TEST_F(HooksTest, PhotoIsHalftonedWithTheDriversColourAdjustment) {
  DriverSettings settings = DefaultSettings();
  settings.DevMode.ColorAdjust.caBrightness = 40;
  Device* device = Open(&settings);
  ASSERT_NE(device, nullptr);
  Bitmap photo(64, 32, BMF_24BPP);
  for (LONG y = 0; y < 32; ++y)
    for (LONG x = 0; x < 64; ++x) photo.SetRgb(x, y, (ULONG)(x * 4) * 0x010101);
  XlateHolder xlate{XlateFrom(device, BMF_24BPP, 0, nullptr)};
  COLORADJUSTMENT neutral = DefaultColorAdjustment;
  COLORADJUSTMENT driver = device->pdev()->DitherColorAdjust;
  ASSERT_EQ(driver.caBrightness, 40);

  // Both roads draw the photo over (35, 21)-(163, 85).
  using Road = std::function<BOOL(bool viaHook, COLORADJUSTMENT* pca, ULONG mode)>;
  const Road stretch = [&](bool viaHook, COLORADJUSTMENT* pca, ULONG mode) {
    RECTL dest = {35, 21, 163, 85}, src = {0, 0, 64, 32};
    POINTL origin = {0, 0};
    return (viaHook ? DDI(DrvStretchBlt) : &EngStretchBlt)(device->so, photo.so, nullptr, nullptr, xlate.xo, pca,
                                                           &origin, &dest, &src, nullptr, mode);
  };
  const Road parallelogram = [&](bool viaHook, COLORADJUSTMENT* pca, ULONG mode) {
    POINTFIX corners[3] = {{35 * 16, 21 * 16}, {163 * 16, 21 * 16}, {35 * 16, 85 * 16}};
    RECTL src = {0, 0, 64, 32};
    POINTL origin = {0, 0};
    return (viaHook ? DDI(DrvPlgBlt) : &EngPlgBlt)(device->so, photo.so, nullptr, nullptr, xlate.xo, pca, &origin,
                                                   corners, &src, nullptr, mode);
  };
  const std::pair<const char*, const Road*> roads[] = {{"DrvStretchBlt", &stretch}, {"DrvPlgBlt", &parallelogram}};
  for (const auto& [name, road] : roads) {
    SCOPED_TRACE(name);
    auto draw = [&](bool viaHook, COLORADJUSTMENT* pca, ULONG mode) {
      Whiten(device->so);
      SetLastError(0);
      BOOL ok = (*road)(viaHook, pca, mode);
      return ok ? Bits(device->so) : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> byHook = draw(true, nullptr, COLORONCOLOR);
    if (byHook.empty() && EngineMissing()) GTEST_SKIP() << "the engine's halftone is not built yet";
    ASSERT_FALSE(byHook.empty());
    const std::vector<uint8_t> withDriver = draw(false, &driver, HALFTONE);
    const std::vector<uint8_t> withNeutral = draw(false, &neutral, HALFTONE);
    EXPECT_TRUE(byHook == withDriver);
    EXPECT_FALSE(withDriver == withNeutral) << "the engine's halftone ignores the colour adjustment";
    EXPECT_FALSE(byHook == draw(false, &driver, COLORONCOLOR));
    EXPECT_TRUE(draw(true, &neutral, COLORONCOLOR) == withNeutral);
  }
}

// Before OS code 203, and for any operation but a plain copy, a colour source
// goes through the 1-bit conversion; a plain copy on later systems is one
// halftoned stretch of the engine.
TEST_F(HooksTest, StretchBltRopConvertsColourSourcesOnOlderSystemsAndForRops) {
  Device* device = Open();
  ASSERT_NE(device, nullptr);
  Bitmap photo(40, 24, BMF_24BPP);
  for (LONG y = 0; y < 24; ++y)
    for (LONG x = 0; x < 40; ++x) photo.SetRgb(x, y, (ULONG)(x * 6 + y) * 0x010101);
  XlateHolder xlate{XlateFrom(device, BMF_24BPP, 0, nullptr)};
  COLORADJUSTMENT ca = DefaultColorAdjustment;
  POINTL origin = {0, 0};
  const RECTL dest = {3, 5, 83, 53}, src = {0, 0, 40, 24};

  auto run = [&](const std::function<BOOL()>& call) {
    Whiten(device->so);
    SetLastError(0);
    BOOL ok = call();
    return ok ? Bits(device->so) : std::vector<uint8_t>();
  };
  auto hook = [&](ROP4 rop) {
    return run([&] {
      RECTL d = dest, s = src;
      return DDI(DrvStretchBltROP)(device->so, photo.so, nullptr, nullptr, xlate.xo, &ca, &origin, &d, &s, nullptr,
                                   COLORONCOLOR, nullptr, rop);
    });
  };
  // The documented two steps, done with the engine: halftone into a 1-bit
  // bitmap of the destination's size, then combine it with the page.
  auto twoSteps = [&](ROP4 rop) {
    return run([&] {
      Bitmap mono(dest.right - dest.left, dest.bottom - dest.top, BMF_1BPP);
      RECTL whole = {0, 0, dest.right - dest.left, dest.bottom - dest.top}, s = src, d = dest;
      return EngStretchBlt(mono.so, photo.so, nullptr, nullptr, xlate.xo, &ca, &origin, &whole, &s, nullptr,
                           HALFTONE) &&
             EngStretchBltROP(device->so, mono.so, nullptr, nullptr, nullptr, &ca, &origin, &d, &whole, nullptr,
                              HALFTONE, nullptr, rop);
    });
  };
  auto direct = run([&] {
    RECTL d = dest, s = src;
    return EngStretchBltROP(device->so, photo.so, nullptr, nullptr, xlate.xo, &ca, &origin, &d, &s, nullptr, HALFTONE,
                            nullptr, kSrcCopy);
  });
  if (direct.empty() && EngineMissing()) GTEST_SKIP() << "the engine's halftone is not built yet";
  ASSERT_FALSE(direct.empty());
  const std::vector<uint8_t> converted = twoSteps(kSrcCopy);
  ASSERT_FALSE(converted.empty());
  ASSERT_FALSE(direct == converted) << "the two paths must differ for this test to tell them apart";

  EXPECT_TRUE(hook(kSrcCopy) == direct);  // Windows 10
  EXPECT_TRUE(hook(kSrcAnd) == twoSteps(kSrcAnd));

  QzHostSetWindowsVersion(5, 1, 2600, VER_NT_WORKSTATION, 3, VER_PLATFORM_WIN32_NT);  // Windows XP: 201
  EXPECT_TRUE(hook(kSrcCopy) == converted);
  QzHostSetWindowsVersion(6, 0, 6002, VER_NT_WORKSTATION, 2, VER_PLATFORM_WIN32_NT);  // Vista: 203
  EXPECT_TRUE(hook(kSrcCopy) == direct);
  QzHostResetWindowsVersion();
}

// ---- band filter and damaged PDEVs --------------------------------------------

struct HookCall {
  const char* name;
  std::function<BOOL(SURFOBJ*)> hook;
  std::function<BOOL(SURFOBJ*)> engine;  // the same call made to the engine
};

class HookCallsTest : public HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    if (HasFatalFailure()) return;
    device_ = Open();
    ASSERT_NE(device_, nullptr);
    gray_.bo = RealizedBrush(device_, 0x808080);
    gray_.bo->iSolidColor = 0;  // what the engine paints when it gets the call
    const RECTL clipRect = {10, 10, 50, 30};
    rectClip_.co = QzHostCreateClip(DC_RECT, &clipRect, 1);
    trivial_.co = QzHostCreateClip(DC_TRIVIAL, nullptr, 0);
    memset(redWhite_.so->pvBits, 0, redWhite_.so->cjBits);
    const ULONG palette[2] = {kRed, kWhite};
    xlateRed_.xo = XlateFrom(device_, BMF_1BPP, 2, palette);
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 32; ++x) photo_.SetRgb(x, y, 0x808080);
    xlate24_.xo = XlateFrom(device_, BMF_24BPP, 0, nullptr);
    black_.bo = QzHostCreateColorBrush(device_->so, kBlack);
    const POINTL triangle[] = {{10, 10}, {60, 12}, {20, 40}};
    path_ = QzHostCreatePolyPath(triangle, 3, TRUE);
    QzHostInitLineAttrs(&line_, 3);
    const POINTL origins[] = {{10, 30}, {40, 30}};
    text_ = QzHostCreateString(WSTR("AB"), 2, nullptr, origins, nullptr);
  }

  void TearDown() override {
    if (path_ != nullptr) QzHostDeletePath(path_);
    if (text_ != nullptr) QzHostDeleteString(text_);
    HooksTest::TearDown();
  }

  std::vector<HookCall> Calls() {
    std::vector<HookCall> calls;
    auto bitblt = [this](ROP4 rop, SURFOBJ* src, XLATEOBJ* xo, CLIPOBJ* clip) {
      return [=, this](SURFOBJ* so, bool viaHook) {
        RECTL target = {4, 4, 36, 20};
        POINTL from = {0, 0};
        auto f = viaHook ? DDI(DrvBitBlt) : &EngBitBlt;
        return f(so, src, nullptr, clip, xo, &target, &from, nullptr, gray_.bo, &from, rop);
      };
    };
    auto add = [&](const char* name, std::function<BOOL(SURFOBJ*, bool)> f) {
      calls.push_back({name, [f](SURFOBJ* so) { return f(so, true); }, [f](SURFOBJ* so) { return f(so, false); }});
    };
    add("DrvBitBlt PATCOPY", bitblt(kPatCopy, nullptr, nullptr, trivial_.co));
    add("DrvBitBlt SRCAND", bitblt(kSrcAnd, photo_.so, xlate24_.xo, nullptr));
    add("DrvPaint", [this](SURFOBJ* so, bool viaHook) {
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvPaint) : &EngPaint)(so, rectClip_.co, gray_.bo, &origin, kMixPatCopy);
    });
    add("DrvCopyBits", [this](SURFOBJ* so, bool viaHook) {
      RECTL dest = {8, 8, 40, 24};
      POINTL from = {0, 0};
      return (viaHook ? DDI(DrvCopyBits) : &EngCopyBits)(so, redWhite_.so, nullptr, xlateRed_.xo, &dest, &from);
    });
    add("DrvStretchBlt", [this](SURFOBJ* so, bool viaHook) {
      RECTL dest = {8, 8, 72, 40}, src = {0, 0, 32, 16};
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvStretchBlt) : &EngStretchBlt)(so, photo_.so, nullptr, nullptr, xlate24_.xo, nullptr,
                                                             &origin, &dest, &src, nullptr, COLORONCOLOR);
    });
    add("DrvStretchBltROP", [this](SURFOBJ* so, bool viaHook) {
      RECTL dest = {8, 8, 72, 40}, src = {0, 0, 32, 16};
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvStretchBltROP) : &EngStretchBltROP)(so, photo_.so, nullptr, nullptr, xlate24_.xo,
                                                                   nullptr, &origin, &dest, &src, nullptr, COLORONCOLOR,
                                                                   nullptr, kSrcAnd);
    });
    add("DrvPlgBlt", [this](SURFOBJ* so, bool viaHook) {
      POINTFIX corners[3] = {{8 * 16, 8 * 16}, {72 * 16, 8 * 16}, {8 * 16, 40 * 16}};
      RECTL src = {0, 0, 32, 16};
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvPlgBlt) : &EngPlgBlt)(so, photo_.so, nullptr, nullptr, xlate24_.xo, nullptr, &origin,
                                                     corners, &src, nullptr, COLORONCOLOR);
    });
    add("DrvAlphaBlend", [this](SURFOBJ* so, bool viaHook) {
      RECTL dest = {8, 8, 72, 40}, src = {0, 0, 32, 16};
      BLENDOBJ blend = QzHostBlend(200);
      return (viaHook ? DDI(DrvAlphaBlend) : &EngAlphaBlend)(so, photo_.so, nullptr, xlate24_.xo, &dest, &src, &blend);
    });
    add("DrvGradientFill", [this](SURFOBJ* so, bool viaHook) {
      TRIVERTEX vertices[2] = {QzHostVertex(4, 4, kBlack), QzHostVertex(100, 50, kWhite)};
      GRADIENT_RECT mesh = QzHostGradientRect(0, 1);
      RECTL extents = {4, 4, 100, 50};
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvGradientFill) : &EngGradientFill)(so, nullptr, xlate24_.xo, vertices, 2, &mesh, 1,
                                                                 &extents, &origin, GRADIENT_FILL_RECT_H);
    });
    add("DrvTransparentBlt", [this](SURFOBJ* so, bool viaHook) {
      RECTL dest = {8, 8, 40, 24}, src = {0, 0, 32, 16};
      return (viaHook ? DDI(DrvTransparentBlt) : &EngTransparentBlt)(so, redWhite_.so, nullptr, xlateRed_.xo, &dest,
                                                                     &src, 1, 0);
    });
    add("DrvLineTo", [this](SURFOBJ* so, bool viaHook) {
      RECTL bounds = {5, 5, 61, 31};
      return (viaHook ? DDI(DrvLineTo) : &EngLineTo)(so, nullptr, black_.bo, 5, 5, 60, 30, &bounds, kMixPatCopy);
    });
    add("DrvFillPath", [this](SURFOBJ* so, bool viaHook) {
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvFillPath) : &EngFillPath)(so, path_, nullptr, black_.bo, &origin, kMixPatCopy,
                                                         FP_ALTERNATEMODE);
    });
    add("DrvStrokePath", [this](SURFOBJ* so, bool viaHook) {
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvStrokePath) : &EngStrokePath)(so, path_, nullptr, nullptr, black_.bo, &origin, &line_,
                                                             kMixPatCopy);
    });
    add("DrvStrokeAndFillPath", [this](SURFOBJ* so, bool viaHook) {
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvStrokeAndFillPath) : &EngStrokeAndFillPath)(
          so, path_, nullptr, nullptr, black_.bo, &line_, black_.bo, &origin, kMixPatCopy, FP_ALTERNATEMODE);
    });
    add("DrvTextOut", [this](SURFOBJ* so, bool viaHook) {
      RECTL opaque = {6, 20, 70, 34};
      POINTL origin = {0, 0};
      return (viaHook ? DDI(DrvTextOut) : &EngTextOut)(so, text_, nullptr, nullptr, nullptr, &opaque, black_.bo,
                                                       black_.bo, &origin, kMixPatCopy);
    });
    return calls;
  }

  Device* device_ = nullptr;
  BrushHolder black_;
  PATHOBJ* path_ = nullptr;
  LINEATTRS line_ = {};
  STROBJ* text_ = nullptr;
  BrushHolder gray_;
  ClipHolder rectClip_, trivial_;
  Bitmap redWhite_{32, 16, BMF_1BPP};
  Bitmap photo_{32, 16, BMF_24BPP};
  XlateHolder xlateRed_, xlate24_;
};

// Outside a raster band, and in bands marked 4 or 8, nothing is drawn.
TEST_F(HookCallsTest, NothingIsDrawnOutsideARasterBand) {
  const RECTL area = {0, 0, 128, 64};
  for (const HookCall& call : Calls()) {
    SCOPED_TRACE(call.name);
    Whiten(device_->so);
    SetLastError(0);
    EXPECT_TRUE(call.hook(device_->so) || EngineMissing());
    EXPECT_LT(CountWhite(device_->so, area), 128 * 64) << "draws in a raster band";
  }
  BandRecord& band = device_->pdev()->BandTable[device_->pdev()->CurrentBand];
  const uint32_t saved = band.Flags;
  for (uint32_t flags : {0u, 0x02u, 0x01u | 0x04u, 0x01u | 0x08u}) {
    band.Flags = flags;
    for (const HookCall& call : Calls()) {
      SCOPED_TRACE(std::string(call.name) + " flags " + std::to_string(flags));
      Whiten(device_->so);
      EXPECT_TRUE(call.hook(device_->so));
      EXPECT_EQ(CountWhite(device_->so, area), 128 * 64);
    }
  }
  band.Flags = saved;
}

// A PDEV that is not ours (or no longer whole) never steers the drawing: the
// engine gets the call exactly as GDI made it.
TEST_F(HookCallsTest, DamagedPdevsPassTheCallToTheEngineUnchanged) {
  PDEV* pdev = device_->pdev();
  struct Damage {
    const char* name;
    size_t offset;
  };
  const Damage damages[] = {
      {"signature", offsetof(PDEV, Signature)},
      {"size", offsetof(PDEV, Size)},
      {"trailing signature", offsetof(PDEV, TrailingSignature)},
  };
  for (const Damage& damage : damages) {
    for (const HookCall& call : Calls()) {
      SCOPED_TRACE(std::string(damage.name) + ": " + call.name);
      Whiten(device_->so);
      SetLastError(0);
      const BOOL expected = call.engine(device_->so);
      const DWORD expectedError = GetLastError();
      const std::vector<uint8_t> expectedBits = Bits(device_->so);

      ((uint8_t*)pdev)[damage.offset] ^= 0x01;
      const std::vector<uint8_t> pdevBefore((uint8_t*)pdev, (uint8_t*)pdev + sizeof(PDEV));
      Whiten(device_->so);
      SetLastError(0);
      const BOOL got = call.hook(device_->so);
      const DWORD gotError = GetLastError();
      const bool pdevKept = memcmp(pdevBefore.data(), pdev, sizeof(PDEV)) == 0;
      ((uint8_t*)pdev)[damage.offset] ^= 0x01;

      EXPECT_EQ(got, expected);
      EXPECT_EQ(gotError, expectedError);
      EXPECT_TRUE(Bits(device_->so) == expectedBits);
      EXPECT_TRUE(pdevKept);
    }
  }
}

}  // namespace
