// Decoder of the printer command stream: turns the bytes the driver handed to
// WritePrinter into readable lines, one per packet and one per command inside
// it, so tests and people can review a job as text.
//
// Line forms (commands are indented by two spaces under their packet):
//   packet '3' length=17                 an ESC "NP" data packet and its payload length
//   raw length=12                        bytes outside any packet
//   A1    label size length=2173 width=1248
//   image at=(115,21) width=1 blocks=1 dots=1 rows=5f3a0c12
//   X     unknown "22ABC"                a command the table does not know
//   data "text"                          bytes that are not a command
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qzdecode {

// The whole stream: packets at the top level, their commands below them.
std::vector<std::string> DecodeStream(const uint8_t* data, size_t size);

// The same lines joined, each ending with '\n'.
std::string DecodeStreamText(const uint8_t* data, size_t size);
std::string DecodeStreamText(const std::string& bytes);

// Commands only, without packet framing (e.g. one packet's payload). Each
// line gets the given indent.
void DecodeCommands(const uint8_t* data, size_t size, const std::string& indent, std::vector<std::string>& out);

// A byte text for display: printable ASCII as is, '"' and '\' escaped, other
// bytes as \xNN; quoted.
std::string QuoteBytes(const uint8_t* data, size_t size);

// Like QuoteBytes, but text that is valid code page 932 with non-ASCII
// characters is shown as UTF-8.
std::string QuoteText932(const uint8_t* data, size_t size);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

// Short digest of image rows (FNV-1a, 32 bits), as 8 hex digits.
std::string RowDigest(const uint8_t* data, size_t size);

}  // namespace qzdecode
