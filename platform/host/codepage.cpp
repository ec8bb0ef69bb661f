// Code pages: 932 (the ANSI and OEM code page of this Japanese host), 1252 and
// UTF-8, with the real sizing and error contracts of MultiByteToWideChar and
// WideCharToMultiByte.
//
// 932's tables are made at build time from iconv's CP932 (cp932_table.h).
// Nine characters that iconv maps only onto another character's bytes
// (U+00A2, U+00A3, U+00A5, U+00AC, U+2014, U+2016, U+203E, U+2212, U+301C) are
// not part of the encoding table: Windows reaches them only by best fit, so
// they convert only without WC_NO_BEST_FIT_CHARS.
#include "cp932_table.h"
#include "host_internal.h"
#include "platform/kernel.h"
#include "utf8.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qzhost::cp932::kUnmapped;
// What Windows puts for a byte sequence 932 does not define.
constexpr char16_t kDefault932Unicode = 0x30FB;

// The code a character has only by best fit, or kUnmapped.
uint16_t BestFit932(char16_t c) {
  using qzhost::cp932::BestFit;
  const BestFit* end = qzhost::cp932::kBestFit + qzhost::cp932::kBestFitCount;
  // The binary search relies on kBestFit being sorted by character. It returns the first entry not
  // below c, which may be a different character, hence the equality test.
  const BestFit* it =
      std::lower_bound(qzhost::cp932::kBestFit, end, c, [](const BestFit& e, char16_t v) { return e.c < v; });
  return (it != end && it->c == c) ? it->code : kUnmapped;
}

// Covers bytes 0x80 to 0x9F, the only ones that 1252 does not map to the same number. The bytes it
// leaves undefined, such as 0x81, stand for the control character of equal value, so every byte
// decodes.
const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Decode1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b; }

int Encode1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    // The position gives the byte back: U+20AC is entry 0 and becomes 0x80. U+0080 is in neither
    // the direct ranges nor the table, so it yields -1.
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
  // Must be called before the character's units are added, so that the recorded index is where the
  // character begins.
  void Begin() { starts.push_back(units.size()); }
  // Room for a character per input unit, the common case.
  void Reserve(size_t n) {
    units.reserve(n);
    starts.reserve(n);
  }
};

template <class Unit>
int Deliver(const Output<Unit>& result, Unit* dst, int capacity) {
  // The API returns an int, so a longer result cannot be reported.
  if (result.units.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = (int)result.units.size();
  // Zero capacity is a size query: the length is returned, nothing is written and dst may be null.
  if (capacity == 0) return needed;
  if (needed <= capacity) {
    std::memcpy(dst, result.units.data(), result.units.size() * sizeof(Unit));
    return needed;
  }
  // Each start is also the end of the character before it, so the largest start within capacity is
  // the longest run of whole characters. Three double-byte characters start at 0, 2 and 4; a
  // 5-byte buffer receives 4 bytes. The call still returns 0 with the error set.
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
  // The ANSI, OEM and thread aliases all mean 932 here. Other values pass through, and each caller
  // rejects those it does not support.
  if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP) return 932;
  return cp;
}

bool Decode932(const unsigned char* s, size_t len, bool strict, Output<char16_t>* out) {
  size_t i = 0;
  while (i < len) {
    unsigned char b = s[i];
    out->Begin();
    if (qzhost::cp932::IsLead(b)) {
      // A lead byte at the end of the input has no partner, so it counts as unmapped and s[i + 1]
      // is not read.
      uint16_t c = i + 1 < len ? qzhost::cp932::DecodePair(b, s[i + 1]) : kUnmapped;
      if (c != kUnmapped) {
        out->units.push_back(c);
        i += 2;
        continue;
      }
      // In strict mode the first bad sequence ends the work. The output is then partial, and the
      // caller must discard it.
      if (strict) return false;
      out->units.push_back(kDefault932Unicode);
      // A lead byte with a valid trail byte is an undefined pair; otherwise
      // only the lead byte is consumed.
      i += (i + 1 < len && s[i + 1] >= 0x40 && s[i + 1] <= 0xFC && s[i + 1] != 0x7F) ? 2 : 1;
      continue;
    }
    uint16_t c = qzhost::cp932::kSingle[b];
    // Single bytes can be undefined too; they get the same replacement character and advance by
    // one.
    if (c == kUnmapped) {
      if (strict) return false;
      out->units.push_back(kDefault932Unicode);
    } else {
      out->units.push_back(c);
    }
    ++i;
  }
  return true;
}

