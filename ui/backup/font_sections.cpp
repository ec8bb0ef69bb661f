// The font sections of the settings backup file: registered decoration fonts,
// registered barcode fonts with the settings of their barcode kind, and the
// two TrueType slots. The key names are those files have always used,
// misspellings included.
#include "settings/text.h"
#include "ui/backup/settings_file.h"
#include "platform/wide.h"

#include <cstring>
#include <iterator>

namespace {

// Writes or reads font records through one set of functions, with the mode argument choosing the
// direction. A list function handles its count section, then one numbered section per record. A
// barcode record takes its kind first, and that number picks the table of keys and byte offsets
// that AccessKindKeys applies to the kind block. On load the list functions also rebuild the
// record's name and kind, which have no keys of their own. The engine's current section and
// direction are shared state, so the entry functions set both before handling keys.
// ClampLoadedFont brings a record into range once reading is over.
const WCHAR kDecorationCountSection[] = WSTR("装飾ﾌｫﾝﾄ登録数");
const WCHAR kBarcodeCountSection[] = WSTR("ﾊﾞｰｺｰﾄﾞﾌｫﾝﾄ登録数");

// One key of a kind block: a 16-bit field, or a text field of textSize bytes.
struct KindKey {
  const char* key;
  // Byte position from the start of the kind block. Fields of one table must not overlap: a 16-bit
  // field at 12 makes 14 the next free offset.
  int offset;
  // Room in the block including the terminator; 0 marks a 16-bit field.
  int textSize;
};

// The Cipher text in front of it starts at 20 and has 16 bytes, so the Normal text begins at 36
// and runs to the end of the block.
constexpr int kNormalOffset = 36;
constexpr int kNormalSize = kBarcodeKindBlockSize - kNormalOffset;  // 2,954 bytes with the NUL

// Every kind begins with these; block bytes 4..9 are not stored.
const KindKey kCommonKeys[] = {{"BarcodeID", 0, 0}, {"Rotate", 2, 0}, {"Unit", 10, 0}};

// Handles the common keys, then the kind's own table. Results of the single keys are dropped, so
// one absent key does not keep the rest from being handled.
void AccessKindKeys(uint8_t* block, const KindKey* keys, size_t count) {
  for (const KindKey& k : kCommonKeys) {
    // The block is plain bytes, so a 16-bit field goes through a local copy instead of a cast
    // pointer, which would depend on alignment and break the aliasing rules.
    int16_t v;
    memcpy(&v, block + k.offset, sizeof v);
    IniShort(k.key, &v);
    memcpy(block + k.offset, &v, sizeof v);
  }
  for (size_t i = 0; i < count; ++i) {
    const KindKey& k = keys[i];
    if (k.textSize > 0) {
      // A text is handled in place; textSize is the bound that keeps it from running into the next
      // field.
      IniString(k.key, reinterpret_cast<char*>(block + k.offset), k.textSize);
      continue;
    }
    int16_t v;
    memcpy(&v, block + k.offset, sizeof v);
    IniShort(k.key, &v);
    memcpy(block + k.offset, &v, sizeof v);
  }
}

// Takes the element count from the array type, so a key added to a table is picked up without a
// number to keep in step.
template <size_t N>
void AccessKindKeys(uint8_t* block, const KindKey (&keys)[N]) {
  AccessKindKeys(block, keys, N);
}

bool DecorationField(const char* key, int16_t* field) { return IniShort(key, field); }

}  // namespace

void AccessGuideBarcodeKeys(uint8_t* block) {
  static const KindKey keys[] = {{"Expand", 12, 0}, {"Height", 14, 0}, {"Guide", 16, 0}};
  AccessKindKeys(block, keys);
}

void AccessLinearBarcodeKeys(uint8_t* block) {
  static const KindKey keys[] = {{"Expand", 12, 0}, {"Height", 14, 0}};
  AccessKindKeys(block, keys);
}

void AccessUcc128Keys(uint8_t* block) {
  static const KindKey keys[] = {{"Expand", 12, 0}, {"Height", 14, 0}, {"CommentChar", 16, 0}};
  AccessKindKeys(block, keys);
}

