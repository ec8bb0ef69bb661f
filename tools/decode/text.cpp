// Display forms of byte texts and image rows.
#include "decode.h"

#include <iconv.h>

#include <cstdio>

namespace qzdecode {

// Turns bytes into quoted display text and image rows into a short digest. QuoteText932 shows
// converted UTF-8 only for text with high bytes, no control bytes and a successful conversion;
// otherwise it falls back to QuoteBytes, whose output is plain ASCII.
std::string QuoteBytes(const uint8_t* data, size_t size) {
  std::string out = "\"";
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = data[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c >= 0x20 && c < 0x7F) {
      out += (char)c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  out += '"';
  return out;
}

namespace {

// Converts code page 932 to UTF-8; false when the text is not valid 932.
bool Cp932ToUtf8(const uint8_t* data, size_t size, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == (iconv_t)-1) return false;
  std::string result(size * 4 + 4, '\0');
  char* in = (char*)data;
  size_t inLeft = size;
  char* dst = result.data();
  size_t dstLeft = result.size();
  size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
  iconv_close(cd);
  // Invalid or incomplete input makes iconv fail, and out is then left unchanged.
  if (rc == (size_t)-1 || inLeft != 0) return false;
  result.resize(result.size() - dstLeft);
  out = result;
  return true;
}

}  // namespace

std::string QuoteText932(const uint8_t* data, size_t size) {
  bool high = false;
  bool control = false;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] >= 0x80) high = true;
    if (data[i] < 0x20 || data[i] == 0x7F) control = true;
  }
  std::string utf8;
  if (!high || control || !Cp932ToUtf8(data, size, utf8)) return QuoteBytes(data, size);
  std::string out = "\"";
  // Escaping has to follow the conversion: in code page 932 the second byte of a character can be
  // 0x5C, which would look like a backslash.
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string RowDigest(const uint8_t* data, size_t size) {
  // An empty input gives the start value, 811c9dc5.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 16777619u;
  }
  char text[12];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

}  // namespace qzdecode
