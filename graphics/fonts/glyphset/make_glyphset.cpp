// make_glyphset OUT: writes the graphics driver's glyph-set resource, an
// FD_GLYPHSET image that maps every character code page 932 defines (from
// U+0020 up, without U+007F, U+0080 and the private-use area) to its code
// page 932 code. The table comes from the host's code-page conversion, so the
// resource always agrees with the conversion the driver's text path uses.
//
// Layout (little-endian): u32 cjThis (header and runs), u32 flAccel 0, u32
// glyph count, u32 run count; per run u16 first character, u16 glyph count,
// 4 bytes of alignment and an 8-byte pointer slot (0); then one u32 handle per
// glyph, run after run.
#include "platform/kernel.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

bool Excluded(uint32_t c) { return c < 0x20 || c == 0x7F || c == 0x80 || (c >= 0xE000 && c <= 0xF8FF); }

// The one character a byte sequence stands for, or 0.
WCHAR Decode(const char* bytes, int n) {
  WCHAR out[2] = {};
  if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, n, out, 2) != 1) return 0;
  return out[0];
}

// The code the conversion gives a character, as a glyph handle (lead byte x
// 256 + trail byte); 0 when the character does not round-trip.
uint32_t Encode(WCHAR c) {
  char bytes[4] = {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, 3, nullptr, &usedDefault);
  if (n <= 0 || n > 2 || usedDefault) return 0;
  if (Decode(bytes, n) != c) return 0;
  return n == 1 ? (uint8_t)bytes[0] : (uint32_t)(((uint8_t)bytes[0] << 8) | (uint8_t)bytes[1]);
}

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back((uint8_t)v);
  out->push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_glyphset OUT\n");
    return 2;
  }
  // Every character some byte sequence of code page 932 stands for.
  std::map<uint32_t, uint32_t> handles;
  auto take = [&handles](WCHAR c) {
    if (c == 0 || Excluded(c) || handles.count(c)) return;
    const uint32_t handle = Encode(c);
    if (handle != 0) handles[c] = handle;
  };
  for (int b = 0; b < 256; ++b) {
    if (IsDBCSLeadByteEx(932, (BYTE)b)) {
      for (int t = 0x40; t <= 0xFC; ++t) {
        const char pair[2] = {(char)b, (char)t};
        take(Decode(pair, 2));
      }
    } else {
      const char single = (char)b;
      take(Decode(&single, 1));
    }
  }
  if (handles.empty()) {
    std::fprintf(stderr, "make_glyphset: the host has no code page 932\n");
    return 1;
  }

  struct Run {
    uint32_t first;
    uint32_t count;
  };
  std::vector<Run> runs;
  for (const auto& [c, handle] : handles) {
    if (!runs.empty() && runs.back().first + runs.back().count == c && runs.back().count < 0xFFFF) {
      ++runs.back().count;
    } else {
      runs.push_back({c, 1});
    }
  }

  std::vector<uint8_t> image;
  Put32(&image, 16 + 16 * (uint32_t)runs.size());
  Put32(&image, 0);
  Put32(&image, (uint32_t)handles.size());
  Put32(&image, (uint32_t)runs.size());
  for (const Run& run : runs) {
    Put16(&image, run.first);
    Put16(&image, run.count);
    Put32(&image, 0);
    Put32(&image, 0);
    Put32(&image, 0);
  }
  for (const auto& [c, handle] : handles) Put32(&image, handle);

  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "make_glyphset: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
