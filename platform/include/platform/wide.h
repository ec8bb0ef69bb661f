// Wide (UTF-16) string helpers for package code.
//
// WCHAR is 16-bit on both hosts (the SDK's own type on Windows, char16_t on Linux), so
// package code never uses the C library's wcs* functions; these work on WCHAR.
#pragma once

#include "platform/base.h"

#include <cstddef>

// Number of characters before the terminator; 0 for NULL.
inline size_t WideLength(const WCHAR* s) {
  if (s == nullptr) return 0;
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Characters before the terminator, but never more than max.
inline size_t WideLengthN(const WCHAR* s, size_t max) {
  if (s == nullptr) return 0;
  size_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}

// Copies at most capacity - 1 characters and always terminates (capacity > 0).
// Returns the number of characters copied.
inline size_t WideCopy(WCHAR* dst, size_t capacity, const WCHAR* src) {
  if (dst == nullptr || capacity == 0) return 0;
  size_t n = 0;
  if (src != nullptr) {
    while (n + 1 < capacity && src[n] != 0) {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}

// Ordinal comparison, like wcscmp; NULL sorts as the empty text.
inline int WideCompare(const WCHAR* a, const WCHAR* b) {
  static const WCHAR empty[1] = {0};
  if (a == nullptr) a = empty;
  if (b == nullptr) b = empty;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return (int)(unsigned)*a - (int)(unsigned)*b;
}

// Ordinal comparison of at most n characters, like wcsncmp.
inline int WideCompareN(const WCHAR* a, const WCHAR* b, size_t n) {
  static const WCHAR empty[1] = {0};
  if (a == nullptr) a = empty;
  if (b == nullptr) b = empty;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i] || a[i] == 0) return (int)(unsigned)a[i] - (int)(unsigned)b[i];
  }
  return 0;
}

inline WCHAR WideFoldAscii(WCHAR c) { return (c >= 'a' && c <= 'z') ? (WCHAR)(c - 'a' + 'A') : c; }

// Comparison that folds ASCII letters, for names Windows treats case-insensitively.
inline int WideCompareNoCase(const WCHAR* a, const WCHAR* b) {
  static const WCHAR empty[1] = {0};
  if (a == nullptr) a = empty;
  if (b == nullptr) b = empty;
  while (*a != 0 && WideFoldAscii(*a) == WideFoldAscii(*b)) {
    ++a;
    ++b;
  }
  return (int)(unsigned)WideFoldAscii(*a) - (int)(unsigned)WideFoldAscii(*b);
}

// First occurrence of c, like wcschr; NULL when absent.
inline const WCHAR* WideFind(const WCHAR* s, WCHAR c) {
  if (s == nullptr) return nullptr;
  for (; *s != 0; ++s) {
    if (*s == c) return s;
  }
  return c == 0 ? s : nullptr;
}

// Last occurrence of c, like wcsrchr; NULL when absent.
inline const WCHAR* WideFindLast(const WCHAR* s, WCHAR c) {
  if (s == nullptr) return nullptr;
  const WCHAR* last = nullptr;
  for (; *s != 0; ++s) {
    if (*s == c) last = s;
  }
  return last;
}

// Appends src to the terminated text in dst (capacity in characters).
inline size_t WideAppend(WCHAR* dst, size_t capacity, const WCHAR* src) {
  size_t n = WideLengthN(dst, capacity);
  if (n >= capacity) return n;
  return n + WideCopy(dst + n, capacity - n, src);
}

// Copies an ASCII text into a wide buffer (each byte one character).
inline size_t WideFromAscii(WCHAR* dst, size_t capacity, const char* src) {
  if (dst == nullptr || capacity == 0) return 0;
  size_t n = 0;
  if (src != nullptr) {
    while (n + 1 < capacity && src[n] != 0) {
      dst[n] = (WCHAR)(unsigned char)src[n];
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}
