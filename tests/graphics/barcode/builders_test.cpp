// Every kind's command block from one table: the prefix, the length-digit
// spec and the data maximum, for values in range and for values that leave
// the prefix empty.
#include "graphics/barcode/barcode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// '^' stands for ESC in the expected prefixes.
std::string Esc(const char* text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '^') c = '\x1b';
  }
  return out;
}

// The inverse of Esc, so that a failed comparison prints '^' instead of a raw control byte.
std::string Readable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("^") : std::string(1, c);
  return out;
}

using Edit = std::function<void(BarcodeKindBlock&)>;

// Linear kinds in dots (Unit 2), Expand 3 and 80 dots high.
Edit Linear(uint16_t kind, const Edit& more = {}) {
  // The closure outlives this call, so kind and more are captured by value.
  return [=](BarcodeKindBlock& b) {
    b.BarcodeID = kind;
    b.Unit = 2;
    // Linear prefixes end with the expansion in two digits and the height in three, so these
    // defaults appear as "03080".
    b.LinearKind.Expand = 3;
    b.LinearKind.Height = 80;
    // The case's own edit runs last and can override any default, as the height 900 case does.
    if (more) more(b);
  };
}

// Ratio kinds: narrow and wide space and bar 1, 2, 1, 2 and a character gap of 5.
Edit Ratio(uint16_t kind, uint16_t ratio, const Edit& more = {}) {
  // The ratio fields travel as Linear's extra edit, which fixes the order: linear defaults, ratio
  // fields, then the case's own changes.
  return Linear(kind, [=](BarcodeKindBlock& b) {
    b.RatioKind.Ratio = ratio;
    // For CODE39 ratio 3 these four widths appear after "^BT1" as 01, 02, 01, 02, in the order
    // they are set here.
    b.RatioKind.NarrowSpace = 1;
    b.RatioKind.WideSpace = 2;
    b.RatioKind.NarrowBar = 1;
    b.RatioKind.WideBar = 2;
    b.RatioKind.CharacterGap = 5;
    if (more) more(b);
  });
}

// In the expected prefixes level 1 gives M, 2 gives Q, 3 gives H, and 0 or 7 gives L. The cell
// size follows in two digits, capped at 32 in the case that sets 40.
Edit Qr(uint16_t kind, uint16_t level, uint16_t cell, uint16_t establish, const Edit& more = {}) {
  return [=](BarcodeKindBlock& b) {
    b.BarcodeID = kind;
    b.Unit = 2;
    b.QrKind.ErrCollectLebel = level;
    b.QrKind.CellSize = cell;
    b.QrKind.EstablishMode = establish;
    if (more) more(b);
  };
}

// Unlike in Linear, the edit is required: it is called unchecked, and an empty std::function would
// throw.
Edit Kind(uint16_t kind, const Edit& more) {
  return [=](BarcodeKindBlock& b) {
    b.BarcodeID = kind;
    b.Unit = 2;
    more(b);
  };
}

// One row: an edit applied to a zeroed kind block, and the three results expected from it. Fields
// the edit leaves alone are therefore 0, which for some kinds is itself out of range.
struct BuilderCase {
  const char* name;
  Edit edit;
  const char* prefix;  // empty: no barcode command
  int16_t spec;
  int32_t maximum;
};

