// PNG files of page surfaces. A page is mostly white with long runs and rows
// that repeat the row above, so matching only the byte before and the row
// above already shrinks it well, without a general compressor.
#include "png.h"

#include <fstream>

namespace qztools {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate's length codes 257..285 and distance codes 0..29 (RFC 1951, 3.2.5).
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate can express no match longer than 258 bytes, and the distance limit is the 32 KiB window
// that the stream header in ZlibCompress declares.
constexpr size_t kMaxMatch = 258;
constexpr size_t kMaxDistance = 32768;

// Packs bit fields into bytes for the deflate stream. Fewer than 8 bits stay in acc_ between
// calls, so a field of up to 32 bits fits the 64-bit accumulator. The string is held by reference
// and must outlive the writer.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // Plain values go least significant bit first.
  void Bits(uint32_t value, int count) {
    // The value must have no bits set at or above count, since they would spill into the next
    // field.
    acc_ |= (uint64_t)value << used_;
    used_ += count;
    while (used_ >= 8) {
      out_ += (char)(acc_ & 0xFF);
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  // Huffman codes go most significant bit first.
  void Code(uint32_t code, int length) {
    uint32_t reversed = 0;
    // The bits are mirrored so that Bits sends the top one first: the 5-bit code 00011 is passed
    // on as 11000.
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    Bits(reversed, length);
  }
  // Pads the last partial byte with zero bits. It has to run before whole bytes such as the
  // checksum are appended to the same string, or the last codes would be lost.
  void Flush() {
    if (used_ > 0) out_ += (char)(acc_ & 0xFF);
    acc_ = 0;
    used_ = 0;
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  int used_ = 0;
};

// The fixed literal/length code of symbol 0..287.
void WriteSymbol(BitWriter& w, uint32_t symbol) {
  // The code lengths 8, 9, 7 and 8 belong to fixed symbol ranges: symbol 255 becomes 0x1FF in 9
  // bits, 256 becomes 0 in 7 bits and 285 becomes 0xC5 in 8 bits.
  if (symbol < 144) {
    w.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    w.Code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    w.Code(symbol - 256, 7);
  } else {
    w.Code(0xC0 + (symbol - 280), 8);
  }
}

// Takes the largest base not above the value and sends the rest as extra bits. Length 20 gives
// symbol 269 (base 19) with 1 in 2 bits; distance 100 gives code 13 (base 97) with 3 in 5 bits.
// The length must be 3 to 258 and the distance 1 to 32768, or the searches run off their tables.
void WriteMatch(BitWriter& w, size_t length, size_t distance) {
  int lc = 28;
  while (kLengthBase[lc] > length) --lc;
  WriteSymbol(w, 257 + lc);
  w.Bits((uint32_t)(length - kLengthBase[lc]), kLengthExtra[lc]);
  int dc = 29;
  while (kDistanceBase[dc] > distance) --dc;
  w.Code(dc, 5);
  w.Bits((uint32_t)(distance - kDistanceBase[dc]), kDistanceExtra[dc]);
}

// The match may overlap the bytes it produces, so a distance of 1 encodes a run: five equal bytes
// become one literal and a match of length 4.
size_t MatchLength(const uint8_t* data, size_t size, size_t pos, size_t distance) {
  // A distance beyond pos would read before the buffer, and a distance of 0 would match each byte
  // with itself.
  if (distance == 0 || distance > pos || distance > kMaxDistance) return 0;
  size_t n = 0;
  while (n < kMaxMatch && pos + n < size && data[pos + n] == data[pos + n - distance]) ++n;
  return n;
}

void PutBe32(std::string& out, uint32_t v) {
  out += (char)(v >> 24);
  out += (char)(v >> 16);
  out += (char)(v >> 8);
  out += (char)v;
}

// The length field counts the data alone, while the CRC covers the type and the data, hence the
// joined body.
void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutBe32(out, (uint32_t)data.size());
  std::string body(type, 4);
  body += data;
  out += body;
  PutBe32(out, Crc32((const uint8_t*)body.data(), body.size()));
}

int SamplesPerPixel(PngColor c) { return c == PngColor::Rgb ? 3 : 1; }

}  // namespace

// Rounds a row up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes.
size_t PngImage::RowBytes() const { return ((size_t)width * SamplesPerPixel(color) * bitDepth + 7) / 8; }

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  // The static initializer fills the table once, on the first call, even when several threads
  // arrive together.
  static const bool built = [] {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return true;
  }();
  (void)built;
  // Inverting on entry and on exit lets a returned CRC be passed back in to continue over more
  // data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (size_t i = 0; i < size; ++i) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::string ZlibCompress(const uint8_t* data, size_t size, size_t rowBytes) {
  std::string out;
  out += (char)0x78;  // deflate, 32 KiB window
  out += (char)0x01;  // no dictionary, fastest level; 0x7801 is a multiple of 31
  BitWriter w(out);
  w.Bits(1, 1);  // the final block
  w.Bits(1, 2);  // fixed Huffman codes
  for (size_t pos = 0; pos < size;) {
    size_t best = 0, bestDistance = 0;
    // Distance 1 is tried first and only a longer match replaces it, so a tie keeps the distance
    // that needs no extra bits.
    for (size_t distance : {(size_t)1, rowBytes}) {
      size_t n = MatchLength(data, size, pos, distance);
      if (n > best) {
        best = n;
        bestDistance = distance;
      }
    }
    // Deflate has no match shorter than 3 bytes, so shorter ones go out as literals.
    if (best >= 3) {
      WriteMatch(w, best, bestDistance);
      pos += best;
    } else {
      WriteSymbol(w, data[pos]);
      ++pos;
    }
  }
  // The end-of-block symbol is needed even when there is no data.
  WriteSymbol(w, 256);
  w.Flush();
  // The checksum is taken over the uncompressed bytes.
  PutBe32(out, Adler32(data, size));
  return out;
}

