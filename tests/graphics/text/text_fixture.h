// Test fixture: a PDEV whose device fonts are built from a printer in a fresh
// host root, a page surface of one band, and strings handed to the capture
// the way DrvTextOut receives them (a STROBJ with its glyph positions, a real
// FONTOBJ of the host for one of the driver's face items).
#pragma once

#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "graphics/text/runs.h"
#include "host_test.h"
#include "printer_setup.h"
#include "platform/host_gdi.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/records.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char16_t* kTextPrinter = u"KOVA QZ907R";
inline constexpr int kPageWidth = 1280;
inline constexpr int kPageHeight = 2144;

// A font transform of an em of `dots` device dots, turned counterclockwise
// by angle (tenths of a degree) on the page, whose y axis points down.
inline XFORML EmTransform(double dots, int angle, int em = kEmUnits) {
  const FLOATL s = (FLOATL)(dots / em);
  switch (angle) {
    case 900:
      return XFORML{0, -s, s, 0, 0, 0};
    case 1800:
      return XFORML{-s, 0, 0, -s, 0, 0};
    case 2700:
      return XFORML{0, s, -s, 0, 0, 0};
    default:
      return XFORML{s, 0, 0, s, 0, 0};
  }
}

inline std::string RunText(const TextRun& run) { return std::string((const char*)run.Text, run.Length); }

inline std::vector<int> RunAdvances(const TextRun& run) {
  return std::vector<int>(run.Advances, run.Advances + run.Length);
}

class TextTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(AddPackagePrinter(kTextPrinter, kTextPrinter, u"USB001"));
    std::u16string name = kTextPrinter;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));

    settings_.DevMode.Orient = DMORIENT_PORTRAIT;
    settings_.Printer.HeadDensity = 305;
    pdev_.reset(CreatePdev(settings_, printer_, nullptr, kTextPrinter, PdevExtent::BlockOnly));
    ASSERT_NE(pdev_, nullptr);
    pdev_->BandCount = 1;
    pdev_->CurrentBand = 0;
    pdev_->BandTable[0].Width = kPageWidth;
    pdev_->BandTable[0].Height = kPageHeight;
    pdev_->BandTable[0].Flags = kBandRaster | kBandDeviceText;
    surface_.dhpdev = (DHPDEV)pdev_.get();
    surface_.sizlBitmap = SIZEL{kPageWidth, kPageHeight};
  }

  void TearDown() override {
    for (FONTOBJ* font : fonts_) QzHostDeleteFont(font);
    if (pdev_ != nullptr) DisableDeviceFonts(fm());
    if (printer_ != nullptr) ClosePrinter(printer_);
    HostTest::TearDown();
  }

  FontManager* fm() { return &pdev_->Fonts; }

  // The font directory and the face items, as DrvEnablePDEV builds them.
  void BuildFonts() {
    ASSERT_TRUE(BuildFontDirectory(fm(), pdev_.get(), &settings_));
    const uint32_t count = CountFaces(fm());
    ASSERT_GT(count, 0u);
    fm()->Items = static_cast<FaceItem*>(GlobalAlloc(GPTR, count * sizeof(FaceItem)));
    ASSERT_NE(fm()->Items, nullptr);
    fm()->FaceCount = (uint16_t)count;
    ASSERT_TRUE(BuildFaceIfiMetrics(fm()));
  }

  // DrvQueryFont's iFace of the regular item of a family (0 when there is none).
  ULONG FaceOf(const std::u16string& family) {
    for (uint32_t i = 0; i < fm()->FaceCount; ++i) {
      const WCHAR* name = FaceItemFamilyName(&fm()->Items[i]);
      if (name != nullptr && family == name) return i + 1;
    }
    return 0;
  }

  FONTOBJ* MakeFont(ULONG iFace, IFIMETRICS* ifi, const XFORML& xform, FLONG type) {
    QzHostFontDesc desc = {};
    desc.iFace = iFace;
    desc.flFontType = type;
    desc.pifi = ifi;
    desc.xform = xform;
    FONTOBJ* font = QzHostCreateFont(&desc);
    EXPECT_NE(font, nullptr);
    if (font != nullptr) fonts_.push_back(font);
    return font;
  }

  // A realised device face: em of `dots` dots at an angle.
  FONTOBJ* DeviceFont(const std::u16string& family, double dots = 44, int angle = 0, FLONG sim = 0) {
    const ULONG face = FaceOf(family);
    EXPECT_NE(face, 0u) << "no face item for the family";
    if (face == 0) return nullptr;
    return MakeFont(face, fm()->Items[face - 1].Ifi, EmTransform(dots, angle), FO_TYPE_DEVICE | sim);
  }

  struct Str {
    std::u16string text;
    std::vector<POINTL> at;
    FLONG accel = SO_HORIZONTAL;
    ULONG charInc = 0;
  };

  // One DrvTextOut call's worth of text; clip NULL is the whole band.
  BOOL Draw(FONTOBJ* font, const Str& s, CLIPOBJ* clip = nullptr) {
    std::vector<GLYPHPOS> glyphs(s.text.size() + 1);
    for (size_t i = 0; i < s.text.size(); ++i) {
      glyphs[i].hg = s.text[i];
      glyphs[i].ptl = i < s.at.size() ? s.at[i] : s.at.back();
    }
    std::u16string text = s.text;
    STROBJ str = {};
    str.cGlyphs = (ULONG)s.text.size();
    str.flAccel = s.accel;
    str.ulCharInc = s.charInc;
    str.pgp = glyphs.data();
    str.pwszOrg = text.data();
    return CaptureDeviceText(&surface_, &str, font, clip);
  }

  // Glyphs count at x0, x0 + step, ... on one baseline.
  static std::vector<POINTL> Row(LONG x0, LONG y, LONG step, size_t count) {
    std::vector<POINTL> at;
    for (size_t i = 0; i < count; ++i) at.push_back(POINTL{x0 + (LONG)i * step, y});
    return at;
  }

  // The stored runs in store order.
  std::vector<const TextRun*> Runs() {
    std::vector<const TextRun*> runs;
    for (int b = 0; b < kRunBlockCount; ++b) {
      for (int i = 0; i < kRunsPerBlock; ++i) {
        if (const TextRun* run = StoredTextRun(fm(), b, i)) runs.push_back(run);
      }
    }
    return runs;
  }

  HANDLE printer_ = nullptr;
  PdevPtr pdev_;
  DriverSettings settings_ = {};
  SURFOBJ surface_ = {};
  std::vector<FONTOBJ*> fonts_;
};
