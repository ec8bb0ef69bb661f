// The printer's own faces: names and command codes, metrics, the widths of
// the proportional faces, the two printer-control faces and the sizes of the
// decoration fonts' Size codes.
#include "graphics/fonts/manager.h"

#include <array>
#include <cstring>

namespace {

// Starts from a zeroed record, so shorter strings end in zeros; a string that fills its array has
// no terminator.
constexpr FaceRecord Row(int16_t id, int16_t kind, const WCHAR* name, uint16_t faceClass, const char* horizontal,
                         const char* vertical) {
  FaceRecord r{};
  r.FaceId = id;
  r.Kind = kind;
  for (int i = 0; i < kFaceNameLength && name[i] != 0; ++i) r.Name[i] = name[i];
  r.Class = faceClass;
  for (int i = 0; i < kFaceCodeLength && horizontal[i] != 0; ++i) r.HorizontalCode[i] = horizontal[i];
  for (int i = 0; i < kFaceCodeLength && vertical[i] != 0; ++i) r.VerticalCode[i] = vertical[i];
  return r;
}

// h1 to h5 are leading, ascent, height, average width and maximum width. Only their ratio to the
// height matters to ScaleFaceMetrics, so each row may use its own unit.
constexpr FaceMetrics Metrics(int16_t id, int16_t resolution, uint8_t pitch, uint8_t charset, int16_t h1, int16_t h2,
                              int16_t h3, int16_t h4, int16_t h5, uint8_t last, int16_t doubleByte) {
  FaceMetrics m{};
  m.FaceId = id;
  m.Resolution = resolution;
  m.Pitch = pitch;
  // Family, weight and first character are the same in each row built here.
  m.Family = 0x20;
  m.CharSet = charset;
  m.Weight = 400;
  m.Leading = h1;
  m.Ascent = h2;
  m.Height = h3;
  m.AverageWidth = h4;
  m.MaxWidth = h5;
  m.FirstChar = 32;
  m.LastChar = last;
  m.DoubleByte = doubleByte;
  return m;
}

// Relative advances of the printable ASCII characters in the printer's
// proportional faces, in thousandths of the em; each face's table is this
// shape scaled so that "A" gets the face's own width.
constexpr uint16_t RelativeWidth(int c) {
  // The exceptions come first; letters and digits not named here fall through to the ranges below.
  switch (c) {
    case 'i':
    case 'j':
    case 'l':
    case '\'':
    case '|':
    case '.':
    case ',':
    case ':':
    case ';':
    case '!':
      return 250;
    case 'f':
    case 't':
    case 'r':
    case 'I':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '-':
    case '`':
    case '/':
    case '\\':
    case '"':
    case '*':
      return 350;
    case 'm':
    case 'w':
      return 800;
    case 'M':
    case 'W':
    case '%':
      return 880;
    case '@':
      return 950;
    case 'J':
      return 500;
    default:
      break;
  }
  if (c >= 'A' && c <= 'Z') return 680;
  if (c == '&') return 680;
  if (c >= 'a' && c <= 'z') return 550;
  if (c >= '0' && c <= '9') return 550;
  return 600;
}

// A proportional face's widths: the space and "A" as the printer has them,
// the other ASCII characters in proportion to "A", half-width kana at the
// face's average width; codes the face does not print stay 0.
constexpr WidthTable ProportionalWidths(int16_t id, uint16_t space, uint16_t letterA, uint16_t kana) {
  WidthTable t{};
  t.FaceId = id;
  for (int c = 0x21; c <= 0x7E; ++c) {
    // Rounds to the nearest unit by adding half of 680. In face 1, "i" is (250 * 152 + 340) / 680
    // = 56.
    uint32_t w = (RelativeWidth(c) * (uint32_t)letterA + RelativeWidth('A') / 2) / RelativeWidth('A');
    // A width of 0 would mean that the character is not printed, and MakeItemWidths would give it
    // the average, so 1 is the least.
    t.Widths[c] = (uint16_t)(w == 0 ? 1 : w);
  }
  // The loop starts behind the space, which has a width of its own.
  t.Widths[0x20] = space;
  t.Widths['A'] = letterA;
  // The single-byte katakana range of Shift-JIS.
  for (int c = 0xA1; c <= 0xDF; ++c) t.Widths[c] = kana;
  return t;
}

}  // namespace

