// The one UTF-8 decoder of the Linux host and its build tools: the rules of
// MultiByteToWideChar(CP_UTF8). Plain C++ without the host's state, so the
// resource compiler builds it in too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qzhost {

// Appends the UTF-16 of UTF-8 text to out. An invalid or cut sequence (its
// longest prefix that could still begin a character) becomes one U+FFFD;
// overlong forms, encoded surrogates and code points above U+10FFFF are
// invalid. With strict, returns false at the first invalid sequence instead.
// starts, when given, receives the index in out where each character begins.
bool DecodeUtf8(std::string_view in, bool strict, std::u16string* out, std::vector<size_t>* starts = nullptr);

}  // namespace qzhost
