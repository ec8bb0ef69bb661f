// Text through the GDI front end and the real driver: what the front end
// hands DrvTextOut for a LOGFONT, and what reaches the page and the printer.
#include "driver_fixture.h"
#include "platform/host_frontend.h"
#include "platform/host_text.h"
#include "settings/font_records.h"
#include "settings/tables.h"

#include <algorithm>

namespace {

// Plays text requests through the GDI front end into the loaded printer driver and checks both
// ends of the path. Some tests stop at the TextDelivery that PlayTextOut fills in, which shows the
// call, flags and glyph positions the driver was given. The others print a page with PrintTexts
// and look at the job's bytes and the page bitmap: device text has to show up in the bytes and
// leave the bitmap white, engine text the reverse. Drawing happens between StartPage and EndPage
// on the one frontEnd_ that SetUp has enabled.
class FrontEndTextTest : public DriverTest {
 protected:
  // The base fixture comes up first, then the driver is loaded, then the device enabled. The
  // assertions stop here because each step needs the one before.
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(frontEnd_.LoadPrinterDriver(kPrinterName)) << frontEnd_.FailureText();
    ASSERT_TRUE(frontEnd_.EnableDevice(kPrinterName, nullptr)) << frontEnd_.FailureText();
  }
  // Undoes SetUp in reverse, so the device is disabled before its driver is unloaded, and both
  // before the base fixture goes.
  void TearDown() override {
    frontEnd_.DisableDevice();
    frontEnd_.UnloadDriver();
    DriverTest::TearDown();
  }

  // Angles are in tenths of a degree, as in a LOGFONT, so 900 runs up the page.
  static qzhost::TextRequest Text(const char16_t* face, LONG x, LONG y, const char16_t* text, LONG height = 44,
                                  LONG angle = 0) {
    qzhost::TextRequest r;
    r.face = face;
    r.at = POINTL{x, y};
    r.text = text;
    r.height = height;
    r.angle = angle;
    return r;
  }

  // One page with the texts; the job's bytes, and the page's black pixels.
  std::string PrintTexts(const std::vector<qzhost::TextRequest>& texts, size_t* blackPixels = nullptr) {
    size_t black = 0;
    frontEnd_.SetPageObserver([&black](const SURFOBJ& page) {
      const uint8_t* bits = static_cast<const uint8_t*>(page.pvBits);
      // A cleared bit counts as black: a byte of 0xFF adds 0 and 0xFE adds 1. A page without bits
      // adds nothing.
      for (ULONG i = 0; bits != nullptr && i < page.cjBits; ++i) black += 8 - __builtin_popcount(bits[i]);
    });
    EXPECT_TRUE(frontEnd_.StartDoc(WSTR("text"))) << frontEnd_.FailureText();
    EXPECT_TRUE(frontEnd_.StartPage()) << frontEnd_.FailureText();
    for (const qzhost::TextRequest& t : texts) {
      std::string failure;
      EXPECT_TRUE(qzhost::PlayTextOut(frontEnd_, t, &failure)) << failure;
    }
    EXPECT_TRUE(frontEnd_.EndPage()) << frontEnd_.FailureText();
    EXPECT_TRUE(frontEnd_.EndDoc()) << frontEnd_.FailureText();
    if (blackPixels != nullptr) *blackPixels = black;
    return JobBytes(frontEnd_.JobId());
  }

  qzhost::GdiFrontEnd frontEnd_;
};

