// The text writer through EmitTextItems: segments of the printer's fonts,
// decorated runs in one command, download and logo fonts, the page rotation,
// and the suffix and range rules of the single commands.
#include "commands_fixture.h"

namespace {

const std::string kKan = "\x8a\xbf";  // 漢 in code page 932
const std::string kJi = "\x8e\x9a";   // 字
const std::string kA = "\x82\xa0";    // あ

struct SegmentOut {
  int along;  // dots from the run's start
  int pitch;
  std::string text;
};

TEST_F(TextCmdTest, PrinterFontRunsGoOutInSegmentsOfEqualSpacing) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<int> advances;
    int width;
    std::string header;
    std::vector<SegmentOut> segments;
  };
  const Case cases[] = {
      {"fixed advances", "ABC", {24, 24, 0}, 48, "L0101", {{0, 0, "ABC"}}},
      {"wider advances", "ABC", {30, 30, 0}, 48, "L0101", {{0, 6, "ABC"}}},
      {"a spacing change splits", "ABCD", {24, 40, 24, 0}, 48, "L0101", {{0, 0, "AB"}, {64, 0, "CD"}}},
      {"a gap over 99 dots splits", "AB", {130, 0}, 48, "L0101", {{0, 0, "A"}, {130, 0, "B"}}},
      {"spacing in units of the magnification", "ABC", {60, 60, 0}, 72, "L0201", {{0, 6, "ABC"}}},
      // X22 has no double-byte characters: あ is dropped and ends the segment.
      {"an unavailable character", "A" + kA + "B", {24, 24, 0, 0}, 48, "L0101", {{0, 0, "A"}, {48, 0, "B"}}},
  };
  MakePdev();
  const uint16_t x22 = FaceOf(u"KOVA X22");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearTextRuns(fm());
    AddRun(x22, 100, 50, c.text, c.advances, c.width, 44);
    std::string expected = esc(c.header) + esc("PR");
    for (const SegmentOut& s : c.segments) {
      expected += Pos('0', 100 + s.along, 50) + esc("P" + std::to_string(s.pitch)) + esc("X22," + s.text);
    }
    EXPECT_EQ(Lines(Emit()), Lines(expected));
  }
}

