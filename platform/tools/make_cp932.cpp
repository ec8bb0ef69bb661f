// make_cp932 OUT.cpp: writes the host's code page 932 tables as C++ source,
// from iconv's CP932, so a process converts text without building them.
//
// Nine characters that iconv maps onto another character's bytes (U+00A2,
// U+00A3, U+00A5, U+00AC, U+2014, U+2016, U+203E, U+2212, U+301C), and any
// other character whose bytes read back as a different one, go into the
// best-fit list instead of the encoding table: Windows reaches them only by
// best fit.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kUnmapped = 0xFFFF;

// The lead bytes of code page 932, as Windows defines them (with the
// user-defined rows that iconv may leave empty).
bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One complete conversion; false when iconv refuses it.
bool Convert(iconv_t cd, const char* in, size_t inLen, char* out, size_t outCap, size_t* outLen) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in);
  char* op = out;
  size_t il = inLen, ol = outCap;
  if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return false;
  if (iconv(cd, nullptr, nullptr, &op, &ol) == (size_t)-1) return false;
  *outLen = outCap - ol;
  return true;
}

// The one UTF-16 unit a byte sequence decodes to, or kUnmapped.
uint16_t DecodeOne(iconv_t cd, const char* in, size_t n) {
  char out[8];
  size_t len;
  if (!Convert(cd, in, n, out, sizeof(out), &len) || len != 2) return kUnmapped;
  return (uint16_t)((unsigned char)out[0] | ((unsigned char)out[1] << 8));
}

void WriteRow(FILE* f, const uint16_t* row) {
  for (int i = 0; i < 256; ++i) {
    std::fprintf(f, "%s0x%04X,", (i % 12 == 0) ? "\n    " : " ", row[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cp932 OUT.cpp\n");
    return 2;
  }
  iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
  iconv_t fromUnicode = iconv_open("CP932", "UTF-16LE");
  if (toUnicode == (iconv_t)-1 || fromUnicode == (iconv_t)-1) {
    std::fprintf(stderr, "make_cp932: iconv has no CP932\n");
    return 1;
  }

  // Decoding: single bytes, then a row of 256 trail bytes per lead byte.
  uint16_t single[256];
  std::vector<int> leads;
  std::vector<std::vector<uint16_t>> pairs;
  for (int b = 0; b < 256; ++b) {
    single[b] = kUnmapped;
    if (IsLead(b)) {
      leads.push_back(b);
      std::vector<uint16_t> row(256, kUnmapped);
      for (int t = 0x40; t <= 0xFC; ++t) {
        if (t == 0x7F) continue;
        const char in[2] = {(char)b, (char)t};
        row[t] = DecodeOne(toUnicode, in, 2);
      }
      pairs.push_back(row);
    } else {
      const char in = (char)b;
      single[b] = DecodeOne(toUnicode, &in, 1);
    }
  }
  auto decode = [&](uint16_t code) -> uint16_t {
    if (code <= 0xFF) return single[code];
    for (size_t i = 0; i < leads.size(); ++i) {
      if (leads[i] == code >> 8) return pairs[i][code & 0xFF];
    }
    return kUnmapped;
  };

  // Encoding: per BMP character the code iconv gives it, kept only when the
  // code reads back as the same character.
  std::vector<uint16_t> encode(0x10000, kUnmapped);
  std::vector<std::pair<uint16_t, uint16_t>> bestFit;
  for (int c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char in[2] = {(char)(c & 0xFF), (char)(c >> 8)};
    char out[8];
    size_t n;
    if (!Convert(fromUnicode, in, 2, out, sizeof(out), &n) || n == 0 || n > 2) continue;
    const uint16_t code =
        n == 1 ? (uint16_t)(unsigned char)out[0] : (uint16_t)(((unsigned char)out[0] << 8) | (unsigned char)out[1]);
    if (decode(code) == c) {
      encode[c] = code;
    } else {
      bestFit.push_back({(uint16_t)c, code});
    }
  }
  iconv_close(toUnicode);
  iconv_close(fromUnicode);

  // Only the 256-character pages that hold a mapped character are written.
  uint8_t encodePage[256] = {};
  std::vector<int> pages;
  for (int p = 0; p < 256; ++p) {
    for (int i = 0; i < 256; ++i) {
      if (encode[p * 256 + i] != kUnmapped) {
        pages.push_back(p);
        encodePage[p] = (uint8_t)pages.size();
        break;
      }
    }
  }

  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "// Made by make_cp932 from iconv's CP932: the host's code page 932 tables.\n");
  std::fprintf(f, "#include \"cp932_table.h\"\n\nnamespace qzhost::cp932 {\n\n");
  std::fprintf(f, "const uint16_t kSingle[256] = {");
  WriteRow(f, single);
  std::fprintf(f, "\n};\n\nconst uint8_t kLeadRow[256] = {");
  for (int b = 0; b < 256; ++b) {
    int row = 0;
    for (size_t i = 0; i < leads.size(); ++i) {
      if (leads[i] == b) row = (int)i + 1;
    }
    std::fprintf(f, "%s%d,", (b % 16 == 0) ? "\n    " : " ", row);
  }
  std::fprintf(f, "\n};\n\nconst uint16_t kPairs[%zu][256] = {", leads.size());
  for (const auto& row : pairs) {
    std::fprintf(f, "\n  {");
    WriteRow(f, row.data());
    std::fprintf(f, "\n  },");
  }
  std::fprintf(f, "\n};\n\nconst uint8_t kEncodePage[256] = {");
  for (int p = 0; p < 256; ++p) std::fprintf(f, "%s%d,", (p % 16 == 0) ? "\n    " : " ", encodePage[p]);
  std::fprintf(f, "\n};\n\nconst uint16_t kEncode[%zu][256] = {", pages.size());
  for (int p : pages) {
    std::fprintf(f, "\n  {");
    WriteRow(f, &encode[p * 256]);
    std::fprintf(f, "\n  },");
  }
  std::fprintf(f, "\n};\n\nconst BestFit kBestFit[%zu] = {", bestFit.size());
  for (size_t i = 0; i < bestFit.size(); ++i) {
    std::fprintf(f, "%s{0x%04X, 0x%04X},", (i % 6 == 0) ? "\n    " : " ", bestFit[i].first, bestFit[i].second);
  }
  std::fprintf(f, "\n};\nconst size_t kBestFitCount = %zu;\n\n}  // namespace qzhost::cp932\n", bestFit.size());
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
