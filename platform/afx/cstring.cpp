// CString over code page 932 bytes.
#include "afx/cstring.h"

#include "platform/kernel.h"
#include "platform/module.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Changes only a to z and ignores the locale; bytes from 0x80 up pass through unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// A lead byte with nothing after it counts as a single character, so callers may read index + 1
// and step by two without passing the end.
bool IsLead(const char* text, size_t index, size_t length) {
  return index + 1 < length && IsDBCSLeadByte((BYTE)text[index]);
}

}  // namespace

bool CString::IsLeadAt(size_t index) const { return IsLead(text_.c_str(), index, text_.size()); }

int CString::Compare(const char* other) const { return std::strcmp(text_.c_str(), other == nullptr ? "" : other); }

// Walks both texts one character at a time and returns at the first difference. When one text runs
// out first, the shorter is the smaller: "ab" against "ABC" gives -1.
int CString::CompareNoCase(const char* other) const {
  if (other == nullptr) other = "";
  size_t otherLength = std::strlen(other);
  size_t i = 0, j = 0;
  while (i < text_.size() && j < otherLength) {
    bool leadA = IsLeadAt(i), leadB = IsLead(other, j, otherLength);
    if (leadA || leadB) {
      // A double-byte character equals only the same two bytes.
      unsigned a = leadA ? ((unsigned)(BYTE)text_[i] << 8 | (BYTE)text_[i + 1]) : (BYTE)UpperAscii(text_[i]);
      unsigned b = leadB ? ((unsigned)(BYTE)other[j] << 8 | (BYTE)other[j + 1]) : (BYTE)UpperAscii(other[j]);
      // A double-byte value has its lead byte in the high half, so it exceeds any single byte and
      // sorts after it.
      if (a != b) return a < b ? -1 : 1;
      i += leadA ? 2 : 1;
      j += leadB ? 2 : 1;
      continue;
    }
    BYTE a = (BYTE)UpperAscii(text_[i]), b = (BYTE)UpperAscii(other[j]);
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < text_.size()) return 1;
  if (j < otherLength) return -1;
  return 0;
}

// The count is in bytes, not characters, matching the indexes that Find and ReverseFind return. A
// count beyond the end gives the whole text.
CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(text_.substr(0, (size_t)count).c_str());
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "abcde" is "abc".
  if (first < 0) first = 0;
  if (count <= 0 || first >= GetLength()) return CString();
  return CString(text_.substr((size_t)first, (size_t)count).c_str());
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  // Also keeps the subtraction below from wrapping around, as size() is unsigned.
  if (count >= GetLength()) return *this;
  return CString(text_.substr(text_.size() - (size_t)count).c_str());
}

int CString::Find(char c, int start) const {
  if (start < 0) start = 0;
  // Walks from byte 0 even when start is larger, because character boundaries are known only from
  // the beginning. In the bytes 0x95 0x5C 0x5C a search for the backslash skips the first pair and
  // returns 2.
  for (size_t i = 0; i < text_.size(); i += IsLeadAt(i) ? 2 : 1) {
    if ((int)i >= start && text_[i] == c && !IsLeadAt(i)) return (int)i;
  }
  return -1;
}

int CString::Find(const char* text, int start) const {
  if (text == nullptr) return -1;
  if (start < 0) start = 0;
  size_t length = std::strlen(text);
  for (size_t i = 0; i < text_.size(); i += IsLeadAt(i) ? 2 : 1) {
    if ((int)i >= start && text_.compare(i, length, text) == 0) return (int)i;
  }
  // Reached with an empty search text when no character starts at or after start: in "abc", start
  // 3 gives 3 and start 4 gives -1.
  return length == 0 && start <= GetLength() ? start : -1;
}

int CString::ReverseFind(char c) const {
  int found = -1;
  for (size_t i = 0; i < text_.size(); i += IsLeadAt(i) ? 2 : 1) {
    if (text_[i] == c && !IsLeadAt(i)) found = (int)i;
  }
  return found;
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  // The measuring pass uses up its va_list, so it works on a copy and leaves args for the second
  // pass.
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    text_.clear();
    return;
  }
  std::vector<char> buffer((size_t)needed + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  // The text is replaced only after formatting is done, so an argument may point into this same
  // string.
  text_.assign(buffer.data(), (size_t)needed);
}

bool CString::LoadString(UINT id, HINSTANCE module) {
  if (module == nullptr) module = GetModuleHandleA(nullptr);
  // LoadStringA cuts at the buffer, so grow until the text fits.
  for (int size = 256; size <= 65536; size *= 4) {
    std::vector<char> buffer((size_t)size);
    int n = LoadStringA(module, id, buffer.data(), size);
    if (n <= 0) {
      text_.clear();
      return false;
    }
    // A result of size - 1 may be a cut text, so it is loaded again: 255 bytes fill the first
    // buffer and are accepted at the next size, 1024.
    if (n < size - 1) {
      text_.assign(buffer.data(), (size_t)n);
      return true;
    }
  }
  return false;
}

char* CString::GetBuffer(int minLength) {
  // Growing pads with zero bytes that count in GetLength until ReleaseBuffer trims them. A smaller
  // minLength never shortens the text.
  if (minLength > GetLength()) text_.resize((size_t)minLength);
  return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) newLength = (int)std::strlen(text_.c_str());
  if (newLength < GetLength()) text_.resize((size_t)newLength);
}