int MultiByteToWideImpl(UINT codePage, DWORD flags, LPCCH src, int srcLen, LPWSTR dst, int dstLen) {
  // The only negative length allowed is -1, for terminated input, and a length of 0 is an error. A
  // null dst is accepted only for a size query, and converting in place is refused.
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
    // UTF-8 accepts no flag but MB_ERR_INVALID_CHARS, while the table code pages below also take
    // the composition flags.
    if (flags & ~(DWORD)MB_ERR_INVALID_CHARS) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  } else {
    // Asking for precomposed and composite output at once is contradictory and is refused with the
    // unknown flags.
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
  // With -1 the terminator is part of the input, so it is converted and counted in the result;
  // with an explicit length none is added.
  size_t len = srcLen == -1 ? std::strlen(src) + 1 : (size_t)srcLen;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  Output<char16_t> out;
  out.Reserve(len);
  bool ok = true;
  if (cp == CP_UTF8) {
    ok = qzhost::DecodeUtf8(std::string_view(src, len), strict, &out.units, &out.starts);
  } else if (cp == 932) {
    ok = Decode932(s, len, strict, &out);
  } else {
    for (size_t i = 0; i < len; ++i) {
      out.Begin();
      // Each byte becomes one character and none can fail, so the strict flag has no effect for
      // 1252.
      out.units.push_back(Decode1252(s[i]));
    }
  }
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // Sizing, copying and the short-buffer error are handled there for all three code pages.
  return Deliver(out, dst, dstLen);
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back((char)cp);
  } else if (cp < 0x800) {
    out->push_back((char)(0xC0 | (cp >> 6)));
    out->push_back((char)(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+3042 takes this branch: its bits split into 3, 1 and 2, giving E3 81 82. Surrogates would
    // also fit this range, so the caller replaces lone ones first.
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
    // UTF-8 can encode every character, so the default-character arguments have no meaning and
    // must both be null.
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
  size_t len = 0;
  if (srcLen == -1) {
    while (src[len] != 0) ++len;
    ++len;
  } else {
    len = (size_t)srcLen;
  }
  // Cleared before the loop, which only ever sets it to TRUE.
  if (usedDefault != nullptr) *usedDefault = FALSE;

  std::string def = "?";
  if (defaultChar != nullptr) {
    def.assign(1, defaultChar[0]);
    // The default may itself be a double-byte character, so the second byte is taken when the
    // first is a 932 lead byte. A lead byte followed by the terminator stays alone.
    if (cp == 932 && qzhost::cp932::IsLead((unsigned char)defaultChar[0]) && defaultChar[1] != 0) def += defaultChar[1];
  }
  bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
  Output<char> out;
  out.Reserve(len);
  for (size_t i = 0; i < len; ++i) {
    char16_t c = src[i];
    out.Begin();
    if (cp == CP_UTF8) {
      char32_t code = c;
      bool lone = false;
      // A high surrogate joins only with a low one directly after it and inside the input. D83D
      // DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and the extra step of i skips the second
      // half.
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
        // Without the strict flag a lone surrogate becomes the replacement character, written as
        // three bytes.
        code = 0xFFFD;
      }
      AppendUtf8(&out.units, code);
      continue;
    }
    int code = -1;
    if (cp == 1252) {
      code = Encode1252(c);
    } else {
      uint16_t e = qzhost::cp932::Encode(c);
      // Best fit is tried only after the exact table fails, so it never overrides a true mapping.
      // With WC_NO_BEST_FIT_CHARS, U+00A5 therefore becomes the default character.
      if (e == kUnmapped && bestFit) e = BestFit932(c);
      if (e != kUnmapped) code = e;
    }
    if (code < 0) {
      out.units += def;
      if (usedDefault != nullptr) *usedDefault = TRUE;
    } else if (code > 0xFF) {
      // Double-byte codes are written lead byte first: 0x82A0 becomes 82 A0.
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
  // Unlike the API, a negative length leaves the terminator out of the result.
  size_t n = len < 0 ? std::strlen(text) : (size_t)len;
  if (n == 0) return std::u16string();
  Output<char16_t> out;
  // Decoding is not strict, so undefined bytes become the replacement character and the result can
  // be ignored.
  Decode932(reinterpret_cast<const unsigned char*>(text), n, false, &out);
  return out.units;
}

std::string WideToAnsi(std::u16string_view text) {
  // The converter treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return std::string();
  int n = WideToMultiByteImpl(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string out((size_t)n, '\0');
  // The first call measured the result, so this one fits exactly. Best fit is on, and characters
  // that 932 lacks become a question mark.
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
  // The aliases resolve to 932 first, so CP_ACP uses its lead-byte table.
  if (cp == 932) return qzhost::cp932::IsLead(TestChar) ? TRUE : FALSE;
  if (cp == 1252) return FALSE;
  // Any other code page ends here, UTF-8 included, so FALSE with this error means that the
  // question was refused.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

QZHOST_API BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

}  // extern "C"
