// Face items: every device face in four styles (and, for Shift-JIS faces, once
// more under its vertical family name), each with the IFIMETRICS GDI reads and
// the character advances in font units. GDI sees every face at a nominal
// 10-point size with an em of 8,782 units.
#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "platform/kernel.h"

#include <cmath>
#include <cstring>

namespace {

struct Style {
  LONG weight;
  BYTE italic;
};
// The order here fixes the order of a face's items, and so the face numbers by which GDI asks for
// them.
constexpr Style kStyles[4] = {{400, 0}, {400, 1}, {700, 0}, {700, 1}};

// The name starts right behind the fixed structure. FillIfiMetrics counts the name, its terminator
// and the FONTSIM from here, so the assert stops the build if the structure changes size.
constexpr ULONG kNamesOffset = sizeof(IFIMETRICS);
static_assert(kNamesOffset == 192);

// The simulations a FONTDIFF describes.
enum class Simulation { Bold, Italic, BoldItalic };

// Starts from the item's own finished metrics and changes only what the simulation adds. In a bold
// italic item the Italic difference therefore still carries weight 700. The source fields must be
// filled before the call.
void FillFontDiff(FONTDIFF* diff, const IFIMETRICS* ifi, Simulation simulation) {
  const bool bold = simulation != Simulation::Italic;
  const bool italic = simulation != Simulation::Bold;
  memset(diff, 0, sizeof(*diff));
  diff->bWeight = ifi->panose.bWeight;
  diff->usWinWeight = ifi->usWinWeight;
  diff->fsSelection = ifi->fsSelection;
  diff->fwdAveCharWidth = ifi->fwdAveCharWidth;
  diff->fwdMaxCharInc = ifi->fwdMaxCharInc;
  diff->ptlCaret = ifi->ptlCaret;
  if (bold) {
    // The same value FillIfiMetrics derives for a bold item: 700 / 100 + 1 = 8.
    diff->bWeight = 8;
    diff->usWinWeight = 700;
    diff->fsSelection |= FM_SEL_BOLD;
    diff->fwdAveCharWidth += 1;
    diff->fwdMaxCharInc += 1;
  }
  if (italic) {
    diff->fsSelection |= FM_SEL_ITALIC;
    // The caret leans one unit across for three up; upright items have (0, 1).
    diff->ptlCaret.x = 1;
    diff->ptlCaret.y = 3;
  }
}

// The simulations of a non-regular item: exactly the ones of its own style.
void FillFontSim(IFIMETRICS* ifi, ULONG offset, bool bold, bool italic) {
  // offset counts from the start of the IFIMETRICS, but the dp fields count from the FONTSIM
  // itself, so next starts at sizeof(FONTSIM).
  uint8_t* base = reinterpret_cast<uint8_t*>(ifi);
  FONTSIM sim = {};
  ULONG next = sizeof(FONTSIM);
  FONTDIFF diff;
  if (bold) {
    sim.dpBold = next;
    FillFontDiff(&diff, ifi, Simulation::Bold);
    memcpy(base + offset + next, &diff, sizeof(diff));
    next += sizeof(FONTDIFF);
  }
  if (italic) {
    sim.dpItalic = next;
    FillFontDiff(&diff, ifi, Simulation::Italic);
    memcpy(base + offset + next, &diff, sizeof(diff));
    next += sizeof(FONTDIFF);
  }
  if (bold && italic) {
    sim.dpBoldItalic = next;
    FillFontDiff(&diff, ifi, Simulation::BoldItalic);
    memcpy(base + offset + next, &diff, sizeof(diff));
  }
  // Written last, once the offsets are known. A simulation that was not added keeps offset 0.
  memcpy(base + offset, &sim, sizeof(sim));
}

// The face's advances in font units by single-byte code.
void MakeItemWidths(const FaceMetrics& metrics, const WidthTable* table, const ScaledMetrics& scaled,
                    uint32_t headDensity, int16_t* widths) {
  const uint32_t h4 = (uint16_t)metrics.AverageWidth;
  // Without a width table, or with an average of 0 to divide by, every code gets the average
  // advance.
  const bool proportional = metrics.Pitch == 2 && table != nullptr && h4 != 0;
  const int16_t average = (int16_t)EmHeightFromSize(scaled.Average, headDensity);
  for (int c = 0; c < 256; ++c) {
    if (!proportional) {
      widths[c] = average;
      continue;
    }
    const uint32_t w = table->Widths[c];
    // A table width of 0 marks a code the face does not print; it gets the average rather than no
    // advance. For face 1 at 300 dpi the average is 26 dots, so "A" is (152 * 26 + 149) / 150 = 27
    // dots, or 5715 units.
    widths[c] =
        (int16_t)EmHeightFromSize(w == 0 ? scaled.Average : ScaleCharacterWidth(w, scaled.Average, h4), headDensity);
  }
}

}  // namespace

