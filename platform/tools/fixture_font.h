// Small but complete TrueType fonts made for the package's tests and install
// media: a box for .notdef, a space, a bar for 'I' and a triangle for 'A',
// with the names Windows lists the family by.
#pragma once

#include <string>

struct FixtureFontNames {
  std::string family;                 // name id 1
  std::string subfamily = "Regular";  // name id 2
  std::string full;                   // name id 4; "" makes "family subfamily"
};

// Which tables the font carries; a test leaves one out to make a font that a
// font loader has to refuse.
struct FixtureFontLayout {
  bool nameTable = true;
  bool macintoshNames = true;  // the Macintosh Roman records beside the Windows ones
  bool windowsNames = true;    // the Windows Unicode (3, 1, 0x409) records
};

// The font file's bytes: the table directory in tag order, every table
// 4-byte aligned with its checksum, and head's checkSumAdjustment set.
// Names are ASCII.
std::string MakeFixtureFont(const FixtureFontNames& names, const FixtureFontLayout& layout = {});

// The checksum of a table: the sum of its big-endian 32-bit words, the last
// one padded with zeros.
unsigned int TrueTypeChecksum(const std::string& bytes);
