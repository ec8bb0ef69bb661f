// Code pages 932, 1252 and UTF-8: two-call sizing, short buffers, invalid
// input, default characters and the best-fit-only characters of 932.
#include "host_test.h"
#include "platform/kernel.h"

#include <iconv.h>

#include <cstring>
#include <string>

namespace {

// Runs MultiByteToWideChar and WideCharToMultiByte against fixed samples, then against the whole
// 932 table, and finally with malformed text and arguments. Bytes builds byte strings from
// integers, so values above 0x7F need no string escapes. The tests share only the Japanese sample
// pair and can run in any order. The table tests check one character at a time, first by round
// trip and count, then against iconv as an independent reference. Before an error code is checked,
// the last error is set to 0xdeadbeef so that an old value cannot satisfy the check.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back((char)v);
  return s;
}

// "日本語ｶﾅ" followed by ASCII, in 932 and in UTF-16.
const std::string kJapanese932 = Bytes({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0xB6, 0xC5, 'A', '\\'});
// Seven units stand for ten bytes: three kanji of two bytes each, then two half-width katakana and
// two ASCII characters of one byte each. A conversion that confuses bytes with characters gets the
// count wrong.
const std::u16string kJapaneseWide = u"日本語ｶﾅA\\";

TEST(CodePage, AnsiIs932) {
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  // 0xFC is the last lead byte of the upper range, while 0xA0 below lies just past the end of the
  // lower one, 0x9F.
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xFC));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB6)) << "half-width katakana is one byte";
}

TEST(CodePage, JapaneseRoundTrip) {
  WCHAR wide[32];
  // The length is explicit, so no terminator is written and the result has to be read with its
  // count.
  int n = MultiByteToWideChar(CP_ACP, 0, kJapanese932.data(), (int)kJapanese932.size(), wide, 32);
  ASSERT_EQ(n, (int)kJapaneseWide.size());
  EXPECT_EQ(std::u16string(wide, n), kJapaneseWide);

  char bytes[32];
  // Preset to TRUE, so the FALSE expected below proves that the call stored its answer.
  BOOL usedDefault = TRUE;
  n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, kJapaneseWide.data(), (int)kJapaneseWide.size(), bytes, 32,
                          nullptr, &usedDefault);
  ASSERT_EQ(n, (int)kJapanese932.size());
  EXPECT_EQ(std::string(bytes, n), kJapanese932);
  EXPECT_FALSE(usedDefault);
}

// The same text probed at the exact size, one less and one more, for every
// direction and code page: the count includes the terminator with -1.
TEST(CodePage, TwoCallSizing) {
  struct Case {
    UINT codePage;
    std::string bytes;
    std::u16string wide;
  };
  const Case cases[] = {
      {932, kJapanese932, kJapaneseWide},
      {1252, Bytes({'a', 0x80, 0xE9}), u"a€é"},
      {CP_UTF8, "a\xC3\xA9\xF0\x9F\x98\x80", u"aé😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::string terminated = c.bytes;  // std::string keeps the terminator after c_str()
    // One more than the text for the terminator. The 932 sample needs 8 units and 11 bytes; the
    // UTF-8 sample needs 5 units, because the emoji is a surrogate pair, and 8 bytes.
    int wideNeeded = (int)c.wide.size() + 1;
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, terminated.c_str(), -1, nullptr, 0), wideNeeded);
    for (int size : {wideNeeded - 1, wideNeeded, wideNeeded + 1}) {
      // Larger than the biggest size probed, so out[size] is still inside the array and can serve
      // as a guard element.
      WCHAR out[40];
      for (WCHAR& w : out) w = 0xBEEF;
      SetLastError(0xdeadbeef);
      int n = MultiByteToWideChar(c.codePage, 0, terminated.c_str(), -1, out, size);
      if (size < wideNeeded) {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
      } else {
        EXPECT_EQ(n, wideNeeded);
        // Building the string without a length relies on the terminator, so this checks that it
        // was written as well.
        EXPECT_EQ(std::u16string(out), c.wide);
      }
      EXPECT_EQ(out[size], 0xBEEF) << "written past the buffer at size " << size;
    }

    int bytesNeeded = (int)c.bytes.size() + 1;
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.wide.c_str(), -1, nullptr, 0, nullptr, nullptr), bytesNeeded);
    for (int size : {bytesNeeded - 1, bytesNeeded, bytesNeeded + 1}) {
      char out[40];
      std::memset(out, 0x7A, sizeof(out));
      SetLastError(0xdeadbeef);
      int n = WideCharToMultiByte(c.codePage, 0, c.wide.c_str(), -1, out, size, nullptr, nullptr);
      if (size < bytesNeeded) {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
      } else {
        EXPECT_EQ(n, bytesNeeded);
        EXPECT_EQ(std::string(out), c.bytes);
      }
      EXPECT_EQ(out[size], 0x7A) << "written past the buffer at size " << size;
    }
    // An explicit length converts no terminator.
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.wide.data(), (int)c.wide.size(), nullptr, 0, nullptr, nullptr),
              bytesNeeded - 1);
  }
}