// The ids tie a face to its rows in BuiltinMetricsTable and, for faces 1 to 6, in
// BuiltinWidthTable. Faces 15 to 19 switch code with the direction, while 20 to 29 keep one code
// for both. The row with id -1 ends the table and must stay last.
const FaceRecord BuiltinFaceTable[] = {
    Row(1, 1, WSTR("KOVA ｱｳﾄﾗｲﾝP"), kFaceOutline, "$=", "$="),
    Row(2, 1, WSTR("KOVA X20P"), kFaceBuiltin, "X20", "X20"),
    Row(3, 1, WSTR("KOVA X21P"), kFaceBuiltin, "X21", "X21"),
    Row(4, 1, WSTR("KOVA X22P"), kFaceBuiltin, "X22", "X22"),
    Row(5, 1, WSTR("KOVA X23P"), kFaceBuiltin, "X23", "X23"),
    Row(6, 1, WSTR("KOVA X24P"), kFaceBuiltin, "X24", "X24"),
    Row(7, 1, WSTR("KOVA ｱｳﾄﾗｲﾝ"), kFaceOutline, "$=", "$="),
    Row(8, 1, WSTR("KOVA X20"), kFaceBuiltin, "X20", "X20"),
    Row(9, 1, WSTR("KOVA X21"), kFaceBuiltin, "X21", "X21"),
    Row(10, 1, WSTR("KOVA X22"), kFaceBuiltin, "X22", "X22"),
    Row(11, 1, WSTR("KOVA X23"), kFaceBuiltin, "X23", "X23"),
    Row(12, 1, WSTR("KOVA X24"), kFaceBuiltin, "X24", "X24"),
    Row(13, 1, WSTR("KOVA OCR-A"), kFaceBuiltin, "OA", "OA"),
    Row(14, 1, WSTR("KOVA OCR-B"), kFaceBuiltin, "OB", "OB"),
    Row(15, 1, WSTR("KOVA 漢字 16"), kFaceBuiltin, "K8", "k8"),
    Row(16, 1, WSTR("KOVA 漢字 22"), kFaceBuiltin, "KA", "kA"),
    Row(17, 1, WSTR("KOVA 漢字 24"), kFaceBuiltin, "K9", "k9"),
    Row(18, 1, WSTR("KOVA 漢字 32"), kFaceBuiltin, "KB", "kB"),
    Row(19, 1, WSTR("KOVA 漢字 40"), kFaceBuiltin, "KD", "kD"),
    Row(20, 3, WSTR("KOVA 漢字(横書)16"), kFaceBuiltin, "K8", "K8"),
    Row(21, 3, WSTR("KOVA 漢字(横書)22"), kFaceBuiltin, "KA", "KA"),
    Row(22, 3, WSTR("KOVA 漢字(横書)24"), kFaceBuiltin, "K9", "K9"),
    Row(23, 3, WSTR("KOVA 漢字(横書)32"), kFaceBuiltin, "KB", "KB"),
    Row(24, 3, WSTR("KOVA 漢字(横書)40"), kFaceBuiltin, "KD", "KD"),
    Row(25, 3, WSTR("KOVA 漢字(縦書)16"), kFaceBuiltin, "k8", "k8"),
    Row(26, 3, WSTR("KOVA 漢字(縦書)22"), kFaceBuiltin, "kA", "kA"),
    Row(27, 3, WSTR("KOVA 漢字(縦書)24"), kFaceBuiltin, "k9", "k9"),
    Row(28, 3, WSTR("KOVA 漢字(縦書)32"), kFaceBuiltin, "kB", "kB"),
    Row(29, 3, WSTR("KOVA 漢字(縦書)40"), kFaceBuiltin, "kD", "kD"),
    Row(-1, 4, WSTR(""), 0, "", ""),
};

// Both faces have id 0 and no codes, so their class flags tell them apart. With that id,
// MakeFaceMetrics gives the default metrics and CopyWidthTable finds no widths.
const FaceRecord ControlFaceTable[] = {
    Row(0, 1, WSTR("KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)"), kFaceInline | kFaceControl, "", ""),
    Row(0, 1, WSTR("KOVA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)"), kFaceFromFile | kFaceControl, "", ""),
    Row(-1, 4, WSTR(""), 0, "", ""),
};

const FaceRecord DefaultFaceRecord = Row(0, 1, WSTR(""), 0, "", "");