// Rows that expect a command come first, grouped by kind, then mostly rows just outside a limit. A
// prefix that ends in DN or DJ goes with spec -4; one that ends in a data mode command goes with
// 0.
const BuilderCase kCases[] = {
    // Linear kinds with guides.
    {"UPCA guide 0", Linear(100), "^BH03080", 0, 11},
    {"UPCA guide 1", Linear(100, [](auto& b) { b.GuideKind.Guide = 1; }), "^DH03080", 0, 11},
    {"JAN8 guide 2", Linear(300, [](auto& b) { b.GuideKind.Guide = 2; }), "^BD403080", 0, 8},
    {"JAN13 guide 3", Linear(400, [](auto& b) { b.GuideKind.Guide = 3; }), "^BM303080", 0, 13},
    {"JAN13 guide 4", Linear(400, [](auto& b) { b.GuideKind.Guide = 4; }), "^BL303080", 0, 13},
    {"JAN13 10 mm at 305 dpi",
     [](auto& b) {
       b.BarcodeID = 400;
       // Unit 0 counts in 0.1 mm: 100 is 10 mm, and 10 / 25.4 * 305 is about 120 dots. In the next
       // row Unit 1 counts in 0.001 inch: 500 gives 152.5 dots, sent as 153.
       b.Unit = 0;
       b.GuideKind.Height = 100;
       b.GuideKind.Expand = 2;
     },
     "^B302120", 0, 13},
    {"JAN13 0.5 inch", Linear(400, [](auto& b) { b.Unit = 1, b.GuideKind.Height = 500; }), "^B303153", 0, 13},
    {"UPCE", Linear(200), "^BE03080", 0, 6},
    {"CODE93 has two length digits", Linear(600), "^BC03080", 2, 99},
    {"CODE128", Linear(700), "^BG03080", 0, 128},
    {"UCC128 comment character", Linear(800, [](auto& b) { b.Ucc128Kind.CommentChar = 1; }), "^BI030801", 0, 17},
    // Ratio kinds.
    {"CODE39 ratio 0", Ratio(500, 0), "^P5^D103080", 0, -1},
    {"CODE39 ratio 3 sets the widths", Ratio(500, 3), "^BT101020102^P5^BW03080", 0, -1},
    {"INT25 has no character gap", Ratio(900, 1, [](auto& b) { b.RatioKind.CharacterGap = 150; }), "^B203080", 0, -1},
    {"IND25 ratio 2", Ratio(1000, 2), "^P5^BD503080", 0, -1},
    {"MAT25 ratio 1", Ratio(1100, 1), "^P5^B603080", 0, -1},
    {"NW7 ratio 0", Ratio(1200, 0), "^P5^D003080", 0, -1},
    {"CUSTOM zip code", Kind(1300, [](auto& b) { std::memcpy(b.PostalKind.ZipCode, "1234567", 7); }), "^BZ1234567,", 0,
     13},
    // QR kinds.
    {"QR1", Qr(1400, 1, 5, 1), "^2D31,M,05,1,0^DN", -4, 1167},
    {"QR1 connected",
     Qr(1400, 1, 5, 1,
        [](auto& b) {
          // Connecting changes the last digit of the plain prefix from 0 to 1 and appends number,
          // current and parity in two digits each: 02,01,07.
          b.QrKind.ConnectMode = 1;
          b.QrKind.ConnectNum = 2;
          b.QrKind.ConnectCur = 1;
          b.QrKind.ConnectParity = 7;
        }),
     "^2D31,M,05,1,1,02,01,07^DN", -4, 1167},
    {"QR2 level Q", Qr(1500, 2, 4, 0), "^2D30,Q,04,0,0^DN", -4, 7089},
    {"QR2 data mode 1", Qr(1500, 2, 4, 0, [](auto& b) { b.QrKind.DataMode = 1; }), "^2D30,Q,04,0,0^DS1,", 0, 7089},
    {"QR2 data mode needs establish mode 0", Qr(1500, 3, 4, 1, [](auto& b) { b.QrKind.DataMode = 1; }),
     "^2D30,H,04,1,0^DN", -4, 7089},
    {"QR2 other level and a big cell", Qr(1500, 7, 40, 0), "^2D30,L,32,0,0^DN", -4, 7089},
    {"QR2 cell in 0.1 mm", Qr(1500, 0, 10, 0, [](auto& b) { b.Unit = 0; }), "^2D30,L,12,0,0^DN", -4, 7089},
    {"QR micro", Qr(1600, 3, 6, 2), "^2D32,H,06,2^DN", -4, 35},
    // Other 2-D codes.
    {"PDF417", Kind(1700, [](auto& b) { b.Pdf417Kind = {3, 10, 2, 5, 20, 1}; }), "^2D10,03,10,2,05,20,1^DN", -4, 2681},
    {"matrix",
     Kind(1800,
          [](auto& b) {
            // The second value, 20, does not appear in the prefix but is still checked: the row
            // with 9 in its place gets no command.
            b.MatrixKind = {1, 20, 3, 4};
          }),
     "^2D40,1,03,04^DN", -4, 196},
    {"MAXI mode 2",
     Kind(1900,
          [](auto& b) {
            // The fourth value is how many zip bytes are sent, so 5 cuts "12345abcd" to "12345".
            b.MaxiCodeKind = {2, 840, 1, 5, {}};
            std::memcpy(b.MaxiCodeKind.ZipCode, "12345abcd", 9);
          }),
     "^2D20,2,840,001,12345^DN", -4, 123},
    {"MAXI mode 3 takes six zip bytes",
     Kind(1900,
          [](auto& b) {
            // Mode 3 sends six zip bytes even though the size here is 9.
            b.MaxiCodeKind = {3, 840, 1, 9, {}};
            std::memcpy(b.MaxiCodeKind.ZipCode, "ABC123xyz", 9);
          }),
     "^2D20,3,840,001,ABC123^DN", -4, 123},
    {"MAXI mode 4",
     Kind(1900,
          [](auto& b) {
            // Only the mode is sent, but the other values must still be in range, hence the ones.
            b.MaxiCodeKind = {4, 1, 1, 1, {}};
          }),
     "^2D20,4^DN", -4, 123},
    {"ECC",
     Kind(2000,
          [](auto& b) {
            b.EccKind = {10, 12, 0, 148};
          }),
     "^2D50,10,12,000,148^DN", -4, 3116},
    {"MPDF417 binary",
     Kind(2100,
          [](auto& b) {
            b.MicroPdf417Kind = {2, 3, 4, 10, 1};
          }),
     "^2D12,02,03,4,10,1^DN", -4, 366},
    {"MPDF417 text",
     Kind(2100,
          [](auto& b) {
            // The last value selects the ending: 1 above gives "^DN" with spec -4, 0 here gives
            // "^DS" with spec 0.
            b.MicroPdf417Kind = {2, 3, 4, 10, 0};
          }),
     "^2D12,02,03,4,10,0^DS", 0, 366},
    {"Book2", Linear(2200, [](auto& b) { b.LinearKind.Expand = 2; }), "^BF02080", 0, 2},
    {"Book5", Linear(2300), "^BF03080", 0, 5},
    // RSS by bar type.
    {"RSS 0",
     Kind(2500,
          [](auto& b) {
            // The bar type is sent plus one in two digits, then the expansion: type 0 with
            // expansion 3 gives "0103".
            b.RssKind = {3, 0, 0, 0};
          }),
     "^EU0103", 0, 352},
    {"RSS 4",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 0, 0, 4};
          }),
     "^EU0503", 0, 352},
    {"RSS 5 with segments",
     Kind(2500,
          [](auto& b) {
            // The segment value is not sent as it stands: 3 appears as 08.
            b.RssKind = {2, 0, 3, 5};
          }),
     "^EU060208", 0, 413},
    {"RSS 0 with segment 11",
     Kind(2500,
          [](auto& b) {
            // The segment value is checked for bar type 0 too, although that type's prefix does
            // not carry it.
            b.RssKind = {3, 0, 11, 0};
          }),
     "", 0, 352},
    {"RSS 6",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 0, 0, 6};
          }),
     "^EU0703", 0, 350},
    {"RSS 7",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 0, 0, 7};
          }),
     "^EU0803", 0, 349},
    {"RSS 8",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 0, 0, 8};
          }),
     "^EU0903", 0, 351},
    {"RSS 9",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 0, 0, 9};
          }),
     "^EU1003", 0, 346},
    {"RSS 10 height capped",
     Kind(2500,
          [](auto& b) {
            // Bar types 10 and 11 append a three-digit height; 700 is capped to 500 here.
            b.RssKind = {3, 700, 0, 10};
          }),
     "^EU1103500", 0, 339},
    {"RSS 11",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 60, 0, 11};
          }),
     "^EU1203060", 0, 2362},
    {"RSS unknown bar type",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {3, 60, 0, 12};
          }),
     "^", 0, -1},
    // SQR.
    {"SQR",
     Kind(2700,
          [](auto& b) {
            b.SqrKind.CellSize = 8;
            // Exactly 16 bytes are copied, without a terminator, and they appear between "^DK" and
            // the next command.
            std::memcpy(b.SqrKind.Cipher, "0123456789ABCDEF", 16);
          }),
     "^2D33,L,08,0,0^DK0123456789ABCDEF^DJ", -4, 7089},
    {"SQR data mode",
     Kind(2700,
          [](auto& b) {
            b.SqrKind.ErrCollectLebel = 2;
            b.SqrKind.CellSize = 8;
            // A data mode replaces the closing "^DJ" with "^DR2," and changes the spec from -4 to
            // 0.
            b.SqrKind.DataMode = 2;
            std::memcpy(b.SqrKind.Cipher, "0123456789ABCDEF", 16);
          }),
     "^2D33,Q,08,0,0^DK0123456789ABCDEF^DR2,", 0, 7089},

    // Out of range: no command, the kind's maximum stays.
    {"height 0", Linear(400, [](auto& b) { b.GuideKind.Height = 0; }), "", 0, 13},
    {"height over 600 dots is capped", Linear(400, [](auto& b) { b.GuideKind.Height = 900; }), "^B303600", 0, 13},
    {"expand 0", Linear(400, [](auto& b) { b.GuideKind.Expand = 0; }), "", 0, 13},
    {"expand 13", Linear(700, [](auto& b) { b.LinearKind.Expand = 13; }), "", 0, 128},
    {"guide 5", Linear(400, [](auto& b) { b.GuideKind.Guide = 5; }), "", 0, 13},
    {"comment character 10", Linear(800, [](auto& b) { b.Ucc128Kind.CommentChar = 10; }), "", 0, 17},
    {"ratio 4", Ratio(500, 4), "", 0, -1},
    {"narrow space 0", Ratio(500, 0, [](auto& b) { b.RatioKind.NarrowSpace = 0; }), "", 0, -1},
    {"wide bar 100", Ratio(1200, 3, [](auto& b) { b.RatioKind.WideBar = 100; }), "", 0, -1},
    {"character gap 100", Ratio(1000, 1, [](auto& b) { b.RatioKind.CharacterGap = 100; }), "", 0, -1},
    {"QR establish mode 10", Qr(1500, 2, 4, 10), "", 0, 7089},
    {"PDF417 module width 10", Kind(1700, [](auto& b) { b.Pdf417Kind = {10, 10, 2, 5, 20, 1}; }), "", 0, 2681},
    {"PDF417 code type 2", Kind(1700, [](auto& b) { b.Pdf417Kind = {3, 10, 2, 5, 20, 2}; }), "", 0, 2681},
    {"matrix size 9",
     Kind(1800,
          [](auto& b) {
            b.MatrixKind = {1, 9, 3, 4};
          }),
     "", 0, 196},
    {"MAXI mode 5", Kind(1900, [](auto& b) { b.MaxiCodeKind.CodeType = 5; }), "", 0, 123},
    {"MAXI service 0",
     Kind(1900,
          [](auto& b) {
            b.MaxiCodeKind = {3, 0, 1, 0, {}};
          }),
     "", 0, 123},
    {"MAXI mode 4 still checks the fields it does not send", Kind(1900, [](auto& b) { b.MaxiCodeKind.CodeType = 4; }),
     "", 0, 123},
    {"MAXI zip size 10",
     Kind(1900,
          [](auto& b) {
            // A size of 10 exceeds the nine bytes of ZipCode.
            b.MaxiCodeKind = {2, 840, 1, 10, {}};
          }),
     "", 0, 123},
    {"ECC width 17",
     Kind(2000,
          [](auto& b) {
            b.EccKind = {17, 12, 0, 0};
          }),
     "", 0, 3116},
    {"MPDF417 3 rows",
     Kind(2100,
          [](auto& b) {
            // Only the fourth value differs from the accepted binary row, 3 instead of 10.
            b.MicroPdf417Kind = {2, 3, 4, 3, 1};
          }),
     "", 0, 366},
    {"Book2 height 0", Linear(2200, [](auto& b) { b.LinearKind.Height = 0; }), "", 0, 2},
    {"RSS 11 segments",
     Kind(2500,
          [](auto& b) {
            b.RssKind = {2, 0, 11, 5};
          }),
     "", 0, 413},
};

