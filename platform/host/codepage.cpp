// Code pages: 932 (the ANSI and OEM code page of this Japanese host), 1252 and
// UTF-8, with the real sizing and error contracts of MultiByteToWideChar and
// WideCharToMultiByte.
//
// 932 comes from iconv's CP932. Nine characters that iconv maps only onto
// another character's bytes (U+00A2, U+00A3, U+00A5, U+00AC, U+2014, U+2016,
// U+203E, U+2212, U+301C) are not part of the table: Windows reaches them only
// by best fit, so they convert only without WC_NO_BEST_FIT_CHARS.
#include "host_internal.h"
#include "platform/kernel.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kUnmapped = 0xFFFF;
// What Windows puts for a byte sequence 932 does not define.
constexpr char16_t kDefault932Unicode = 0x30FB;

struct Cp932 {
  bool ok = false;
  bool lead[256] = {};
  char16_t single[256] = {};
  bool singleDefined[256] = {};
  std::vector<char16_t> pairs;    // index lead << 8 | trail; 0 = undefined
  std::vector<uint16_t> encode;   // per BMP code point: byte, or lead << 8 | trail; kUnmapped
  std::vector<uint16_t> bestFit;  // the encodings reached only by best fit
};

bool IconvOne(iconv_t cd, const char* in, size_t inLen, char* out, size_t outCap, size_t* outLen) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in);
  char* op = out;
  size_t il = inLen, ol = outCap;
  if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return false;
  // Flush any shift state so the conversion is complete.
  if (iconv(cd, nullptr, nullptr, &op, &ol) == (size_t)-1) return false;
  *outLen = outCap - ol;
  return true;
}

void Build932(Cp932& t) {
  iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
  iconv_t fromUnicode = iconv_open("CP932", "UTF-16LE");
  if (toUnicode == (iconv_t)-1 || fromUnicode == (iconv_t)-1) {
    std::fprintf(stderr, "qzhost: iconv has no CP932; code page 932 is unavailable\n");
    if (toUnicode != (iconv_t)-1) iconv_close(toUnicode);
    if (fromUnicode != (iconv_t)-1) iconv_close(fromUnicode);
    return;
  }
  for (int b = 0; b < 256; ++b) t.lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  t.pairs.assign(0x10000, 0);
  t.encode.assign(0x10000, kUnmapped);
  t.bestFit.assign(0x10000, kUnmapped);
  char out[8];
  size_t n;
  for (int b = 0; b < 256; ++b) {
    if (t.lead[b]) continue;
    char in = (char)b;
    if (IconvOne(toUnicode, &in, 1, out, sizeof(out), &n) && n == 2) {
      t.single[b] = (char16_t)((unsigned char)out[0] | ((unsigned char)out[1] << 8));
      t.singleDefined[b] = true;
    }
  }
  for (int l = 0x81; l <= 0xFC; ++l) {
    if (!t.lead[l]) continue;
    for (int tr = 0x40; tr <= 0xFC; ++tr) {
      if (tr == 0x7F) continue;
      char in[2] = {(char)l, (char)tr};
      if (IconvOne(toUnicode, in, 2, out, sizeof(out), &n) && n == 2) {
        t.pairs[(l << 8) | tr] = (char16_t)((unsigned char)out[0] | ((unsigned char)out[1] << 8));
      }
    }
  }
  for (int c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char in[2] = {(char)(c & 0xFF), (char)(c >> 8)};
    if (!IconvOne(fromUnicode, in, 2, out, sizeof(out), &n)) continue;
    uint16_t code;
    char16_t back;
    if (n == 1) {
      code = (unsigned char)out[0];
      back = t.singleDefined[code] ? t.single[code] : 0;
    } else if (n == 2) {
      code = (uint16_t)(((unsigned char)out[0] << 8) | (unsigned char)out[1]);
      back = t.pairs[code];
    } else {
      continue;
    }
    // A character whose bytes stand for another character is a best fit.
    if (back == (char16_t)c) {
      t.encode[c] = code;
    } else {
      t.bestFit[c] = code;
    }
  }
  iconv_close(toUnicode);
  iconv_close(fromUnicode);
  t.ok = true;
}

