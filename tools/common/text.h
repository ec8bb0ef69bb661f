// UTF-8 and UTF-16 texts of the tools' files and print-outs.
#pragma once

#include <string>

namespace qztools {

// UTF-8 to UTF-16; false for invalid UTF-8.
bool Utf8ToUtf16(const std::string& in, std::u16string& out);
std::string Utf16ToUtf8(const std::u16string& in);

}  // namespace qztools
