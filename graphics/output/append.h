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

inline int32_t ClampToRange(int64_t v, int32_t low, int32_t high) {
  if (v < low) return low;
  if (v > high) return high;
  return (int32_t)v;
}