class BuilderTest : public ::testing::TestWithParam<BuilderCase> {
 protected:
  void SetUp() override {
    DriverSettings settings{};
    pdev_.reset(CreatePdev(settings, nullptr, nullptr, WSTR(""), PdevExtent::BlockOnly));
    ASSERT_NE(pdev_, nullptr);
    // Sizes in millimetres or inches are converted with this density, so the expected 120, 153 and
    // 12 dots depend on 305. Rows in dots do not need the conversion.
    pdev_->Fonts.HeadDensity = 305;
  }
  PdevPtr pdev_;
};

TEST_P(BuilderTest, PrefixSpecAndMaximum) {
  const BuilderCase& c = GetParam();
  BarcodeKindBlock kind;
  // The edits set only some fields, so the block must start as zeros.
  std::memset(&kind, 0, sizeof kind);
  c.edit(kind);
  FilePacketBlock block;
  std::memset(&block, 0, sizeof block);
  // An out-of-range value still counts as success and shows up as an empty prefix; a false return
  // is expected for unknown kinds.
  ASSERT_TRUE(BuildKindCommand(pdev_.get(), &kind, &block));

  // This must hold before the string is built, or an oversized length would read past the Prefix
  // array.
  ASSERT_LE(block.PrefixLength, sizeof block.Prefix);
  const std::string prefix(reinterpret_cast<const char*>(block.Prefix), block.PrefixLength);
  EXPECT_EQ(Readable(prefix), Readable(Esc(c.prefix)));
  EXPECT_EQ(block.LengthSpec, c.spec);
  EXPECT_EQ(block.MaximumBytes, c.maximum);
  EXPECT_EQ(block.NameBytes, 0);
}

