// Brushes as GDI realises them for a device: palette colours, colours the
// driver dithers (DrvDitherColor, DrvRealizeBrush with RB_DITHERCOLOR),
// pattern and hatch brushes, and the engine tiling them.
#include "gdi_fixture.h"

namespace {

// A driver with only the two brush entries, recording what GDI asked.
struct DriverLog {
  std::vector<ULONG> ditherColours;
  std::vector<ULONG> hatches;
  std::vector<SIZEL> patterns;    // {0, 0} for no pattern
  std::vector<ULONG> lineColour;  // XLATEOBJ_iXlate(pxlo, 1) of each pattern
  BOOL answer = TRUE;
};
DriverLog g_log;

// The driver's dither: 32 x 16 pixels, white on the two diagonals x == y and
// x == y + 16, black elsewhere.
bool DiagonalWhite(LONG x, LONG y) { return x == y || x == y + 16; }

ULONG APIENTRY FakeDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  g_log.ditherColours.push_back(rgb);
  for (LONG y = 0; y < 16; ++y) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (LONG x = 0; x < 32; ++x)
      if (DiagonalWhite(x, y)) bytes[x / 8] |= (uint8_t)(0x80 >> (x % 8));
    pul[y] = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | ((ULONG)bytes[3] << 24);
  }
  return DCR_DRIVER;
}

BOOL APIENTRY FakeRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                               ULONG iHatch) {
  g_log.hatches.push_back(iHatch);
  g_log.patterns.push_back(psoPattern != nullptr ? psoPattern->sizlBitmap : SIZEL{0, 0});
  g_log.lineColour.push_back(pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, 1) : 0xFFFFFFFF);
  if (!g_log.answer) return FALSE;
  ULONG* r = (ULONG*)BRUSHOBJ_pvAllocRbrush(pbo, 12);
  if (r == nullptr) return FALSE;
  r[0] = iHatch;
  r[2] = 1;
  return TRUE;
}

class Brushes : public ::testing::Test {
 protected:
  void SetUp() override { g_log = DriverLog(); }
  void TearDown() override {
    page_.reset();
    if (hdev_ != nullptr) QzHostDeleteDevice(hdev_);
    if (pal_ != nullptr) EngDeletePalette(pal_);
  }
  // A device of two colours (black 0, white 1) with the given capabilities,
  // and a page surface of it.
  void MakeDevice(FLONG caps, LONG cx = 40, LONG cy = 20) {
    ULONG colours[2] = {kBlack, kWhite};
    pal_ = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
    hdev_ = QzHostCreateDevice();
    ASSERT_TRUE(QzHostSetDevicePdev(hdev_, (DHPDEV)0x5000));
    static const DRVFN table[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>((void*)FakeRealizeBrush)},
                                  {INDEX_DrvDitherColor, reinterpret_cast<PFN>((void*)FakeDitherColor)}};
    ASSERT_TRUE(QzHostSetDeviceDriver(hdev_, table, 2));
    DEVINFO info{};
    info.flGraphicsCaps = caps;
    info.iDitherFormat = BMF_1BPP;
    info.cxDither = 32;
    info.cyDither = 16;
    info.hpalDefault = pal_;
    ASSERT_TRUE(QzHostSetDeviceInfo(hdev_, &info));
    page_ = std::make_unique<Bitmap>(cx, cy, BMF_1BPP);
    ASSERT_TRUE(EngAssociateSurface(page_->handle(), hdev_, 0));
  }

  HPALETTE pal_ = nullptr;
  HDEV hdev_ = nullptr;
  std::unique_ptr<Bitmap> page_;
};

TEST_F(Brushes, PaletteColoursAreSolidAndOthersDitherOnlyOnDitheringDevices) {
  struct {
    FLONG caps;
    COLORREF rgb;
    ULONG iSolidColor;
  } cases[] = {
      {GCAPS_MONO_DITHER, RGB(0, 0, 0), 0},
      {GCAPS_MONO_DITHER, RGB(255, 255, 255), 1},
      {GCAPS_MONO_DITHER, RGB(128, 128, 128), 0xFFFFFFFF},
      {GCAPS_COLOR_DITHER, RGB(255, 0, 0), 0xFFFFFFFF},
      {0, RGB(128, 128, 128), 1},  // no dithering: the nearer of black and white
      {0, RGB(100, 100, 100), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rgb);
    TearDown();
    MakeDevice(c.caps);
    BRUSHOBJ* pbo = QzHostCreateColorBrush(page_->so(), c.rgb);
    ASSERT_NE(pbo, nullptr);
    EXPECT_EQ(pbo->iSolidColor, c.iSolidColor);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(pbo), (ULONG)c.rgb);
    QzHostDeleteBrush(pbo);
  }
}

