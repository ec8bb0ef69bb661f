// Length conversions and fixed-point text, by their worked values.
#include "ui/fields/number_fields.h"
#include "ui/fields/units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the arithmetic under the number fields by calling the functions directly, without a
// dialog. A length is a whole number of its unit's smallest step, so the same 530 is 53.0 as text
// and 2087 once converted to thousandths of an inch. Conversions to or from dots also need the
// density, here 305 dots to the inch. The last test looks up control pairs and ranges by dialog
// and control id, and its ranges go through the same conversions.
constexpr int kDensity = 305;

// The text is built in a local buffer; returning a std::u16string copies it before the buffer goes
// out of scope.
std::u16string Fixed(LONG value, int decimals) {
  WCHAR buffer[kNumberTextLength];
  return FormatFixedPoint(value, buffer, decimals);
}

}  // namespace

TEST(Units, ConversionsRoundToTheNearestUnit) {
  struct Case {
    SHORT value;
    WORD from, to;
    SHORT expected;
  };
  // An inch is 254 tenths of a millimetre, 1000 thousandths or 305 dots. So 27 dots are 27 * 254 /
  // 305 = 22.49, rounded to 22, and 3 dots are 3 * 1000 / 305 = 9.84, rounded to 10. A unit number
  // that is not known, such as 7, leaves the value as it is.
  const Case cases[] = {
      {530, kUnitTenthMm, kUnitThousandthInch, 2087},  // 53.0 mm is 2.087 inch
      {2087, kUnitThousandthInch, kUnitTenthMm, 530},  // and back
      {1340, kUnitTenthMm, kUnitThousandthInch, 5276},
      {27, kUnitDots, kUnitTenthMm, 22},
      {550, kUnitDots, kUnitTenthMm, 458},
      {305, kUnitDots, kUnitThousandthInch, 1000},
      {1000, kUnitThousandthInch, kUnitDots, 305},
      {3, kUnitDots, kUnitThousandthInch, 10},
      {530, kUnitTenthMm, kUnitDots, 636},
      {530, kUnitTenthMm, kUnitTenthMm, 530},
      {-1200, kUnitPlain, kUnitTenthMm, -1200},  // plain numbers are never converted
      {530, kUnitTenthMm, 7, 530},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertLength(c.value, c.from, c.to, kDensity), c.expected) << c.value << " " << c.from << "->" << c.to;
  }
  // A converted 32-bit value is cut to 16 bits; an unconverted one stays whole.
  EXPECT_EQ(ConvertLengthLong(100000, kUnitTenthMm, kUnitThousandthInch, kDensity), (SHORT)(393701 & 0xFFFF));
  EXPECT_EQ(ConvertLengthLong(100000, kUnitPlain, kUnitTenthMm, kDensity), 100000);
}

TEST(Units, FixedPointTextBothWays) {
  struct Format {
    LONG value;
    int decimals;
    const char16_t* text;
  };
  // Zeros fill the places up to the point, so 5 with three decimals is 0.005. The smallest LONG is
  // included because its magnitude does not fit in a positive LONG.
  for (const Format& c :
       {Format{530, 1, u"53.0"}, Format{5, 1, u"0.5"}, Format{0, 1, u"0.0"}, Format{2087, 3, u"2.087"},
        Format{5, 3, u"0.005"}, Format{-15, 1, u"-1.5"}, Format{-2147483647 - 1, 1, u"-214748364.8"}}) {
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value;
  }
  WCHAR buffer[kNumberTextLength];
  EXPECT_EQ(std::u16string(FormatLength(530, buffer, kUnitTenthMm)), u"53.0");
  EXPECT_EQ(std::u16string(FormatLength(-1200, buffer, kUnitPlain)), u"-1200");
  EXPECT_EQ(std::u16string(FormatLengthLong(70000, buffer, kUnitDots)), u"70000");

  struct Parse {
    const char16_t* text;
    int decimals;
    LONG value;
  };
  // Missing decimals count as zeros (2.5 with three places is 2500) and surplus ones are cut off
  // (53.07 with one place is 530). Parsing stops at the first character that does not fit, and a
  // number too large stays at 2147483647.
  for (const Parse& c : {Parse{u"53.07", 1, 530}, Parse{u"2.5", 3, 2500}, Parse{u" -1.5", 1, -15}, Parse{u"", 1, 0},
                         Parse{u"12abc", 0, 12}, Parse{u"53", 1, 530}, Parse{u"53.05", 1, 530}, Parse{u"\t.5", 1, 5},
                         Parse{u"+7", 1, 70}, Parse{u"99999999999", 0, 2147483647}}) {
    EXPECT_EQ(ParseFixedPoint(c.text, c.decimals), c.value) << std::string(c.text, c.text + 3);
  }
  EXPECT_EQ(ParseFixedPoint(nullptr, 1), 0);
}

