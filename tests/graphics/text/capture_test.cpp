// Capture of device-font strings: cell size and position, direction and
// rotation, the clip rules, code-page conversion, fixed increments, the
// TrueType slots and bad input.
#include "text_fixture.h"
#include "settings/font_records.h"

namespace {

// "KOVA X22" (h1 2, h3 22, h4 24) at an em of 44 dots: the ascent is 40 dots,
// the leading 4; the cell 48 wide and 48 high once stored.
constexpr LONG kX22Top = 44;
constexpr const char16_t* kX22 = u"KOVA X22";
constexpr const char16_t* kKanji24 = u"KOVA 漢字 24";

class CaptureTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    BuildFonts();
  }
};

TEST_F(CaptureTest, PiecesOfOneWordJoinInReadingOrder) {
  struct Case {
    const char* name;
    std::vector<LONG> xs;  // where A, B and C are drawn, in drawing order
    int step;
  } cases[] = {
      {"left to right", {100, 130, 160}, 30},
      {"right to left", {160, 130, 100}, 30},
      // A and C lie too far apart to join; B joins both and frees A's slot.
      {"middle last", {100, 200, 150}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextRuns(fm());
    FONTOBJ* font = DeviceFont(kX22);
    for (LONG x : c.xs) {
      const char16_t letter = (char16_t)(u'A' + (x - 100) / c.step);
      EXPECT_NE(Draw(font, {std::u16string(1, letter), {{x, 300}}}), 0);
    }
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    const TextRun& run = *runs[0];
    EXPECT_EQ(RunText(run), "ABC");
    EXPECT_EQ(run.StartX, 100);
    EXPECT_EQ(run.StartY, 300 - kX22Top);
    EXPECT_EQ(run.EndX, 100 + 2 * c.step);
    EXPECT_EQ(RunAdvances(run), (std::vector<int>{c.step, c.step, 0}));
    EXPECT_EQ(run.Characters[1], u'B');
    EXPECT_EQ(run.CharWidth, 48);
    EXPECT_EQ(run.CharHeight, 48);
    EXPECT_EQ(run.FaceIndex, FindFaceByName(fm(), kX22));
    EXPECT_EQ(fm()->RunBlocks[0]->Used, 1);
  }
}

TEST_F(CaptureTest, BaselinesOneDotApartNeverJoin) {
  FONTOBJ* font = DeviceFont(kX22);
  EXPECT_NE(Draw(font, {u"AB", Row(100, 300, 30, 2)}), 0);
  EXPECT_NE(Draw(font, {u"C", {{160, 301}}}), 0);
  EXPECT_NE(Draw(font, {u"Z", {{40, 299}}}), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(RunText(*runs[0]), "AB");
  EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{30, 0}));
}

TEST_F(CaptureTest, ThousandRunsAreKeptAndTheNextIsDroppedAsTaken) {
  FONTOBJ* font = DeviceFont(kX22);
  for (LONG i = 0; i <= 1000; ++i) {
    ASSERT_NE(Draw(font, {u"A", {{100, 100 + i}}}), 0) << i;
  }
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1000u);
  EXPECT_EQ(runs.back()->StartY, 100 + 999 - kX22Top);
  for (int b = 0; b < kRunBlockCount; ++b) EXPECT_EQ(fm()->RunBlocks[b]->Used, kRunsPerBlock);
}

TEST_F(CaptureTest, RunsHoldAtMost2048Bytes) {
  FONTOBJ* font = DeviceFont(kKanji24);
  // One string longer than a run: its first 2,048 bytes.
  EXPECT_NE(Draw(font, {std::u16string(2100, u'A'), {{100, 300}}}), 0);
  // A joined string fills the run up to 2,048 bytes.
  EXPECT_NE(Draw(font, {std::u16string(2000, u'B'), {{100, 600}}}), 0);
  EXPECT_NE(Draw(font, {std::u16string(100, u'C'), {{100, 600}}}), 0);
  // A double-byte character that no longer fits is not split.
  EXPECT_NE(Draw(font, {std::u16string(2047, u'D'), {{100, 900}}}), 0);
  EXPECT_NE(Draw(font, {u"あい", {{100, 900}}}), 0);

  auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(RunText(*runs[0]), std::string(2048, 'A'));
  EXPECT_EQ(RunText(*runs[1]), std::string(2000, 'B') + std::string(48, 'C'));
  EXPECT_EQ(RunText(*runs[2]), std::string(2047, 'D'));
}

