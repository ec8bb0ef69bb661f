// A mutation pass over the settings-file loader, run by hand (best in the
// sanitizer build) and skipped otherwise:
//
//   QZ_FUZZ_SETTINGS_CASES=2000 build-asan/tests/ui/backup/test_ui_backup --gtest_filter=*Fuzz*
//
// Each case mutates a good file and loads it; a refused file must leave
// everything as it was, a loaded one must hold only values the drivers accept.
#include "backup_fixture.h"

#include "settings/tables.h"

#include <cstdlib>
#include <random>

namespace {

// The numbers sit on and just past the 16-bit and 32-bit limits. The others give bare and prefixed
// hexadecimal, an empty value and a byte pair that code page 932 does not have.
const char* const kExtremes[] = {"0",           "-1",          "1",    "65535", "65536",    "2147483647",
                                 "-2147483648", "99999999999", "ffff", "",      "\x85\x40", "0x7FFF"};

// Applies one to six edits, each to the result of the one before. The loop also stops once the
// text is empty, because the position is a remainder by its size.
std::string Mutate(const std::string& good, std::mt19937* rng) {
  std::string text = good;
  const int edits = 1 + (int)((*rng)() % 6);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = (*rng)() % text.size();
    switch ((*rng)() % 6) {
      case 0:
        text[at] = (char)(text[at] ^ (1 << ((*rng)() % 8)));
        break;
      case 1:
        text.erase(at, 1 + (*rng)() % 64);
        break;
      case 2: {
        // A value replaced by an extreme one.
        size_t eq = text.find('=', at);
        // With no '=' after the position, npos is carried over into end, so the one test below
        // covers both a missing key and a missing line end.
        size_t end = eq == std::string::npos ? eq : text.find("\r\n", eq);
        if (end != std::string::npos) text.replace(eq + 1, end - eq - 1, kExtremes[(*rng)() % std::size(kExtremes)]);
        break;
      }
      case 3: {
        // A line repeated elsewhere.
        size_t begin = text.rfind("\r\n", at);
        // The copy starts with the line break before the line and leaves out the one after it. It
        // goes in at any byte, so it can also split another line in two.
        size_t end = text.find("\r\n", at);
        if (begin != std::string::npos && end != std::string::npos) {
          text.insert((*rng)() % text.size(), text.substr(begin, end - begin));
        }
        break;
      }
      case 4:
        // A position of 0 empties the text, which ends the edits.
        text.resize(at);
        break;
      default:
        text.insert(at, std::string(1 + (*rng)() % 400, "09af,\xFF"[(*rng)() % 6]));
        break;
    }
  }
  return text;
}

}  // namespace

TEST_F(BackupTest, FuzzTheLoader) {
  const char* cases = getenv("QZ_FUZZ_SETTINGS_CASES");
  if (cases == nullptr) GTEST_SKIP() << "set QZ_FUZZ_SETTINGS_CASES to run";
  const int count = atoi(cases);
  // A good file with fonts of several kinds and download fonts.
  uint8_t number[6] = {0, 0, 1, 0, 0, 0};
  StoreOn(printer_, u"FONT_NUM", number, sizeof number);
  StoredFontRecord record = {};
  record.CodeCount = 3;
  record.Height = 20;
  StoreOn(printer_, u"FONT1_DATA", &record, sizeof record);
  int16_t chunks = 1;
  StoreOn(printer_, u"FONT1_CODE_NUM", &chunks, sizeof chunks);
  StoredFontCode codes[3] = {{0x41, 1, 1}, {0x42, 2, 2}, {0x43, 3, 3}};
  StoreOn(printer_, u"FONT1_CODE01", codes, sizeof codes);
  SheetContext* source = Context();
  source->decorationFontCount = 2;
  source->barcodeFontCount = 3;
  const int kinds[] = {1300, 2700, 1900};
  for (int i = 0; i < 3; ++i) {
    source->barcodeFonts[i].Kind = kFontKindBarcode;
    source->barcodeFonts[i].Bar.BarcodeKind = (int16_t)kinds[i];
    source->barcodeFonts[i].Bar.BarFontName[0] = u'B';
  }
  source->decorationFonts[0].Deco.DecoFontName[0] = u'D';
  source->decorationFonts[1].Deco.DecoFontName[0] = u'E';
  ASSERT_TRUE(Save(source, u"C:\\Backup\\seed.ini"));
  const std::string good = Bytes("c/Backup/seed.ini");

  // Seeding with the count makes a failing case repeatable: run again with the same count, because
  // another count gives other mutations from the first case on.
  std::mt19937 rng(count);
  int loaded = 0;
  for (int i = 0; i < count; ++i) {
    qzhost::UiReset();
    SheetContext* c = Context();
    ASSERT_NE(c, nullptr);
    WriteBytes("c/Backup/fuzz.ini", Mutate(good, &rng));
    // Copied after the context is set up and just before the load, so any byte that differs
    // afterwards was changed by the load itself.
    std::vector<BYTE> before((const BYTE*)&c->working, (const BYTE*)(&c->working + 1));
    const BOOL ok = Load(c, u"C:\\Backup\\fuzz.ini");
    if (!ok) {
      EXPECT_EQ(memcmp(before.data(), &c->working, sizeof c->working), 0) << "case " << i;
    } else {
      ++loaded;
      const DriverSettings& s = c->working;
      EXPECT_GE(s.Printer.PaperNum, 1);
      EXPECT_LE(s.Printer.PaperNum, kMaxPapers);
      // Dither must stay below the number of entries in HalftoneTable, and the signed checks also
      // catch a value that wrapped to a negative one.
      EXPECT_GE(s.DevMode.Dither, 0);
      EXPECT_LT(s.DevMode.Dither, (int)std::size(HalftoneTable));
      EXPECT_EQ(s.DevMode.ColorAdjust.caSize, sizeof(COLORADJUSTMENT));
      EXPECT_LE(c->decorationFontCount, kFontArrayRecords);
      EXPECT_LE(c->barcodeFontCount, kFontArrayRecords);
      EXPECT_GE(c->decorationFontCount, 0);
      EXPECT_GE(c->barcodeFontCount, 0);
    }
    // Destroyed inside the loop so that contexts do not pile up over thousands of cases. Its entry
    // leaves contexts_ too, so no dangling pointer stays there.
    DestroySheetContext(c);
    contexts_.pop_back();
  }
  printf("fuzz: %d cases, %d loaded\n", count, loaded);
}