TEST(Units, SmallNumberHelpers) {
  // An exponent of -1 yields 1, but 6 yields 0, so a caller must not divide by the result without
  // checking the exponent.
  EXPECT_EQ(PowerOfTen(-1), 1);
  EXPECT_EQ(PowerOfTen(0), 1);
  EXPECT_EQ(PowerOfTen(3), 1000);
  EXPECT_EQ(PowerOfTen(5), 100000);
  EXPECT_EQ(PowerOfTen(6), 0);
  EXPECT_EQ(WideToInt(u"  -42x"), -42);
  EXPECT_EQ(WideToInt(u"+8"), 8);
  // Only one sign is taken; the second is not a digit, so nothing is read and the result is 0.
  EXPECT_EQ(WideToInt(u"--8"), 0);
  EXPECT_EQ(WideToInt(nullptr), 0);
  EXPECT_EQ(RoundToInt(2.5f), 3);
  EXPECT_EQ(RoundToInt(2.49f), 2);
  EXPECT_EQ(RoundToInt(-0.4f), 0);  // truncation toward zero after adding 0.5
}

TEST(Units, TextLimitsMakeRoomForPointAndSign) {
  struct Case {
    int minimum, maximum;
    WORD unit;
    int limit;
  };
  // The limit follows the longer end as it would be shown: 1340 is 134.0 and needs 5, -1200 needs
  // 5 for its sign, and 5 in tenths is 0.5 and needs 3 for the leading zero.
  for (const Case& c :
       {Case{530, 1340, kUnitTenthMm, 5}, Case{0, 80, kUnitTenthMm, 3}, Case{-1200, 1200, kUnitPlain, 5},
        Case{-99, 99, kUnitPlain, 3}, Case{-9999, 9999, kUnitPlain, 5}, Case{2087, 5276, kUnitThousandthInch, 5},
        Case{0, 5, kUnitTenthMm, 3}, Case{27, 550, kUnitDots, 3}}) {
    EXPECT_EQ(GetNumberTextLimit(c.minimum, c.maximum, c.unit), c.limit) << c.minimum << ".." << c.maximum;
  }
}

TEST(NumberFieldTable, PairsAndRanges) {
  EXPECT_EQ(GetNumberFieldEdit(114, 1102), 1053u);
  EXPECT_EQ(GetNumberFieldSpin(111, 1058), 1106u);
  EXPECT_EQ(GetNumberFieldSpin(117, 1087), 1185u);
  EXPECT_EQ(GetNumberFieldSpin(114, 9999), 0u);
  EXPECT_EQ(FindNumberFieldTable(153), nullptr);
  int low = -1, high = -1;
  ASSERT_TRUE(GetNumberFieldRange(114, 1053, &low, &high, kUnitThousandthInch, kDensity));
  EXPECT_EQ(low, 2087);
  EXPECT_EQ(high, 5276);
  // This pair's range is kept in dots: 22 and 458 are what 27 and 550 dots convert to.
  ASSERT_TRUE(GetNumberFieldRange(125, 1107, &low, &high, kUnitTenthMm, kDensity));
  EXPECT_EQ(low, 22);
  EXPECT_EQ(high, 458);
  ASSERT_TRUE(GetNumberFieldRange(111, 1099, &low, &high, kUnitTenthMm, kDensity));  // dots stay as they are
  EXPECT_EQ(low, -1200);
  // An unknown control in a known dialog still succeeds, with the range 0 to 0; only a dialog
  // without a table makes the call fail.
  ASSERT_TRUE(GetNumberFieldRange(114, 4242, &low, &high, kUnitTenthMm, kDensity));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
  EXPECT_FALSE(GetNumberFieldRange(153, 1053, &low, &high, kUnitTenthMm, kDensity));
}
