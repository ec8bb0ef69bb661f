// The font queries of the real module, loaded by the host as GDI loads it.
#include "driver_fixture.h"
#include "graphics/fonts/manager.h"

#include <cmath>

namespace {

// Calls the driver's font entry points the way GDI does and checks what they return for faces,
// glyph sets, advances and extents. Most cases make a font object for a face number and a
// transform, then query it against the device enabled in SetUp. Font objects are collected and
// deleted before the base class tears the driver down. The remaining cases feed in damaged PDEVs,
// unknown modes or broken printer data and expect a clean refusal.
constexpr ULONG kItems = 168;
constexpr ULONG kX20Regular = 7 * 8 + 1;  // iFace of "KOVA X20", regular style

class FontQueryTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    device_ = EnablePdev();
    ASSERT_NE(device_, nullptr);
  }

  void TearDown() override {
    for (FONTOBJ* font : fonts_) QzHostDeleteFont(font);
    DriverTest::TearDown();
  }

  // A realised font of face iFace: notional units times scale, turned by
  // quarter turns counterclockwise on the page (y grows downwards).
  FONTOBJ* Font(ULONG iFace, float scale, int quarterTurns = 0) {
    QzHostFontDesc desc = {};
    desc.iFace = iFace;
    desc.flFontType = FO_TYPE_DEVICE;
    desc.sizLogResPpi = {305, 305};
    // For a number outside 1 to 168 this is NULL, and the font is still requested so that the
    // refusal tests have something to pass.
    desc.pifi = DDI(DrvQueryFont)(device_->dhpdev, 0, iFace, &id_);
    const float c[4] = {1, 0, -1, 0};
    const float s[4] = {0, 1, 0, -1};
    desc.xform.eM11 = scale * c[quarterTurns];
    // The minus sign comes from y growing downwards: one turn sends the baseline up the page, with
    // eM11 = 0 and eM12 = -scale. quarterTurns indexes the tables directly and must be 0 to 3.
    desc.xform.eM12 = -scale * s[quarterTurns];
    desc.xform.eM21 = scale * s[quarterTurns];
    desc.xform.eM22 = scale * c[quarterTurns];
    FONTOBJ* font = QzHostCreateFont(&desc);
    if (font != nullptr) fonts_.push_back(font);
    return font;
  }

  LONG GlyphData(FONTOBJ* font, HGLYPH hg, GLYPHDATA* gd) {
    // The filler makes a field the driver leaves unset differ from an expected 0, such as fxA.
    memset(gd, 0xCC, sizeof(*gd));
    return DDI(DrvQueryFontData)(device_->dhpdev, font, QFD_GLYPHANDBITMAP, hg, gd, nullptr, 0);
  }

  Device* device_ = nullptr;
  ULONG_PTR id_ = 0;
  std::vector<FONTOBJ*> fonts_;
};