void AccessRatioBarcodeKeys(uint8_t* block) {
  static const KindKey keys[] = {{"Expand", 12, 0},      {"Height", 14, 0},      {"Ratio", 16, 0},
                                 {"NarrowSpace", 18, 0}, {"WideSpace", 20, 0},   {"NarrowBar", 22, 0},
                                 {"WideBar", 24, 0},     {"CharacterGap", 26, 0}};
  AccessKindKeys(block, keys);
}

void AccessPostalBarcodeKeys(uint8_t* block) {
  // The text takes bytes 14 to 20: seven with its terminator.
  static const KindKey keys[] = {{"ZipSize", 12, 0}, {"ZipCode", 14, 7}};
  AccessKindKeys(block, keys);
}

void AccessQrKeys(uint8_t* block) {
  static const KindKey keys[] = {{"ErrCollectLebel", 12, 0}, {"CellSize", 14, 0},   {"EstablishMode", 16, 0},
                                 {"ConnectMode", 18, 0},     {"ConnectNum", 20, 0}, {"ConnectCur", 22, 0},
                                 {"ConnectParity", 24, 0},   {"DataMode", 26, 0}};
  AccessKindKeys(block, keys);
}

void AccessPdf417Keys(uint8_t* block) {
  static const KindKey keys[] = {{"ModuleWidth", 12, 0}, {"ModuleHeight", 14, 0},  {"SecurityLevel", 16, 0},
                                 {"CodeWordNum", 18, 0}, {"SymbolLineNum", 20, 0}, {"CodeType", 22, 0}};
  AccessKindKeys(block, keys);
}

void AccessMatrixKeys(uint8_t* block) {
  static const KindKey keys[] = {
      {"SecurityLevel", 12, 0}, {"MatrixSize", 14, 0}, {"CellWidth", 16, 0}, {"CellHeight", 18, 0}};
  AccessKindKeys(block, keys);
}

void AccessMaxiCodeKeys(uint8_t* block) {
  // ZipCode stands at 20 with nine bytes here, but at 14 with seven in the postal table, so the
  // same key name does not mean the same place.
  static const KindKey keys[] = {
      {"CodeType", 12, 0}, {"ServiceCode", 14, 0}, {"CountryCode", 16, 0}, {"ZipSize", 18, 0}, {"ZipCode", 20, 9}};
  AccessKindKeys(block, keys);
}

void AccessEccKeys(uint8_t* block) {
  static const KindKey keys[] = {{"Width", 12, 0}, {"height", 14, 0}, {"Line", 16, 0}, {"Linesu", 18, 0}};
  AccessKindKeys(block, keys);
}

void AccessMicroPdf417Keys(uint8_t* block) {
  static const KindKey keys[] = {{"ModuleWidth", 12, 0},
                                 {"ModuleHeight", 14, 0},
                                 {"ColsWordNum", 16, 0},
                                 {"RowsLineNum", 18, 0},
                                 {"BynalyType", 20, 0}};
  AccessKindKeys(block, keys);
}

void AccessRssKeys(uint8_t* block) {
  static const KindKey keys[] = {{"Expand", 12, 0}, {"Height", 14, 0}, {"Segment", 16, 0}, {"BarType", 18, 0}};
  AccessKindKeys(block, keys);
}

void AccessSqrKeys(uint8_t* block) {
  static const KindKey keys[] = {{"ErrCollectLebel", 12, 0}, {"CellSize", 14, 0},
                                 {"EstablishMode", 16, 0},   {"DataMode", 18, 0},
                                 {"Cipher", 20, 16},         {"Normal", kNormalOffset, kNormalSize}};
  AccessKindKeys(block, keys);
}

