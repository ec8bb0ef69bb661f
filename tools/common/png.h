// A small PNG writer for page images: gray, indexed and RGB images at 1 or 8
// bits a sample, one IDAT chunk, deflate with the fixed Huffman codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qztools {

enum class PngColor : uint8_t { Gray = 0, Rgb = 2, Indexed = 3 };

struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  PngColor color = PngColor::Gray;
  int bitDepth = 8;               // 1 or 8; RGB takes 8 only
  std::vector<uint32_t> palette;  // Indexed: 0x00RRGGBB, at most 2^bitDepth entries
  std::vector<uint8_t> rows;      // height rows of RowBytes() bytes, left pixel in the high bits
  size_t RowBytes() const;
};

// CRC-32 of PNG chunks (reflected, polynomial 0xEDB88320), continuing crc.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32 of the zlib stream, continuing adler.
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// A zlib stream (RFC 1950) of data: fixed-Huffman deflate blocks whose
// matches repeat the byte before or the bytes one row of rowBytes back.
std::string ZlibCompress(const uint8_t* data, size_t size, size_t rowBytes);

// The whole PNG file; false (and why) for an image that does not add up.
bool EncodePng(const PngImage& image, std::string& png, std::string& error);
bool WritePngFile(const std::string& path, const PngImage& image, std::string& error);

}  // namespace qztools
