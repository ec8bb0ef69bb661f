// BMP files: a 14-byte file header, a BITMAPINFOHEADER (or a later, longer
// version of it), the colour table and the rows. Every size and offset is
// checked against the file before use.
#include "bmp.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qzjob {
namespace {

uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= (uint32_t)p[i] << (8 * i);
  return v;
}

constexpr int32_t kMaxDimension = 32767;

}  // namespace

bool ParseBmp(const uint8_t* data, size_t size, BmpImage& out, std::string& error) {
  if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  uint32_t bitsOffset = Le(data + 10, 4);
  uint32_t headerSize = Le(data + 14, 4);
  if (headerSize < 40 || (uint64_t)14 + headerSize > size) {
    error = "unsupported BMP header";
    return false;
  }
  const uint8_t* h = data + 14;
  int32_t width = (int32_t)Le(h + 4, 4);
  int32_t height = (int32_t)Le(h + 8, 4);
  uint32_t planes = Le(h + 12, 2);
  uint32_t bpp = Le(h + 14, 2);
  uint32_t compression = Le(h + 16, 4);
  uint32_t colorsUsed = Le(h + 32, 4);
  if (planes != 1 || compression != 0) {
    error = "only uncompressed BMP files are supported";
    return false;
  }
  if (bpp != 1 && bpp != 8 && bpp != 24) {
    error = "BMP with " + std::to_string(bpp) + " bits per pixel (1, 8 or 24 supported)";
    return false;
  }
  bool topDown = height < 0;
  int64_t rows = topDown ? -(int64_t)height : height;
  if (width < 1 || width > kMaxDimension || rows < 1 || rows > kMaxDimension) {
    error = "BMP size " + std::to_string(width) + " x " + std::to_string(rows) + " is out of range";
    return false;
  }

  uint32_t maxColors = bpp == 24 ? 0 : (1u << bpp);
  uint32_t colorCount = bpp == 24 ? 0 : (colorsUsed == 0 ? maxColors : colorsUsed);
  if (colorCount > maxColors) {
    error = "BMP colour table has " + std::to_string(colorsUsed) + " entries";
    return false;
  }
  uint64_t tableStart = 14 + (uint64_t)headerSize;
  if (tableStart + 4ull * colorCount > size || tableStart + 4ull * colorCount > bitsOffset) {
    error = "BMP colour table runs past its data";
    return false;
  }
  uint64_t stride = (((uint64_t)width * bpp + 31) / 32) * 4;
  if ((uint64_t)bitsOffset + stride * (uint64_t)rows > size) {
    error = "BMP pixel data is truncated";
    return false;
  }

  out = BmpImage();
  out.width = width;
  out.height = (int32_t)rows;
  out.bitsPerPixel = (int)bpp;
  out.topDown = topDown;
  out.stride = (uint32_t)stride;
  out.bits.assign(data + bitsOffset, data + bitsOffset + stride * (uint64_t)rows);
  for (uint32_t i = 0; i < colorCount; ++i) {
    const uint8_t* q = data + tableStart + 4ull * i;  // blue, green, red, reserved
    out.colors.push_back(((uint32_t)q[2] << 16) | ((uint32_t)q[1] << 8) | q[0]);
  }
  return true;
}

bool ReadBmpFile(const std::string& path, BmpImage& out, std::string& error) {
  // A directory opens but throws on the first read, and a name with a NUL
  // would open a shorter one: only a regular file of exactly this name is read.
  std::error_code ec;
  if (path.find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, ec)) {
    error = "cannot open \"" + path + "\"";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open \"" + path + "\"";
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read \"" + path + "\"";
    return false;
  }
  if (!ParseBmp(bytes.data(), bytes.size(), out, error)) {
    error = "\"" + path + "\": " + error;
    return false;
  }
  return true;
}

}  // namespace qzjob
