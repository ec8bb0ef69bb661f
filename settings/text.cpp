// Text functions both driver DLLs share: printf-style formatting into 8-bit
// and wide buffers, integer parsing, code-page conversion and printer-name
// cutting.
//
// The formatter is our own on both hosts, so a command or value name comes out
// byte for byte the same on Windows and on the Linux host. It follows the
// Windows rules: 'l' is 32-bit (LONG), and in a wide format "%s" takes a wide
// text while "%hs" and "%S" take an 8-bit one.
#include "settings/text.h"

#include "platform/kernel.h"
#include "platform/wide.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Printf-style formatting runs through one template parser, used for both 8-bit and wide output:
// it reads each '%' directive, fetches the argument and passes it to the text, character or number
// writer. Those writers share a counting sink, which keeps counting once the buffer is full and
// reports a cut output as -1. The exported formatting functions differ in character type and in
// whether the caller gives a capacity. The remaining functions are independent helpers for
// integers, code pages and printer names, and those with an output buffer clear it before
// converting or copying.
template <typename CharT>
class Sink {
 public:
  Sink(CharT* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void Put(unsigned c) {
    // The last slot is reserved for the terminator, so a capacity of 4 stores three characters.
    if (buffer_ != nullptr && length_ + 1 < capacity_) {
      buffer_[length_] = (CharT)c;
    } else {
      overflow_ = true;
    }
    // Dropped characters are counted too, so the length can pass the capacity.
    ++length_;
  }
  void Repeat(unsigned c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  // Terminates the output; the length, or -1 when it did not fit.
  int Finish() {
    if (buffer_ == nullptr || capacity_ == 0) return -1;
    // A cut output is terminated in the last slot: capacity 4 with six characters put gives index
    // 3.
    size_t end = length_ < capacity_ ? length_ : capacity_ - 1;
    buffer_[end] = 0;
    if (overflow_ || length_ > INT32_MAX) return -1;
    return (int)length_;
  }

 private:
  CharT* buffer_;
  size_t capacity_;
  size_t length_ = 0;
  bool overflow_ = false;
};

// One parsed directive. Precision -1 means none was given, which differs from 0: "%.0s" prints
// nothing, "%s" the whole text.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
  int size = 0;  // -2 hh, -1 h, 0 none, 1 l or w, 2 ll or I64
};

// Narrow text widens byte by byte; wide text narrows to ASCII with '?' for the
// rest (the drivers format only ASCII commands and value names this way).
unsigned NarrowUnit(unsigned c) { return c < 0x80 ? c : (unsigned)'?'; }

template <typename CharT, typename SrcT>
void PutText(Sink<CharT>& out, const SrcT* text, const Directive& directive) {
  static const SrcT kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  // Width and precision still apply to the substitute, so "%.3s" of a null text prints "(nu".
  if (text == nullptr) text = kNull;
  // The precision is tested before the character is read, so a text printed with "%.5s" needs no
  // terminator within its first five characters.
  int length = 0;
  while ((directive.precision < 0 || length < directive.precision) && text[length] != 0) ++length;
  int pad = directive.width > length ? directive.width - length : 0;
  if (!directive.left) out.Repeat(' ', pad);
  for (int i = 0; i < length; ++i) {
    // Going through the unsigned type keeps byte 0xE9 as 0xE9; a signed char would extend to
    // 0xFFFFFFE9.
    unsigned c = (unsigned)(std::make_unsigned_t<SrcT>)text[i];
    out.Put(sizeof(CharT) < sizeof(SrcT) ? NarrowUnit(c) : c);
  }
  if (directive.left) out.Repeat(' ', pad);
}

// Precision is ignored here, and a zero character is put and counted like any other.
template <typename CharT>
void PutChar(Sink<CharT>& out, unsigned c, const Directive& directive) {
  int pad = directive.width > 1 ? directive.width - 1 : 0;
  if (!directive.left) out.Repeat(' ', pad);
  out.Put(c);
  if (directive.left) out.Repeat(' ', pad);
}

// Digits come out lowest first and are printed from the end of the array; 64 bits in octal need 22
// of its 32 places. For "%+06d" of 42 the body is 3, the pad 3, and the result "+00042".
template <typename CharT>
void PutNumber(Sink<CharT>& out, uint64_t magnitude, bool negative, unsigned base, bool upper,
               const Directive& directive) {
  char digits[32];
  int count = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (magnitude != 0) {
    digits[count++] = set[magnitude % base];
    magnitude /= base;
  }
  // Zero yields no digits in the loop above, so the default precision of 1 supplies its "0"; an
  // explicit precision of 0 prints no digit.
  int precision = directive.precision < 0 ? 1 : directive.precision;
  int zeros = precision > count ? precision - count : 0;

  char prefix[3] = {};
  int prefixLength = 0;
  if (negative) {
    prefix[prefixLength++] = '-';
  } else if (base == 10 && directive.plus) {
    prefix[prefixLength++] = '+';
  } else if (base == 10 && directive.space) {
    prefix[prefixLength++] = ' ';
  }
  if (directive.alternate && base == 16 && count > 0) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }

  int body = prefixLength + zeros + count;
  int pad = directive.width > body ? directive.width - body : 0;
  // Left alignment or a given precision turns zero padding off: "%08.3d" of 5 is five spaces and
  // "005".
  bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
  if (!directive.left && !zeroPad) out.Repeat(' ', pad);
  // The sign or 0x goes before the padding zeros but after padding spaces.
  for (int i = 0; i < prefixLength; ++i) out.Put((unsigned char)prefix[i]);
  if (zeroPad) out.Repeat('0', pad);
  out.Repeat('0', zeros);
  while (count > 0) out.Put((unsigned char)digits[--count]);
  if (directive.left) out.Repeat(' ', pad);
}

template <typename CharT>
unsigned Unit(CharT c) {
  return (unsigned)(std::make_unsigned_t<CharT>)c;
}

// Reads a width or precision. With no digits it returns 0, so "%.s" means precision 0. The
// argument list is passed by pointer so that a '*' advances it for the caller as well.
template <typename CharT>
int ReadCount(const CharT*& p, va_list* args, bool* fromArgs) {
  if (Unit(*p) == '*') {
    ++p;
    *fromArgs = true;
    return va_arg(*args, int);
  }
  *fromArgs = false;
  int value = 0;
  while (Unit(*p) >= '0' && Unit(*p) <= '9') {
    // Growth stops at six digits, which keeps the int from overflowing; further digits are still
    // skipped.
    if (value < 100000) value = value * 10 + (int)(Unit(*p) - '0');
    ++p;
  }
  return value;
}

template <typename CharT>
int FormatCore(CharT* buffer, size_t capacity, const CharT* format, va_list* args) {
  Sink<CharT> out(buffer, capacity);
  // A null format gives an empty, terminated string.
  if (format == nullptr) return out.Finish();

  const CharT* p = format;
  while (Unit(*p) != 0) {
    if (Unit(*p) != '%') {
      out.Put(Unit(*p++));
      continue;
    }
    // The start is kept so that an incomplete or unknown directive can be copied out as written.
    const CharT* start = p++;
    Directive directive;
    // Flags may come in any order or repeat. A leading '0' is consumed here, so it never counts as
    // part of the width.
    for (;; ++p) {
      const unsigned c = Unit(*p);
      if (c == '-') {
        directive.left = true;
      } else if (c == '+') {
        directive.plus = true;
      } else if (c == ' ') {
        directive.space = true;
      } else if (c == '0') {
        directive.zero = true;
      } else if (c == '#') {
        directive.alternate = true;
      } else {
        break;
      }
    }
    bool fromArgs = false;
    directive.width = ReadCount(p, args, &fromArgs);
    // A negative '*' width means left alignment: -8 acts like "%-8".
    if (fromArgs && directive.width < 0) {
      directive.left = true;
      directive.width = -directive.width;
    }
    if (Unit(*p) == '.') {
      ++p;
      directive.precision = ReadCount(p, args, &fromArgs);
      if (directive.precision < 0) directive.precision = -1;
    }
    if (Unit(*p) == 'h') {
      ++p;
      directive.size = -1;
      if (Unit(*p) == 'h') {
        ++p;
        directive.size = -2;
      }
    } else if (Unit(*p) == 'l') {
      ++p;
      directive.size = 1;
      if (Unit(*p) == 'l') {
        ++p;
        directive.size = 2;
      }
    } else if (Unit(*p) == 'w') {
      ++p;
      directive.size = 1;
    } else if (Unit(p[0]) == 'I' && Unit(p[1]) == '6' && Unit(p[2]) == '4') {
      p += 3;
      directive.size = 2;
    }

    const unsigned conversion = Unit(*p);
    if (conversion == 0) {
      // A lone '%' at the end is kept as written.
      while (start < p) out.Put(Unit(*start++));
      break;
    }
    ++p;
    switch (conversion) {
      case 'd':
      case 'i': {
        int64_t value;
        if (directive.size == 2) {
          value = va_arg(*args, long long);
        } else {
          // A single 'l' also reads an int, because LONG is 32-bit even on hosts where C's long is
          // 64-bit.
          value = va_arg(*args, int);
          // The argument was promoted to int, so it is cut back here: "%hd" of 70000 prints 4464.
          if (directive.size == -1) value = (int16_t)value;
          if (directive.size == -2) value = (int8_t)value;
        }
        // Negating as unsigned also works for the smallest int64_t, whose magnitude does not fit
        // the signed type.
        uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
        PutNumber(out, magnitude, value < 0, 10, false, directive);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t value;
        if (directive.size == 2) {
          value = va_arg(*args, unsigned long long);
        } else {
          value = va_arg(*args, unsigned);
          if (directive.size == -1) value = (uint16_t)value;
          if (directive.size == -2) value = (uint8_t)value;
        }
        unsigned base = conversion == 'u' ? 10 : (conversion == 'o' ? 8 : 16);
        PutNumber(out, value, false, base, conversion == 'X', directive);
        break;
      }
      case 'c': {
        unsigned c = (unsigned)va_arg(*args, int);
        bool wide = directive.size == 1 || (directive.size == 0 && sizeof(CharT) == 2);
        c = wide ? (c & 0xFFFF) : (c & 0xFF);
        if (wide && sizeof(CharT) == 1) c = NarrowUnit(c);
        PutChar(out, c, directive);
        break;
      }
      case 's':
      case 'S': {
        // Without a size, 's' takes the format's own character type and 'S' the other one; 'l' or
        // 'w' forces wide and 'h' forces 8-bit.
        bool wide = directive.size == 1 || (directive.size == 0 && ((sizeof(CharT) == 2) == (conversion == 's')));
        if (wide) {
          PutText(out, va_arg(*args, const WCHAR*), directive);
        } else {
          PutText(out, va_arg(*args, const char*), directive);
        }
        break;
      }
      case '%':
        out.Put('%');
        break;
      default:
        // Unknown conversions (and "%n", which is never honoured) are copied.
        while (start < p) out.Put(Unit(*start++));
        break;
    }
  }
  return out.Finish();
}

}  // namespace

