// A minimal PNG reader for tests: checks the signature and every chunk's
// CRC, and inflates stored and fixed-Huffman deflate blocks, which is all the
// page writer makes. Independent of the writer's own code on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes a PNG held in memory so that tests can compare its pixels with what was encoded. ReadPng
// walks the chunks, checks their CRCs, joins the IDAT data and hands it to Inflate, which draws
// bits from Bits and symbols from FixedSymbol and ends with the Adler-32 check. ReadPng then
// strips the filter byte from each row. The first failure sets error and stops the work, while
// fields read before it stay filled, so look at error first.
struct PngRead {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> rows;      // filter bytes removed
  std::string error;
};

namespace pngread {

inline uint32_t Be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | p[2] << 8 | p[3]; }

inline uint32_t Crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : bytes) {
    c ^= b;
    // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

class Bits {
 public:
  Bits(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  uint32_t Get(int count) {  // least significant bit first
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v |= (uint32_t)Bit() << i;
    return v;
  }
  // Past the end this returns 0 and leaves the position alone; ok_ then stays false, so callers
  // may read several bits and test ok() once afterwards.
  int Bit() {
    if (pos_ >= n_ * 8) {
      ok_ = false;
      return 0;
    }
    int b = (p_[pos_ / 8] >> (pos_ % 8)) & 1;
    ++pos_;
    return b;
  }
  // Rounds up to a byte boundary: bit 3 moves to 8, and 8 stays at 8.
  void Align() { pos_ = (pos_ + 7) / 8 * 8; }
  size_t BytePos() const { return pos_ / 8; }
  void Skip(size_t bytes) { pos_ += bytes * 8; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The fixed literal/length code, read most significant bit first.
inline int FixedSymbol(Bits& in) {
  uint32_t code = 0;
  for (int len = 1; len <= 9 && in.ok(); ++len) {
    code = (code << 1) | (uint32_t)in.Bit();
    // Length decides the meaning, so each range is tested only at its own bit count: 7 bits give
    // 256..279, 8 bits give 0..143 or 280..287, and 9 bits give 144..255.
    if (len == 7 && code <= 0x17) return 256 + (int)code;
    if (len == 8 && code >= 0x30 && code <= 0xBF) return (int)code - 0x30;
    if (len == 8 && code >= 0xC0 && code <= 0xC7) return 280 + (int)code - 0xC0;
    if (len == 9 && code >= 0x190) return 144 + (int)code - 0x190;
  }
  return -1;
}

inline bool Inflate(const uint8_t* p, size_t n, std::vector<uint8_t>& out, std::string& error) {
  static const int lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int lextra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int dbase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  // Two header bytes and four of Adler-32 make 6, the least size for which n - 6 below cannot
  // wrap. The header 0x78 0x01 passes: 0x7801 is 30721, or 31 * 991.
  if (n < 6 || (p[0] * 256 + p[1]) % 31 != 0 || (p[0] & 0x0F) != 8) return error = "bad zlib header", false;
  Bits in(p + 2, n - 6);
  bool last = false;
  while (!last) {
    last = in.Get(1) != 0;
    uint32_t type = in.Get(2);
    if (type == 0) {
      in.Align();
      size_t at = in.BytePos();
      if (at + 4 > n - 6) return error = "short stored block", false;
      const uint8_t* q = p + 2 + at;
      uint32_t len = q[0] | q[1] << 8, nlen = q[2] | q[3] << 8;
      // The second length is the complement of the first: 5 must come with 0xFFFA. The size test
      // keeps the copy out of the trailing checksum.
      if ((len ^ 0xFFFF) != nlen || at + 4 + len > n - 6) return error = "bad stored block", false;
      out.insert(out.end(), q + 4, q + 4 + len);
      in.Skip(4 + len);
    } else if (type == 1) {
      for (;;) {
        int sym = FixedSymbol(in);
        // Symbols 286 and 287 have codes but no entry in the length tables. ok() matters too,
        // because the zeros read past the end can complete a valid code.
        if (sym < 0 || !in.ok() || sym > 285) return error = "bad literal/length code", false;
        if (sym < 256) {
          out.push_back((uint8_t)sym);
          continue;
        }
        if (sym == 256) break;
        // Symbol 266 has base 13 and one extra bit, so it means a length of 13 or 14.
        int length = lbase[sym - 257] + (int)in.Get(lextra[sym - 257]);
        uint32_t dc = 0;
        // The distance code comes most significant bit first, unlike its extra bits, so Get cannot
        // read it.
        for (int i = 0; i < 5; ++i) dc = (dc << 1) | (uint32_t)in.Bit();
        if (dc > 29) return error = "bad distance code", false;
        size_t distance = dbase[dc] + in.Get(dextra[dc]);
        if (distance > out.size()) return error = "distance before the start", false;
        // Copies byte by byte because source and target may overlap: distance 1 repeats the last
        // byte length times.
        for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
      }
    } else {
      return error = "unexpected block type " + std::to_string(type), false;
    }
    if (!in.ok()) return error = "truncated deflate data", false;
  }
  const uint8_t* adler = p + n - 4;
  uint32_t a = 1, b = 0;
  for (uint8_t v : out) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  if (Be32(adler) != ((b << 16) | a)) return error = "Adler-32 mismatch", false;
  return true;
}

}  // namespace pngread

inline PngRead ReadPng(const std::string& file) {
  using namespace pngread;
  PngRead r;
  const uint8_t* p = (const uint8_t*)file.data();
  if (file.size() < 8 || file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return r.error = "signature", r;
  std::string idat;
  bool ended = false;
  for (size_t at = 8; at < file.size() && !ended;) {
    // Length, type and CRC take 4 bytes each, so even an empty chunk needs 12.
    if (at + 12 > file.size()) return r.error = "truncated chunk", r;
    uint32_t len = Be32(p + at);
    if (at + 12 + len > file.size()) return r.error = "truncated chunk", r;
    std::string type = file.substr(at + 4, 4), data = file.substr(at + 8, len);
    if (Crc(type + data) != Be32(p + at + 8 + len)) return r.error = "CRC of " + type, r;
    const uint8_t* d = (const uint8_t*)data.data();
    if (type == "IHDR" && len == 13) {
      r.width = Be32(d);
      r.height = Be32(d + 4);
      r.bitDepth = d[8];
      r.colorType = d[9];
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < len; i += 3) r.palette.push_back((uint32_t)d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
    } else if (type == "IDAT") {
      // The chunks carry one zlib stream cut at arbitrary points, so it is inflated only after all
      // are joined.
      idat += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended) return r.error = "no IEND", r;
  std::vector<uint8_t> raw;
  if (!Inflate((const uint8_t*)idat.data(), idat.size(), raw, r.error)) return r;
  size_t samples = r.colorType == 2 ? 3 : 1;
  // Rows are padded to whole bytes: 13 pixels at 1 bit take (13 + 7) / 8 = 2.
  size_t rowBytes = (r.width * samples * r.bitDepth + 7) / 8;
  if (raw.size() != (rowBytes + 1) * r.height) return r.error = "image data size", r;
  for (uint32_t y = 0; y < r.height; ++y) {
    // Only filter type 0 is accepted, which lets the row bytes be copied as they are.
    if (raw[y * (rowBytes + 1)] != 0) return r.error = "row filter", r;
    r.rows.insert(r.rows.end(), raw.begin() + y * (rowBytes + 1) + 1, raw.begin() + (y + 1) * (rowBytes + 1));
  }
  return r;
}
