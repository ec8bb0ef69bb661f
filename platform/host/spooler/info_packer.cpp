// Packing of *_INFO_n records: the fixed record first, then its blobs and
// strings, all inside the caller's buffer.
#include "spooler/spooler_internal.h"

namespace qzspool {

LPWSTR InfoPacker::String(const WString& text) {
  offset_ = Align(offset_, sizeof(WCHAR));
  size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  LPWSTR result = nullptr;
  if (base_ != nullptr) {
    result = reinterpret_cast<LPWSTR>(base_ + offset_);
    std::memcpy(base_ + offset_, text.c_str(), bytes);
  }
  offset_ += bytes;
  return result;
}

LPWSTR InfoPacker::MultiString(const std::vector<WString>& entries) {
  if (entries.empty()) return nullptr;
  WString joined;
  for (const WString& e : entries) {
    joined += e;
    joined.push_back(u'\0');
  }
  return String(joined);  // String adds the list's final terminator
}

void* InfoPacker::Bytes(const void* data, size_t size) {
  offset_ = Align(offset_, 8);
  void* result = nullptr;
  if (base_ != nullptr) {
    result = base_ + offset_;
    if (size != 0) std::memcpy(result, data, size);
  }
  offset_ += size;
  return result;
}

DWORD CheckInfoBuffer(size_t needed, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded) {
  if (needed > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  *pcbNeeded = (DWORD)needed;
  if (needed > size) return ERROR_INSUFFICIENT_BUFFER;
  if (buffer == nullptr) return ERROR_INVALID_USER_BUFFER;
  return 0;
}

}  // namespace qzspool