// Maps the kind number to its key table. Kinds that share a table share a block layout, so a kind
// may join a case only if its fields sit at the same offsets. The result tells whether the kind
// has keys at all.
bool AccessBarcodeKindKeys(uint8_t* block, int kind) {
  switch (kind) {
    case 100:
    case 300:
    case 400:
      AccessGuideBarcodeKeys(block);
      return true;
    case 200:
    case 600:
    case 700:
    case 2200:
    case 2300:
      AccessLinearBarcodeKeys(block);
      return true;
    case 800:
      AccessUcc128Keys(block);
      return true;
    case 500:
    case 900:
    case 1000:
    case 1100:
    case 1200:
      AccessRatioBarcodeKeys(block);
      return true;
    case 1300:
      AccessPostalBarcodeKeys(block);
      return true;
    case 1400:
    case 1500:
    case 1600:
      AccessQrKeys(block);
      return true;
    case 1700:
      AccessPdf417Keys(block);
      return true;
    case 1800:
      AccessMatrixKeys(block);
      return true;
    case 1900:
      AccessMaxiCodeKeys(block);
      return true;
    case 2000:
      AccessEccKeys(block);
      return true;
    case 2100:
      AccessMicroPdf417Keys(block);
      return true;
    case 2500:
      AccessRssKeys(block);
      return true;
    case 2700:
      AccessSqrKeys(block);
      return true;
    default:
      // A kind without keys keeps whatever its block holds.
      return false;
  }
}

bool AccessDecorationFontEntry(FontRecord* record, int mode, int index, bool trueType) {
  DecorationFontFields& f = record->Deco;
  // Twelve letters of "TrueTypeFont", up to eleven characters for an int and the terminator make
  // 24.
  WCHAR section[24];
  FormatStringNW(section, std::size(section), trueType ? WSTR("TrueTypeFont%02d") : WSTR("DECOFONT%02d"), index);
  SetIniSection(section);
  SetIniDirection(mode);
  // Emptying the section first keeps keys of an earlier save from surviving beside the new ones.
  // It must follow the two calls above, which decide what is deleted.
  if (mode == kSettingsFileSave) IniDeleteSection();
  // The first key that cannot be handled ends the entry: later fields keep their values.
  if (!IniWideString("DecoFontName", f.DecoFontName, (int)std::size(f.DecoFontName))) return false;
  // A TrueType slot stores the name and seven numbers; the size, spacing and style keys belong to
  // DECOFONT sections.
  if (trueType) {
    struct {
      const char* key;
      int16_t* field;
    } const keys[] = {{"Decorate", &f.Decorate},        {"Range", &f.Range},         {"Mode", &f.Mode},
                      {"PrintNum", &f.PrintNum},        {"Incriment", &f.Incriment}, {"ActivateData", &f.ActivateData},
                      {"NegativeData", &f.NegativeData}};
    for (const auto& k : keys) {
      if (!DecorationField(k.key, k.field)) return false;
    }
    return true;
  }
  if (!IniWideString("ResiFontName", f.ResiFontName, (int)std::size(f.ResiFontName))) return false;
  struct {
    const char* key;
    int16_t* field;
  } const keys[] = {{"Decorate", &f.Decorate},
                    {"Size", &f.Size},
                    {"SizeX", &f.SizeX},
                    {"SizeY", &f.SizeY},
                    {"ExpandX", &f.ExpandX},
                    {"ExpandY", &f.ExpandY},
                    {"Unit", &f.Unit},
                    {"Pitch", &f.Pitch},
                    {"Rotate", &f.Rotate},
                    {"ColorRevolution", &f.ColorRevolution},
                    {"Smoothing", &f.Smoothing},
                    {"Bold", &f.Bold},
                    {"OutlineStyle", &f.OutlineStyle},
                    {"Range", &f.Range},
                    {"Mode", &f.Mode},
                    {"PrintNum", &f.PrintNum},
                    {"Incriment", &f.Incriment},
                    {"ActivateData", &f.ActivateData},
                    {"NegativeData", &f.NegativeData}};
  for (const auto& k : keys) {
    if (!DecorationField(k.key, k.field)) return false;
  }
  return true;
}

bool AccessDecorationFontSections(FontRecord* fonts, int16_t* count, int mode) {
  SetIniSection(kDecorationCountSection);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) IniDeleteSection();
  // On load this number comes from the file, so the next line holds it to 0..kFontArrayRecords
  // before it bounds the loop: -3 gives no entries at all.
  IniShort("DecoFontNum", count);
  *count = (int16_t)(*count > kFontArrayRecords ? kFontArrayRecords : *count < 0 ? 0 : *count);
  for (int i = 0; i < *count; ++i) {
    // The result is not used: an entry that ended early keeps the fields it got, and the loop goes
    // on with the next one.
    AccessDecorationFontEntry(&fonts[i], mode, i, false);
    if (mode == kSettingsFileLoad) {
      // The copy takes sizeof RecordName bytes, so the font name field must be at least that
      // large.
      memcpy(fonts[i].RecordName, fonts[i].Deco.DecoFontName, sizeof fonts[i].RecordName);
      fonts[i].Kind = kFontKindDecoration;
    }
  }
  return true;
}