std::string CaseName(const ::testing::TestParamInfo<BuilderCase>& info) {
  std::string name;
  // GoogleTest accepts letters, digits and underscores in a parameter name, so "UPCA guide 0"
  // becomes "UPCA_guide_0". Row names must stay distinct after this replacement. The cast is
  // needed because isalnum is undefined for negative char values.
  for (const char* p = info.param.name; *p != 0; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BuilderTest, ::testing::ValuesIn(kCases), CaseName);

TEST(BuilderKindTest, UnknownKindLeavesTheBlockEmpty) {
  DriverSettings settings{};
  PdevPtr pdev(CreatePdev(settings, nullptr, nullptr, WSTR(""), PdevExtent::BlockOnly));
  ASSERT_NE(pdev, nullptr);
  // These ids lie below, between and above the kinds in the table, up to the largest uint16_t.
  for (uint16_t id : {0, 150, 2400, 2600, 2800, 65535}) {
    BarcodeKindBlock kind;
    std::memset(&kind, 0, sizeof kind);
    kind.BarcodeID = id;
    FilePacketBlock block;
    std::memset(&block, 0, sizeof block);
    EXPECT_FALSE(BuildKindCommand(pdev.get(), &kind, &block)) << id;
    EXPECT_EQ(block.PrefixLength, 0) << id;
  }
}

// Pins the byte offset and size of named fields, so a change to a kind's layout or to its field
// table fails here. The names are matched exactly, including case: "Height" for 2200 but "height"
// for 2000.
TEST(BarcodeKindFieldsTest, NamesReachTheFieldsOfTheirKind) {
  struct Case {
    int kind;
    const char* name;
    uint16_t offset;
    uint16_t size;
  } cases[] = {{400, "Guide", 16, 2},     {2200, "Height", 14, 2},     {1200, "CharacterGap", 26, 2},
               {1300, "ZipCode", 14, 7},  {1600, "DataMode", 26, 2},   {1900, "ZipCode", 20, 9},
               {2000, "height", 14, 2},   {2100, "BynalyType", 20, 2}, {2500, "BarType", 18, 2},
               {2700, "Normal", 36, 2954}};
  for (const Case& c : cases) {
    int count = 0;
    const BarcodeKindField* fields = BarcodeKindFields(c.kind, &count);
    const BarcodeKindField* found = nullptr;
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].Name, c.name) == 0) found = &fields[i];
    }
    // The assertion stops the test before a missing field is dereferenced below.
    ASSERT_NE(found, nullptr) << c.kind << " " << c.name;
    EXPECT_EQ(found->Offset, c.offset) << c.name;
    EXPECT_EQ(found->Size, c.size) << c.name;
  }
  // Starting at -1 shows that the function itself sets the count to 0 for an unknown kind.
  int count = -1;
  EXPECT_EQ(BarcodeKindFields(2400, &count), nullptr);
  EXPECT_EQ(count, 0);
}

}  // namespace
