// The code page 932 tables of the host, made at build time by make_cp932
// (platform/tools) from iconv's CP932. kUnmapped marks a byte, a pair or a
// character the code page does not define.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qzhost::cp932 {

constexpr uint16_t kUnmapped = 0xFFFF;

// Single bytes to UTF-16.
extern const uint16_t kSingle[256];
// 0 for a byte that is not a lead byte, else 1 + its row of kPairs.
extern const uint8_t kLeadRow[256];
// Per lead byte, its 256 trail bytes to UTF-16.
extern const uint16_t kPairs[][256];
// 0 for a page of 256 characters nothing of which maps, else 1 + its row of
// kEncode.
extern const uint8_t kEncodePage[256];
// Per mapped page, each character's byte or lead << 8 | trail.
extern const uint16_t kEncode[][256];

// The characters whose code reads back as another character, in character
// order: reached only by best fit.
struct BestFit {
  uint16_t c;
  uint16_t code;
};
extern const BestFit kBestFit[];
extern const size_t kBestFitCount;

inline bool IsLead(uint8_t b) { return kLeadRow[b] != 0; }

inline uint16_t DecodePair(uint8_t lead, uint8_t trail) { return kPairs[kLeadRow[lead] - 1][trail]; }

inline uint16_t Encode(char16_t c) {
  uint8_t page = kEncodePage[c >> 8];
  return page == 0 ? kUnmapped : kEncode[page - 1][c & 0xFF];
}

}  // namespace qzhost::cp932