// Font units of a size in dots at the nominal 10-point size.
uint16_t EmHeightFromSize(uint32_t size10, uint32_t headDensity) {
  // A density of 0 would divide by zero below.
  if (headDensity == 0) return 0;
  const uint32_t t = (size10 * 723100u + 999u) / 1000u;
  // Rounds up. 26 dots at 300 dpi give t = 18801 and u = 5504.
  uint32_t u = (t * 4391u + 50u * headDensity - 1u) / (50u * headDensity);
  // A result whose last two digits are below 50 drops by one: 5504 becomes 5503, while 8891 stays.
  // A size of 0 wraps round to 65535, which reads as -1 in a signed 16-bit field.
  if (u % 100u < 50u) u = u - 1u;
  return (uint16_t)u;
}

bool ScaleFaceMetrics(const FaceMetrics* metrics, int headDensity, ScaledMetrics* out) {
  const uint32_t h3 = (uint16_t)metrics->Height;
  // The height is the divisor of all three sizes below, so zero and negative heights are refused
  // before anything is written to out.
  if (h3 == 0 || metrics->Height < 0 || headDensity <= 0) return false;
  const uint32_t d = (uint32_t)headDensity;
  // 10 points in dots, rounded up: 42 at 300 dpi, 28 at 200 dpi. PointSize therefore holds dots,
  // not points.
  const uint32_t p = (10u * d + 71u) / 72u;
  out->PointSize = p;
  // Each size is scaled by p / height and rounded up. Face 1 at 300 dpi has ascent (192 * 42 +
  // 245) / 246 = 33 dots.
  out->Ascent = ((uint16_t)metrics->Ascent * p + h3 - 1u) / h3;
  out->Average = ((uint16_t)metrics->AverageWidth * p + h3 - 1u) / h3;
  out->Maximum = ((uint16_t)metrics->MaxWidth * p + h3 - 1u) / h3;
  return true;
}

uint32_t ScaleCharacterWidth(uint32_t width, uint32_t avg10, uint32_t h4) {
  if (h4 == 0) return avg10;
  // Rounds up, so a character with a width keeps at least one dot as long as the average is not 0.
  return (width * avg10 + h4 - 1u) / h4;
}