TEST(CodePage, ShortBufferNeverSplitsADoubleByteCharacter) {
  const std::u16string text = u"日本";
  char out[4] = {0x7A, 0x7A, 0x7A, 0x7A};
  SetLastError(0xdeadbeef);
  // The two characters need 4 bytes. With 3, the first one fills out[0] and out[1], and the single
  // byte left must stay untouched instead of taking the lead byte of the second.
  EXPECT_EQ(WideCharToMultiByte(932, 0, text.data(), 2, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(out[2], 0x7A) << "half of 本 was written";
}

// Windows reaches these nine only by best fit: with WC_NO_BEST_FIT_CHARS they
// become the default character, without it they take the look-alike's bytes.
TEST(CodePage, BestFitOnlyCharactersOf932) {
  struct Case {
    char16_t c;
    std::string bestFit;
  };
  const Case cases[] = {
      {0x00A2, Bytes({0x81, 0x91})}, {0x00A3, Bytes({0x81, 0x92})}, {0x00A5, "\\"}, {0x00AC, Bytes({0x81, 0xCA})},
      {0x2014, Bytes({0x81, 0x5C})}, {0x2016, Bytes({0x81, 0x61})}, {0x203E, "~"},  {0x2212, Bytes({0x81, 0x7C})},
      {0x301C, Bytes({0x81, 0x60})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.c));
    char out[4] = {};
    // The flag is preset to the opposite of what each call should report, here and before the
    // second call, so a call that leaves it alone fails.
    BOOL usedDefault = FALSE;
    // A default of '#' rather than the usual '?' shows that the caller's character is the one
    // used.
    ASSERT_EQ(WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &c.c, 1, out, 4, "#", &usedDefault), 1);
    EXPECT_EQ(out[0], '#');
    EXPECT_TRUE(usedDefault);

    usedDefault = TRUE;
    int n = WideCharToMultiByte(932, 0, &c.c, 1, out, 4, nullptr, &usedDefault);
    EXPECT_EQ(std::string(out, n), c.bestFit);
    EXPECT_FALSE(usedDefault);
  }
}

// Every BMP character from U+0020 up, outside U+007F, U+0080 and the
// private-use area, that 932 maps exactly and that reads back unchanged.
TEST(CodePage, Cp932MapsExactly7484Characters) {
  int count = 0;
  // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (char32_t c = 0x20; c <= 0xFFFF; ++c) {
    if (c == 0x7F || c == 0x80 || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xE000 && c <= 0xF8FF)) continue;
    char16_t w = (char16_t)c;
    char bytes[4];
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, 4, nullptr, &usedDefault);
    // Characters that 932 cannot represent are skipped, not failed; the total at the end catches a
    // table that has lost or gained some.
    if (n == 0 || usedDefault) continue;
    WCHAR back[2];
    // The strict flag makes undefined bytes fail here instead of turning into a replacement
    // character.
    ASSERT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, n, back, 2), 1) << std::hex << (unsigned)c;
    ASSERT_EQ(back[0], w) << std::hex << (unsigned)c;
    ++count;
  }
  EXPECT_EQ(count, 7484);
}