int FormatStringVA(char* buffer, size_t capacity, const char* format, va_list args) {
  va_list copy;
  // The copy leaves the caller's list untouched. It is also a local object whose address can be
  // passed on, which a va_list parameter is not where the type is an array.
  va_copy(copy, args);
  int length = FormatCore(buffer, capacity, format, &copy);
  va_end(copy);
  return length;
}

int FormatStringVW(WCHAR* buffer, size_t capacity, const WCHAR* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = FormatCore(buffer, capacity, format, &copy);
  va_end(copy);
  return length;
}

// With no capacity given nothing is cut, so the caller's buffer must hold the whole output and its
// terminator.
int FormatStringA(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatStringVA(buffer, SIZE_MAX, format, args);
  va_end(args);
  return length;
}

int FormatStringW(WCHAR* buffer, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatStringVW(buffer, SIZE_MAX, format, args);
  va_end(args);
  return length;
}

int FormatStringNA(char* buffer, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatStringVA(buffer, capacity, format, args);
  va_end(args);
  return length;
}

int FormatStringNW(WCHAR* buffer, size_t capacity, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatStringVW(buffer, capacity, format, args);
  va_end(args);
  return length;
}

// Skips spaces, takes one optional sign and stops at the first non-digit: " -12,3" gives -12. Text
// without digits gives 0.
int ParseInt(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  // Unsigned accumulation wraps instead of overflowing on absurd inputs.
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10u + (uint32_t)(*text - '0');
    ++text;
  }
  return (int)(negative ? 0u - value : value);
}

WCHAR* ExtractPrinterName(WCHAR* out, const WCHAR* name, int ignored, int mode) {
  if (out == nullptr) return nullptr;
  // The buffer must hold MAX_PATH characters. Clearing all of it also terminates the name, since
  // the copy below stops one short.
  for (int i = 0; i < MAX_PATH; ++i) out[i] = 0;
  if (name == nullptr) return nullptr;
  if (mode == 2) {
    // Mode 2 drops everything up to the last backslash, so a share path leaves just the printer's
    // own name.
    const WCHAR* slash = WideFindLast(name, '\\');
    if (slash != nullptr) name = slash + 1;
  }
  // A comma ends the name.
  for (int i = 0; i < MAX_PATH - 1 && name[i] != 0 && name[i] != ','; ++i) out[i] = name[i];
  return out;
}

int WideToMultiByteText(const WCHAR* wide, int wideLength, char* out, int outSize, UINT codePage) {
  if (out == nullptr || outSize <= 0) return 0;
  memset(out, 0, (size_t)outSize);
  if (wide == nullptr) return 0;
  WideCharToMultiByte(codePage, 0, wide, wideLength, out, outSize, nullptr, nullptr);
  out[outSize - 1] = 0;
  // The length is measured again because the API's count includes the terminator when wideLength
  // is -1.
  return (int)strlen(out);
}

// The output must hold 33 characters, whatever the caller passes as ignored2.
int MultiByteToWideName(const char* text, int ignored, WCHAR* out, int ignored2, UINT codePage) {
  constexpr int kNameBytes = 32;
  if (out == nullptr) return 0;
  memset(out, 0, (kNameBytes + 1) * sizeof(WCHAR));
  if (text == nullptr) return 0;
  // The name field is 32 bytes; what follows its terminator is not converted.
  int length = (int)strnlen(text, kNameBytes);
  // The API rejects a length of 0, so an empty name keeps the cleared buffer. In Shift-JIS two
  // bytes can become one character, so the result may be shorter than the input.
  if (length > 0) MultiByteToWideChar(codePage, 0, text, length, out, kNameBytes + 1);
  out[kNameBytes] = 0;
  return (int)WideLength(out);
}