// Checks the whole image before it touches png, so a refused image leaves the caller's string as
// it was.
bool EncodePng(const PngImage& image, std::string& png, std::string& error) {
  bool depthOk = image.bitDepth == 8 || (image.bitDepth == 1 && image.color != PngColor::Rgb);
  if (image.width == 0 || image.height == 0 || image.width > 0x7FFFFFFF || image.height > 0x7FFFFFFF || !depthOk) {
    error = "bad PNG image size or depth";
    return false;
  }
  size_t rowBytes = image.RowBytes();
  // The loop below copies rowBytes for each row without further checks, so the sizes must agree
  // exactly.
  if (image.rows.size() != rowBytes * image.height) {
    error = "PNG rows do not match the image size";
    return false;
  }
  if (image.color == PngColor::Indexed &&
      (image.palette.empty() || image.palette.size() > ((size_t)1 << image.bitDepth))) {
    error = "bad PNG palette";
    return false;
  }

  std::string header;
  PutBe32(header, image.width);
  PutBe32(header, image.height);
  header += (char)image.bitDepth;
  // The PngColor values are PNG's own color type numbers and must not be renumbered.
  header += (char)image.color;
  header += (char)0;  // deflate
  header += (char)0;  // adaptive filtering (every row uses filter 0)
  header += (char)0;  // not interlaced

  // Each row is its filter byte 0 and the row's bytes.
  std::string raw;
  raw.reserve((rowBytes + 1) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    raw += (char)0;
    raw.append((const char*)image.rows.data() + y * rowBytes, rowBytes);
  }

  png.assign((const char*)kSignature, sizeof kSignature);
  PutChunk(png, "IHDR", header);
  // The palette chunk has to come before the image data.
  if (image.color == PngColor::Indexed) {
    std::string plte;
    for (uint32_t c : image.palette) {
      plte += (char)(c >> 16);
      plte += (char)(c >> 8);
      plte += (char)c;
    }
    PutChunk(png, "PLTE", plte);
  }
  // The filter byte makes the same column of the row above lie rowBytes + 1 bytes back.
  PutChunk(png, "IDAT", ZlibCompress((const uint8_t*)raw.data(), raw.size(), rowBytes + 1));
  PutChunk(png, "IEND", std::string());
  return true;
}

bool WritePngFile(const std::string& path, const PngImage& image, std::string& error) {
  std::string png;
  // Encoding comes first, so a bad image does not truncate an existing file.
  if (!EncodePng(image, png, error)) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(png.data(), (std::streamsize)png.size());
  file.close();
  // Tested after close, so one check catches a failed open, write or final flush.
  if (!file) {
    error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace qztools