// Text in the vertical family ("@KOVA 漢字 24") written downwards: the
// double-byte characters turn upright with the vertical code, moved by the
// cell height; the single-byte one before them stays in the horizontal code.
TEST_F(TextCmdTest, VerticalFamilyRunsTurnDoubleByteCharacters) {
  MakePdev();
  TextRun* run = AddRun(FaceOf(U16("KOVA 漢字 24")), 400, 100, "A" + kKan + kJi, {12, 24, 0, 24, 0}, 24, 24);
  run->VerticalName = 1;
  run->Direction = run->GlyphRotation = 2700;
  // h3 23, h4 12: J = I = 1, v = 12 and u = 23; 漢 prints 12 x 24 / 12 = 24 dots.
  const std::string expected = esc("L0101") + esc("PR") + Pos('3', 400, 100) + esc("P0") + esc("K9BA") +
                               Pos('0', 400 - 23, 100 + 12) + esc("P0") + esc("k9B" + kKan + kJi);
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

TEST_F(TextCmdTest, DecoratedFontsSendOneCommand) {
  FontRecord bold = Decoration(u"Bold 24", U16("漢字"), 256);
  bold.Deco.Bold = 1;
  bold.Deco.Smoothing = 1;
  bold.Deco.ExpandX = 2;
  bold.Deco.ExpandY = 2;
  FontRecord smooth = Decoration(u"Smooth 24", u"X24", 0);
  smooth.Deco.Smoothing = 1;
  smooth.Deco.ExpandX = 3;
  smooth.Deco.ExpandY = 3;
  RegisterFonts({bold, smooth});
  MakePdev();
  AddRun(FaceOf(u"Bold 24"), 100, 50, kKan + kJi, {24, 0, 0, 0}, 24, 24);
  AddRun(FaceOf(u"Smooth 24"), 100, 200, "ABC", {48, 48, 0}, 48, 42);
  // Smoothing needs both magnifications of 3 or more, so the bold face takes "D".
  const std::string expected = esc("L0202") + esc("PR") + Pos('0', 100, 50) + esc("P2") + esc("K9D" + kKan + kJi) +
                               esc("L0303") + esc("PR") + Pos('0', 100, 200) + esc("P2") + esc("X24,1ABC");
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

// A decoration on the printer's vertical kanji face: the magnifications swap,
// the position turns back by 2700 with the vertical flag, and the reverse
// area covers the whole text, single-byte characters counted twice.
TEST_F(TextCmdTest, ReverseAreaAndSerialNumberOfAVerticalFace) {
  FontRecord font = Decoration(u"Counter", U16("漢字(縦書)"), 256);
  font.Deco.ExpandX = 2;
  font.Deco.ExpandY = 3;
  font.Deco.ColorRevolution = 1;
  font.Deco.Range = 1;
  font.Deco.Mode = 1;
  font.Deco.PrintNum = 3;
  font.Deco.Incriment = -2;
  font.Deco.ActivateData = 5;
  RegisterFonts({font});
  MakePdev();
  const uint16_t face = FaceOf(u"Counter");
  FaceRecord record = {};
  ASSERT_TRUE(GetFaceRecord(fm(), &record, face));
  ASSERT_STREQ(record.HorizontalCode, "k9");
  AddRun(face, 300, 80, "A" + kKan, {40, 0, 0}, 24, 24);
  // h3 23, h4 12, h5 24: v = 12 x 3 = 36 and u = 23 x 2 = 46; e = 2 x 3.
  // "A" counts 2 x 36 + 2 x 6, 漢 36 x 24 / 12 + 6: 162 in all.
  const std::string expected = esc("L0203") + esc("PR") + esc("F0003-0002,05,00,1") + Pos('0', 300 - 46, 80) +
                               esc("P2") + esc("k9BA" + kKan) + Pos('3', 300 + 46, 80) + esc("(162,46");
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

TEST_F(TextCmdTest, DownloadFontsSendOneCharacterPerSegmentInUtf16) {
  StoredFontRecord record = {};
  std::memcpy(record.Code, "AB", 2);
  std::memcpy(record.FaceName, "Stored", 6);
  record.MaxWidth = 24;      // h5
  record.Height = 24;        // h3
  record.AverageWidth = 24;  // h4
  record.Ascent = 20;        // h2
  record.CodeCount = 2;
  record.CharSet = 128;
  record.Family = 0x20;
  record.Weight = 400;
  record.FirstChar = 32;
  record.LastChar = 255;
  StoreDownloadFont(1, 1, record, {{'a', 24, 24}, {'b', 24, 24}});
  MakePdev();
  const uint16_t face = FaceOf(u"Stored");
  FaceRecord stored = {};
  ASSERT_TRUE(GetFaceRecord(fm(), &stored, face));
  ASSERT_EQ(stored.Class, 0x104);
  AddRun(face, 100, 50, "ab", {24, 0}, 24, 24);
  const std::string expected = esc("L0101") + esc("PR") + Pos('0', 100, 50) + esc("P0") +
                               esc(std::string("RFAB0002,a\0", 11)) + Pos('0', 124, 50) + esc("P0") +
                               esc(std::string("RFAB0002,b\0", 11));
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

// A proportional download font with a vertical form: a single-byte character
// steps back by its stored advance; a double-byte one turns by 900 and steps
// back by the full-width reference (twice the first, half-width, advance
// less one dot).
TEST_F(TextCmdTest, VerticalFormDownloadFontCorrection) {
  StoredFontRecord record = {};
  std::memcpy(record.Code, "VF", 2);
  std::memcpy(record.FaceName, "Upright", 7);
  record.MaxWidth = 24;
  record.Height = 24;
  record.AverageWidth = 24;
  record.Ascent = 20;
  record.CodeCount = 2;
  record.VerticalForm = 1;
  record.PitchFlags = 1;
  record.CharSet = 128;
  record.Weight = 400;
  record.FirstChar = 32;
  record.LastChar = 255;
  StoreDownloadFont(1, 1, record, {{'a', 12, 12}, {0x3042, 24, 24}});
  MakePdev();
  const uint16_t face = FaceOf(u"Upright");
  FaceRecord stored = {};
  ASSERT_TRUE(GetFaceRecord(fm(), &stored, face));
  ASSERT_EQ(stored.Class, 0x204);
  AddRun(face, 100, 50, "a" + kA, {12, 24, 0}, 24, 24, U16("aあ"));
  const std::string expected = esc("L0101") + esc("PR") + Pos('0', 100 - 12, 50) + esc("P0") +
                               esc(std::string("RFVF0002,a\0", 11)) + Pos('1', 112 - 23, 50) + esc("P0") +
                               esc("RFVF0002,\x42\x30");
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

TEST_F(TextCmdTest, LogoFontRunsPlaceEveryCharacter) {
  StoredFontRecord record = {};
  std::memcpy(record.Code, "LG", 2);
  record.Kind = 1;
  std::memcpy(record.FaceName, "Logo", 4);
  record.MaxWidth = 30;
  record.Height = 30;
  record.AverageWidth = 30;
  record.Ascent = 24;
  record.CodeCount = 3;
  record.CharSet = 128;
  record.FirstChar = 32;
  record.LastChar = 255;
  StoreDownloadFont(1, 1, record, {{'x', 30, 30}, {'y', 30, 30}, {'z', 30, 30}});
  MakePdev();
  AddRun(FaceOf(u"Logo"), 100, 50, "xyz", {30, 40, 0}, 30, 30);
  const std::string logo = esc("RFLG0002,\x82\x6b");
  const std::string expected = Pos('0', 100, 50) + logo + Pos('0', 130, 50) + logo + Pos('0', 170, 50) + logo;
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

TEST_F(TextCmdTest, PositionDigitAddsThePageRotation) {
  struct Case {
    int16_t orient;
    int16_t flip;
    uint16_t rotation;  // the run's direction and glyph rotation
    char digit;
  };
  const Case cases[] = {
      {1, 0, 0, '0'}, {2, 0, 0, '1'}, {2, 0, 900, '2'}, {1, 1, 2700, '1'}, {2, 1, 0, '3'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orient " << c.orient << " flip " << c.flip << " rotation " << c.rotation);
    MakePdev([&](DriverSettings& s) {
      s.DevMode.Orient = c.orient;
      s.DevMode.Flip = c.flip;
    });
    TextRun* run = AddRun(FaceOf(u"KOVA X22"), 100, 500, "AB", {24, 0}, 48, 44);
    run->Direction = run->GlyphRotation = c.rotation;
    const std::string expected = esc("L0101") + esc("PR") + Pos(c.digit, 100, 500) + esc("P0") + esc("X22,AB");
    EXPECT_EQ(Lines(Emit()), Lines(expected));
    FreeFontDirectory(fm());
    FreeWorkBuffers(pdev_);
    FreeExtraBuffers(pdev_);
    GlobalFree(pdev_);
    pdev_ = nullptr;
  }
}

TEST_F(TextCmdTest, OutlineAndTrueTypeFaces) {
  MakePdev();
  const uint16_t slot = kFaceIndexTrueType | 0;
  FaceRecord record = {};
  ASSERT_TRUE(GetFaceRecord(fm(), &record, slot));
  ASSERT_EQ(record.Class, kFaceTrueType);
  AddRun(FaceOf(U16("KOVA ｱｳﾄﾗｲﾝ")), 100, 50, "AB", {110, 0}, 100, 120);
  TextRun* tt = AddRun(slot, 100, 300, "AB", {40, 0}, 40, 48);
  tt->Simulation = kRunSimBold;
  // The outline width is sent in the printer's 1/999 of 550 dots.
  const std::string expected = esc("$B,181,120,0") + Pos('0', 100, 50) + esc("P10") + esc("$=AB") + esc("PS") +
                               Pos('0', 100, 300) + esc("P0") +
                               esc(std::string("RD") + record.HorizontalCode[2] + "01,048,048,AB");
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

TEST_F(TextCmdTest, StoreIsWalkedInOrderAndUnknownFacesSendNothing) {
  MakePdev();
  EXPECT_EQ(Emit(), "");
  const uint16_t x22 = FaceOf(u"KOVA X22");
  AddRun(x22, 100, 50, "A", {0}, 48, 44);
  AddRun(kFaceIndexNone, 100, 80, "Z", {0}, 48, 44);
  AddRun(0x0FF0, 100, 90, "Y", {0}, 48, 44);
  // The printer-control command face hands its text over as a command.
  AddRun(FaceOf(U16("KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)")), 0, 0, "CT0003", {0, 0, 0, 0, 0, 0}, 48, 44);
  // Block 1 stays absent and slot 1 is freed; a run in block 2 still goes
  // out, after block 0's.
  TextRun* later = AddRun(x22, 100, 120, "B", {0}, 48, 44);
  ASSERT_TRUE(AllocRunBlock(fm(), 2, 1));
  fm()->RunBlocks[2]->Runs[4] = *later;
  later->Length = 0;
  fm()->RunBlocks[0]->Runs[1].Length = 0;
  const std::string expected = esc("L0101") + esc("PR") + Pos('0', 100, 50) + esc("P0") + esc("X22,A") + esc("CT0003") +
                               esc("L0101") + esc("PR") + Pos('0', 100, 120) + esc("P0") + esc("X22,B");
  EXPECT_EQ(Lines(Emit()), Lines(expected));
}

TEST_F(TextCmdTest, FontSelectSuffixes) {
  struct Case {
    const char* horizontal;
    const char* vertical;
    bool verticalCode;
    int smoothing;
    int bold;
    int j;
    int i;
    std::string expected;
  };
  const Case cases[] = {
      {"X20", "X20", false, 1, 1, 1, 1, "X20,AB"},
      {"X23", "X23", false, 1, 0, 3, 3, "X23,1AB"},
      {"X24", "X24", false, 1, 0, 3, 2, "X24,0AB"},
      {"K9", "k9", false, 0, 0, 1, 1, "K9BAB"},
      {"K9", "k9", true, 0, 0, 1, 1, "k9BAB"},
      {"K9", "k9", false, 1, 1, 2, 2, "K9DAB"},
      {"K9", "k9", false, 1, 1, 3, 5, "K9EAB"},
      {"K9", "k9", false, 1, 1, 6, 3, "K9CAB"},
      {"YA", "yA", false, 0, 1, 5, 5, "YADAB"},
      {"RDB", "RDB", false, 0, 0, 0, 0, "RDB03,044,044,AB"},
      {"RFAB", "RFAB", false, 0, 0, 1, 1, "RFAB0002,AB"},
      {"$=", "$=", false, 1, 1, 1, 1, "$=AB"},
      {"OA", "OA", false, 0, 0, 1, 1, "OAAB"},
      {"ABCDEFGH", "ABCDEFGH", false, 0, 0, 1, 1, "ABCDEFGAB"},
  };
  MakePdev();
  TextRun run = {};
  run.CharHeight = 44;
  run.Simulation = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FaceRecord face = {};
    std::memcpy(face.HorizontalCode, c.horizontal, std::min<size_t>(std::strlen(c.horizontal), 8));
    std::memcpy(face.VerticalCode, c.vertical, std::min<size_t>(std::strlen(c.vertical), 8));
    pdev_->OutputFill = 0;
    SendFontSelect(pdev_, &face, c.verticalCode ? FaceCode::Vertical : FaceCode::Horizontal, c.smoothing, c.bold,
                   reinterpret_cast<const uint8_t*>("AB"), 2, &run, c.j, c.i);
    const char* out = reinterpret_cast<const char*>(pdev_->WorkBuffers[kWorkOutput] + kOutputHeaderRoom);
    EXPECT_EQ(std::string(out, pdev_->OutputFill), esc(c.expected));
  }
}

TEST_F(TextCmdTest, RangesOfSerialNumberOutlineAndEnlargement) {
  MakePdev();
  auto sent = [&](const std::function<void()>& send) {
    pdev_->OutputFill = 0;
    send();
    return std::string(reinterpret_cast<const char*>(pdev_->WorkBuffers[kWorkOutput] + kOutputHeaderRoom),
                       pdev_->OutputFill);
  };
  struct SerialCase {
    SerialNumberRecord serial;  // Mode, PrintNum, Incriment, ActivateData, NegativeData
    std::string expected;
  };
  const SerialCase serials[] = {
      {{0, 1, 1, 1, 0}, esc("F0001+0001,01,00,0")},
      {{2, 9999, -9999, 99, 99}, esc("F9999-9999,99,99,2")},
      {{0, 1, 0, 1, 0}, ""},
      {{0, 1, 10000, 1, 0}, ""},
      {{0, 1, 1, 0, 0}, ""},
      {{0, 1, 1, 100, 0}, ""},
      {{0, 1, 1, 1, 100}, ""},
  };
  for (const SerialCase& c : serials) {
    EXPECT_EQ(sent([&] { SendSerialNumber(pdev_, &c.serial); }), c.expected) << c.serial.Incriment;
  }
  EXPECT_EQ(sent([&] { SendOutlineStyle(pdev_, 2, 27, 40, 9); }), esc("$A,50,50,9"));
  EXPECT_EQ(sent([&] { SendOutlineStyle(pdev_, 1, 550, 1200, 0); }), esc("$B,999,999,0"));
  EXPECT_EQ(sent([&] { SendOutlineStyle(pdev_, 1, 100, 100, 10); }), "");
  EXPECT_EQ(sent([&] { SendEnlargement(pdev_, 0, 13); }), esc("L0112"));
  EXPECT_EQ(sent([&] { SendPositionCommands(pdev_, -5, 0); }), esc("H1") + esc("V1"));
}

}  // namespace