// The tables are made at build time; iconv's CP932 is what they were made
// from, so every byte, every pair and every BMP character must still convert
// as iconv converts it (the best-fit-only characters included, without
// WC_NO_BEST_FIT_CHARS).
TEST(CodePage, Cp932TablesAgreeWithIconv) {
  iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
  iconv_t fromUnicode = iconv_open("CP932", "UTF-16LE");
  ASSERT_NE(toUnicode, (iconv_t)-1);
  ASSERT_NE(fromUnicode, (iconv_t)-1);
  auto convert = [](iconv_t cd, const char* in, size_t inLen, std::string* out) {
    // A call with null buffers puts the descriptor back in its initial state, so a sequence that
    // failed earlier cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* ip = const_cast<char*>(in);
    char* op = buf;
    size_t il = inLen, ol = sizeof(buf);
    // Input left over counts as a failure too, so success means that all of the bytes were
    // consumed.
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return false;
    out->assign(buf, sizeof(buf) - ol);
    return true;
  };

  int decoded = 0;
  auto checkDecode = [&](const char* bytes, int n) {
    std::string want;
    // Two bytes are exactly one UTF-16 unit; any other length is treated as unknown to the
    // reference.
    bool known = convert(toUnicode, bytes, (size_t)n, &want) && want.size() == 2;
    WCHAR got[4] = {};
    int count = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, n, got, 4);
    if (!known) {
      EXPECT_EQ(count, 0) << std::hex << (unsigned)(unsigned char)bytes[0] << " " << (unsigned)(unsigned char)bytes[1];
      return;
    }
    ++decoded;
    ASSERT_EQ(count, 1) << std::hex << (unsigned)(unsigned char)bytes[0];
    // UTF-16LE puts the low byte first, so the unit is put together by hand, whatever the byte
    // order of the host.
    EXPECT_EQ(got[0], (WCHAR)((unsigned char)want[0] | ((unsigned char)want[1] << 8)))
        << std::hex << (unsigned)(unsigned char)bytes[0] << " " << (unsigned)(unsigned char)bytes[1];
  };
  for (int b = 0; b < 256; ++b) {
    const char single = (char)b;
    // A byte that is no lead byte is checked alone; a lead byte is checked only together with its
    // trail bytes. A lone lead byte is left to the InvalidInput test.
    if (!IsDBCSLeadByteEx(932, (BYTE)b)) {
      checkDecode(&single, 1);
      continue;
    }
    // Trail bytes run from 0x40 to 0xFC without 0x7F, which gives 188 pairs for each lead byte.
    for (int t = 0x40; t <= 0xFC; ++t) {
      if (t == 0x7F) continue;
      const char pair[2] = {(char)b, (char)t};
      checkDecode(pair, 2);
    }
  }
  // Guards against an empty pass: if both sides refused nearly everything, the comparisons above
  // would still agree.
  EXPECT_GT(decoded, 7000);

  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t w = (char16_t)c;
    // Low byte first, to match the UTF-16LE descriptor.
    const char in[2] = {(char)(c & 0xFF), (char)(c >> 8)};
    std::string want;
    bool known = convert(fromUnicode, in, 2, &want);
    char got[4];
    BOOL usedDefault = FALSE;
    // Flags of 0 allow best fit, so the look-alike bytes have to match those of iconv. What iconv
    // cannot convert must be reported through usedDefault.
    int n = WideCharToMultiByte(932, 0, &w, 1, got, 4, "#", &usedDefault);
    if (known) {
      ASSERT_EQ(std::string(got, n), want) << std::hex << (unsigned)c;
      EXPECT_FALSE(usedDefault) << std::hex << (unsigned)c;
    } else {
      EXPECT_TRUE(usedDefault) << std::hex << (unsigned)c;
    }
  }
  iconv_close(toUnicode);
  iconv_close(fromUnicode);
}

TEST(CodePage, InvalidInput) {
  struct Case {
    UINT codePage;
    std::string bytes;
    char16_t replacement;
  };
  const Case cases[] = {
      {CP_UTF8, "\xC0\x80", 0xFFFD},      // overlong
      {CP_UTF8, "\xED\xA0\x80", 0xFFFD},  // encoded surrogate
      {CP_UTF8, "\xE6\x97", 0xFFFD},      // cut sequence
      {932, "\x81", 0x30FB},              // lone lead byte
      {932, "\x85\x40", 0x30FB},          // undefined pair
  };
  // Each input runs twice: the strict flag has to refuse it, and without the flag it has to yield
  // the replacement character. Only the first unit is compared, because the number of replacements
  // is left open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WCHAR out[8];
    SetLastError(0xdeadbeef);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(), (int)c.bytes.size(), out, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
    int n = MultiByteToWideChar(c.codePage, 0, c.bytes.data(), (int)c.bytes.size(), out, 8);
    ASSERT_GE(n, 1);
    EXPECT_EQ(out[0], c.replacement);
  }

  // A high surrogate with no partner becomes U+FFFD, three bytes in UTF-8, so the result is 1 + 3
  // + 1 = 5 bytes.
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, 8, nullptr, nullptr), 5);
  // The literal is split because a hex escape takes every hex digit that follows, and the letter b
  // would become part of \xBD.
  EXPECT_EQ(std::string(out, 5),
            "a\xEF\xBF\xBD"
            "b");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);

  const char16_t hiragana = 0x3042;
  BOOL usedDefault = FALSE;
  // Code page 1252 has no hiragana, and with no default character given the result is '?'.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, &hiragana, 1, out, 8, nullptr, &usedDefault), 1);
  EXPECT_EQ(out[0], '?');
  EXPECT_TRUE(usedDefault);
}

TEST(CodePage, BadArguments) {
  struct Call {
    const char* what;
    int (*call)();
    DWORD error;
  };
  // Static, because the lambdas below must convert to plain function pointers and so cannot
  // capture locals.
  static WCHAR wide[4];
  static char bytes[4];
  static BOOL used;
  const Call calls[] = {
      {"NULL source", [] { return MultiByteToWideChar(932, 0, nullptr, 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"zero length", [] { return MultiByteToWideChar(932, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"NULL output with a size", [] { return MultiByteToWideChar(932, 0, "a", 1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [] { return MultiByteToWideChar(437, 0, "a", 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"flag UTF-8 refuses", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); },
       ERROR_INVALID_FLAGS},
      {"UTF-8 with a default char", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with a used flag", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, nullptr, &used); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8-only flag for 932",
       [] { return WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  // Zero alone would not tell these refusals apart, so the exact error is compared for each call.
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
