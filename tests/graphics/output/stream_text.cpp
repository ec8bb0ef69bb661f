/*
 * Turns a printer byte stream into text lines that a test can compare, and builds the streams it
 * expects. DescribeStream splits the bytes at packet headers and hands each data payload, and
 * bytes outside a packet, to DescribeCommands, which adds one line per command. Both push onto the
 * same list, so lines keep stream order. The builders nest: image output or esc commands form the
 * payload given to packet.
 */
#include "stream_text.h"

#include <cstdio>

namespace {

constexpr char kEsc = 0x1b;

std::string Printable(const std::string& s, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    const unsigned char c = (unsigned char)s[i];
    // The backslash is escaped too, so a literal "\x1B" in the data cannot be mistaken for an
    // escaped byte.
    if (c >= 0x20 && c <= 0x7e && c != '\\') {
      out.push_back((char)c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

bool Digits(const std::string& s, size_t at, size_t count, long long* value) {
  // On failure *value is left untouched; a count of 0 succeeds and stores 0.
  if (at + count > s.size()) return false;
  long long v = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = s[at + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Commands of one payload: each runs from its ESC to the next one, except the
// image command, whose rows are binary.
void DescribeCommands(const std::string& s, size_t from, size_t to, std::vector<std::string>* lines) {
  size_t i = from;
  while (i < to) {
    if (s[i] != kEsc) {
      size_t end = i;
      while (end < to && s[end] != kEsc) ++end;
      lines->push_back("text " + Printable(s, i, end));
      i = end;
      continue;
    }
    long long runBytes = 0;
    long long blocks = 0;
    // The run width and block count fix the size of the binary rows, so an ESC byte inside them
    // does not end the command: "GB002001" takes 8 rows of 2 bytes, 16 in all.
    if (i + 9 <= to && s.compare(i + 1, 2, "GB") == 0 && Digits(s, i + 3, 3, &runBytes) &&
        Digits(s, i + 6, 3, &blocks)) {
      const size_t rows = 8 * (size_t)blocks;
      size_t at = i + 9;
      std::string line = "ESC " + Printable(s, i + 1, i + 9);
      for (size_t r = 0; r < rows; ++r) {
        line += r == 0 ? " " : "|";
        for (long long b = 0; b < runBytes; ++b, ++at) {
          if (at >= to) {
            lines->push_back(line + " (short)");
            return;
          }
          char hex[4];
          std::snprintf(hex, sizeof hex, "%02X", (unsigned char)s[at]);
          line += hex;
        }
      }
      lines->push_back(line);
      i = at;
      continue;
    }
    // Starts past the command's own ESC, otherwise the search would stop at once and the loop
    // would never advance.
    size_t end = i + 1;
    while (end < to && s[end] != kEsc) ++end;
    lines->push_back("ESC " + Printable(s, i + 1, end));
    i = end;
  }
}

}  // namespace

std::vector<std::string> DescribeStream(const std::string& s) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < s.size()) {
    long long digits = 0;
    if (s.compare(i, 3, "\x1bNP") == 0 && Digits(s, i + 3, 3, &digits) && i + 7 <= s.size()) {
      const char type = s[i + 6];
      long long length = 0;
      // For ESC "NP00431234" digits is 4, type '3' and length 1234, with the payload starting 11
      // bytes after the ESC. Zero digits fall through to the raw form below.
      if ((type == '0' || type == '3' || type == '4') && digits >= 1 && Digits(s, i + 7, (size_t)digits, &length)) {
        const size_t begin = i + 7 + (size_t)digits;
        size_t end = begin + (size_t)length;
        std::string head = std::string("packet ") + type + " " + std::to_string(length);
        // Clamped so that DescribeCommands stays inside the string; the header line keeps the
        // declared length.
        if (end > s.size()) {
          head += " (short " + std::to_string(end - s.size()) + ")";
          end = s.size();
        }
        lines.push_back(head);
        DescribeCommands(s, begin, end, &lines);
        i = end;
        continue;
      }
      // Message and file packets: the header and the raw body up to the next packet.
      size_t end = s.find("\x1bNP", i + 7);
      if (end == std::string::npos) end = s.size();
      lines.push_back(std::string("packet ") + type + " " + std::to_string(digits) + " " + Printable(s, i + 7, end));
      i = end;
      continue;
    }
    // Searching from i + 1 guarantees progress when a malformed header sits at i itself.
    size_t end = s.find("\x1bNP", i + 1);
    if (end == std::string::npos) end = s.size();
    lines.push_back("unframed");
    DescribeCommands(s, i, end, &lines);
    i = end;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string esc(const std::string& command) { return std::string(1, kEsc) + command; }

std::string packet(char type, const std::string& payload) {
  const std::string length = std::to_string(payload.size());
  char digits[8];
  // Counts the digits of the length, not the payload: 1234 bytes give "004".
  std::snprintf(digits, sizeof digits, "%03zu", length.size());
  return "\x1bNP" + std::string(digits) + type + length + payload;
}

std::string image(int h, int v, const std::vector<std::string>& rows, int runBytes) {
  char head[32];
  std::snprintf(head, sizeof head, "GB%03d%03d", runBytes, 1);
  std::string out = esc("H" + std::to_string(h)) + esc("V" + std::to_string(v)) + esc(head);
  for (size_t r = 0; r < 8; ++r) {
    std::string row = r < rows.size() ? rows[r] : std::string();
    // Pads short rows with zeros and cuts long ones; rows after the eighth are ignored.
    row.resize((size_t)runBytes, '\0');
    out += row;
  }
  return out;
}
