// The fixture fonts' writer: every table built big-endian from small helpers.
#include "fixture_font.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Builds a small TrueType font in memory, with every number written big-endian through Bytes.
// MakeFixtureFont makes the glyph outlines first, since the bounds, maxima and offsets gathered
// there feed head, hhea, maxp and loca. It collects the finished tables in a map by tag, then
// writes the directory and the table bodies in that map's order, and patches the whole-file
// checksum into head last. The order of the glyph list is the glyph index that loca, hmtx and cmap
// all rely on.
class Bytes {
 public:
  Bytes& u8(uint8_t v) {
    out_.push_back((char)v);
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8((uint8_t)(v >> 8)).u8((uint8_t)v); }
  // Negative values become two's complement: -200 is written as 0xFF38.
  Bytes& s16(int v) { return u16((uint16_t)(int16_t)v); }
  Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Bytes& u64(uint64_t v) { return u32((uint32_t)(v >> 32)).u32((uint32_t)v); }
  Bytes& text(const std::string& s) {
    out_ += s;
    return *this;
  }
  Bytes& pad4() {
    while (out_.size() % 4 != 0) u8(0);
    return *this;
  }
  size_t size() const { return out_.size(); }
  const std::string& str() const { return out_; }
  // Overwrites four bytes in place, highest first; they must already have been written, as the
  // buffer does not grow here.
  void patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = (char)(v >> (24 - 8 * i));
  }

 private:
  std::string out_;
};

constexpr int kUnitsPerEm = 1000;
constexpr int kAscender = 800;
constexpr int kDescender = -200;
constexpr int kAdvance = 600;

struct Point {
  int x, y;
};
struct Glyph {
  uint16_t code;  // character, 0 for .notdef
  std::vector<std::vector<Point>> contours;
};

// .notdef: a box with a square hole; space: no outline; 'I': a bar; 'A': a triangle.
const std::vector<Glyph>& Glyphs() {
  // The position in this list is the glyph index, so .notdef must stay first, and the codes must
  // ascend because cmap's segments are written in this order. The hole of .notdef runs in the
  // opposite direction to its outer contour; with the same direction a non-zero winding fill would
  // paint it solid.
  static const std::vector<Glyph> glyphs = {
      {0, {{{50, 0}, {50, 700}, {550, 700}, {550, 0}}, {{100, 50}, {500, 50}, {500, 650}, {100, 650}}}},
      {0x20, {}},
      {0x41, {{{50, 0}, {300, 700}, {550, 0}}}},
      {0x49, {{{250, 0}, {250, 700}, {350, 700}, {350, 0}}}},
  };
  return glyphs;
}

