// The run store on its own: the clip outcodes the capture tests positions
// with, joining text into a run, and emptying the store at a page start.
#include "text_fixture.h"

#include <algorithm>

namespace {

// Checks the text run store from single steps up to whole blocks: one position against the clip,
// one run joined to another, then filling and clearing. The first two parts need no font
// directory; the last calls BuildFonts before it looks up a face and adds runs.
TEST(ClipOutcodeTest, EachEdgeTurnsWithTheDirection) {
  // Clip (100, 200)-(300, 400); a cell 20 along and 40 across the line.
  const RECTL clip = {100, 200, 300, 400};
  // The point may lie up to half a cell before the clip but not past its far edge. At 0, y may go
  // from 200 - 40 / 2 = 180 to 400; at 900 the text runs up, so it enters at y 400 + 20 / 2 = 410
  // and leaves at 200. A direction between the quarter turns, such as 450, gives 0.
  struct Case {
    int direction;
    LONG x, y;
    ULONG bits;
  } cases[] = {
      {0, 150, 180, 0},
      {0, 150, 179, kClipAcrossBefore},
      {0, 150, 401, kClipAcrossAfter},
      {0, 89, 300, kClipAlongBefore},
      {0, 301, 300, kClipAlongAfter},
      {900, 80, 410, 0},
      {900, 79, 300, kClipAcrossBefore},
      {900, 301, 300, kClipAcrossAfter},
      {900, 150, 411, kClipAlongBefore},
      {900, 150, 199, kClipAlongAfter},
      {1800, 150, 421, kClipAcrossBefore},
      {1800, 150, 199, kClipAcrossAfter},
      {1800, 311, 300, kClipAlongBefore},
      {1800, 99, 300, kClipAlongAfter},
      {2700, 321, 300, kClipAcrossBefore},
      {2700, 99, 300, kClipAcrossAfter},
      {2700, 150, 189, kClipAlongBefore},
      {2700, 150, 401, kClipAlongAfter},
      {2700, 320, 190, 0},
      {450, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipOutcode(&clip, c.x, c.y, 20, 40, c.direction), c.bits)
        << "direction " << c.direction << " at " << c.x << "," << c.y;
  }
}

// The run ends where it starts, so tests set EndX or EndY themselves. Missing advances become 0
// and text past kRunTextBytes is cut.
TextRun MakeRun(const std::string& text, const std::vector<int>& advances, int16_t x, int16_t y,
                uint16_t direction = 0) {
  TextRun run = {};
  run.Direction = direction;
  run.StartX = x;
  run.StartY = y;
  run.EndX = x;
  run.EndY = y;
  for (size_t i = 0; i < text.size() && i < (size_t)kRunTextBytes; ++i) {
    run.Text[i] = (uint8_t)text[i];
    run.Characters[i] = (uint8_t)text[i];
    run.Advances[i] = i < advances.size() ? (int16_t)advances[i] : 0;
  }
  run.Length = (uint16_t)std::min(text.size(), (size_t)kRunTextBytes);
  return run;
}

TEST(AppendRunTextTest, TheGapGoesToTheSlotBeforeTheAppendedText) {
  // Upwards: the gap is measured from the end's y to the next start's y.
  auto target = std::make_unique<TextRun>(MakeRun("AB", {30, 0}, 50, 530, 900));
  target->EndY = 500;
  auto following = std::make_unique<TextRun>(MakeRun("C", {0}, 50, 470, 900));
  AppendRunText(target.get(), following.get());
  EXPECT_EQ(RunText(*target), "ABC");
  // The gap 500 - 470 = 30 replaces the 0 that B had as the last character.
  EXPECT_EQ(RunAdvances(*target), (std::vector<int>{30, 30, 0}));
  EXPECT_EQ(target->EndY, 470);
}

TEST(AppendRunTextTest, AFullRunEndsAtItsLastKeptCharacter) {
  // Two places are left, so B and C are kept and D is dropped. C is now last and its advance of 10
  // becomes 0; the end is 0 + 10 = 10, not the following run's 20.
  auto target = std::make_unique<TextRun>(MakeRun(std::string(2046, 'A'), {}, 0, 100));
  auto following = std::make_unique<TextRun>(MakeRun("BCD", {10, 10, 0}, 0, 100));
  following->EndX = 20;
  AppendRunText(target.get(), following.get());
  EXPECT_EQ(target->Length, 2048);
  EXPECT_EQ(target->Text[2047], 'C');
  EXPECT_EQ(target->Advances[2046], 10);
  EXPECT_EQ(target->Advances[2047], 0);
  EXPECT_EQ(target->EndX, 10);
}

TEST_F(TextTest, ClearTextRunsEmptiesTheStoreForTheNextPage) {
  BuildFonts();
  const uint16_t face = FindFaceByName(fm(), u"KOVA X22");
  // A block takes 10 runs, so the eleventh opens block 1.
  for (int16_t i = 0; i < 11; ++i) {
    auto run = std::make_unique<TextRun>(MakeRun("A", {0}, 100, (int16_t)(100 + 100 * i)));
    run->FaceIndex = face;
    run->CharWidth = 48;
    run->CharHeight = 44;
    ASSERT_TRUE(AddTextRun(fm(), run.get()));
  }
  ASSERT_NE(fm()->RunBlocks[1], nullptr);
  EXPECT_EQ(fm()->RunBlocks[0]->Used, 10);
  EXPECT_EQ(fm()->RunBlocks[1]->Used, 1);

  EXPECT_TRUE(ClearTextRuns(fm()));
  EXPECT_EQ(fm()->RunBlocks[1], nullptr);
  ASSERT_NE(fm()->RunBlocks[0], nullptr);
  EXPECT_EQ(fm()->RunBlocks[0]->Used, 0);
  EXPECT_TRUE(Runs().empty());

  // Block 0 comes back when something freed it.
  AllocRunBlock(fm(), 0, 2);
  EXPECT_TRUE(ClearTextRuns(fm()));
  EXPECT_NE(fm()->RunBlocks[0], nullptr);
}

}  // namespace