TEST_F(CaptureTest, StringsAcrossTheClipEdgeAreDroppedButReportedDrawn) {
  // X22 at 44 dots: half a cell is 22 dots.
  CLIPOBJ clip = {};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = RECTL{0, 500, kPageWidth, 1000};
  struct Case {
    LONG baseline;
    bool kept;
  } cases[] = {{477, false}, {478, true}, {1000, true}, {1001, false}};
  FONTOBJ* font = DeviceFont(kX22);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseline);
    ClearTextRuns(fm());
    EXPECT_NE(Draw(font, {u"A", {{100, c.baseline}}}, &clip), 0);
    EXPECT_EQ(Runs().size(), c.kept ? 1u : 0u);
  }
}

TEST_F(CaptureTest, GlyphsPastTheFarEdgeAreCutOff) {
  CLIPOBJ clip = {};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = RECTL{0, 0, 200, 1000};
  EXPECT_NE(Draw(DeviceFont(kX22), {u"ABCDE", Row(100, 300, 30, 5)}, &clip), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(RunText(*runs[0]), "ABCD");
  EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{30, 30, 30, 0}));
  EXPECT_EQ(runs[0]->EndX, 190);
}

TEST_F(CaptureTest, DirectionComesFromTheStringAndRotationFromTheTransform) {
  struct Case {
    FLONG accel;
    int angle;
    uint16_t direction;
    uint16_t rotation;
  } cases[] = {
      {SO_HORIZONTAL, 0, 0, 0}, {SO_HORIZONTAL | SO_REVERSED, 0, 1800, 0},
      {SO_VERTICAL, 0, 900, 0}, {SO_VERTICAL | SO_REVERSED, 0, 2700, 0},
      {0, 900, 900, 900},       {0, 1800, 1800, 1800},
      {0, 2700, 2700, 2700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "accel " << c.accel << " angle " << c.angle);
    ClearTextRuns(fm());
    Str s{u"A", {{600, 1000}}, c.accel};
    EXPECT_NE(Draw(DeviceFont(kX22, 44, c.angle), s), 0);
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->Direction, c.direction);
    EXPECT_EQ(runs[0]->GlyphRotation, c.rotation);
    // The cell is 44 dots either way round.
    EXPECT_EQ(runs[0]->CharWidth, 48);
  }
}

// The ascent (40) and the leading (4) move the cell against the glyph
// rotation; a following string joins up to L = 48 / 2 + 48 + 2 = 74 dots along
// the writing direction, and one dot further starts a run of its own.
TEST_F(CaptureTest, LeadingAndTheJoinLimitTurnWithTheRotation) {
  struct Case {
    int angle;
    POINTL start;  // the stored cell of a glyph drawn at (600, 1000)
    LONG dx, dy;   // one dot along the writing direction
  } cases[] = {
      {0, {600, 956}, 1, 0},
      {900, {556, 1000}, 0, -1},
      {1800, {600, 1044}, -1, 0},
      {2700, {644, 1000}, 0, 1},
  };
  for (const Case& c : cases) {
    for (LONG gap : {74, 75}) {
      SCOPED_TRACE(testing::Message() << "angle " << c.angle << " gap " << gap);
      ClearTextRuns(fm());
      FONTOBJ* font = DeviceFont(kX22, 44, c.angle);
      EXPECT_NE(Draw(font, {u"A", {{600, 1000}}, 0}), 0);
      EXPECT_NE(Draw(font, {u"B", {{600 + gap * c.dx, 1000 + gap * c.dy}}, 0}), 0);
      auto runs = Runs();
      ASSERT_EQ(runs.size(), gap == 74 ? 1u : 2u);
      EXPECT_EQ(runs[0]->StartX, c.start.x);
      EXPECT_EQ(runs[0]->StartY, c.start.y);
      EXPECT_EQ(runs[0]->CharHeight, 48);
      if (gap == 74) {
        EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{74, 0}));
      }
    }
  }
}

