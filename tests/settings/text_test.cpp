// Formatting, parsing, code-page conversion and printer-name cutting.
#include "host_test.h"
#include "platform/kernel.h"
#include "settings/text.h"

#include <cstring>
#include <string>

namespace {

// Table-driven checks of the text helpers, called directly on local buffers with no state shared
// between tests. Where termination or bounds matter, the buffer is first filled with a nonzero
// value, so a missing terminator or a stray write shows. Return values are compared along with the
// text, because the helpers report a character count, -1 for a cut result, or the output pointer.
TEST(FormatStringTest, ConversionsTheDriversUse) {
  // Captureless lambdas convert to plain function pointers, so each row can pass its own argument
  // types through the variadic call. In the %hd row, 70000 is narrowed to 16 bits: 70000 - 65536 =
  // 4464.
  struct Case {
    int (*format)(char*);
    const char* expected;
  } cases[] = {
      {[](char* a) {
         // The literal is split after \x1b because a hex escape swallows all hex digits behind it,
         // and A and 3 are both hex digits. The width 5 in %+05d includes the sign, so 12 becomes
         // +0012.
         return FormatStringA(a,
                              "\x1b"
                              "A3V%+05d",
                              12);
       },
       "\x1b"
       "A3V+0012"},
      {[](char* a) { return FormatStringA(a, "%02d-%03d-%04d", 5, 7, 12345); }, "05-007-12345"},
      {[](char* a) { return FormatStringA(a, "[%4d|%-4d|%03d]", -5, 7, -5); }, "[  -5|7   |-05]"},
      {[](char* a) { return FormatStringA(a, "%u %x %X %#x", 0xFFFFFFFFu, 255, 255, 16); }, "4294967295 ff FF 0x10"},
      // 'l' is 32-bit as on Windows, so LONG arguments format the same on both hosts.
      {[](char* a) { return FormatStringA(a, "%ld %lu", (LONG)-7, (ULONG)7); }, "-7 7"},
      {[](char* a) { return FormatStringA(a, "%hd %lld", 70000, -5000000000LL); }, "4464 -5000000000"},
      {[](char* a) { return FormatStringA(a, "%s|%5s|%-3s|%.2s", "RF", "ab", "c", "xyz"); }, "RF|   ab|c  |xy"},
      {[](char* a) { return FormatStringA(a, "%S %c%c 100%%", u"wide", 'N', 'P'); }, "wide NP 100%"},
      {[](char* a) { return FormatStringA(a, "%*d|%.*d", 4, 1, 3, 2); }, "   1|002"},
      {[](char* a) { return FormatStringA(a, "%s", (const char*)nullptr); }, "(null)"},
      // Unknown conversions, and "%n" above all, are copied, never acted on.
      {[](char* a) { return FormatStringA(a, "odd %q and %n end"); }, "odd %q and %n end"},
  };
  for (const Case& c : cases) {
    char a[128];
    memset(a, 'x', sizeof(a));
    // The result counts characters without the terminator.
    EXPECT_EQ(c.format(a), (int)strlen(c.expected)) << c.expected;
    EXPECT_STREQ(a, c.expected);
  }
}

TEST(FormatStringTest, WideFormats) {
  WCHAR w[64];
  EXPECT_EQ(FormatStringW(w, u"FONT%d_CODE%02d", 3, 2), 12);
  EXPECT_EQ(std::u16string(w), u"FONT3_CODE02");
  // In the wide formatter %s takes a wide string, while %hs and %S take narrow ones; in
  // FormatStringA, %S is the wide one. The count is 3 + 3 + 6 + 3 + 4 = 19.
  EXPECT_EQ(FormatStringW(w, u"%s / %hs / %S", u"フリー", "narrow", "also"), 19);
  EXPECT_EQ(std::u16string(w), u"フリー / narrow / also");
  EXPECT_EQ(FormatStringW(w, u"%c%lc%hc", (int)u'ラ', (int)u'x', 'y'), 3);
  EXPECT_EQ(std::u16string(w), u"ラxy");
  EXPECT_EQ(FormatStringW(w, u"%s_%04d", u"QZ907R", 2), 11);
  EXPECT_EQ(std::u16string(w), u"QZ907R_0002");
}

TEST(FormatStringTest, BoundedFormsNeverWritePastTheBuffer) {
  char a[8];
  memset(a, 'x', sizeof(a));
  // Size 5 leaves room for four digits and the terminator, so 123456 is cut to 1234 and the result
  // is -1, not the length needed.
  EXPECT_EQ(FormatStringNA(a, 5, "%d", 123456), -1);
  EXPECT_STREQ(a, "1234");
  EXPECT_EQ(a[5], 'x');
  // Six digits and the terminator fill exactly 7 bytes, which still counts as fitting.
  EXPECT_EQ(FormatStringNA(a, 7, "%d", 123456), 6);
  EXPECT_STREQ(a, "123456");
  WCHAR w[4];
  // The wide size counts WCHAR elements, not bytes.
  EXPECT_EQ(FormatStringNW(w, 4, u"%s", u"abcd"), -1);
  EXPECT_EQ(std::u16string(w), u"abc");
  EXPECT_EQ(FormatStringNW(w, 4, u"%s", u"abc"), 3);
}

TEST(ParseIntTest, Cases) {
  // Leading spaces are skipped but a tab is not, one sign is accepted, and reading stops at the
  // first character that is not a digit. Null and text without digits both give 0.
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"  -12a", -12},
      {"+7", 7},
      {"", 0},
      {nullptr, 0},
      {"abc", 0},
      {"-", 0},
      {"\t5", 0},
      {"007", 7},
      {" 42 3", 42},
      {"--1", 0},
      {"2147483647", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.expected) << (c.text ? c.text : "NULL");
  ParseInt("99999999999999999999");  // wraps without overflowing
}