// Expects zeroed memory of kIfiMetricsSize bytes, since fields not set here keep what they held. A
// regular item relies on this for dpFontSim, which must stay 0 when there are no simulations.
void FillIfiMetrics(IFIMETRICS* ifi, const FaceDescription* font, const ScaledMetrics* scaled,
                    const FaceMetrics* metrics, const int16_t* widths, int headDensity) {
  const uint32_t d = (uint32_t)headDensity;
  uint8_t* base = reinterpret_cast<uint8_t*>(ifi);
  // The count is bounded because a name of full length has no terminator in the array.
  size_t length = 0;
  while (length < (size_t)kFaceNameLength && font->FaceName[length] != 0) ++length;
  memcpy(base + kNamesOffset, font->FaceName, length * sizeof(WCHAR));
  const ULONG nul = kNamesOffset + (ULONG)(2 * length);
  memset(base + nul, 0, sizeof(WCHAR));

  ifi->cjThis = kIfiMetricsSize;
  ifi->dpwszFamilyName = kNamesOffset;
  ifi->dpwszFaceName = kNamesOffset;
  // Style and unique name point at the terminator of the family name, so both read as empty
  // strings.
  ifi->dpwszStyleName = nul;
  ifi->dpwszUniqueName = nul;

  const BYTE pitch = font->PitchAndFamily & 0x0F;
  const BYTE family = font->PitchAndFamily & 0xF0;
  ifi->jWinCharSet = font->CharSet;
  ifi->jWinPitchAndFamily = font->PitchAndFamily;
  // A weight outside 100 to 900 counts as normal.
  ifi->usWinWeight = (USHORT)((font->Weight < 100 || font->Weight > 900) ? 400 : font->Weight);
  ifi->flInfo = 0x82038 | (pitch == 1 ? 0x401000 : 0x10400000);
  const bool bold = font->Weight >= 700;
  const bool italic = font->Italic != 0;
  ifi->fsSelection = (USHORT)(bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0);
  // Regular is set only when neither bold nor italic is.
  if (ifi->fsSelection == 0) ifi->fsSelection = FM_SEL_REGULAR;
  ifi->fsType = FM_TYPE_LICENSED;

  const FWORD ascent = (FWORD)EmHeightFromSize(scaled->Ascent, d);
  ifi->fwdUnitsPerEm = kEmUnits;
  ifi->fwdLowestPPEm = 1;
  ifi->fwdWinAscender = ascent;
  ifi->fwdMacAscender = ascent;
  ifi->fwdTypoAscender = ascent;
  // The Windows descender counts downwards and the other two upwards, hence the opposite signs. An
  // ascent of 6986 gives 1796 and -1796. An ascent above the em, such as 8891, turns the signs
  // round.
  ifi->fwdWinDescender = (FWORD)(kEmUnits - ascent);
  ifi->fwdMacDescender = (FWORD)(ascent - kEmUnits);
  ifi->fwdTypoDescender = (FWORD)(ascent - kEmUnits);
  // Size 0 comes back as -1, which the next two lines turn into 0.
  const FWORD lineGap = (FWORD)EmHeightFromSize(0, d);
  ifi->fwdMacLineGap = lineGap < 0 ? 0 : lineGap;
  ifi->fwdTypoLineGap = lineGap < 0 ? 0 : lineGap;

  FWORD average = (FWORD)EmHeightFromSize(scaled->Average, d);
  if (average == 0 && metrics->LastChar >= metrics->FirstChar) {
    const int n = metrics->LastChar - metrics->FirstChar + 1;
    long sum = 0;
    for (int c = metrics->FirstChar; c <= metrics->LastChar; ++c) sum += widths[c];
    average = (FWORD)((sum + n / 2) / n);
  }
  ifi->fwdAveCharWidth = average;
  FWORD maximum = (FWORD)EmHeightFromSize(scaled->Maximum, d);
  // Keeps the maximum from falling below the average when the metrics disagree.
  if (maximum < average) maximum = average;
  ifi->fwdMaxCharInc = maximum;
  ifi->fwdCapHeight = kEmUnits;
  ifi->fwdXHeight = kEmUnits;
  ifi->fwdStrikeoutPosition = (FWORD)(ascent / 2);

  ifi->chFirstChar = metrics->FirstChar;
  ifi->chLastChar = metrics->LastChar;
  // 0xA5 in code page 932 is U+FF65, so this and wcDefaultChar name the same character.
  ifi->chDefaultChar = 0xA5;
  ifi->chBreakChar = 0x20;
  ifi->wcFirstChar = 0x0000;
  ifi->wcLastChar = 0xFFE5;
  ifi->wcDefaultChar = 0xFF65;
  ifi->wcBreakChar = 0x0020;
  ifi->ptlBaseline = {1, 0};
  ifi->ptlAspect = {(LONG)d, (LONG)d};
  ifi->ptlCaret = {0, 1};
  ifi->rclFontBox.left = 0;
  ifi->rclFontBox.top = ascent;
  ifi->rclFontBox.right = maximum;
  ifi->rclFontBox.bottom = ascent - kEmUnits;
  memcpy(ifi->achVendId, "Unkn", 4);
  ifi->panose.bSerifStyle = family == 0x20 ? 11 : 0;
  ifi->panose.bWeight = (BYTE)(ifi->usWinWeight / 100 + 1);
  ifi->panose.bProportion = pitch == 1 ? 9 : 0;

  if (bold || italic) {
    // The FONTSIM starts at the next multiple of four behind the terminator. A name of 9
    // characters ends at 210, its terminator at 212, and the FONTSIM starts at 212.
    const ULONG sim = (ULONG)((kNamesOffset + 2 * (length + 1) + 3) & ~(size_t)3);
    ifi->dpFontSim = sim;
    // Comes last because the differences are copied from the fields set above.
    FillFontSim(ifi, sim, bold, italic);
  }
}

// Returns 0 for failure as well as for an empty directory. The 8 and 4 must match the loops in
// BuildFaceIfiMetrics, which fails if its own count differs.
uint32_t CountFaces(const FontManager* fm) {
  if (fm == nullptr || fm->Directory == nullptr) return 0;
  uint32_t count = 0;
  for (uint16_t j = 0; j < fm->Directory->Count; ++j) {
    FaceMetrics metrics;
    if (!GetFaceMetrics(fm, &metrics, j)) return 0;
    count += metrics.CharSet == SHIFTJIS_CHARSET ? 8 : 4;
  }
  // FaceCount has 16 bits, so a larger total is refused rather than cut off.
  return count <= 0xFFFF ? count : 0;
}

