// Constant tables of the model: model row, resolution, label limits, default
// paper, colour and halftone defaults, and the option code tables; plus the
// lookups over the option tables.
#include "settings/devmode.h"
#include "settings/tables.h"

#include "platform/wide.h"

#include <cstring>

// Supplies the model's fixed data and translates stored option values into short code strings.
// FindChoice scans a table up to its kChoiceEnd row and returns an index, and GetChoiceCode copies
// the code at that index; FindNamedChoice and GetNamedChoiceCode do the same for the darkness
// range table. A value that is not found falls back to row 0, so the first row of each option
// table doubles as its default. The tables are constant and shared, and the lookups keep no state,
// so they can be called in any order.
const DriverModelRow DriverModelTable[] = {
    {WSTR("KOVA QZ907R"), 305, 0, 1, 0},
    {WSTR(""), 0, 0, 0, 0},
};

// 305 dots per inch divided by 25.4 is 12 dots per millimetre, the figure in the name. The getters
// below read this row alone.
const ResolutionRow ResolutionTable[] = {
    {WSTR("305dpi( 12本/mm)"), 305, 305, 432},
};

// In field order: minimum width and length, then maximum width and length. The largest width,
// 1040, equals the printable width of the default paper.
const LabelSizeLimitsRow LabelSizeLimits = {10, 10, 1040, 3000};

// The lengths are in tenths of a millimetre: 1780 is the 178 mm in the name, and adding the gap of
// 30 gives the label height of 1810. Values are matched to PaperEntry by position, so the reserved
// zeros have to stay.
const PaperEntry DefaultPaperTable[] = {
    {
        WSTR("標準ラベル 108 x 178 mm"),
        1,     // PaperKind
        4,     // Thickness
        1110,  // LabelWidth
        1810,  // LabelHeight
        30,    // GapSize
        30,    // EyeMarkSize
        0,     // Unit
        15,    // PrintableLeft
        0,     // PrintableTop
        1040,  // PrintableWidth
        1780,  // PrintableHeight
        0,     // reserved
        1,     // PaperKind2
        4,     // Thickness2
        0,     // reserved
        0,     // UserDef
    },
};

const WCHAR FreeSizePaperName[] = WSTR("フリーサイズ");

// The neutral GDI setting: a gamma of 10000 means 1.0, and the zeros ask for no shift in contrast,
// brightness, colour or tint. caSize must equal the structure's size, 24.
const COLORADJUSTMENT DefaultColorAdjustment = {
    24,     // caSize
    0,      // caFlags
    0,      // caIlluminantIndex
    10000,  // caRedGamma
    10000,  // caGreenGamma
    10000,  // caBlueGamma
    0,      // caReferenceBlack
    10000,  // caReferenceWhite
    0,      // caContrast
    0,      // caBrightness
    0,      // caColorfulness
    0,      // caRedGreenTint
};

// The chromaticities and gammas are fixed-point numbers with four decimals, so 6810 stands for
// 0.6810 and a gamma of 10000 for 1.0.
const DEVHTINFO DefaultHalftoneInfo = {
    2,  // HTFlags
    7,  // HTPatternSize
    0,  // DevPelsDPI
    {
        {6810, 3050, 0},      // Red
        {2260, 6550, 0},      // Green
        {1810, 500, 0},       // Blue
        {2000, 2450, 65534},  // Cyan
        {5210, 2100, 0},      // Magenta
        {4750, 5100, 0},      // Yellow
        {3324, 3474, 10000},  // AlignmentWhite
        10000,
        10000,
        10000,  // RedGamma, GreenGamma, BlueGamma
        1422,
        952,  // MagentaInCyanDye, YellowInCyanDye
        787,
        495,  // CyanInMagentaDye, YellowInMagentaDye
        324,
        248,  // CyanInYellowDye, MagentaInYellowDye
    },
};

