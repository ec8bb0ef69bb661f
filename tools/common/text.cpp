// UTF-8 and UTF-16 texts of the tools' files and print-outs.
#include "text.h"

#include "decode.h"

#include "platform/kernel.h"

namespace qztools {

bool Utf8ToUtf16(const std::string& in, std::u16string& out) {
  // The host's decoder, strict: a job file's or a script's text is valid UTF-8 or refused.
  out.clear();
  if (in.empty()) return true;
  if (in.size() > 0x7FFFFFFF) return false;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), (int)in.size(), nullptr, 0);
  if (n <= 0) return false;
  out.resize((size_t)n);
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), (int)in.size(), out.data(), n) == n;
}

std::string Utf16ToUtf8(const std::u16string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    }
    qzdecode::AppendUtf8(out, c);
  }
  return out;
}

}  // namespace qztools