TEST_F(FontQueryTest, EveryFaceItemIsADeviceFont) {
  EXPECT_EQ(device_->devinfo.cFonts, kItems);

  const struct {
    ULONG iFace;
    const char16_t* family;  // NULL: no font
  } cases[] = {
      {0, nullptr},
      {1, u"KOVA ｱｳﾄﾗｲﾝP"},
      {kX20Regular, u"KOVA X20"},
      {kX20Regular + 4, u"@KOVA X20"},
      {kItems, u"@KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)"},
      {kItems + 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "iFace " << c.iFace);
    ULONG_PTR id = 0xdeadbeef;
    IFIMETRICS* ifi = DDI(DrvQueryFont)(device_->dhpdev, 0, c.iFace, &id);
    // The id starts as a marker value, so this shows that the driver writes 0 even when it finds
    // no font.
    EXPECT_EQ(id, 0u);
    if (c.family == nullptr) {
      EXPECT_EQ(ifi, nullptr);
      continue;
    }
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(std::u16string((const char16_t*)((const uint8_t*)ifi + ifi->dpwszFamilyName)), c.family);
  }

  // The signature is broken in a copy, so the live device stays usable for TearDown.
  PDEV copy = *device_->pdev();
  copy.Signature = 0;
  // The marker proves that the error code read afterwards was set by this call.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DDI(DrvQueryFont)((DHPDEV)&copy, 0, 1, &id_), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// The handle the glyph set gives a character; 0 when it has none.
HGLYPH HandleOf(const FD_GLYPHSET* set, WCHAR c) {
  const WCRUN* runs = set->awcrun;
  for (ULONG i = 0; i < set->cRuns; ++i) {
    if (c >= runs[i].wcLow && c < runs[i].wcLow + runs[i].cGlyphs) return runs[i].phg[c - runs[i].wcLow];
  }
  return 0;
}

TEST_F(FontQueryTest, TheGlyphSetMapsUnicodeToCodePage932) {
  ULONG_PTR id = 0xdeadbeef;
  auto* set = (const FD_GLYPHSET*)DDI(DrvQueryFontTree)(device_->dhpdev, 0, 1, QFT_GLYPHSET, &id);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(id, 0u);
  // 16 x (4247 + 1) = 67968: the header and the runs, without the handles behind them.
  EXPECT_EQ(set->cjThis, 67968u);
  EXPECT_EQ(set->flAccel, 0u);
  EXPECT_EQ(set->cGlyphsSupported, 7484u);
  EXPECT_EQ(set->cRuns, 4247u);
  const WCRUN* runs = set->awcrun;
  EXPECT_EQ(runs[0].wcLow, 0x20);
  EXPECT_EQ(runs[0].cGlyphs, 95);
  // The first run covers 0x20 to 0x7E, where the handle is the character code itself.
  for (HGLYPH i = 0; i < 95; ++i) ASSERT_EQ(runs[0].phg[i], 0x20 + i);
  // Each run points at its own handles, right behind the runs.
  EXPECT_EQ((const uint8_t*)runs[0].phg, (const uint8_t*)set + 16 * (set->cRuns + 1));
  EXPECT_EQ(runs[1].phg, runs[0].phg + 95);

  const struct {
    WCHAR c;
    HGLYPH handle;
  } cases[] = {{0x0041, 0x41}, {0xFF71, 0xB1}, {0x2170, 0xFA40}, {0x3042, 0x82A0},
               {0x007F, 0},    {0x0080, 0},    {0xE000, 0},      {0x00A5, 0}};
  for (const auto& c : cases) EXPECT_EQ(HandleOf(set, c.c), c.handle) << std::hex << (int)c.c;

  // One glyph set serves every face; kerning pairs and ligatures there are none.
  EXPECT_EQ(DDI(DrvQueryFontTree)(device_->dhpdev, 0, kItems, QFT_GLYPHSET, &id), set);
  EXPECT_EQ(DDI(DrvQueryFontTree)(device_->dhpdev, 0, 1, QFT_KERNPAIRS, &id), nullptr);
  EXPECT_EQ(DDI(DrvQueryFontTree)(device_->dhpdev, 0, 1, QFT_LIGATURES, &id), nullptr);
}

TEST_F(FontQueryTest, GlyphAdvancesFollowTheTransform) {
  // 0.01 device pixels per font unit: "KOVA X20" characters are 49.98 pixels
  // wide (4998 units), double-byte ones 99.94 (9994).
  const struct {
    int quarterTurns;
    HGLYPH hg;
    FIX fxD;
    LONG dx, dy;  // ptqD high halves
  } cases[] = {
      {0, 0x41, 800, 800, 0},  {0, 0x82A0, 1600, 1600, 0}, {1, 0x41, 800, 0, -800},
      {2, 0x41, 800, -800, 0}, {3, 0x82A0, 1600, 0, 1600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "turns " << c.quarterTurns << " glyph " << std::hex << c.hg);
    FONTOBJ* font = Font(kX20Regular, 0.01f, c.quarterTurns);
    ASSERT_NE(font, nullptr);
    GLYPHDATA gd;
    ASSERT_EQ(GlyphData(font, c.hg, &gd), 0);
    EXPECT_EQ(gd.hg, c.hg);
    EXPECT_EQ(gd.fxD, c.fxD);
    EXPECT_EQ(gd.fxAB, c.fxD);
    EXPECT_EQ(gd.fxA, 0);
    EXPECT_EQ(gd.ptqD.x.HighPart, c.dx);
    EXPECT_EQ(gd.ptqD.x.LowPart, 0u);
    EXPECT_EQ(gd.ptqD.y.HighPart, c.dy);
    // Ascent 7080 and descent 1702 units, rounded to whole pixels.
    EXPECT_EQ(gd.fxInkTop, 1136);
    EXPECT_EQ(gd.fxInkBottom, -272);
  }
  // The transform is kept in the face item for the text capture.
  FONTOBJ* font = Font(kX20Regular, 0.02f, 1);
  GLYPHDATA gd;
  ASSERT_EQ(GlyphData(font, 0x41, &gd), 0);
  // Items count from 0 and iFace from 1. The item is shared by fonts of the same face, so the
  // latest query replaces the transform of the loop above.
  const FaceItem& item = device_->pdev()->Fonts.Items[kX20Regular - 1];
  EXPECT_FLOAT_EQ(item.Transform.eM21, 0.02f);
  EXPECT_EQ(gd.fxD, 1600);
}

TEST_F(FontQueryTest, MaxExtentsFollowTheSize) {
  const struct {
    float scale;
    int quarterTurns;
    LONG leading;  // lNonLinearExtLeading: 2, 3 or 4 points by the size
    float baseX, baseY, sideX, sideY;
    ULONG cxMax;
    FIX ascender, descender;
    LONG strikeoutX, strikeoutY;
  } cases[] = {
      {0.01f, 0, 256, 1, 0, 0, -1, 100, 1136, 272, 0, -35},  // 20 points
      {0.0064f, 0, 192, 1, 0, 0, -1, 64, 720, 176, 0, -23},  // 13 points
      {0.0057f, 0, 128, 1, 0, 0, -1, 57, 640, 160, 0, -20},  // 11 points
      {0.01f, 1, 256, 0, -1, -1, 0, 100, 1136, 272, -35, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " turns " << c.quarterTurns);
    FONTOBJ* font = Font(kX20Regular, c.scale, c.quarterTurns);
    FD_DEVICEMETRICS dm = {};
    ASSERT_EQ(DDI(DrvQueryFontData)(device_->dhpdev, font, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
    EXPECT_EQ(dm.flRealizedType, 0u);
    EXPECT_FLOAT_EQ(dm.pteBase.x, c.baseX);
    EXPECT_FLOAT_EQ(dm.pteBase.y, c.baseY);
    EXPECT_FLOAT_EQ(dm.pteSide.x, c.sideX);
    EXPECT_FLOAT_EQ(dm.pteSide.y, c.sideY);
    EXPECT_EQ(dm.lNonLinearExtLeading, c.leading);
    EXPECT_EQ(dm.lNonLinearIntLeading, 0);
    EXPECT_EQ(dm.cxMax, c.cxMax);
    EXPECT_EQ(dm.lD, (LONG)c.cxMax);  // fixed pitch: every advance is the maximum
    EXPECT_EQ(dm.fxMaxAscender, c.ascender);
    EXPECT_EQ(dm.fxMaxDescender, c.descender);
    EXPECT_EQ(dm.ptlStrikeout.x, c.strikeoutX);
    EXPECT_EQ(dm.ptlStrikeout.y, c.strikeoutY);
    EXPECT_EQ(dm.ptlULThickness.y, 0);
  }
  // The proportional face has no constant advance.
  FONTOBJ* font = Font(kX20Regular - 6 * 8, 0.01f);
  FD_DEVICEMETRICS dm = {};
  ASSERT_EQ(DDI(DrvQueryFontData)(device_->dhpdev, font, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)), 124);
  EXPECT_EQ(dm.lD, 0);
  // Without a buffer the call returns the size needed, the same 124 as when it fills one.
  EXPECT_EQ(DDI(DrvQueryFontData)(device_->dhpdev, font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
}

TEST_F(FontQueryTest, FontDataRefusesUnknownFacesAndModes) {
  FONTOBJ* good = Font(kX20Regular, 0.01f);
  GLYPHDATA gd;
  FD_DEVICEMETRICS dm;
  const LONG error = (LONG)FD_ERROR;
  EXPECT_EQ(GlyphData(Font(0, 0.01f), 0x41, &gd), error);
  EXPECT_EQ(GlyphData(Font(kItems + 1, 0.01f), 0x41, &gd), error);
  EXPECT_EQ(DDI(DrvQueryFontData)(device_->dhpdev, good, QFD_GLYPHANDOUTLINE, 0x41, &gd, nullptr, 0), error);
  EXPECT_EQ(DDI(DrvQueryFontData)(device_->dhpdev, nullptr, QFD_GLYPHANDBITMAP, 0x41, &gd, nullptr, 0), error);
  // A metrics buffer too small for the record is not written.
  memset(&dm, 0x5A, sizeof(dm));
  EXPECT_EQ(DDI(DrvQueryFontData)(device_->dhpdev, good, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm) - 1), error);
  // The fill pattern must survive, so the size has to be checked before the first write.
  EXPECT_EQ(dm.flRealizedType, 0x5A5A5A5Au);

  PDEV copy = *device_->pdev();
  // The PDEV is marked at both ends; here the leading signature is intact and the trailing one
  // alone must cause the refusal.
  copy.TrailingSignature = 1;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DDI(DrvQueryFontData)((DHPDEV)&copy, good, QFD_GLYPHANDBITMAP, 0x41, &gd, nullptr, 0), error);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(FontQueryTest, EveryPageStartsWithAnEmptyRunStore) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  FontManager& fm = device->pdev()->Fonts;
  ASSERT_NE(fm.RunBlocks[0], nullptr);
  // Pretends that an earlier page left runs behind, in block 0 and in a block further along.
  fm.RunBlocks[0]->Used = 3;
  fm.RunBlocks[5] = (TextRunBlock*)GlobalAlloc(GPTR, sizeof(TextRunBlock));
  DWORD jobId = StartJob(WSTR("runs"));
  ASSERT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)WSTR("runs"), jobId));
  ASSERT_TRUE(DDI(DrvStartPage)(device->so));
  // The first block is kept and emptied, while the later one is dropped from its slot, even though
  // slots 1 to 4 were not filled here.
  EXPECT_EQ(fm.RunBlocks[0]->Used, 0);
  EXPECT_EQ(fm.RunBlocks[5], nullptr);
  EXPECT_TRUE(DDI(DrvSendPage)(device->so));
  EXPECT_TRUE(DDI(DrvEndDoc)(device->so, 0));
  EndJob(jobId);
}

TEST_F(FontQueryTest, BrokenRegisteredFontsFailThePdevCleanly) {
  // SetUp has already enabled a PDEV from good data. The broken records go in through a separate
  // handle, and the second PDEV below is the one that meets them.
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW((LPWSTR)kPrinterName, &admin, &defaults));
  // Two records announced, one and a half stored.
  std::vector<uint8_t> data(sizeof(FontRecord) * 3 / 2, 0);
  // Same layout as the fixture's RegisterFonts: the record count first, then the version.
  uint16_t number[3] = {2, 0x0D00, 0};
  EXPECT_EQ(SetPrinterDataW(admin, (LPWSTR)WSTR("CreateFont Number"), REG_BINARY, (LPBYTE)number, sizeof(number)),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(SetPrinterDataW(admin, (LPWSTR)WSTR("CreateFont Data"), REG_BINARY, data.data(), (DWORD)data.size()),
            (DWORD)ERROR_SUCCESS);
  ClosePrinter(admin);
  // The announced count needs two full records, so the stored size must be compared with it before
  // the second is read; the whole PDEV is refused.
  EXPECT_EQ(EnablePdev(), nullptr);
}

}  // namespace
