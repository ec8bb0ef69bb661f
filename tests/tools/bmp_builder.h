// Builds small BMP files for tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// BmpSpec describes a picture and BuildBmp turns it into BMP bytes: a 14-byte file header, a
// 40-byte info header, a colour table unless the depth is 24 bits, then the padded rows. WriteFile
// puts such bytes, or other content, on disk unchanged.
struct BmpSpec {
  int width = 8;
  int height = 8;
  int bpp = 1;
  bool topDown = false;
  std::vector<uint32_t> colors = {0x000000, 0xFFFFFF};  // 0x00RRGGBB
  // Pixel value at (x, y), y counted from the top: an index, or 0x00RRGGBB at 24 bits.
  std::function<uint32_t(int x, int y)> pixel = [](int, int) { return 1u; };
};

inline void PutLe(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += (char)((v >> (8 * i)) & 0xFF);
}

inline std::string BuildBmp(const BmpSpec& b) {
  // Rows are padded to whole 32-bit words: 8 pixels at 1 bit take 4 bytes, 3 pixels at 24 bits
  // take 12.
  int stride = ((b.width * b.bpp + 31) / 32) * 4;
  size_t tableBytes = b.bpp == 24 ? 0 : 4 * b.colors.size();
  uint32_t offset = 14 + 40 + (uint32_t)tableBytes;
  std::string s = "BM";
  PutLe(s, offset + stride * b.height, 4);
  PutLe(s, 0, 4);
  PutLe(s, offset, 4);
  PutLe(s, 40, 4);
  PutLe(s, (uint32_t)b.width, 4);
  // A negative height marks rows stored from the top down.
  PutLe(s, (uint32_t)(b.topDown ? -b.height : b.height), 4);
  PutLe(s, 1, 2);
  PutLe(s, (uint32_t)b.bpp, 2);
  PutLe(s, 0, 4);
  PutLe(s, (uint32_t)(stride * b.height), 4);
  PutLe(s, 2835, 4);
  PutLe(s, 2835, 4);
  PutLe(s, b.bpp == 24 ? 0 : (uint32_t)b.colors.size(), 4);
  PutLe(s, 0, 4);
  if (b.bpp != 24) {
    for (uint32_t c : b.colors) PutLe(s, c, 4);  // blue, green, red, 0
  }
  for (int r = 0; r < b.height; ++r) {
    int y = b.topDown ? r : b.height - 1 - r;
    std::string row(stride, '\0');
    for (int x = 0; x < b.width; ++x) {
      uint32_t v = b.pixel(x, y);
      if (b.bpp == 1) {
        // The leftmost pixel is the highest bit of its byte.
        if (v & 1) row[x / 8] |= (char)(0x80 >> (x % 8));
      } else if (b.bpp == 8) {
        row[x] = (char)v;
      } else {
        // This branch writes three bytes per pixel, so bpp must be 1, 8 or 24.
        row[3 * x] = (char)(v & 0xFF);
        row[3 * x + 1] = (char)((v >> 8) & 0xFF);
        row[3 * x + 2] = (char)((v >> 16) & 0xFF);
      }
    }
    s += row;
  }
  return s;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}