// Needs the directory, the zeroed Items array and FaceCount in place. On failure it leaves its
// allocations for DisableDeviceFonts to free.
bool BuildFaceIfiMetrics(FontManager* fm) {
  uint32_t item = 0;
  const int d = fm->HeadDensity;
  // One zeroed block for every item: without it no item has its IFIMETRICS.
  fm->IfiBlock = static_cast<uint8_t*>(GlobalAlloc(GPTR, (SIZE_T)fm->FaceCount * kIfiStride));
  for (uint16_t j = 0; j < fm->Directory->Count; ++j) {
    FaceRecord face;
    FaceMetrics metrics;
    WidthTable table;
    ScaledMetrics scaled;
    if (!GetFaceRecord(fm, &face, j) || !GetFaceMetrics(fm, &metrics, j)) return false;
    // A face without a height cannot be scaled to any size.
    if (!ScaleFaceMetrics(&metrics, d, &scaled)) return false;
    // A face without widths is no error; its items get the average advance.
    const bool hasTable = GetFaceWidths(fm, &table, j) != FALSE;
    int16_t widths[256];
    MakeItemWidths(metrics, hasTable ? &table : nullptr, scaled, (uint32_t)d, widths);

    FaceDescription font = {};
    font.Height = (LONG)scaled.PointSize;
    font.Width = (LONG)scaled.Average;
    font.CharSet = metrics.CharSet;
    font.OutPrecision = 2;
    font.ClipPrecision = 1;
    font.Quality = 0;
    font.PitchAndFamily = (BYTE)((metrics.Pitch == 2 ? 2 : 1) | metrics.Family);
    const int directions = metrics.CharSet == SHIFTJIS_CHARSET ? 2 : 1;
    for (int vertical = 0; vertical < directions; ++vertical) {
      memset(font.FaceName, 0, sizeof(font.FaceName));
      if (vertical) {
        font.FaceName[0] = kVerticalPrefix;
        // The prefix takes one place, so a name of full length loses its last character.
        for (int i = 0; i < kFaceNameLength - 1 && face.Name[i] != 0; ++i) font.FaceName[i + 1] = face.Name[i];
      } else {
        for (int i = 0; i < kFaceNameLength && face.Name[i] != 0; ++i) font.FaceName[i] = face.Name[i];
      }
      for (const Style& style : kStyles) {
        // Guards the Items array, which holds exactly FaceCount entries.
        if (item >= fm->FaceCount) return false;
        FaceItem* it = &fm->Items[item++];
        it->Valid = 1;
        it->FaceIndex = j;
        memcpy(it->Widths, widths, sizeof(widths));
        font.Weight = style.weight;
        font.Italic = style.italic;
        IFIMETRICS* ifi = fm->IfiBlock != nullptr
                              ? reinterpret_cast<IFIMETRICS*>(fm->IfiBlock + (size_t)(item - 1) * kIfiStride)
                              : nullptr;
        it->Ifi = ifi;
        if (ifi != nullptr) FillIfiMetrics(ifi, &font, &scaled, &metrics, it->Widths, d);
      }
    }
  }
  return item == fm->FaceCount ? TRUE : FALSE;
}

// The name lies inside the item's IFIMETRICS, so the pointer lasts only until DisableDeviceFonts
// frees the block.
const WCHAR* FaceItemFamilyName(const FaceItem* item) {
  if (item == nullptr || item->Ifi == nullptr) return nullptr;
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const uint8_t*>(item->Ifi) + item->Ifi->dpwszFamilyName);
}

// The result is in font units; the callers in query.cpp apply the transform.
LONG GlyphWidth(const FaceItem* item, HGLYPH hg) {
  if (item == nullptr || item->Ifi == nullptr) return 0;
  // Handles of double-byte characters carry the lead byte above the low byte.
  if (hg & ~(HGLYPH)0xFF) return item->Ifi->fwdMaxCharInc;
  return item->Widths[hg];
}

LONG VectorLength(LONG x, LONG y) {
  if (x == 0) return y < 0 ? -y : y;
  if (y == 0) return x < 0 ? -x : x;
  // Squares are summed in 64 bits, since a LONG would overflow from 46341 upwards.
  const uint64_t v = (uint64_t)((int64_t)x * x) + (uint64_t)((int64_t)y * y);
  // The floating-point root is only a first guess. The two loops move it to the smallest whole
  // number whose square reaches v, so (3, 4) gives 5 and (1, 1) gives 2.
  uint64_t s = (uint64_t)std::sqrt((double)v);
  while (s * s < v) ++s;
  while (s > 0 && (s - 1) * (s - 1) >= v) --s;
  return (LONG)s;
}

// Uses code page 932 whatever the system's own code page is.
bool IsDoubleByteLead(BYTE b) { return IsDBCSLeadByteEx(932, b) != FALSE; }