TEST_F(Brushes, DitheredColourTilesTheDriversPatternFromTheBrushOrigin) {
  MakeDevice(GCAPS_MONO_DITHER);
  BRUSHOBJ* pbo = QzHostCreateColorBrush(page_->so(), RGB(128, 128, 128));
  RECTL all = {0, 0, 40, 20};
  POINTL origin = {3, 2};
  ASSERT_TRUE(EngBitBlt(page_->so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, pbo, &origin, 0xF0F0));
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 40; ++x)
      ASSERT_EQ(page_->Get(x, y), DiagonalWhite((x - 3 + 32) % 32, (y - 2 + 16) % 16) ? 1u : 0u) << x << "," << y;
  // The pattern is asked for once and kept with the brush.
  ASSERT_TRUE(EngPaint(page_->so(), nullptr, pbo, &origin, 0x0D0D));
  EXPECT_EQ(g_log.ditherColours, (std::vector<ULONG>{0x808080}));

  // The driver's realisation is of that pattern, as a pattern brush.
  void* r = BRUSHOBJ_pvGetRbrush(pbo);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, pbo->pvRbrush);
  ASSERT_EQ(g_log.hatches.size(), 1u);
  EXPECT_EQ(g_log.hatches[0], 0xFFFFFFFFu);
  EXPECT_EQ(g_log.patterns[0].cx, 32);
  EXPECT_EQ(g_log.patterns[0].cy, 16);
  QzHostDeleteBrush(pbo);
}

TEST_F(Brushes, DitherOnRealizeHandsTheColourToTheDriverOnce) {
  MakeDevice(GCAPS_MONO_DITHER | GCAPS_DITHERONREALIZE);
  BRUSHOBJ* gray = QzHostCreateColorBrush(page_->so(), RGB(0x40, 0x80, 0xC0));
  BRUSHOBJ* white = QzHostCreateColorBrush(page_->so(), RGB(255, 255, 255));
  ULONG* r = (ULONG*)BRUSHOBJ_pvGetRbrush(gray);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], (ULONG)RB_DITHERCOLOR | 0xC08040);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(gray), r);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(white), nullptr);
  EXPECT_EQ(g_log.hatches, (std::vector<ULONG>{RB_DITHERCOLOR | 0xC08040, RB_DITHERCOLOR | 0xFFFFFF}));
  EXPECT_EQ(g_log.patterns[0].cx, 0);
  QzHostDeleteBrush(gray);
  QzHostDeleteBrush(white);
}

TEST_F(Brushes, RefusedRealizationIsNotRetried) {
  MakeDevice(GCAPS_MONO_DITHER | GCAPS_DITHERONREALIZE);
  g_log.answer = FALSE;
  BRUSHOBJ* pbo = QzHostCreateColorBrush(page_->so(), RGB(90, 90, 90));
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  EXPECT_EQ(g_log.hatches.size(), 1u);
  // A brush made without a target has nobody to realise it.
  BRUSHOBJ* plain = QzHostCreateSolidBrush(1, RGB(255, 255, 255));
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(plain), nullptr);
  EXPECT_EQ(g_log.hatches.size(), 1u);
  QzHostDeleteBrush(pbo);
  QzHostDeleteBrush(plain);
}

TEST_F(Brushes, HatchBackgroundFollowsTheBackgroundMix) {
  MakeDevice(GCAPS_MONO_DITHER, 8, 8);
  BRUSHOBJ* pbo = QzHostCreateHatchBrush(page_->so(), HS_CROSS, RGB(0, 0, 0), RGB(0, 0, 0));
  ASSERT_NE(pbo, nullptr);
  struct {
    const char* name;
    MIX mix;
    const char* row0;
    const char* rowN;
  } cases[] = {
      {"opaque", 0x0D0D, "........", "........"},
      {"transparent", 0x0B0D, "........", ".#######"},
  };
  for (const auto& c : cases) {
    page_->Fill(1);
    ASSERT_TRUE(EngPaint(page_->so(), nullptr, pbo, nullptr, c.mix)) << c.name;
    std::string expected = std::string(c.row0) + "\n";
    for (int y = 1; y < 8; ++y) expected += std::string(c.rowN) + "\n";
    EXPECT_EQ(page_->Picture(), expected) << c.name;
  }
  // Without a mask bitmap a ROP4 takes the hatch's lines as its mask.
  page_->Fill(1);
  RECTL all = {0, 0, 8, 8};
  ASSERT_TRUE(EngBitBlt(page_->so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, pbo, nullptr, 0xAAF0));
  EXPECT_EQ(page_->Get(0, 3), 0u);
  EXPECT_EQ(page_->Get(3, 3), 1u);

  // The driver sees the 1-bit hatch with its lines in the foreground colour.
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  EXPECT_EQ(g_log.hatches, (std::vector<ULONG>{HS_CROSS}));
  EXPECT_EQ(g_log.patterns[0].cx, 8);
  EXPECT_EQ(g_log.lineColour[0], 0u);
  QzHostDeleteBrush(pbo);
}

TEST_F(Brushes, PatternBrushTranslatesItsColoursOnceAndTiles) {
  MakeDevice(GCAPS_MONO_DITHER, 6, 2);
  Bitmap pattern(3, 1, BMF_24BPP);
  pattern.Set(0, 0, 0xFFFFFF);
  pattern.Set(1, 0, 0x000000);
  pattern.Set(2, 0, 0xF0F0F0);
  HPALETTE rgb = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  XLATEOBJ* xlo = QzHostCreateXlate(rgb, pal_);
  BRUSHOBJ* pbo = QzHostCreatePatternBrush(page_->so(), pattern.so(), xlo);
  ASSERT_NE(pbo, nullptr);
  EXPECT_EQ(pbo->iSolidColor, 0xFFFFFFFFu);
  ASSERT_TRUE(EngPaint(page_->so(), nullptr, pbo, nullptr, R2_COPYPEN));
  EXPECT_EQ(page_->Picture(), "#.##.#\n#.##.#\n");
  QzHostDeleteBrush(pbo);
  QzHostDeleteXlate(xlo);
  EngDeletePalette(rgb);
}

}  // namespace
