// Length units and the text of fixed-point numbers: lengths are whole
// numbers in 0.1 mm, 0.001 inch or printer dots, shown with their decimals.
#pragma once

#include "platform/base.h"
#include "settings/papers.h"

#include <cstdint>

// LengthUnit values: the stored ones (kUnitTenthMm, kUnitThousandthInch,
// kUnitDots) are the settings library's, so a file may use both headers.
constexpr WORD kUnitPlain = 3;  // a count, never converted

// Room for any number these functions write, with sign, point and terminator.
constexpr size_t kNumberTextLength = 24;

// The value in another unit, rounded to the nearest whole unit (a half up).
SHORT ConvertLength(SHORT value, WORD from, WORD to, int density);
// The same on a 32-bit value; a converted result is cut to 16 bits.
LONG ConvertLengthLong(LONG value, WORD from, WORD to, int density);

// Unit 0 with one decimal, unit 1 with three, others as integers.
WCHAR* FormatLength(SHORT value, WCHAR* buffer, WORD unit);
WCHAR* FormatLengthLong(LONG value, WCHAR* buffer, WORD unit);
// The value with decimals (1 or 3) implied decimal places: (530, 1) -> "53.0".
WCHAR* FormatFixedPoint(LONG value, WCHAR* buffer, int decimals);
// The text as a number scaled by 10^decimals; digits beyond are dropped.
LONG ParseFixedPoint(const WCHAR* text, int decimals);
// The decimals of a unit's text.
int UnitDecimals(WORD unit);

LONG PowerOfTen(int n);
// Half-width spaces, one sign, then digits up to the first other character.
LONG WideToInt(const WCHAR* text);
int RoundToInt(float value);
