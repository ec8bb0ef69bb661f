// Small builders for hand-made command streams.
#pragma once

#include <string>

inline std::string esc(const std::string& command) { return "\x1b" + command; }

// A data packet ('0', '3', '4') around payload, framed as the driver frames it.
inline std::string packet(char type, const std::string& payload) {
  std::string length = std::to_string(payload.size());
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03zu", length.size());
  return "\x1bNP" + std::string(digits) + type + length + payload;
}