TEST_F(CaptureTest, VerticalTextRunsUpTheCellBesideTheBaseline) {
  // Upright glyphs stacked upwards: the ascent moves the cell left, the
  // leading moves it up, the advance is measured upwards.
  Str s{u"AB", {{300, 500}, {300, 470}}, SO_VERTICAL};
  EXPECT_NE(Draw(DeviceFont(kX22), s), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->Direction, 900);
  EXPECT_EQ(runs[0]->StartX, 300 - 40);
  EXPECT_EQ(runs[0]->StartY, 500 - 4);
  EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{30, 0}));
}

TEST_F(CaptureTest, ShiftJisBytesAndAdvancesByByteOffset) {
  struct Case {
    const char* name;
    Str s;
  } cases[] = {
      {"glyph positions", {u"ｱあA", {{100, 300}, {112, 300}, {136, 300}}}},
      // Fixed increments: half the increment after a single-byte character.
      {"fixed increment", {u"ｱあA", {{100, 300}, {0, 0}, {0, 0}}, SO_HORIZONTAL, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextRuns(fm());
    EXPECT_NE(Draw(DeviceFont(kKanji24), c.s), 0);
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(RunText(*runs[0]),
              "\xB1\x82\xA0"
              "A");
    EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{12, 24, 0, 0}));
    EXPECT_EQ(runs[0]->Characters[0], 0xFF71);
    EXPECT_EQ(runs[0]->Characters[1], 0x3042);
    EXPECT_EQ(runs[0]->Characters[2], 0);
    EXPECT_EQ(runs[0]->EndX, 136);
  }
}

TEST_F(CaptureTest, ProportionalFacesKeepTheirGlyphPositions) {
  Str s{u"AB", {{100, 300}, {117, 300}}, SO_HORIZONTAL, 24};
  EXPECT_NE(Draw(DeviceFont(u"KOVA X22P"), s), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{17, 0}));
}

TEST_F(CaptureTest, FileFaceTextIsUtf16) {
  EXPECT_NE(Draw(DeviceFont(u"KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)"), {u"a.ｱ", Row(100, 300, 20, 3)}), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(RunText(*runs[0]), std::string("a\0.\0\x71\xFF", 6));
  EXPECT_EQ(RunAdvances(*runs[0]), (std::vector<int>{20, 0, 20, 0, 0, 0}));
  EXPECT_EQ(runs[0]->Characters[4], 0xFF71);
}

TEST_F(CaptureTest, VerticalFamilyNamesMarkTheRun) {
  const std::u16string vertical = u"@" + std::u16string(kKanji24);
  EXPECT_NE(Draw(DeviceFont(vertical, 48, 2700), {u"漢", {{600, 300}}, 0}), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->VerticalName, 1);
  EXPECT_EQ(runs[0]->FaceIndex, FindFaceByName(fm(), kKanji24));
  EXPECT_EQ(runs[0]->GlyphRotation, 2700);
  EXPECT_EQ(fm()->CurrentItem, FaceOf(vertical) - 1);
}

TEST_F(CaptureTest, BadInputIsRefusedOrDroppedWithoutHarm) {
  FONTOBJ* x22 = DeviceFont(kX22);
  // No glyphs: nothing to store, and nothing for the engine to draw either.
  EXPECT_NE(Draw(x22, {u"", {{100, 300}}}), 0);
  EXPECT_TRUE(Runs().empty());

  // A FONTOBJ without IFIMETRICS is taken as drawn.
  FONTOBJ* bare = MakeFont(FaceOf(kX22), nullptr, EmTransform(44, 0), FO_TYPE_DEVICE);
  EXPECT_EQ(Draw(bare, {u"A", {{100, 300}}}), -1);

  // A face beyond the driver's items goes back to the caller.
  FONTOBJ* beyond = MakeFont(fm()->FaceCount + 1u, fm()->Items[0].Ifi, EmTransform(44, 0), FO_TYPE_DEVICE);
  EXPECT_EQ(Draw(beyond, {u"A", {{100, 300}}}), 0);
  EXPECT_TRUE(Runs().empty());

  // A transform of zero scale leaves a run with an empty cell.
  FONTOBJ* flat = MakeFont(FaceOf(kX22), fm()->Items[FaceOf(kX22) - 1].Ifi, XFORML{}, FO_TYPE_DEVICE);
  EXPECT_NE(Draw(flat, {u"A", {{100, 300}}}), 0);
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->CharWidth, 0);
  EXPECT_EQ(runs[0]->StartY, 300);

  // What code page 932 cannot take becomes its default character.
  ClearTextRuns(fm());
  EXPECT_NE(Draw(DeviceFont(kKanji24), {u"☃", {{100, 300}}}), 0);
  runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(RunText(*runs[0]), "?");
  EXPECT_EQ(runs[0]->Characters[0], 0x2603);
}