TEST_F(FrontEndTextTest, GlyphsFollowTheRealisedFontsAdvances) {
  // Only the unturned X22 carries a fixed increment; the same face at 900, 1800 or 2700 must come
  // with ulCharInc 0, and so must X22P. SO_VERTICAL alone means upwards, with SO_REVERSED
  // downwards.
  struct Case {
    const char16_t* face;
    LONG angle;
    FLONG accel;
    bool fixedIncrement;
  } cases[] = {
      {u"KOVA X22", 0, SO_HORIZONTAL, true},   {u"KOVA X22", 1800, SO_HORIZONTAL | SO_REVERSED, false},
      {u"KOVA X22", 900, SO_VERTICAL, false},  {u"KOVA X22", 2700, SO_VERTICAL | SO_REVERSED, false},
      {u"KOVA X22P", 0, SO_HORIZONTAL, false},
  };
  ASSERT_TRUE(frontEnd_.StartDoc(WSTR("text")));
  ASSERT_TRUE(frontEnd_.StartPage());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    qzhost::TextDelivery d;
    std::string failure;
    ASSERT_TRUE(qzhost::PlayTextOut(frontEnd_, Text(c.face, 600, 600, u"AAA", 44, c.angle), &failure, &d)) << failure;
    EXPECT_TRUE(d.deviceFace);
    EXPECT_EQ(d.call, "DrvTextOut");
    EXPECT_EQ(d.flAccel, c.accel);
    ASSERT_EQ(d.glyphs.size(), 3u);
    EXPECT_EQ(d.glyphs[0].hg, (HGLYPH)'A');
    // Equal glyphs are equally spaced along the turned baseline.
    const LONG dx = d.glyphs[1].ptl.x - d.glyphs[0].ptl.x, dy = d.glyphs[1].ptl.y - d.glyphs[0].ptl.y;
    EXPECT_EQ(d.glyphs[2].ptl.x - d.glyphs[1].ptl.x, dx);
    EXPECT_EQ(d.glyphs[2].ptl.y - d.glyphs[1].ptl.y, dy);
    // One of dx and dy is 0 and the other may be negative, as at 1800 where the text runs left, so
    // the larger magnitude is the advance.
    const LONG step = std::max(std::abs(dx), std::abs(dy));
    EXPECT_GT(step, 0);
    EXPECT_TRUE(dx == 0 || dy == 0);
    // Single-byte glyphs advance by half the fixed increment.
    EXPECT_EQ(d.ulCharInc, c.fixedIncrement ? (ULONG)(2 * step) : 0u);
  }
  // The cell's top left is the reference point: the baseline lies an ascent below it.
  qzhost::TextDelivery d;
  ASSERT_TRUE(qzhost::PlayTextOut(frontEnd_, Text(u"KOVA X22", 100, 200, u"A"), nullptr, &d));
  ASSERT_EQ(d.glyphs.size(), 1u);
  EXPECT_EQ(d.glyphs[0].ptl.x, 100);
  EXPECT_EQ(d.rclBkGround.top, 200);
  // For a height of 44 the ascent is 44 x 7911 / 8782, about 39.6, which puts the baseline near y
  // 239.6. The tolerance of 1 leaves room for whole coordinates.
  EXPECT_NEAR(d.glyphs[0].ptl.y, 200 + 44.0 * 7911 / 8782, 1.0);
  EXPECT_TRUE(frontEnd_.EndPage());
  EXPECT_TRUE(frontEnd_.EndDoc());
}

TEST_F(FrontEndTextTest, OtherFacesComeAsEngineFonts) {
  ASSERT_TRUE(frontEnd_.StartDoc(WSTR("text")));
  ASSERT_TRUE(frontEnd_.StartPage());
  qzhost::TextDelivery d;
  qzhost::TextRequest r = Text(u"Some Sans", 100, 200, u"AB");
  r.bold = true;
  std::string failure;
  ASSERT_TRUE(qzhost::PlayTextOut(frontEnd_, r, &failure, &d)) << failure;
  EXPECT_FALSE(d.deviceFace);
  EXPECT_EQ(d.flFontType, (FLONG)(FO_TYPE_TRUETYPE | FO_SIM_BOLD));
  EXPECT_EQ(d.call, "DrvTextOut");
  EXPECT_EQ(d.flAccel, (FLONG)SO_HORIZONTAL);
  EXPECT_EQ(d.ulCharInc, 0u);
  // Three quarters of the em apart.
  ASSERT_EQ(d.glyphs.size(), 2u);
  // At the default height of 44 that is 44 x 3 / 4 = 33.
  EXPECT_EQ(d.glyphs[1].ptl.x - d.glyphs[0].ptl.x, 33);
  EXPECT_TRUE(frontEnd_.EndPage());
  EXPECT_TRUE(frontEnd_.EndDoc());
}