namespace {

// A one-byte pattern, used with type 1 in HalftoneTable.
const uint8_t kThresholdPattern[1] = {128};

// 64 bytes, eight to a line, used with type 3. The table row carries no length, so an array of
// another size must not be given that type.
const uint8_t kMatrixPattern1[64] = {
    104, 88,  96,  120, 148, 164, 156, 132,  //
    32,  24,  16,  72,  220, 228, 236, 180,  //
    40,  1,   8,   80,  212, 252, 244, 172,  //
    64,  48,  56,  112, 188, 204, 196, 140,  //
    144, 160, 152, 128, 108, 92,  100, 124,  //
    216, 224, 232, 176, 36,  28,  20,  76,   //
    208, 248, 240, 168, 44,  4,   12,  84,   //
    184, 200, 192, 136, 68,  52,  60,  116,  //
};

// Has the same 64-byte shape as the pattern above and therefore shares its type number.
const uint8_t kMatrixPattern2[64] = {
    64,  128, 96,  160, 72,  136, 104, 168,  //
    192, 1,   224, 32,  200, 8,   232, 40,   //
    112, 176, 80,  144, 120, 184, 88,  152,  //
    240, 48,  208, 16,  248, 56,  216, 24,   //
    76,  140, 108, 172, 68,  132, 100, 164,  //
    204, 12,  236, 44,  196, 4,   228, 36,   //
    124, 188, 92,  156, 116, 180, 84,  148,  //
    252, 60,  220, 28,  244, 52,  212, 20,   //
};

// Row bytes for gray levels 8g .. 8g + 7, one group of eight per g.
const uint8_t kGroupPattern[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00,  //
    0x00, 0x40, 0x00, 0x04, 0x00, 0x40, 0x00, 0x04,  //
    0x00, 0x8a, 0x00, 0x54, 0x00, 0x8a, 0x00, 0x54,  //
    0x00, 0x6d, 0x00, 0x55, 0x00, 0xd6, 0x00, 0xaa,  //
    0x00, 0x6d, 0x00, 0x77, 0x00, 0xd6, 0x00, 0xdd,  //
    0x00, 0x6d, 0x00, 0xdd, 0x00, 0x6b, 0x00, 0xdd,  //
    0x00, 0x77, 0x00, 0xdd, 0x00, 0x77, 0x00, 0xdd,  //
    0x33, 0x8c, 0x33, 0xc8, 0x33, 0x8c, 0x33, 0xc8,  //
    0x00, 0x6f, 0x00, 0xff, 0x00, 0xf6, 0x00, 0xff,  //
    0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff,  //
    0x80, 0xff, 0x00, 0xff, 0x08, 0xff, 0x00, 0xff,  //
    0x88, 0xff, 0x00, 0xff, 0x22, 0xff, 0x00, 0xff,  //
    0x88, 0xff, 0x10, 0xff, 0x22, 0xff, 0x01, 0xff,  //
    0x55, 0x77, 0x55, 0xdd, 0x55, 0x77, 0x55, 0xdd,  //
    0x2a, 0xff, 0xa2, 0xff, 0x8a, 0xff, 0xa8, 0xff,  //
    0xcb, 0xf9, 0x2f, 0xe5, 0xbc, 0x9f, 0xf2, 0x5e,  //
    0x2a, 0xff, 0xa2, 0xff, 0x8a, 0xff, 0xa8, 0xff,  //
    0x2a, 0xff, 0xaa, 0xff, 0xa2, 0xff, 0xaa, 0xff,  //
    0xbb, 0x77, 0xdd, 0xee, 0xbb, 0x77, 0xdd, 0xee,  //
    0xaa, 0xff, 0xaa, 0xff, 0xaa, 0xff, 0xaa, 0xff,  //
    0xf3, 0x7e, 0xcb, 0xf9, 0x3f, 0xe7, 0x6c, 0x9f,  //
    0xf9, 0x3f, 0xe7, 0xfc, 0x9f, 0xf3, 0x7e, 0xcf,  //
    0xf9, 0x3f, 0xf7, 0xfc, 0x9f, 0xf3, 0x7f, 0xcf,  //
    0xef, 0xfd, 0xaf, 0x77, 0xfe, 0xdf, 0xfa, 0x77,  //
    0xef, 0xfd, 0xbf, 0xe7, 0xfe, 0xdf, 0xfb, 0x7e,  //
    0xef, 0xfd, 0xbf, 0xf7, 0xfe, 0xdf, 0xfb, 0x7f,  //
    0xbf, 0xdf, 0xfb, 0xfd, 0xbf, 0xdf, 0xfb, 0xfd,  //
    0xf7, 0xff, 0x7f, 0xef, 0xfd, 0xff, 0xdf, 0xfe,  //
    0xbf, 0xff, 0xfb, 0xff, 0xbf, 0xff, 0xfb, 0xff,  //
    0xff, 0xef, 0xdf, 0xff, 0xff, 0xfe, 0xfd, 0xff,  //
    0xff, 0xff, 0xdf, 0xff, 0xff, 0xff, 0xfd, 0xff,  //
};

}  // namespace

// Pattern B never takes part in dithering; rows that keep two matrices carry
// the dithering matrix in both places.
const HalftoneRow HalftoneTable[5] = {
    {kThresholdPattern, 1, kThresholdPattern, 1},
    {kMatrixPattern1, 3, kMatrixPattern1, 3},
    {kMatrixPattern2, 3, kMatrixPattern2, 3},
    {kGroupPattern, 2, kGroupPattern, 2},
    {nullptr, 0, nullptr, 0},
};

