// Packet framing of the stream: ESC "NP", the header, the payload.
//
// Data packets ('0', '3', '4' and any type but 'A' and 'B'): ESC "NP", three
// digits giving the number of length digits, the type, the length digits and
// the payload. Message ('A') and file ('B') packets: three digits giving the
// byte length after the type character.
#include "decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qzdecode {
namespace {

// Walks a whole stream from packet to packet and writes a line for the framing, then indented
// lines for the payload. Bytes outside a packet are reported as raw and still decoded as commands;
// a header that does not parse is reported, and the walk resumes at the next packet mark. Behind a
// good header the type picks the reader: Utf16Text for messages, DescribeFilePacket for files,
// DecodeCommands for the rest. Payloads are skipped by length, so a packet mark inside one does
// not split it.
constexpr uint8_t kEsc = 0x1B;

// The size test comes first, so a mark cut off by the end of the stream is not read past and
// counts as no packet.
bool IsPacketStart(const uint8_t* data, size_t size, size_t pos) {
  return pos + 3 <= size && data[pos] == kEsc && data[pos + 1] == 'N' && data[pos + 2] == 'P';
}

// Has no overflow check: callers must keep n small. DecodeStream passes 3 digits or at most 10,
// which fit a long long.
bool ParseDecimal(const uint8_t* p, size_t n, long long& value) {
  if (n == 0) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

// Returns size when there is no further mark, which lets callers treat the rest of the stream as
// one piece.
size_t NextPacket(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i < size; ++i) {
    if (IsPacketStart(data, size, i)) return i;
  }
  return size;
}

// Low byte first, for n up to 4: the bytes 34 12 give 0x1234.
uint32_t ReadLe(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= (uint32_t)p[i] << (8 * i);
  return v;
}

// UTF-16LE text up to its NUL, shown as UTF-8.
std::string Utf16Text(const uint8_t* p, size_t bytes) {
  std::string out = "\"";
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint32_t c = ReadLe(p + i, 2);
    if (c == 0) break;
    // The test on i + 3 makes sure the low unit is complete. D83D DE00 becomes 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, and the extra step of i skips the second unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes) {
      uint32_t low = ReadLe(p + i + 2, 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out + "\"";
}

// The fixed block of a file packet and the name after it.
void DescribeFilePacket(const uint8_t* p, size_t n, std::vector<std::string>& out) {
  // The fixed block is a 2-byte prefix length, 64 bytes of prefix, a 2-byte and a 4-byte number
  // and the 2-byte length of the name: 74 bytes, with the name right behind.
  if (n < 74) {
    out.push_back("  file include malformed length=" + std::to_string(n));
    return;
  }
  size_t prefixLen = ReadLe(p, 2);
  if (prefixLen > 64) prefixLen = 64;
  int spec = (int16_t)ReadLe(p + 66, 2);
  int32_t maximum = (int32_t)ReadLe(p + 68, 4);
  size_t nameBytes = ReadLe(p + 72, 2);
  // Both lengths come from the packet, so they are cut to the room there is before any bytes are
  // read.
  if (nameBytes > n - 74) nameBytes = n - 74;
  out.push_back("  file include prefix=" + QuoteBytes(p + 2, prefixLen) + " digits=" + std::to_string(spec) +
                " max=" + std::to_string(maximum) + " name=" + Utf16Text(p + 74, nameBytes));
}

}  // namespace

std::vector<std::string> DecodeStream(const uint8_t* data, size_t size) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < size) {
    if (!IsPacketStart(data, size, pos)) {
      size_t end = NextPacket(data, size, pos);
      out.push_back("raw length=" + std::to_string(end - pos));
      DecodeCommands(data + pos, end - pos, "  ", out);
      pos = end;
      continue;
    }
    long long digits = 0;
    if (pos + 7 > size || !ParseDecimal(data + pos + 3, 3, digits)) {
      // The search starts one byte on; from pos it would find the same mark again and the loop
      // would not move.
      size_t end = NextPacket(data, size, pos + 1);
      out.push_back("bad packet header " + QuoteBytes(data + pos, std::min<size_t>(end - pos, 16)));
      pos = end;
      continue;
    }
    char type = (char)data[pos + 6];
    size_t payloadStart;
    long long length = 0;
    if (type == 'A' || type == 'B') {
      // For these types the three digits are the payload length itself; for the others they say
      // how many length digits follow the type. ESC NP 002 3 17 has 2 length digits and a payload
      // of 17 bytes starting 9 bytes after the ESC.
      length = digits;
      payloadStart = pos + 7;
    } else {
      // A payload length has 1 to 10 digits (a 32-bit length).
      if (digits < 1 || digits > 10 || pos + 7 + (size_t)digits > size ||
          !ParseDecimal(data + pos + 7, (size_t)digits, length)) {
        size_t end = NextPacket(data, size, pos + 1);
        out.push_back("bad packet header " + QuoteBytes(data + pos, std::min<size_t>(end - pos, 24)));
        pos = end;
        continue;
      }
      payloadStart = pos + 7 + (size_t)digits;
    }
    size_t present = size - payloadStart;
    std::string shownType = QuoteBytes((const uint8_t*)&type, 1);
    std::string line = "packet '" + shownType.substr(1, shownType.size() - 2) + "' length=" + std::to_string(length);
    // A payload cut short is decoded as far as it goes: length 17 with 10 bytes left adds
    // truncated=7, and the walk then ends.
    if ((unsigned long long)length > present) {
      line += " truncated=" + std::to_string((unsigned long long)length - present);
    } else {
      present = (size_t)length;
    }
    out.push_back(line);
    if (type == 'A') {
      out.push_back("  message text=" + Utf16Text(data + payloadStart, present));
    } else if (type == 'B') {
      DescribeFilePacket(data + payloadStart, present, out);
    } else {
      DecodeCommands(data + payloadStart, present, "  ", out);
    }
    pos = payloadStart + present;
  }
  return out;
}

std::string DecodeStreamText(const uint8_t* data, size_t size) {
  std::string text;
  for (const std::string& line : DecodeStream(data, size)) text += line + "\n";
  return text;
}

std::string DecodeStreamText(const std::string& bytes) {
  return DecodeStreamText((const uint8_t*)bytes.data(), bytes.size());
}

void AppendUtf8(std::string& out, uint32_t c) {
  // Expects a code point of at most 0x10FFFF. For example, 0x1F600 takes the last branch and
  // becomes F0 9F 98 80.
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    out += (char)(0xF0 | (c >> 18));
    out += (char)(0x80 | ((c >> 12) & 0x3F));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

}  // namespace qzdecode