TEST_F(FrontEndTextTest, NothingReachesTheDriverForEmptyOrOffPageText) {
  ASSERT_TRUE(frontEnd_.StartDoc(WSTR("text")));
  ASSERT_TRUE(frontEnd_.StartPage());
  qzhost::TextDelivery d;
  // Having nothing to draw counts as success: the result is true, and the empty call name shows
  // that no driver function was reached.
  EXPECT_TRUE(qzhost::PlayTextOut(frontEnd_, Text(u"KOVA X22", 100, 200, u""), nullptr, &d));
  EXPECT_EQ(d.call, "");
  EXPECT_TRUE(qzhost::PlayTextOut(frontEnd_, Text(u"KOVA X22", -5000, 200, u"AB"), nullptr, &d));
  EXPECT_EQ(d.call, "");
  std::string failure;
  // Overlong text is an error with a message instead. The temporary string lives to the end of the
  // full expression, so its c_str() stays valid through PlayTextOut.
  EXPECT_FALSE(qzhost::PlayTextOut(frontEnd_, Text(u"KOVA X22", 0, 0, std::u16string(70000, u'A').c_str()), &failure));
  EXPECT_FALSE(failure.empty());
  EXPECT_TRUE(frontEnd_.EndPage());
  EXPECT_TRUE(frontEnd_.EndDoc());
}

TEST_F(FrontEndTextTest, DeviceTextPrintsAsPrinterCommandsNotPixels) {
  size_t black = 0;
  const std::string stream = PrintTexts({Text(u"KOVA X22", 100, 100, u"ABC")}, &black);
  EXPECT_EQ(black, 0u);
  EXPECT_NE(stream.find("\x1bX22,ABC"), std::string::npos);
}

TEST_F(FrontEndTextTest, TextInPiecesPrintsAsInOnePiece) {
  qzhost::TextRequest whole = Text(u"KOVA X22", 100, 100, u"ABCDEFG");
  qzhost::TextRequest pieces = whole;
  pieces.pieces = 3;
  const std::string one = PrintTexts({whole});
  // Checked first, so that the comparison below cannot succeed on two jobs that both lack the
  // text.
  EXPECT_NE(one.find("\x1bX22,ABCDEFG"), std::string::npos);
  EXPECT_EQ(PrintTexts({pieces}), one);
}

TEST_F(FrontEndTextTest, OtherFacesAreDrawnByTheEngine) {
  size_t black = 0;
  const std::string stream = PrintTexts({Text(u"Some Sans", 100, 100, u"ABC")}, &black);
  EXPECT_GT(black, 0u);
  EXPECT_EQ(stream.find("ABC"), std::string::npos);
}

TEST_F(FrontEndTextTest, TrueTypeSlotTextIsCapturedUnlessBold) {
  // The slots are read when the device is enabled.
  frontEnd_.DisableDevice();
  FontRecord slots[2];
  FillDefaultTrueTypeFonts(slots);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)kPrinterName, &admin, &defaults));
  ASSERT_TRUE(WriteTrueTypeFontSlots(admin, kPrinterName, slots));
  ClosePrinter(admin);
  // This enable picks up the slots just written and leaves an enabled device for TearDown to
  // disable.
  ASSERT_TRUE(frontEnd_.EnableDevice(kPrinterName, nullptr)) << frontEnd_.FailureText();

  const std::u16string family = slots[0].Deco.DecoFontName;
  qzhost::TextRequest plain = Text(family.c_str(), 100, 100, u"Slot", 66);
  qzhost::TextRequest bold = Text(family.c_str(), 100, 300, u"Bold", 66);
  bold.bold = true;
  size_t black = 0;
  const std::string stream = PrintTexts({plain, bold}, &black);
  EXPECT_NE(stream.find("Slot"), std::string::npos);
  EXPECT_EQ(stream.find("Bold"), std::string::npos);
  // Both texts share the page; with "Bold" absent from the bytes, black pixels show that the
  // engine drew it.
  EXPECT_GT(black, 0u);
}

}  // namespace
