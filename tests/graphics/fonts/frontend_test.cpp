// The front end's device fonts: the faces of the printer's driver and the
// realisation of a LOGFONT on the printer.
#include "driver_fixture.h"
#include "platform/host_fonts.h"

#include <sstream>

namespace {

// Drives the driver through the host's GDI front end, as an application's font request would reach
// it. Each case starts with the driver loaded and a device enabled, and TearDown undoes the two in
// reverse. One test lists the device faces as text lines, and the other turns LOGFONTs into
// realised fonts and checks the face, transform, glyph set and extents.
class FrontEndFontTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(frontEnd_.LoadPrinterDriver(kPrinterName)) << frontEnd_.FailureText();
    ASSERT_TRUE(frontEnd_.EnableDevice(kPrinterName, nullptr)) << frontEnd_.FailureText();
  }
  void TearDown() override {
    frontEnd_.DisableDevice();
    frontEnd_.UnloadDriver();
    DriverTest::TearDown();
  }

  static LOGFONTW Logfont(const char16_t* face, LONG height, LONG weight, BYTE italic, LONG escapement) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfEscapement = escapement;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    // Stops one short of LF_FACESIZE, so the zeroed structure always keeps a terminator.
    for (int i = 0; i < LF_FACESIZE - 1 && face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
    return lf;
  }

  qzhost::GdiFrontEnd frontEnd_;
};

TEST_F(FrontEndFontTest, ListsThePrintersDeviceFaces) {
  std::string text, failure;
  ASSERT_TRUE(qzhost::ListPrinterDeviceFaces(kPrinterName, &text, &failure)) << failure;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // 21 faces with 8 style items each make 168 lines.
  ASSERT_EQ(lines.size(), 168u);
  // rfind from position 0 tests for a prefix, so the metrics that follow on this line are left
  // open.
  EXPECT_EQ(lines[0].rfind("1 \"KOVA ｱｳﾄﾗｲﾝP\" regular charset=128 pitch=variable ", 0), 0u) << lines[0];
  // Lines count from 0 and face numbers from 1: face 7 starts at item 7 x 8 = 56, which is number
  // 57.
  EXPECT_EQ(lines[56], "57 \"KOVA X20\" regular charset=128 pitch=fixed ascent=7080 average=4998 maximum=9994");
  EXPECT_EQ(lines[63], "64 \"@KOVA X20\" bold-italic charset=128 pitch=fixed ascent=7080 average=4998 maximum=9994");
  EXPECT_EQ(lines[112], "113 \"KOVA 漢字 16\" regular charset=128 pitch=fixed ascent=7911 average=4581 maximum=8954");
}

TEST_F(FrontEndFontTest, RealisesALogfontOnTheNearestFace) {
  const struct {
    const char16_t* face;
    LONG height, weight;
    BYTE italic;
    LONG escapement;
    ULONG iFace;  // 0: no face
    float m11, m12;
    // Bold and italic are items of their own, so row two expects face 60 (57 + 3) and no
    // simulation flag. The "@" family alone adds one here.
    FLONG simulations;
  } cases[] = {
      {u"KOVA X20", -50, 400, 0, 0, 57, 50.0f / 8782, 0, 0},
      {u"KOVA X20", -50, 700, 1, 0, 60, 50.0f / 8782, 0, 0},
      {u"@KOVA 漢字 16", -43, 400, 0, 900, 117, 0, -43.0f / 8782, FO_VERT_FACE},
      {u"KOVA X20", 0, 400, 0, 1800, 57, -43.0f / 8782, 0, 0},
      {u"Nothing", -50, 400, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    qzhost::RealizedFont font;
    std::string failure;
    const bool ok = qzhost::RealizeDeviceFont(frontEnd_, Logfont(c.face, c.height, c.weight, c.italic, c.escapement),
                                              &font, &failure);
    if (c.iFace == 0) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(failure.empty());
      continue;
    }
    ASSERT_TRUE(ok) << failure;
    EXPECT_EQ(font.fo->iFace, c.iFace);
    EXPECT_EQ(font.fo->flFontType, FO_TYPE_DEVICE | c.simulations);
    EXPECT_NEAR(font.xform.eM11, c.m11, 1e-6);
    EXPECT_NEAR(font.xform.eM12, c.m12, 1e-6);
    EXPECT_EQ(FONTOBJ_pifi(font.fo), font.face.ifi);
    ASSERT_NE(font.glyphs, nullptr);
    EXPECT_EQ(font.glyphs->cGlyphsSupported, 7484u);
    // The extents come from the driver under the font's transform.
    EXPECT_NEAR(font.extents.pteBase.x, c.m11 > 0 ? 1 : (c.m11 < 0 ? -1 : 0), 1e-6);
    EXPECT_GT(font.extents.cxMax, 0u);
  }
}

}  // namespace