TEST(ExtractPrinterNameTest, Cases) {
  // Both modes cut at the first comma. Mode 2 also drops everything up to the last backslash, so a
  // name ending in one becomes empty.
  struct Case {
    const char16_t* name;
    int mode;
    const char16_t* expected;
  } cases[] = {
      {u"\\\\server\\QZ907R Label,winspool,Ne00:", 2, u"QZ907R Label"},
      {u"\\\\server\\QZ907R Label,winspool,Ne00:", 1, u"\\\\server\\QZ907R Label"},
      {u"QZ907R Label", 2, u"QZ907R Label"},
      {u"trailing\\", 2, u""},
      {u",first", 1, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH];
    EXPECT_EQ(ExtractPrinterName(out, c.name, 0, c.mode), out);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  WCHAR out[MAX_PATH];
  // The nonzero start value shows that a null name still empties the output, although null is
  // returned.
  out[0] = 'x';
  EXPECT_EQ(ExtractPrinterName(out, nullptr, 0, 2), nullptr);
  EXPECT_EQ(out[0], 0);

  // At most 259 characters, always terminated inside the 260.
  std::u16string longName(400, u'n');
  EXPECT_EQ(ExtractPrinterName(out, longName.c_str(), 0, 1), out);
  EXPECT_EQ(std::u16string(out).size(), 259u);
}

TEST(CodePageTest, WideToMultiByteText) {
  char out[16];
  // Five characters of two bytes each in code page 932 give 10. The terminator is written but not
  // counted, even with a source length of -1.
  EXPECT_EQ(WideToMultiByteText(u"標準ラベル", -1, out, sizeof(out), 932), 10);
  EXPECT_STREQ(out, "\x95\x57\x8f\x80\x83\x89\x83\x78\x83\x8b");
  // The last byte of a short buffer is always the terminator.
  char small[4];
  memset(small, 'x', sizeof(small));
  int length = WideToMultiByteText(u"ABCDEFG", 7, small, sizeof(small), 932);
  EXPECT_LE(length, 3);
  EXPECT_EQ(small[3], 0);
  EXPECT_EQ(WideToMultiByteText(u"AB", 2, small, 0, 932), 0);
}

TEST(CodePageTest, MultiByteToWideNameReadsOneNameField) {
  // A full 32-byte field without a terminator.
  char field[32];
  memset(field, 'A', sizeof(field));
  WCHAR out[33];
  // All elements start as 0xFFFF, so the zero in out[32] must come from the call. The output needs
  // 33 elements for a full field.
  memset(out, 0xFF, sizeof(out));
  EXPECT_EQ(MultiByteToWideName(field, 0, out, 0, 932), 32);
  EXPECT_EQ(out[32], 0);

  char logo[32] = "\x83\x8d\x83\x53 font";  // ロゴ font
  // Two double-byte characters and five single-byte ones make 7 wide characters.
  EXPECT_EQ(MultiByteToWideName(logo, 0, out, 0, 932), 7);
  EXPECT_EQ(std::u16string(out), u"ロゴ font");
  EXPECT_EQ(MultiByteToWideName(nullptr, 0, out, 0, 932), 0);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
