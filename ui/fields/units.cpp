// Unit conversions with their rounding, and fixed-point text.
#include "ui/fields/units.h"

#include <cstdio>
#include <string>

namespace {

// Converts lengths between 0.1 mm, 0.001 inch and printer dots in whole-number arithmetic, and
// turns numbers into text and back. The inch links the units: it is 254 tenths of a millimetre,
// 1000 thousandths, or density dots. Formatting sets a point into the digits of a whole number,
// and parsing scales typed digits back to one. Nothing is kept between calls; the caller brings
// the buffer, with room for kNumberTextLength characters.
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Digits of a text, accumulated without overflow (cut at the 32-bit limit).
int64_t Digits(const WCHAR* p, const WCHAR** end) {
  int64_t v = 0;
  while (IsDigit(*p)) {
    // Digits past the limit are still consumed, so end lands behind the whole number: 9999999999
    // gives 2147483647.
    if (v < 0x7FFFFFFF) v = v * 10 + (*p - u'0');
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    ++p;
  }
  if (end != nullptr) *end = p;
  return v;
}

WCHAR* CopyAscii(const std::string& text, WCHAR* buffer) {
  size_t n = 0;
  for (; n < text.size() && n + 1 < kNumberTextLength; ++n) buffer[n] = (WCHAR)text[n];
  buffer[n] = 0;
  return buffer;
}

}  // namespace

LONG ConvertLengthLong(LONG value, WORD from, WORD to, int density) {
  int64_t v = value, d = density;
  int64_t r;
  // The same unit twice, or a unit that is no length such as kUnitPlain, returns all 32 bits
  // untouched.
  if (from == to || from > kUnitDots || to > kUnitDots) return value;
  if (from == kUnitTenthMm && to == kUnitThousandthInch) {
    // Half the divisor is added first, so the division rounds: 100 (10 mm) gives 100127 / 254 =
    // 394.
    r = (v * 1000 + 127) / 254;
  } else if (from == kUnitTenthMm) {
    r = (v * d + 127) / 254;
  } else if (from == kUnitThousandthInch && to == kUnitTenthMm) {
    r = (v * 254 + 500) / 1000;
  } else if (from == kUnitThousandthInch) {
    r = (v * d + 500) / 1000;
  } else {
    // From dots: a density of 0 has no conversion.
    if (d <= 0) return value;
    r = to == kUnitTenthMm ? (v * 254 + d / 2) / d : (v * 1000 + d / 2) / d;
  }
  return (SHORT)(uint16_t)(r & 0xFFFF);
}

SHORT ConvertLength(SHORT value, WORD from, WORD to, int density) {
  return (SHORT)ConvertLengthLong(value, from, to, density);
}

int UnitDecimals(WORD unit) { return unit == kUnitTenthMm ? 1 : unit == kUnitThousandthInch ? 3 : 0; }

WCHAR* FormatFixedPoint(LONG value, WCHAR* buffer, int decimals) {
  // Widened before the sign is dropped, since the lowest LONG has no positive counterpart in 32
  // bits.
  int64_t magnitude = value < 0 ? -(int64_t)value : value;
  // The zeros guarantee a digit before the point: 5 with three decimals becomes 00005, then
  // 00.005, then 0.005.
  std::string digits = "0000" + std::to_string(magnitude);
  if (decimals > 0) digits.insert(digits.size() - (size_t)decimals, ".");
  size_t first = 0;
  while (first + 1 < digits.size() && digits[first] == '0' && digits[first + 1] != '.') ++first;
  std::string text = (value < 0 ? "-" : "") + digits.substr(first);
  return CopyAscii(text, buffer);
}

WCHAR* FormatLengthLong(LONG value, WCHAR* buffer, WORD unit) {
  if (unit == kUnitTenthMm || unit == kUnitThousandthInch) return FormatFixedPoint(value, buffer, UnitDecimals(unit));
  return CopyAscii(std::to_string(value), buffer);
}

WCHAR* FormatLength(SHORT value, WCHAR* buffer, WORD unit) { return FormatLengthLong(value, buffer, unit); }

LONG PowerOfTen(int n) {
  if (n <= 0) return 1;
  if (n > 5) return 0;
  LONG v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

LONG WideToInt(const WCHAR* text) {
  if (text == nullptr) return 0;
  while (*text == u' ') ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  int64_t v = Digits(text, nullptr);
  return (LONG)(negative ? -v : v);
}

LONG ParseFixedPoint(const WCHAR* text, int decimals) {
  if (text == nullptr) return 0;
  while (*text == u' ' || *text == u'\t') ++text;
  // The minus is kept apart because a whole part of 0 cannot carry it: -0.5 with one decimal must
  // give -5.
  bool negative = false;
  if (*text == u'-') {
    negative = true;
    ++text;
  }
  int64_t scale = PowerOfTen(decimals);
  const WCHAR* point = text;
  // A sign here is WideToInt's; digits and one point make the number.
  if (*point == u'+' || *point == u'-') ++point;
  while (IsDigit(*point)) ++point;
  int64_t result;
  if (*point != u'.') {
    result = (int64_t)WideToInt(text) * scale;
  } else {
    int64_t whole = WideToInt(text);
    int64_t fraction = 0;
    const WCHAR* p = point + 1;
    for (int i = 0; i < decimals; ++i) {
      // Missing digits count as zero, so 12.3 with three decimals gives 12300, and 1.2345 gives
      // 1234.
      fraction = fraction * 10 + (IsDigit(*p) ? *p - u'0' : 0);
      if (IsDigit(*p)) ++p;
    }
    result = whole * scale + (whole < 0 ? -fraction : fraction);
  }
  if (negative) result = -result;
  // Scaling can pass 32 bits, so the result stops at the limits of LONG.
  if (result > 0x7FFFFFFF) result = 0x7FFFFFFF;
  if (result < -0x7FFFFFFF - 1) result = -0x7FFFFFFF - 1;
  return (LONG)result;
}

int RoundToInt(float value) { return (int)((double)value + 0.5); }