const Cp932& Table932() {
  static Cp932 table;
  static std::once_flag once;
  std::call_once(once, [] { Build932(table); });
  return table;
}

const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Decode1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b; }

int Encode1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (k1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

// Output units with the index where each whole character starts, so a short
// buffer receives only whole characters.
template <class Unit>
struct Output {
  std::basic_string<Unit> units;
  std::vector<size_t> starts;
  void Begin() { starts.push_back(units.size()); }
};

template <class Unit>
int Deliver(const Output<Unit>& result, Unit* dst, int capacity) {
  if (result.units.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = (int)result.units.size();
  if (capacity == 0) return needed;
  if (needed <= capacity) {
    std::memcpy(dst, result.units.data(), result.units.size() * sizeof(Unit));
    return needed;
  }
  size_t fit = 0;
  for (size_t start : result.starts) {
    if (start > (size_t)capacity) break;
    fit = start;
  }
  std::memcpy(dst, result.units.data(), fit * sizeof(Unit));
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return 0;
}

UINT ResolveCodePage(UINT cp) {
  if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP) return 932;
  return cp;
}

// Returns false on an invalid sequence when strict.
bool DecodeUtf8(const unsigned char* s, size_t len, bool strict, Output<char16_t>* out) {
  size_t i = 0;
  while (i < len) {
    unsigned char c = s[i];
    char32_t cp = 0;
    size_t n = 0;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      n = 4;
    }
    // Take continuation bytes while they keep the sequence valid; an invalid
    // or cut sequence is replaced as one unit (its maximal valid prefix).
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
    out->Begin();
    if (!valid) {
      if (strict) return false;
      out->units.push_back(u'\uFFFD');
      i += k;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->units.push_back((char16_t)(0xD800 + (cp >> 10)));
      out->units.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
    } else {
      out->units.push_back((char16_t)cp);
    }
    i += n;
  }
  return true;
}

bool Decode932(const unsigned char* s, size_t len, bool strict, Output<char16_t>* out) {
  const Cp932& t = Table932();
  size_t i = 0;
  while (i < len) {
    unsigned char b = s[i];
    out->Begin();
    if (t.lead[b]) {
      char16_t c = i + 1 < len ? t.pairs[(b << 8) | s[i + 1]] : 0;
      if (c != 0) {
        out->units.push_back(c);
        i += 2;
        continue;
      }
      if (strict) return false;
      out->units.push_back(kDefault932Unicode);
      // A lead byte with a valid trail byte is an undefined pair; otherwise
      // only the lead byte is consumed.
      i += (i + 1 < len && s[i + 1] >= 0x40 && s[i + 1] <= 0xFC && s[i + 1] != 0x7F) ? 2 : 1;
      continue;
    }
    if (!t.singleDefined[b]) {
      if (strict) return false;
      out->units.push_back(kDefault932Unicode);
    } else {
      out->units.push_back(t.single[b]);
    }
    ++i;
  }
  return true;
}

