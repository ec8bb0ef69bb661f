// Reader of the BMP files a job draws: uncompressed 1-, 8- and 24-bit images,
// bottom-up or top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qzjob {

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive
  int bitsPerPixel = 0;
  bool topDown = false;       // first row in memory is the top row
  uint32_t stride = 0;        // bytes per row, 32-bit aligned
  std::vector<uint8_t> bits;  // height rows of stride bytes, in file order
  // Colour table of 1- and 8-bit images as 0x00RRGGBB.
  std::vector<uint32_t> colors;
};

// Parses a whole BMP file; on failure error says why.
bool ParseBmp(const uint8_t* data, size_t size, BmpImage& out, std::string& error);
bool ReadBmpFile(const std::string& path, BmpImage& out, std::string& error);

}  // namespace qzjob
