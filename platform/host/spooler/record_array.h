// Packs an array of *_INFO_n records the way the spooler's enumerations
// return them: the records from the start of the caller's buffer, their
// strings from its end, so a larger buffer leaves its gap in the middle.
#pragma once

#include "spooler/spooler_internal.h"

#include <string>

namespace qzspool {

template <typename Char>
class RecordArray {
 public:
  // base NULL measures only.
  RecordArray(BYTE* base, size_t size, size_t recordsSize) : base_(base), end_(size), fixed_(recordsSize) {}

  Char* String(const std::basic_string<Char>& text) {
    size_t bytes = (text.size() + 1) * sizeof(Char);
    strings_ += bytes;
    if (base_ == nullptr) return nullptr;
    end_ -= bytes;
    Char* out = reinterpret_cast<Char*>(base_ + end_);
    std::memcpy(out, text.c_str(), bytes);
    return out;
  }
  size_t Needed() const { return fixed_ + strings_; }

 private:
  BYTE* base_;
  size_t end_;
  size_t fixed_;
  size_t strings_ = 0;
};

// A record string in the width of the entry point: the A forms give code
// page 932 text.
template <typename Char>
std::basic_string<Char> Text(const WString& text);
template <>
inline WString Text<char16_t>(const WString& text) {
  return text;
}
template <>
inline std::string Text<char>(const WString& text) {
  return qzhost::WideToAnsi(text);
}

inline WString FromAnsi(LPCSTR text) { return text == nullptr ? WString() : qzhost::AnsiToWide(text); }

// The enumeration contract: *pcbNeeded always, records only when they fit.
// pack(base, size) lays the records out (base NULL: measure) and returns
// their count and the bytes needed.
template <typename Pack>
BOOL DeliverRecords(Pack&& pack, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (pcbNeeded == nullptr || pcReturned == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
  *pcReturned = 0;
  size_t needed = 0;
  pack(nullptr, 0, &needed);
  *pcbNeeded = (DWORD)needed;
  if (buffer == nullptr || size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  *pcReturned = pack(buffer, size, &needed);
  return TRUE;
}

}  // namespace qzspool