struct Box {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The first point sets all four bounds; without that the zeros of Box would take part, and the
// bar's xMin would be 0 instead of 250. A glyph with no points keeps a box of zeros.
Box BoundsOf(const Glyph& g) {
  Box b;
  bool first = true;
  for (const auto& contour : g.contours) {
    for (const Point& p : contour) {
      if (first || p.x < b.xMin) b.xMin = p.x;
      if (first || p.y < b.yMin) b.yMin = p.y;
      if (first || p.x > b.xMax) b.xMax = p.x;
      if (first || p.y > b.yMax) b.yMax = p.y;
      first = false;
    }
  }
  return b;
}

// Simple glyphs, every point on the curve, coordinates as 16-bit deltas.
std::string GlyphData(const Glyph& g) {
  Bytes b;
  // No data at all gives the glyph two equal loca offsets, which is how TrueType marks a glyph
  // without an outline.
  if (g.contours.empty()) return "";
  Box box = BoundsOf(g);
  b.s16((int)g.contours.size()).s16(box.xMin).s16(box.yMin).s16(box.xMax).s16(box.yMax);
  int points = 0;
  for (const auto& contour : g.contours) {
    points += (int)contour.size();
    // Each contour is described by the index of its last point, counted through the whole glyph:
    // .notdef writes 3 and 7.
    b.u16(points - 1);
  }
  b.u16(0);  // no instructions
  // One flag byte per point with only the on-curve bit set. Neither the short-coordinate nor the
  // repeat bits are used, so each coordinate below takes two signed bytes.
  for (int i = 0; i < points; ++i) b.u8(0x01);
  // Deltas start at the origin and run on across contours, with all x values before all y values.
  // The bar's x values 250, 250, 350, 350 are written as 250, 0, 100, 0.
  Point last = {0, 0};
  for (const auto& contour : g.contours) {
    for (const Point& p : contour) {
      b.s16(p.x - last.x);
      last.x = p.x;
    }
  }
  for (const auto& contour : g.contours) {
    for (const Point& p : contour) {
      b.s16(p.y - last.y);
      last.y = p.y;
    }
  }
  // The triangle's 29 bytes are padded to 32. The padding also keeps glyph offsets even, which the
  // halved offsets in loca need.
  return b.pad4().str();
}

// The zero high byte is right only for ASCII input.
std::string Utf16Be(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

std::string NameTable(const FixtureFontNames& names, const FixtureFontLayout& layout) {
  std::string full = names.full.empty() ? names.family + " " + names.subfamily : names.full;
  std::string postscript;
  // PostScript names may not contain spaces, so "CG Times" with "Regular" becomes
  // "CGTimes-Regular".
  for (char c : names.family + "-" + names.subfamily) {
    if (c != ' ') postscript.push_back(c);
  }
  const std::map<int, std::string> strings = {
      {1, names.family}, {2, names.subfamily}, {3, full + ";1.0"}, {4, full}, {5, "Version 1.0"}, {6, postscript},
  };
  struct Record {
    int platform, encoding, language, id;
    std::string bytes;
  };
  std::vector<Record> records;  // sorted by platform, encoding, language, id
  // Platform 1 must come before platform 3, and the map yields the ids in ascending order, so the
  // records need no sort. With both flags off the table is still written, with a count of zero.
  if (layout.macintoshNames) {
    for (const auto& [id, s] : strings) records.push_back({1, 0, 0, id, s});
  }
  if (layout.windowsNames) {
    for (const auto& [id, s] : strings) records.push_back({3, 1, 0x409, id, Utf16Be(s)});
  }
  Bytes b;
  // The header is 6 bytes and each record 12, so the usual 12 records put the strings at offset
  // 150.
  size_t storageOffset = 6 + 12 * records.size();
  b.u16(0).u16((uint32_t)records.size()).u16((uint32_t)storageOffset);
  std::string storage;
  for (const Record& r : records) {
    b.u16(r.platform).u16(r.encoding).u16(r.language).u16(r.id);
    // The offset counts from the start of the string storage, so it is taken before this string is
    // appended.
    b.u16((uint32_t)r.bytes.size()).u16((uint32_t)storage.size());
    storage += r.bytes;
  }
  return b.text(storage).str();
}

// cmap: (1, 0) byte encoding and (3, 1) segment mapping of the same glyphs.
std::string CmapTable() {
  const std::vector<Glyph>& glyphs = Glyphs();
  Bytes mac;
  // Format 0: a 6-byte header and 256 index bytes make the length of 262.
  mac.u16(0).u16(262).u16(0);
  for (int c = 0; c < 256; ++c) {
    int index = 0;
    // The search skips glyph 0, so characters without a glyph fall back to .notdef.
    for (size_t i = 1; i < glyphs.size(); ++i) {
      if (glyphs[i].code == c) index = (int)i;
    }
    mac.u8((uint8_t)index);
  }
  // One segment per mapped character and the closing 0xFFFF segment.
  std::vector<std::pair<uint16_t, int>> segments;
  for (size_t i = 1; i < glyphs.size(); ++i) segments.push_back({glyphs[i].code, (int)i});
  segments.push_back({0xFFFF, 0});
  int segCount = (int)segments.size();
  int power = 1, entrySelector = 0;
  // Three mapped characters and the closing segment make 4 segments, which gives a searchRange of
  // 8, an entrySelector of 2 and a rangeShift of 0.
  while (power * 2 <= segCount) {
    power *= 2;
    ++entrySelector;
  }
  int searchRange = 2 * power;
  Bytes win;
  int length = 16 + 8 * segCount;
  win.u16(4).u16(length).u16(0).u16(segCount * 2).u16(searchRange).u16(entrySelector).u16(segCount * 2 - searchRange);
  for (const auto& s : segments) win.u16(s.first);
  // Format 4 wants this padding word between the end codes and the start codes. Both lists are the
  // same because each segment covers one character.
  win.u16(0);
  for (const auto& s : segments) win.u16(s.first);
  // The reader adds the delta to the character modulo 65536: 'A' is glyph 2, so its delta is
  // 0xFFC1, and 0xFFFF plus 1 wraps to glyph 0.
  for (const auto& s : segments) win.u16(s.first == 0xFFFF ? 1 : (uint16_t)(s.second - s.first));
  // A range offset of zero tells the reader to use the delta alone, with no glyph index array.
  for (size_t i = 0; i < segments.size(); ++i) win.u16(0);

  Bytes b;
  b.u16(0).u16(2);
  // Offsets count from the start of cmap: a 4-byte header and two 8-byte records put the first
  // subtable at 20 and the second at 282.
  b.u16(1).u16(0).u32(12 + 8);
  b.u16(3).u16(1).u32((uint32_t)(12 + 8 + mac.size()));
  return b.text(mac.str()).text(win.str()).str();
}

}  // namespace

unsigned int TrueTypeChecksum(const std::string& bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = 0;
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the rest of the
    // word.
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < bytes.size() ? (uint8_t)bytes[i + k] : 0);
    sum += word;
  }
  return sum;
}

