// The small pieces every command builder uses: the ESC prefix of a command
// literal, appending command bytes to the command buffer, and clamping a
// value into a command field's range.
#pragma once

#include "graphics/output/packets.h"

#include <cstdint>
#include <cstring>

// Printer commands are ESC followed by ASCII: ESC "KC1" is one literal.
#define ESC "\x1b"

// Appends length bytes of a formatted command; nothing for a failed format (a negative length).
inline void AppendCommand(PDEV* pdev, const char* text, int length) {
  if (length > 0) AppendOutput(pdev, text, (uint32_t)length);
}

inline void AppendCommandText(PDEV* pdev, const char* text) { AppendCommand(pdev, text, (int)std::strlen(text)); }

// value in decimal, zero-padded to width characters with the sign counted, as
// "%0*d" prints it; NUL-terminated, returns the length. Needs width + 12 bytes.
inline int FormatDecimal(char* out, int64_t value, int width = 0) {
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - (uint64_t)value : (uint64_t)value;
  char digits[20];
  int count = 0;
  do {
    digits[count++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (negative) out[length++] = '-';
  for (int pad = width - count - (negative ? 1 : 0); pad > 0; --pad) out[length++] = '0';
  while (count > 0) out[length++] = digits[--count];
  out[length] = 0;
  return length;
}

inline int32_t ClampToRange(int64_t v, int32_t low, int32_t high) {
  if (v < low) return low;
  if (v > high) return high;
  return (int32_t)v;
}
