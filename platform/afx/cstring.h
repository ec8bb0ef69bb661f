// CString: the framework's 8-bit string, text in the ANSI code page (932).
// Searches and case-insensitive comparisons walk the text character by
// character, so the trail byte of a double-byte character is never taken for
// a backslash or a letter.
#pragma once

#include "platform/base.h"

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text == nullptr ? "" : text) {}  // NOLINT: the framework converts implicitly
  CString(const char* text, int length) : text_(text == nullptr || length <= 0 ? "" : std::string(text, length)) {}
  CString(char c, int count = 1) : text_(count > 0 ? std::string((size_t)count, c) : std::string()) {}

  int GetLength() const { return (int)text_.size(); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  char GetAt(int index) const { return text_.at((size_t)index); }
  operator const char*() const { return text_.c_str(); }  // NOLINT: LPCTSTR conversion of the framework
  const char* GetString() const { return text_.c_str(); }

  CString& operator=(const char* text) {
    text_ = text == nullptr ? "" : text;
    return *this;
  }
  CString& operator+=(const CString& other) {
    text_ += other.text_;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text != nullptr) text_ += text;
    return *this;
  }
  CString& operator+=(char c) {
    text_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
  friend CString operator+(const CString& a, const char* b) { return CString(a) += b; }
  friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }
  friend CString operator+(const CString& a, char b) { return CString(a) += b; }
  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend bool operator==(const CString& a, const char* b) { return a.text_ == (b == nullptr ? "" : b); }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }

  // Byte-wise comparison, like strcmp.
  int Compare(const char* other) const;
  // ASCII letters compare without regard to case; double-byte characters
  // compare exactly (as _mbsicmp does in code page 932).
  int CompareNoCase(const char* other) const;

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // Byte index of the first / last character c (a single-byte character), or -1.
  int Find(char c, int start = 0) const;
  int Find(const char* text, int start = 0) const;
  int ReverseFind(char c) const;

  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);

  // The string-table text of the module (the executable when NULL); false and
  // empty when there is none.
  bool LoadString(UINT id, HINSTANCE module = nullptr);

  // A writable buffer of at least minLength bytes plus the terminator;
  // ReleaseBuffer takes the text back up to newLength bytes or its terminator.
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  // Whether the byte at index (a character start) leads a double-byte character.
  bool IsLeadAt(size_t index) const;

  std::string text_;
};