std::string MakeFixtureFont(const FixtureFontNames& names, const FixtureFontLayout& layout) {
  const std::vector<Glyph>& glyphs = Glyphs();
  const int numGlyphs = (int)glyphs.size();
  Box all;
  int maxPoints = 0, maxContours = 0;
  std::string glyf;
  std::vector<size_t> offsets;
  for (const Glyph& g : glyphs) {
    offsets.push_back(glyf.size());
    glyf += GlyphData(g);
    Box b = BoundsOf(g);
    if (!g.contours.empty()) {
      all.xMin = std::min(all.xMin, b.xMin);
      all.yMin = std::min(all.yMin, b.yMin);
      all.xMax = std::max(all.xMax, b.xMax);
      all.yMax = std::max(all.yMax, b.yMax);
    }
    int points = 0;
    for (const auto& c : g.contours) points += (int)c.size();
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, (int)g.contours.size());
  }
  // One offset more than there are glyphs, so that the last glyph has an end too.
  offsets.push_back(glyf.size());

  std::map<std::string, std::string> tables;  // by tag, the directory's order
  Bytes head;
  const uint64_t created = 3786825600;  // 2024-01-01, seconds since 1904
  // The third word, at offset 8, is the checksum adjustment; it must stay zero until the finished
  // file has been summed.
  head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0x000B).u16(kUnitsPerEm);
  head.u64(created).u64(created);
  head.s16(all.xMin).s16(all.yMin).s16(all.xMax).s16(all.yMax);
  // The second-last value selects short loca offsets and must change together with the division by
  // 2 in loca.
  head.u16(0).u16(8).s16(2).s16(0).s16(0);
  tables["head"] = head.str();

  Bytes hhea;
  hhea.u32(0x00010000).s16(kAscender).s16(kDescender).s16(0).u16(kAdvance);
  hhea.s16(all.xMin).s16(kAdvance - all.xMax).s16(all.xMax).s16(1).s16(0).s16(0);
  // The metric count equals the glyph count, so hmtx holds a full advance and bearing pair for
  // each glyph.
  hhea.s16(0).s16(0).s16(0).s16(0).s16(0).u16(numGlyphs);
  tables["hhea"] = hhea.str();

  Bytes maxp;
  maxp.u32(0x00010000).u16(numGlyphs).u16(maxPoints).u16(maxContours).u16(0).u16(0);
  maxp.u16(2).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
  tables["maxp"] = maxp.str();

  Bytes os2;
  os2.u16(4).s16(kAdvance).u16(400).u16(5).u16(0);                 // version, xAvgCharWidth, weight, width, fsType
  os2.s16(650).s16(700).s16(0).s16(140).s16(650).s16(700).s16(0);  // subscript size and offset, superscript...
  os2.s16(480).s16(50).s16(250).s16(0);                            // ...offset, strikeout, family class
  for (int i = 0; i < 10; ++i) os2.u8(0);                          // PANOSE: any
  os2.u32(1).u32(0).u32(0).u32(0).text("NONE");                    // Basic Latin; no vendor
  os2.u16(0x0040).u16(0x20).u16(0x49);                             // REGULAR, first and last character
  // The last value is a distance below the baseline and so positive, 200, unlike the signed
  // descender before it.
  os2.s16(kAscender).s16(kDescender).s16(0).u16(kAscender).u16(-kDescender);
  os2.u32(1).u32(0);  // code page 1252
  os2.s16(500).s16(700).u16(0).u16(0x20).u16(1);
  tables["OS/2"] = os2.str();

  Bytes hmtx;
  for (const Glyph& g : glyphs) hmtx.u16(kAdvance).s16(BoundsOf(g).xMin);
  tables["hmtx"] = hmtx.str();

  Bytes loca;
  for (size_t o : offsets) loca.u16((uint32_t)(o / 2));
  tables["loca"] = loca.str();
  tables["glyf"] = glyf;
  tables["cmap"] = CmapTable();

  Bytes post;
  post.u32(0x00030000).u32(0).s16(-100).s16(50).u32(0).u32(0).u32(0).u32(0).u32(0);
  tables["post"] = post.str();

  // Decided before the tables are counted, so a font without names still has a consistent
  // directory.
  if (layout.nameTable) tables["name"] = NameTable(names, layout);

  // Directory: binary-search fields from the largest power of two <= count.
  int count = (int)tables.size();
  int power = 1, log2 = 0;
  // Ten tables give a power of 8: searchRange 128, entrySelector 3, rangeShift 32.
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  Bytes file;
  file.u32(0x00010000).u16(count).u16(power * 16).u16(log2).u16(count * 16 - power * 16);
  size_t offset = 12 + 16 * (size_t)count;
  size_t headOffset = 0;
  for (const auto& [tag, bytes] : tables) {
    file.text(tag).u32(TrueTypeChecksum(bytes)).u32((uint32_t)offset).u32((uint32_t)bytes.size());
    if (tag == "head") headOffset = offset;
    // The directory records the unpadded length, but the next table starts at the rounded one: 330
    // bytes of cmap advance the offset by 332.
    offset += (bytes.size() + 3) / 4 * 4;
  }
  // Order and padding must match the offsets summed above, or the directory would point at the
  // wrong bytes.
  for (const auto& [tag, bytes] : tables) file.text(bytes).pad4();
  // Once patched, the words of the whole file add up to 0xB1B0AFBA, modulo 2^32.
  file.patch32(headOffset + 8, 0xB1B0AFBA - TrueTypeChecksum(file.str()));
  return file.str();
}