// The slots have no count section; the caller's count must match the array it passes.
bool AccessTrueTypeFontSections(FontRecord* slots, int count, int mode) {
  SetIniDirection(mode);
  for (int i = 0; i < count; ++i) {
    AccessDecorationFontEntry(&slots[i], mode, i, true);
    if (mode == kSettingsFileLoad) {
      memcpy(slots[i].RecordName, slots[i].Deco.DecoFontName, sizeof slots[i].RecordName);
      slots[i].Kind = kFontKindTrueType;
    }
  }
  return true;
}

bool AccessBarcodeFontEntry(FontRecord* record, int mode, int index) {
  BarcodeFontFields& f = record->Bar;
  WCHAR section[24];
  FormatStringNW(section, std::size(section), WSTR("BARFONT%02d"), index);
  SetIniSection(section);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) IniDeleteSection();
  // Every key is handled whatever the others gave.
  IniWideString("BarFontName", f.BarFontName, (int)std::size(f.BarFontName));
  // IniShort works on a signed field, so the unsigned category makes a round trip through one:
  // 65,535 passes as -1 and comes back as 65,535.
  int16_t category = (int16_t)f.FontCategory;
  IniShort("FontCategory", &category);
  f.FontCategory = (uint16_t)category;
  // Must come before the kind block is handled: on load this key decides which table is applied to
  // the block.
  IniShort("BarcodeKind", &f.BarcodeKind);
  IniShort("Range", &f.Range);
  IniShort("Mode", &f.Mode);
  IniShort("PrintNum", &f.PrintNum);
  IniShort("Incriment", &f.Incriment);
  IniShort("ActiveData", &f.ActiveData);
  IniShort("NegativeData", &f.NegativeData);
  AccessBarcodeKindKeys(f.KindBlock, f.BarcodeKind);
  return true;
}

bool AccessBarcodeFontSections(FontRecord* fonts, int16_t* count, int mode) {
  SetIniSection(kBarcodeCountSection);
  SetIniDirection(mode);
  // Clears the count section alone; the BARFONT sections are cleared one by one as their entries
  // are written.
  if (mode == kSettingsFileSave) IniDeleteSection();
  IniShort("BarFontNum", count);
  *count = (int16_t)(*count > kFontArrayRecords ? kFontArrayRecords : *count < 0 ? 0 : *count);
  for (int i = 0; i < *count; ++i) {
    AccessBarcodeFontEntry(&fonts[i], mode, i);
    if (mode == kSettingsFileLoad) {
      memcpy(fonts[i].RecordName, fonts[i].Bar.BarFontName, sizeof fonts[i].RecordName);
      fonts[i].Kind = kFontKindBarcode;
    }
  }
  return true;
}

// Works on one record whether or not the file filled it. Records of a kind other than barcode, the
// TrueType slots among them, go through the decoration branch.
void ClampLoadedFont(FontRecord* record) {
  record->RecordName[std::size(record->RecordName) - 1] = 0;
  if (record->Kind == kFontKindBarcode) {
    BarcodeFontFields& f = record->Bar;
    f.BarFontName[std::size(f.BarFontName) - 1] = 0;
    // The barcode writer reads the texts of the block up to their NUL.
    f.KindBlock[kBarcodeKindBlockSize - 1] = 0;
    int16_t unit;
    // Offset 10 is the common "Unit" field of every kind block; values outside 0..2 fall back to
    // 0.
    memcpy(&unit, f.KindBlock + 10, sizeof unit);
    if (unit < 0 || unit > 2) unit = 0;
    memcpy(f.KindBlock + 10, &unit, sizeof unit);
    return;
  }
  DecorationFontFields& f = record->Deco;
  f.DecoFontName[std::size(f.DecoFontName) - 1] = 0;
  f.ResiFontName[std::size(f.ResiFontName) - 1] = 0;
  if (f.Unit < 0 || f.Unit > 2) f.Unit = 0;
}