// The value is an index and not the speed itself: 1 gives "3" and 8 gives "10". The row for 255
// gives a single blank, which is still a one-character code and not an empty string.
const ChoiceEntry SpeedTable[] = {
    {2936, 1, "3"}, {2937, 2, "4"}, {2938, 3, "5"},  {2939, 4, "6"},   {2940, 5, "7"},
    {2941, 6, "8"}, {2942, 7, "9"}, {2943, 8, "10"}, {2011, 255, " "}, {0, kChoiceEnd, ""},
};

// Unlike the speed and range tables this one has no row for 255, so looking up 255 here falls back
// to row 0 and gives "1".
const ChoiceEntry DarknessLevelTable[] = {
    {2006, 1, "1"}, {2007, 2, "2"}, {2008, 3, "3"}, {2009, 4, "4"}, {2010, 5, "5"}, {0, kChoiceEnd, ""},
};

// For 0 to 5 the value equals the row index, but 255 sits at index 6, so a value must go through
// FindNamedChoice and not be used as an index.
const NamedChoiceEntry DarknessRangeTable[] = {
    {WSTR("A"), 0, "A"},
    {WSTR("B"), 1, "B"},
    {WSTR("C"), 2, "C"},
    {WSTR("D"), 3, "D"},
    {WSTR("E"), 4, "E"},
    {WSTR("F"), 5, "F"},
    {WSTR("プリンタ設定に従う"), 255, " "},
    {WSTR(""), kChoiceEnd, ""},
};

// The status protocols of the printer connection, in the order the
// operation-mode page lists them; the value is what "PRO" stores.
const NamedChoiceEntry ProtocolTable[] = {
    {WSTR("Status5 BCC OFF"), kStatusProtocolStatus5, "0"},
    {WSTR("Status5 BCC ON"), kStatusProtocolStatus5Bcc, "1"},
    {WSTR("Status4"), kStatusProtocolDefault, "2"},
    {WSTR(""), kChoiceEnd, ""},
};

// Two names, the same number as the slots[2] arrays of the TrueType functions. The size is
// repeated in settings.h, so a further name means changing both.
const WCHAR* const TrueTypeDefaultTable[2] = {WSTR("CG Times"), WSTR("CG Triumvirate")};

// This and the next two getters use row 0 directly; a second row in ResolutionTable would have no
// effect on them.
int GetResolutionX() { return ResolutionTable[0].XDpi; }
int GetResolutionY() { return ResolutionTable[0].YDpi; }
int GetAspectXY() { return ResolutionTable[0].AspectXY; }
WORD GetDriverVersion() { return kDriverVersion; }

// "Private DevMode" is one value, never read in chunks.
int GetPrivateDevModeChunkSize() { return -1; }

// Returns 0 for a null table and for a value that is not found, as well as for a match in the
// first row, so the result cannot tell a caller whether the value exists.
int FindChoice(const ChoiceEntry* table, int value) {
  if (table == nullptr) return 0;
  // There is no length to stop at; the loop relies on the kChoiceEnd row.
  for (int i = 0; table[i].Value != kChoiceEnd; ++i) {
    // Compares the low 16 bits as a signed number, so 0x100FF matches the row for 255.
    if (table[i].Value == (int16_t)value) return i;
  }
  return 0;
}

void GetChoiceCode(const ChoiceEntry* table, int value, char* out) {
  // Returns without writing to out, not even a terminator.
  if (table == nullptr || out == nullptr || value < 0) return;
  // An unknown value takes the code of row 0: 99 in SpeedTable gives "3".
  const char* code = table[FindChoice(table, value)].Code;
  // Reads at most nine characters, so the search stays inside Code even if a row filled all ten.
  // With the terminator, out needs up to ten bytes.
  size_t n = strnlen(code, sizeof(table->Code) - 1);
  memcpy(out, code, n);
  out[n] = 0;
}

// Same search and same fallback as FindChoice, fixed to DarknessRangeTable because its rows have
// another type. An unknown value such as 7 yields index 0, the row for "A".
int FindNamedChoice(int value) {
  for (int i = 0; DarknessRangeTable[i].Value != kChoiceEnd; ++i) {
    if (DarknessRangeTable[i].Value == (int16_t)value) return i;
  }
  return 0;
}

void GetNamedChoiceCode(const void* ignored, int value, char* out) {
  // Tests bit 15, the sign once the value is narrowed to 16 bits. So 0x8000 is refused although it
  // is positive as an int, where GetChoiceCode would go on and search. As there, out is left
  // unwritten.
  if (out == nullptr || (value & 0x8000) != 0) return;
  const char* code = DarknessRangeTable[FindNamedChoice(value)].Code;
  // Same bound of nine characters, so out needs up to ten bytes here as well.
  size_t n = strnlen(code, sizeof(DarknessRangeTable[0].Code) - 1);
  memcpy(out, code, n);
  out[n] = 0;
}
