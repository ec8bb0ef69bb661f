// TrueType font files, their resource files (.FOT) and the fonts added to the
// session with AddFontResource (not exported).
#pragma once

#include "platform/base.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qzhost::fonts {

// A .FOT file of this host: it names the font file it makes available.
struct FontResourceRecord {
  char signature[8];        // kFontResourceSignature
  uint32_t size;            // sizeof(FontResourceRecord)
  uint32_t hidden;          // CreateScalableFontResource's fdwHidden
  char16_t fontFile[260];   // the font file as given
  char16_t directory[260];  // where a font file without a path is; "" for none
  char16_t family[32];      // the family the font file had when the record was made
};
static_assert(sizeof(FontResourceRecord) == 1120, "FontResourceRecord is 1120 bytes");
static_assert(offsetof(FontResourceRecord, size) == 8);
static_assert(offsetof(FontResourceRecord, hidden) == 12);
static_assert(offsetof(FontResourceRecord, fontFile) == 16);
static_assert(offsetof(FontResourceRecord, directory) == 536);
static_assert(offsetof(FontResourceRecord, family) == 1056);
constexpr char kFontResourceSignature[8] = {'Q', 'Z', 'F', 'O', 'N', 'T', 'R', '1'};

// The family name (name id 1) of a TrueType font file's bytes: the Windows
// Unicode record, US English first, else the Macintosh Roman one. False for
// bytes that are no TrueType font or have no name table or family record.
bool ReadFamilyName(std::string_view font, std::u16string* family);

// The families of the fonts added to the session, in the order added.
std::vector<std::u16string> SessionFamilies();

// The machine restarts: the session's fonts are gone, and the fonts WIN.INI's
// [fonts] section names (a font file, found as AddFontResource finds it) are
// added again.
void RestartSession();

}  // namespace qzhost::fonts
