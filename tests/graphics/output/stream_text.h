// Readable form of the printer stream for the output tests: one line per
// packet and per command, so that a failing comparison shows where it differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "packet 3 1234" for a data packet header, "packet A 2" / "packet B 90" for
// message and file packets (their bodies are shown raw); then one line per
// command: "ESC A", "ESC WKname", "ESC GB001001 08.00.00.00.00.00.00.00".
// Bytes outside 0x20..0x7E are written as \xNN; text outside commands as
// "text ...". A payload that runs past the end is marked "(short N)".
std::vector<std::string> DescribeStream(const std::string& bytes);
std::string JoinLines(const std::vector<std::string>& lines);

// Expected-stream builders.
std::string esc(const std::string& command);
std::string packet(char type, const std::string& payload);
// An ESC "GB" image command with its 8 rows (each row.size() bytes; missing
// rows are zero).
std::string image(int h, int v, const std::vector<std::string>& rows, int runBytes);
