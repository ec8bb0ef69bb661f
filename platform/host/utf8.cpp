// UTF-8 to UTF-16 as Windows decodes it.
#include "utf8.h"

namespace qzhost {

bool DecodeUtf8(std::string_view in, bool strict, std::u16string* out, std::vector<size_t>* starts) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t len = in.size();
  size_t i = 0;
  while (i < len) {
    unsigned char c = s[i];
    if (starts != nullptr) starts->push_back(out->size());
    if (c < 0x80) {
      out->push_back(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      n = 4;
    }
    // Take continuation bytes while they keep the sequence valid; the second
    // byte's range also rules out overlong forms, surrogates and values above
    // U+10FFFF.
    size_t k = 1;
    bool valid = n > 0;
    for (; valid && k < n; ++k) {
      if (i + k >= len) {
        valid = false;
        break;
      }
      unsigned char t = s[i + k];
      unsigned char lo = 0x80, hi = 0xBF;
      if (k == 1) {
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
      }
      if (t < lo || t > hi) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (t & 0x3F);
    }
    if (!valid) {
      if (strict) return false;
      out->push_back(u'\uFFFD');
      i += k;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back((char16_t)(0xD800 + (cp >> 10)));
      out->push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back((char16_t)cp);
    }
    i += n;
  }
  return true;
}

}  // namespace qzhost
