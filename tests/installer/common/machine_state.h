// The whole simulated machine as one deterministic text, for tests that
// compare a machine before and after an install or an uninstall against the
// difference they expect.
//
// One fact per line, the lines sorted:
//   file <windows path> <size>        files of the driver directory, its "3",
//                                     the system directory, DRIVERS, INF, Fonts
//   printer <name> port=... driver=... processor=... datatype=... attributes=0x... priority=n
//   port <name> monitor=... description=... type=0x...
//   monitor <name> environment=... dll=...
//   reg <HKLM|HKU>\<key>              every key
//   reg <HKLM|HKU>\<key> [<value>] <type> <data>
//                                     REG_SZ/REG_EXPAND_SZ "text", REG_MULTI_SZ
//                                     "a" "b", REG_DWORD 0x..., binary data
//                                     as its size and a hash: [n bytes #hash]
//   win.ini <line>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace machine_state {

// The machine of the current host root.
std::string Capture();

// What changed from before to after: "- line" for every line gone, "+ line"
// for every line new, sorted by line.
std::vector<std::string> Difference(const std::string& before, const std::string& after);

// "" when actual holds exactly the expected lines (in any order); else a
// report of the lines missing and the lines not expected. An expected line
// ending in '*' matches any one actual line that starts with the text before
// the '*'; one ending in "**" matches every line left that starts so (at
// least one), for records of others, such as the spooler's own keys.
std::string Mismatch(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

// The keys every Windows machine has and a fresh host root lacks (the list
// of installed programs, the spooler's printers and environment, the spooler
// service's entry), so a difference shows only what a program added.
void AddWindowsKeys();

// Size of the file at a Windows path of the root, -1 when it is missing.
int64_t FileSize(const std::string& windowsPath);

}  // namespace machine_state
