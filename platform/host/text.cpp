// UTF-16 and UTF-8 conversions and name folding used across the host.
#include "host_internal.h"
#include "utf8.h"

namespace qzhost {

// Output for a code point runs from one to four bytes. The reserve only covers pure ASCII, so
// longer text grows the string as it goes.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A high and low surrogate join into one code point: D83D DE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600. The extra step of i skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A half without its partner, including a high one at the very end, becomes U+FFFD, so the
      // output stays valid UTF-8.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back((char)cp);
    } else if (cp < 0x800) {
      out.push_back((char)(0xC0 | (cp >> 6)));
      out.push_back((char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back((char)(0xE0 | (cp >> 12)));
      out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (cp & 0x3F)));
    } else {
      out.push_back((char)(0xF0 | (cp >> 18)));
      out.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const WCHAR* text) {
  if (text == nullptr) return std::string();
  return Utf16ToUtf8(std::u16string_view(text));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  DecodeUtf8(text, false, &out);
  return out;
}

WCHAR FoldChar(WCHAR c) {
  if (c >= 'a' && c <= 'z') return (WCHAR)(c - 'a' + 'A');
  // 0xE9 folds to 0xC9. 0xF7 is the division sign, not a letter, and 0xFF stays because its
  // capital lies outside this block.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (WCHAR)(c - 0x20);
  if (c >= 0xFF41 && c <= 0xFF5A) return (WCHAR)(c - 0xFF41 + 0xFF21);
  return c;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (WCHAR& c : out) c = FoldChar(c);
  return out;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so names of different length can't match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

}  // namespace qzhost