// A TrueType font of the application, as GDI realises it.
struct TrueTypeFont {
  std::vector<uint8_t> bytes;
  IFIMETRICS* ifi() { return reinterpret_cast<IFIMETRICS*>(bytes.data()); }
  explicit TrueTypeFont(const std::u16string& family) {
    bytes.assign(sizeof(IFIMETRICS) + 2 * (family.size() + 1), 0);
    IFIMETRICS* m = ifi();
    m->cjThis = (ULONG)bytes.size();
    m->dpwszFamilyName = sizeof(IFIMETRICS);
    m->dpwszFaceName = sizeof(IFIMETRICS);
    m->fwdUnitsPerEm = 2048;
    m->fwdWinAscender = 1854;
    m->jWinCharSet = 0;
    m->jWinPitchAndFamily = 0x12;
    memcpy(bytes.data() + sizeof(IFIMETRICS), family.data(), 2 * family.size());
  }
};

TEST_F(CaptureTest, TrueTypeSlotRules) {
  FontRecord slots[2];
  FillDefaultTrueTypeFonts(slots);
  slots[1].Deco.Decorate = 1;
  ASSERT_TRUE(WriteTrueTypeFontSlots(printer_, kTextPrinter, slots));
  DisableDeviceFonts(fm());
  BuildFonts();
  const std::u16string plain = slots[0].Deco.DecoFontName;
  const std::u16string decorated = slots[1].Deco.DecoFontName;

  struct Case {
    const char* name;
    std::u16string family;
    FLONG sim;
    double dots;
    bool taken;
    uint16_t simulation;
    uint16_t width;
    uint16_t height;
  } cases[] = {
      {"plain", plain, 0, 66, true, 0, 44, 66},
      {"italic", plain, FO_SIM_ITALIC, 66, true, 2, 44, 66},
      {"small cell clamped", plain, 0, 8, true, 0, 16, 16},
      {"bold is rasterised", plain, FO_SIM_BOLD, 66, false, 0, 0, 0},
      {"decorated is rasterised", decorated, 0, 66, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTextRuns(fm());
    TrueTypeFont tt(c.family);
    FONTOBJ* font = MakeFont(1, tt.ifi(), EmTransform(c.dots, 0, 2048), FO_TYPE_TRUETYPE | c.sim);
    EXPECT_EQ(Draw(font, {u"Ab", Row(100, 300, 30, 2)}) != 0, c.taken);
    auto runs = Runs();
    ASSERT_EQ(runs.size(), c.taken ? 1u : 0u);
    if (!c.taken) continue;
    EXPECT_EQ(runs[0]->FaceIndex, kFaceIndexTrueType | 0);
    EXPECT_EQ(runs[0]->Simulation, c.simulation);
    EXPECT_EQ(RunText(*runs[0]), "Ab");
    EXPECT_EQ(runs[0]->CharWidth, c.width);
    EXPECT_EQ(runs[0]->CharHeight, c.height);
    EXPECT_EQ(fm()->CurrentItem, 0u);
  }
}

TEST_F(CaptureTest, FacesThatAreNotThePrintersGoBackToTheCaller) {
  TrueTypeFont tt(u"Some Sans");
  FONTOBJ* font = MakeFont(1, tt.ifi(), EmTransform(44, 0, 2048), FO_TYPE_TRUETYPE);
  EXPECT_EQ(Draw(font, {u"A", {{100, 300}}}), 0);
  EXPECT_TRUE(Runs().empty());
}

}  // namespace