// Resolution 0 fits every density. Faces 13 and 14 have one row for 200 dpi and one for 300 dpi
// instead. Faces 1 to 6 have pitch 2, which makes MakeItemWidths use their width tables. Rows are
// found by search, so their order is free except for the end row.
const FaceMetrics BuiltinMetricsTable[] = {
    Metrics(1, 0, 2, 128, 54, 192, 246, 150, 300, 0xDF, 0), Metrics(2, 0, 2, 128, 0, 7, 9, 5, 10, 0xDF, 0),
    Metrics(3, 0, 2, 128, 0, 13, 17, 10, 20, 0xDF, 0),      Metrics(4, 0, 2, 128, 2, 19, 22, 17, 34, 0xDF, 0),
    Metrics(5, 0, 2, 128, 1, 37, 47, 26, 52, 0xDF, 0),      Metrics(6, 0, 2, 128, 6, 34, 42, 26, 52, 0xDF, 0),
    Metrics(7, 0, 1, 128, 54, 192, 246, 162, 300, 0xDF, 0), Metrics(8, 0, 1, 128, 0, 7, 9, 5, 10, 0xDF, 0),
    Metrics(9, 0, 1, 128, 0, 13, 17, 17, 20, 0xDF, 0),      Metrics(10, 0, 1, 128, 2, 19, 22, 24, 34, 0xDF, 0),
    Metrics(11, 0, 1, 128, 1, 37, 47, 48, 52, 0xDF, 0),     Metrics(12, 0, 1, 128, 6, 34, 42, 48, 52, 0xDF, 0),
    Metrics(13, 200, 1, 0, 0, 21, 22, 15, 15, 0x5C, 0),     Metrics(13, 300, 1, 0, 0, 32, 33, 22, 22, 0x5C, 0),
    Metrics(14, 200, 1, 0, 0, 23, 24, 20, 20, 0x5C, 0),     Metrics(14, 300, 1, 0, 0, 35, 36, 30, 30, 0x5C, 0),
    Metrics(15, 0, 1, 128, 0, 14, 16, 8, 16, 0xDF, 1),      Metrics(20, 0, 1, 128, 0, 14, 16, 8, 16, 0xDF, 1),
    Metrics(25, 0, 1, 128, 0, 14, 16, 8, 16, 0xDF, 1),      Metrics(16, 0, 1, 128, 0, 22, 22, 11, 22, 0xDF, 1),
    Metrics(21, 0, 1, 128, 0, 22, 22, 11, 22, 0xDF, 1),     Metrics(26, 0, 1, 128, 0, 22, 22, 11, 22, 0xDF, 1),
    Metrics(17, 0, 1, 128, 1, 20, 23, 12, 24, 0xDF, 1),     Metrics(22, 0, 1, 128, 1, 20, 23, 12, 24, 0xDF, 1),
    Metrics(27, 0, 1, 128, 1, 20, 23, 12, 24, 0xDF, 1),     Metrics(18, 0, 1, 128, 1, 32, 32, 16, 32, 0xDF, 1),
    Metrics(23, 0, 1, 128, 1, 32, 32, 16, 32, 0xDF, 1),     Metrics(28, 0, 1, 128, 1, 32, 32, 16, 32, 0xDF, 1),
    Metrics(19, 0, 1, 128, 1, 40, 40, 20, 40, 0xDF, 1),     Metrics(24, 0, 1, 128, 1, 40, 40, 20, 40, 0xDF, 1),
    Metrics(29, 0, 1, 128, 1, 40, 40, 20, 40, 0xDF, 1),     Metrics(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
};

// Stands in for any face without a fitting row. It is fixed pitch with character set 128, and
// covers all single-byte codes, so FirstChar is lowered from 32 to 0.
const FaceMetrics DefaultFaceMetrics = [] {
  FaceMetrics m = Metrics(0, 0, 1, 128, 0, 33, 33, 22, 33, 0xFF, 1);
  m.FirstChar = 0;
  return m;
}();

// The last argument of each row repeats the average width of that face in BuiltinMetricsTable;
// change the two together, since MakeItemWidths divides by that average.
const WidthTable BuiltinWidthTable[] = {
    ProportionalWidths(1, 135, 152, 150),
    ProportionalWidths(2, 3, 5, 5),
    ProportionalWidths(3, 9, 11, 10),
    ProportionalWidths(4, 12, 18, 17),
    ProportionalWidths(5, 24, 30, 26),
    ProportionalWidths(6, 24, 32, 26),
    [] {
      // The end row has only zero widths, and CopyWidthTable hands it out for a face it does not
      // find.
      WidthTable end{};
      end.FaceId = -1;
      return end;
    }(),
};

// Each code is a single bit, but codes are compared whole, so a sum such as 3 matches no row. Code
// 0 ends the table and can never be looked up.
const DecorationSize DecorationSizeDots[] = {
    {1, 5, 9},      {2, 17, 17},    {4, 48, 48},     {8, 15, 22},   {16, 22, 33},   {32, 20, 24},
    {64, 30, 36},   {128, 16, 16},  {256, 24, 24},   {512, 22, 22}, {1024, 50, 50}, {2048, 44, 66},
    {4096, 60, 72}, {8192, 32, 32}, {16384, 40, 40}, {0, 0, 0},
};

// Always fills out. Face 13 at 300 dpi gets its second row; at 400 dpi neither row fits and the
// default is copied, with FaceId 0 instead of 13.
void MakeFaceMetrics(FaceMetrics* out, int faceId, int headDensity) {
  // Ids of 0 and below go straight to the default, which also keeps -1 apart from the end row.
  if (faceId > 0) {
    for (const FaceMetrics* row = BuiltinMetricsTable; row->FaceId != -1; ++row) {
      if (row->FaceId == faceId && (row->Resolution == 0 || row->Resolution == headDensity)) {
        *out = *row;
        return;
      }
    }
  }
  *out = DefaultFaceMetrics;
}

// The loop stops at the wanted row or at the end row, and either is copied. A caller can tell a
// missing table by FaceId -1.
void CopyWidthTable(WidthTable* out, int faceId) {
  const WidthTable* row = BuiltinWidthTable;
  while (row->FaceId != -1 && row->FaceId != faceId) ++row;
  *out = *row;
}

// On failure width and height keep their old values, so the result must be checked before they are
// used.
bool DecorationSizeFromCode(int code, int* width, int* height) {
  for (const DecorationSize* row = DecorationSizeDots; row->Code != 0; ++row) {
    if (row->Code == code) {
      *width = row->Width;
      *height = row->Height;
      return true;
    }
  }
  return false;
}