int MultiByteToWideImpl(UINT codePage, DWORD flags, LPCCH src, int srcLen, LPWSTR dst, int dstLen) {
  if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dst == nullptr && dstLen != 0) ||
      (dst != nullptr && (const void*)src == (const void*)dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = ResolveCodePage(codePage);
  if (cp != 932 && cp != 1252 && cp != CP_UTF8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8) {
    if (flags & ~(DWORD)MB_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else {
    if ((flags & ~(DWORD)(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) ||
        ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (flags & (MB_COMPOSITE | MB_USEGLYPHCHARS)) {
      QzHostNotImplemented("MultiByteToWideChar(MB_COMPOSITE or MB_USEGLYPHCHARS)");
      return 0;
    }
  }
  if (cp == 932 && !Table932().ok) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = srcLen == -1 ? std::strlen(src) + 1 : (size_t)srcLen;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  Output<char16_t> out;
  bool ok = true;
  if (cp == CP_UTF8) {
    ok = DecodeUtf8(s, len, strict, &out);
  } else if (cp == 932) {
    ok = Decode932(s, len, strict, &out);
  } else {
    for (size_t i = 0; i < len; ++i) {
      out.Begin();
      out.units.push_back(Decode1252(s[i]));
    }
  }
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Deliver(out, dst, dstLen);
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back((char)cp);
  } else if (cp < 0x800) {
    out->push_back((char)(0xC0 | (cp >> 6)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back((char)(0xE0 | (cp >> 12)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else {
    out->push_back((char)(0xF0 | (cp >> 18)));
    out->push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  }
}

int WideToMultiByteImpl(UINT codePage, DWORD flags, LPCWCH src, int srcLen, LPSTR dst, int dstLen, LPCCH defaultChar,
                        LPBOOL usedDefault) {
  if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dst == nullptr && dstLen != 0) ||
      (dst != nullptr && (const void*)src == (const void*)dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = ResolveCodePage(codePage);
  if (cp != 932 && cp != 1252 && cp != CP_UTF8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8) {
    if (defaultChar != nullptr || usedDefault != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (flags & ~(DWORD)WC_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else {
    if (flags & ~(DWORD)(WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (flags & WC_COMPOSITECHECK) {
      QzHostNotImplemented("WideCharToMultiByte(WC_COMPOSITECHECK)");
      return 0;
    }
  }
  if (cp == 932 && !Table932().ok) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = 0;
  if (srcLen == -1) {
    while (src[len] != 0) ++len;
    ++len;
  } else {
    len = (size_t)srcLen;
  }
  if (usedDefault != nullptr) *usedDefault = FALSE;

  std::string def = "?";
  if (defaultChar != nullptr) {
    def.assign(1, defaultChar[0]);
    if (cp == 932 && Table932().lead[(unsigned char)defaultChar[0]] && defaultChar[1] != 0) def += defaultChar[1];
  }
  bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
  Output<char> out;
  for (size_t i = 0; i < len; ++i) {
    char16_t c = src[i];
    out.Begin();
    if (cp == CP_UTF8) {
      char32_t code = c;
      bool lone = false;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
        code = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        lone = true;
      }
      if (lone) {
        if (flags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        code = 0xFFFD;
      }
      AppendUtf8(&out.units, code);
      continue;
    }
    int code = -1;
    if (cp == 1252) {
      code = Encode1252(c);
    } else {
      const Cp932& t = Table932();
      uint16_t e = t.encode[c];
      if (e == kUnmapped && bestFit) e = t.bestFit[c];
      if (e != kUnmapped) code = e;
    }
    if (code < 0) {
      out.units += def;
      if (usedDefault != nullptr) *usedDefault = TRUE;
    } else if (code > 0xFF) {
      out.units.push_back((char)(code >> 8));
      out.units.push_back((char)(code & 0xFF));
    } else {
      out.units.push_back((char)code);
    }
  }
  return Deliver(out, dst, dstLen);
}

}  // namespace

namespace qzhost {

std::u16string AnsiToWide(const char* text, int len) {
  if (text == nullptr) return std::u16string();
  size_t n = len < 0 ? std::strlen(text) : (size_t)len;
  if (n == 0) return std::u16string();
  Output<char16_t> out;
  Decode932(reinterpret_cast<const unsigned char*>(text), n, false, &out);
  return out.units;
}

std::string WideToAnsi(std::u16string_view text) {
  if (text.empty()) return std::string();
  int n = WideToMultiByteImpl(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string out((size_t)n, '\0');
  if (n > 0) WideToMultiByteImpl(CP_ACP, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace qzhost

extern "C" {

QZHOST_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
  return MultiByteToWideImpl(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar);
}

QZHOST_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
  return WideToMultiByteImpl(CodePage, dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte, lpDefaultChar,
                             lpUsedDefaultChar);
}

QZHOST_API UINT WINAPI GetACP(void) { return 932; }

QZHOST_API UINT WINAPI GetOEMCP(void) { return 932; }

QZHOST_API BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT cp = ResolveCodePage(CodePage);
  if (cp == 932) return Table932().lead[TestChar] ? TRUE : FALSE;
  if (cp == 1252) return FALSE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

QZHOST_API BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

}  // extern "C"
