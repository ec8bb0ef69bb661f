// The font directory: one packed block per PDEV with a face record and its
// sub-records for every face the driver offers (built-in faces, registered
// decoration and barcode fonts, download fonts, printer-control faces), and a
// second small one for the two TrueType slots. Rebuilt from the printer data
// at every DrvEnablePDEV; nothing of it is stored.
#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/font_records.h"
#include "settings/owned.h"
#include "settings/papers.h"
#include "settings/printer_data.h"
#include "settings/text.h"

#include <cstring>
#include <iterator>

namespace {

// Builds, searches and frees the in-memory table of device faces of one printer.
// BuildFontDirectory loads the registered fonts into temporary arrays, sizes the block, lets an
// EntryWriter append the faces in a fixed order and frees the arrays. A block holds a header, one
// 8-byte offset per slot and then the entries; an entry is a FaceRecord followed by its
// sub-records, whose offsets count from the entry's start. The GetFace functions copy records out
// by face index, and FindFaceByName supplies that index. The state sits in the FontManager, so
// lookups need a successful build before them.
constexpr uint64_t kDirectoryHeaderSize = sizeof(FontDirectory);
constexpr uint32_t kTrueTypeSlots = 2;
constexpr uint64_t kTrueTypeDirectorySize =
    kDirectoryHeaderSize + 8 * kTrueTypeSlots + kTrueTypeSlots * kTrueTypeEntrySize;
// Stops compilation when a change to the header or to a record alters the size of this fixed block
// of two slots.
static_assert(kTrueTypeDirectorySize == 390);
// The most codes a download font's chunks can hold (a positive 16-bit chunk
// count of 4,000 codes each); a larger count can never be read in full.
constexpr uint32_t kMaxDownloadCodes = 32767u * kStoredFontCodesPerChunk;

uint8_t* Bytes(FontDirectory* dir) { return reinterpret_cast<uint8_t*>(dir); }
const uint8_t* Bytes(const FontDirectory* dir) { return reinterpret_cast<const uint8_t*>(dir); }

// Copying with memcpy makes the read independent of alignment. The index must already be checked
// against Count, as FindFaceEntry does.
uint64_t EntryOffset(const FontDirectory* dir, uint32_t i) {
  uint64_t offset;
  memcpy(&offset, Bytes(dir) + kDirectoryHeaderSize + 8 * (uint64_t)i, sizeof(offset));
  return offset;
}

// GPTR gives zeroed memory, so a slot that is not filled holds offset 0, which FindFaceEntry
// rejects because it points into the header. The size test matters where SIZE_T has 32 bits: a
// larger size would be cut down to a small allocation.
FontDirectory* AllocDirectory(uint32_t slots, uint64_t size) {
  if (size > (uint64_t)(SIZE_T)-1) return nullptr;
  FontDirectory* dir = static_cast<FontDirectory*>(GlobalAlloc(GPTR, (SIZE_T)size));
  if (dir == nullptr) return nullptr;
  dir->Count = (uint16_t)slots;
  dir->TotalSize = size;
  return dir;
}

// Adds entries one after another into a directory sized in advance.
struct EntryWriter {
  FontDirectory* dir;
  uint32_t slots;
  uint32_t added;
  uint64_t next;  // where the next entry goes
};

// Entries begin right after the offset table; for 2 slots that is 16 bytes past the header. The
// slot count must be the one the block was sized with, or the entries would overlap the offsets or
// run out of room.
void StartWriter(EntryWriter* w, FontDirectory* dir, uint32_t slots) {
  w->dir = dir;
  w->slots = slots;
  w->added = 0;
  w->next = kDirectoryHeaderSize + 8 * (uint64_t)slots;
}

// The sub-records of one entry; NULL ones are absent.
struct EntryParts {
  // These pointers are borrowed. AddEntry copies what they point to, so the caller's local
  // variables are enough.
  const FaceMetrics* metrics = nullptr;
  const WidthTable* widths = nullptr;
  const TextOptionRecord* options = nullptr;
  const BarcodeFaceRecord* barcode = nullptr;
  const SerialNumberRecord* serial = nullptr;
  const CodeListEntry* codes = nullptr;
  uint32_t codeCount = 0;
};

// Writes one entry; FALSE when no slot is left, the block has no room or the
// entry does not come out at the size its kind has.
bool AddEntry(EntryWriter* w, const FaceRecord& face, const EntryParts& parts, uint64_t expectedSize) {
  if (w->added >= w->slots) return false;
  FaceRecord record = face;
  // The face may be a copy of a table row, so whatever offsets it carries are cleared first. 0 can
  // mean absent because the FaceRecord itself occupies the start of the entry.
  record.MetricsOffset = record.OptionOffset = record.BarcodeOffset = 0;
  record.SerialOffset = record.WidthsOffset = record.CodeListOffset = 0;
  uint64_t size = sizeof(FaceRecord);
  // The offsets of the present sub-records, in their fixed order.
  auto place = [&size](const void* part, uint64_t partSize) -> uint64_t {
    if (part == nullptr) return 0;
    const uint64_t offset = size;
    size += partSize;
    return offset;
  };
  record.MetricsOffset = place(parts.metrics, sizeof(FaceMetrics));
  record.WidthsOffset = place(parts.widths, sizeof(WidthTable));
  record.OptionOffset = place(parts.options, sizeof(TextOptionRecord));
  record.BarcodeOffset = place(parts.barcode, sizeof(BarcodeFaceRecord));
  record.SerialOffset = place(parts.serial, sizeof(SerialNumberRecord));
  // A font without codes passes NULL and 0 and keeps offset 0, so GetFaceCodePointer fails for it.
  if (parts.codes != nullptr || parts.codeCount > 0) {
    record.CodeListOffset = size;
    size += (uint64_t)parts.codeCount * sizeof(CodeListEntry);
  }
  record.EntrySize = size;
  // The expected size is what SizeFontDirectory reserved for this kind of entry. A mismatch means
  // that the parts handed in and the plan no longer agree.
  if (size != expectedSize) return false;
  // Subtracting from TotalSize instead of adding to next avoids wrap-around. With 390 bytes in
  // total and next at 380, an entry of 20 bytes is refused because 10 are left.
  if (w->next > w->dir->TotalSize || size > w->dir->TotalSize - w->next) return false;

  uint8_t* entry = Bytes(w->dir) + w->next;
  memcpy(entry, &record, sizeof(record));
  if (parts.metrics != nullptr) memcpy(entry + record.MetricsOffset, parts.metrics, sizeof(FaceMetrics));
  if (parts.widths != nullptr) memcpy(entry + record.WidthsOffset, parts.widths, sizeof(WidthTable));
  if (parts.options != nullptr) memcpy(entry + record.OptionOffset, parts.options, sizeof(TextOptionRecord));
  if (parts.barcode != nullptr) memcpy(entry + record.BarcodeOffset, parts.barcode, sizeof(BarcodeFaceRecord));
  if (parts.serial != nullptr) memcpy(entry + record.SerialOffset, parts.serial, sizeof(SerialNumberRecord));
  if (parts.codeCount > 0) {
    memcpy(entry + record.CodeListOffset, parts.codes, (size_t)parts.codeCount * sizeof(CodeListEntry));
  }
  // The slot number becomes the face index, so the order of the AddEntry calls decides which index
  // a face gets.
  memcpy(Bytes(w->dir) + kDirectoryHeaderSize + 8 * (uint64_t)w->added, &w->next, sizeof(w->next));
  w->next += size;
  ++w->added;
  return true;
}

// A name that fills the whole field has no terminator, so code that reads it must stop at
// kFaceNameLength.
void SetName(FaceRecord* face, const WCHAR* name, size_t maxLength) {
  memset(face->Name, 0, sizeof(face->Name));
  for (size_t i = 0; i < maxLength && i < (size_t)kFaceNameLength && name[i] != 0; ++i) face->Name[i] = name[i];
}

void SetCode(char (&code)[kFaceCodeLength], const char* text) {
  memset(code, 0, sizeof(code));
  for (int i = 0; i < kFaceCodeLength - 1 && text[i] != 0; ++i) code[i] = text[i];
}

// A face name (32 characters, NUL-padded, maybe without terminator) equals a
// NUL-terminated name.
bool FaceNameEquals(const WCHAR (&faceName)[kFaceNameLength], const WCHAR* name) {
  // The given name is not read past its terminator: a difference or a shared NUL ends the loop
  // first. If the whole field matches, the name must end right there, which rejects a longer name
  // with the same beginning.
  for (int i = 0; i < kFaceNameLength; ++i) {
    if (faceName[i] != name[i]) return false;
    if (name[i] == 0) return true;
  }
  return name[kFaceNameLength] == 0;
}

// The face name begins with the first n characters of name.
bool FaceNameBeginsWith(const WCHAR (&faceName)[kFaceNameLength], const WCHAR* name, size_t n) {
  // Without this test a longer wanted name would be compared past the end of the field.
  if (n > (size_t)kFaceNameLength) return false;
  for (size_t i = 0; i < n; ++i) {
    if (faceName[i] != name[i]) return false;
  }
  return true;
}

bool ReadDownloadFontRecord(const FontManager* fm, int fontNumber, StoredFontRecord* out) {
  WCHAR valueName[32];
  // Font 3, for example, is read from the value FONT3_DATA; the callers number the fonts from 1.
  FormatStringNW(valueName, std::size(valueName), WSTR("FONT%d_DATA"), (int)(int16_t)fontNumber);
  DWORD stored = 0;
  memset(out, 0, sizeof(*out));
  // Only a whole record is a download font; anything shorter is damaged.
  return ReadPrinterData(fm->hPrinter, fm->PrinterName, valueName, out, sizeof(*out), &stored) &&
         stored == sizeof(*out);
}

int DownloadFontCount(const FontManager* fm) {
  uint8_t count[6];
  ReadStoredFontCount(fm->hPrinter, fm->PrinterName, count);
  // The number of fonts is the 16-bit value in bytes 2 and 3 of the six-byte block.
  uint16_t n;
  memcpy(&n, count + 2, sizeof(n));
  return n;
}

struct DirectoryPlan {
  uint32_t slots;
  uint64_t size;
  int downloadFonts;
};

// BuiltinFaceTable must have exactly this many rows of Kind 1. AddBuiltinFaces fails the whole
// build on any other number, so the constant has to change together with the table.
constexpr uint32_t kBuiltinOffered = 19;
constexpr uint32_t kControlFaces = 2;

// The table carries no length: a row of Kind 4 ends it, and without that row the loop would run
// past its end.
uint32_t CountRows(const FaceRecord* table, int16_t kind) {
  uint32_t n = 0;
  for (const FaceRecord* row = table; row->Kind != 4; ++row) n += row->Kind == kind ? 1 : 0;
  return n;
}

// Entry slots and bytes of the main directory, and the TrueType directory.
bool SizeFontDirectory(FontManager* fm, DirectoryPlan* plan) {
  const uint32_t b = CountRows(BuiltinFaceTable, 1);
  const uint32_t k = CountRows(ControlFaceTable, 1);
  const uint32_t d = (uint32_t)fm->DecorationCount;
  const uint32_t r = (uint32_t)fm->BarcodeCount;
  const uint32_t fixed = b + k + d + r;
  // Face indexes name at most 0xFFF main entries; download fonts beyond that
  // could never be selected.
  if (fixed > kMaxMainFaces) return false;
  int s = DownloadFontCount(fm);
  // With 30 fixed faces and the limit of 4,095, at most 4,065 download fonts are kept; the surplus
  // is dropped without an error.
  if ((uint32_t)s > kMaxMainFaces - fixed) s = (int)(kMaxMainFaces - fixed);
  uint64_t codes = 0;
  for (int i = 1; i <= s; ++i) {
    StoredFontRecord record;
    // The sum is an upper bound. AddDownloadFont applies the same limit on codes but may leave out
    // further fonts, whose room then stays unused.
    if (ReadDownloadFontRecord(fm, i, &record) && record.CodeCount <= kMaxDownloadCodes) codes += record.CodeCount;
  }
  const uint32_t n = fixed + (uint32_t)s;
  plan->slots = n;
  plan->downloadFonts = s;
  // Download fonts are charged kBuiltinEntrySize because they carry the same metrics and width
  // records as built-in faces; their code lists are added separately. A new sub-record for one
  // kind of face must be reflected here as well.
  plan->size = kDirectoryHeaderSize + 8 * (uint64_t)n + kBuiltinEntrySize * (uint64_t)s + kBuiltinEntrySize * b +
               sizeof(CodeListEntry) * codes + kBarcodeEntrySize * r + kDecorationEntrySize * d + kControlEntrySize * k;
  fm->Directory = AllocDirectory(n, plan->size);
  if (fm->Directory == nullptr) return false;
  fm->TrueTypeDir = AllocDirectory(kTrueTypeSlots, kTrueTypeDirectorySize);
  // If this second block cannot be made, the first one stays in fm and BuildFontDirectory releases
  // it.
  return fm->TrueTypeDir != nullptr;
}

bool AddBuiltinFaces(FontManager* fm, EntryWriter* w) {
  uint32_t added = 0;
  for (const FaceRecord* row = BuiltinFaceTable; row->Kind != 4; ++row) {
    if (row->Kind != 1) continue;
    FaceMetrics metrics;
    WidthTable widths;
    MakeFaceMetrics(&metrics, row->FaceId, fm->HeadDensity);
    CopyWidthTable(&widths, row->FaceId);
    EntryParts parts;
    parts.metrics = &metrics;
    parts.widths = &widths;
    if (!AddEntry(w, *row, parts, kBuiltinEntrySize)) return false;
    ++added;
  }
  return added == kBuiltinOffered;
}

// The built-in row a decoration font is based on, or NULL.
const FaceRecord* FindDecorationTemplate(const FontManager* fm, const FontRecord& font) {
  // The longest name takes 5 characters of prefix, 32 from the font, the P and the terminator,
  // which is 39 of the 40 places.
  WCHAR wanted[6 + kFaceNameLength + 2] = {};
  size_t length = WideFromAscii(wanted, 6, "KOVA ");
  const WCHAR* resident = font.Deco.ResiFontName;
  for (int i = 0; i < kFaceNameLength && resident[i] != 0; ++i) wanted[length++] = resident[i];
  if (font.Deco.Pitch == 2) wanted[length++] = 'P';
  wanted[length] = 0;

  int sizeWidth = 0;
  int sizeHeight = 0;
  const bool hasSize = DecorationSizeFromCode(font.Deco.Size, &sizeWidth, &sizeHeight);
  // An exact name anywhere in the table wins over a mere common beginning, so the search by
  // beginning needs a second pass over all rows. Within a pass the first suitable row is taken.
  for (int pass = 1; pass <= 2; ++pass) {
    for (const FaceRecord* row = BuiltinFaceTable; row->Kind != 4; ++row) {
      // Rows of Kind 3 can serve as a base although AddBuiltinFaces gives them no entry of their
      // own.
      if (row->Kind != 1 && row->Kind != 3) continue;
      const bool named = pass == 1 ? FaceNameEquals(row->Name, wanted) : FaceNameBeginsWith(row->Name, wanted, length);
      if (!named) continue;
      const char c = row->HorizontalCode[0];
      if (c == 'K' || c == 'k' || c == 'Y' || c == 'y') {
        // Sized faces match only the size the font asks for.
        FaceMetrics metrics;
        MakeFaceMetrics(&metrics, row->FaceId, fm->HeadDensity);
        // The width is compared with Height, allowing one dot more, and the height with MaxWidth
        // exactly. A row with Height 24 and MaxWidth 16 accepts 24 by 16 and 25 by 16, but not 26
        // by 16. Without a known size no such row matches.
        if (!hasSize || sizeWidth < metrics.Height || sizeWidth > metrics.Height + 1 || sizeHeight != metrics.MaxWidth)
          continue;
      }
      return row;
    }
  }
  return nullptr;
}

bool AddDecorationFonts(FontManager* fm, EntryWriter* w) {
  for (int i = 0; i < fm->DecorationCount; ++i) {
    const FontRecord& font = fm->DecorationFonts[i];
    const FaceRecord* row = FindDecorationTemplate(fm, font);
    // A font without a base row is skipped and does not fail the build. Its reserved slot and
    // bytes stay unused, and the faces after it move down by one index.
    if (row == nullptr) continue;
    // The copy keeps the codes and class bits of the base row; the name is replaced and further
    // class bits are added.
    FaceRecord face = *row;
    SetName(&face, font.Deco.DecoFontName, kFaceNameLength);
    if (font.Deco.Decorate != 0) face.Class |= kFaceHasOptions;
    if (font.Deco.Range != 0) face.Class |= kFaceHasSerial;

    FaceMetrics metrics;
    WidthTable widths;
    MakeFaceMetrics(&metrics, row->FaceId, fm->HeadDensity);
    CopyWidthTable(&widths, row->FaceId);
    TextOptionRecord options = {};
    if (face.Class & kFaceHasOptions) {
      const uint16_t d = (uint16_t)fm->HeadDensity;
      // The sizes are turned into dots here, once, for the head density of this printer; the
      // remaining options are taken over as stored.
      options.SizeX = (int16_t)DotsFromUnit(font.Deco.Unit, d, (uint16_t)font.Deco.SizeX);
      options.SizeY = (int16_t)DotsFromUnit(font.Deco.Unit, d, (uint16_t)font.Deco.SizeY);
      options.ExpandX = font.Deco.ExpandX;
      options.ExpandY = font.Deco.ExpandY;
      options.Rotate = font.Deco.Rotate;
      options.Pitch = font.Deco.Pitch;
      options.ColorRevolution = font.Deco.ColorRevolution;
      options.OutlineStyle = font.Deco.OutlineStyle;
      options.Smoothing = font.Deco.Smoothing;
      options.Bold = font.Deco.Bold;
    }
    SerialNumberRecord serial = {};
    if (face.Class & kFaceHasSerial) {
      serial = {font.Deco.Mode, font.Deco.PrintNum, font.Deco.Incriment, font.Deco.ActivateData,
                font.Deco.NegativeData};
    }
    EntryParts parts;
    parts.metrics = &metrics;
    parts.widths = &widths;
    // Both records are stored even when the font uses neither, filled with zeros, because the
    // entry must have the one size kDecorationEntrySize. The class bits tell whether they apply,
    // not their presence.
    parts.options = &options;
    parts.serial = &serial;
    if (!AddEntry(w, face, parts, kDecorationEntrySize)) return false;
  }
  return true;
}

// Linear barcodes print their data in ANSI; 2-D codes keep Shift-JIS text.
bool IsLinearBarcode(int16_t barcodeId) {
  // The limits are inclusive: 1300 still counts as linear, 1301 does not.
  return (barcodeId >= 100 && barcodeId <= 1300) || barcodeId == 2200 || barcodeId == 2300;
}

bool AddBarcodeFonts(FontManager* fm, EntryWriter* w) {
  for (int i = 0; i < fm->BarcodeCount; ++i) {
    const FontRecord& font = fm->BarcodeFonts[i];
    FaceRecord face = DefaultFaceRecord;
    SetName(&face, font.Bar.BarFontName, kFaceNameLength);
    face.Class = font.Bar.FontCategory;
    if (font.Bar.Range != 0) face.Class |= kFaceHasSerial;

    BarcodeFaceRecord barcode;
    barcode.BarcodeKind = font.Bar.BarcodeKind;
    memcpy(barcode.KindBlock, font.Bar.KindBlock, sizeof(barcode.KindBlock));
    int16_t barcodeId;
    // The barcode number is the first two bytes of the kind block.
    memcpy(&barcodeId, barcode.KindBlock, sizeof(barcodeId));
    FaceMetrics metrics = DefaultFaceMetrics;
    // Character set 0 is ANSI. A face with kFaceFromFile keeps the default character set even when
    // its code is linear.
    if (!(face.Class & kFaceFromFile) && IsLinearBarcode(barcodeId)) metrics.CharSet = 0;
    SerialNumberRecord serial = {};
    if (face.Class & kFaceHasSerial) {
      serial = {font.Bar.Mode, font.Bar.PrintNum, font.Bar.Incriment, font.Bar.ActiveData, font.Bar.NegativeData};
    }
    EntryParts parts;
    parts.metrics = &metrics;
    parts.barcode = &barcode;
    parts.serial = &serial;
    if (!AddEntry(w, face, parts, kBarcodeEntrySize)) return false;
  }
  return true;
}

// Puts the first byte of a two-byte code into the low half: U+3042 is 82 A0 in Shift-JIS and
// becomes 0xA082. A failed conversion gives 0. Shift-JIS second bytes start at 0x40, so a two-byte
// result is above 255, and AddDownloadFont relies on that.
uint16_t DeviceCode(WCHAR character, UINT codePage) {
  char bytes[4] = {};
  const int n = WideCharToMultiByte(codePage, 0, &character, 1, bytes, 3, nullptr, nullptr);
  if (n <= 0) return 0;
  if (n == 1) return (uint8_t)bytes[0];
  return (uint16_t)((uint8_t)bytes[0] | ((uint8_t)bytes[1] << 8));
}

// One download font; *added is false when the font is left out (damaged
// record, codes that cannot be read in full, or no height to scale by).
bool AddDownloadFont(FontManager* fm, EntryWriter* w, int fontNumber, bool* added) {
  *added = false;
  StoredFontRecord record;
  // Leaving a font out returns TRUE with *added still false. FALSE is kept for missing memory or a
  // refused entry and ends the whole build.
  if (!ReadDownloadFontRecord(fm, fontNumber, &record)) return true;
  const uint32_t n = record.CodeCount;
  // Taken as a signed 16-bit number, a Height of 40000 becomes -25536 and is refused like 0. The
  // limit on codes must match the one in SizeFontDirectory, which reserves no room for longer
  // lists.
  if (n > kMaxDownloadCodes || (int16_t)record.Height <= 0) return true;

  OwnedGlobal<StoredFontCode> storedBlock;
  OwnedGlobal<CodeListEntry> codeBlock;
  if (n > 0) {
    storedBlock = AllocOwnedGlobal<StoredFontCode>((SIZE_T)n * sizeof(StoredFontCode));
    codeBlock = AllocOwnedGlobal<CodeListEntry>((SIZE_T)n * sizeof(CodeListEntry));
    if (storedBlock == nullptr || codeBlock == nullptr) return false;
    // A list read only in part would give the face wrong codes and widths, so the font is dropped.
    if (ReadStoredFontCodes(fm->hPrinter, fm->PrinterName, storedBlock.get(), (int)n, fontNumber) != (int)n) {
      return true;
    }
  }
  const StoredFontCode* stored = storedBlock.get();
  CodeListEntry* codes = codeBlock.get();

  FaceRecord face = DefaultFaceRecord;
  WCHAR name[33];
  MultiByteToWideName(record.FaceName, 0, name, 0, kCodePageShiftJis);
  SetName(&face, name, kFaceNameLength);
  if (record.Kind == 1) {
    face.Class = kFacePerCharacter;
  } else {
    face.Class =
        record.VerticalForm != 0 ? (kFaceDownloadVertical | kFaceDownload) : (kFaceDownloadHorizontal | kFaceDownload);
  }
  face.CodeCount = n;
  char code[4] = {'R', 'F', record.Code[0], record.Code[1]};
  memcpy(face.HorizontalCode, code, sizeof(code));
  memcpy(face.VerticalCode, code, sizeof(code));

  FaceMetrics metrics = {};
  metrics.Pitch = (record.PitchFlags & 1) ? 2 : 1;
  metrics.Family = record.Family;
  metrics.CharSet = record.CharSet;
  metrics.Italic = record.Italic;
  metrics.Weight = record.Weight;
  metrics.Ascent = (int16_t)record.Ascent;
  metrics.Height = (int16_t)record.Height;
  metrics.AverageWidth = (int16_t)record.AverageWidth;
  metrics.MaxWidth = (int16_t)record.MaxWidth;
  metrics.FirstChar = record.FirstChar;
  metrics.LastChar = record.LastChar;

  WidthTable widths = {};
  const UINT codePage = record.CharSet == SHIFTJIS_CHARSET ? kCodePageShiftJis : kCodePageLatin;
  for (uint32_t i = 0; i < n; ++i) {
    codes[i].DeviceCode = DeviceCode(stored[i].Character, codePage);
    codes[i].Advance = stored[i].Advance;
    codes[i].Width = stored[i].Width;
    codes[i].Character = stored[i].Character;
    // One-byte codes index the width table directly, and if two characters share such a code the
    // later width stays. A single larger code marks the whole face as double-byte; the widths of
    // those characters are found in the code list alone.
    if (codes[i].DeviceCode < 256) {
      widths.Widths[codes[i].DeviceCode] = stored[i].Width;
    } else {
      metrics.DoubleByte = 1;
    }
  }

  EntryParts parts;
  parts.metrics = &metrics;
  parts.widths = &widths;
  parts.codes = codes;
  parts.codeCount = n;
  const bool ok = AddEntry(w, face, parts, kBuiltinEntrySize + (uint64_t)n * sizeof(CodeListEntry));
  *added = ok;
  return ok;
}

bool AddControlFaces(EntryWriter* w) {
  for (const FaceRecord* row = ControlFaceTable; row->Kind != 4; ++row) {
    if (row->Kind != 1) continue;
    EntryParts parts;
    // Control faces carry the default metrics and no other sub-record, so a request for their
    // widths or serial record fails.
    parts.metrics = &DefaultFaceMetrics;
    if (!AddEntry(w, *row, parts, kControlEntrySize)) return false;
  }
  return true;
}

// The TrueType slots; a printer whose slots cannot be read simply has none.
bool AddTrueTypeSlots(FontManager* fm) {
  OwnedGlobal<FontRecord> slotBlock = AllocOwnedGlobal<FontRecord>(kTrueTypeSlots * sizeof(FontRecord));
  if (slotBlock == nullptr) return false;
  const FontRecord* slots = slotBlock.get();
  bool ok = true;
  if (!LoadTrueTypeFontSlots(fm->hPrinter, fm->PrinterName, slotBlock.get())) {
    // The block was already made by SizeFontDirectory. With the pointer set to NULL,
    // FindFaceByName goes straight to the main directory, and the build still succeeds.
    GlobalFree(fm->TrueTypeDir);
    fm->TrueTypeDir = nullptr;
  } else {
    EntryWriter w;
    StartWriter(&w, fm->TrueTypeDir, kTrueTypeSlots);
    for (uint32_t m = 0; m < kTrueTypeSlots && ok; ++m) {
      const FontRecord& slot = slots[m];
      FaceRecord face = DefaultFaceRecord;
      SetName(&face, slot.Deco.DecoFontName, kFaceNameLength);
      face.Class = kFaceTrueType;
      if (slot.Deco.Range != 0) face.Class |= kFaceHasSerial;
      if (slot.Deco.Decorate == 1) face.Class |= kFaceTrueTypeDecorated;
      SetCode(face.HorizontalCode, m == 0 ? "RDA" : "RDB");
      SetCode(face.VerticalCode, m == 0 ? "RDA" : "RDB");
      SerialNumberRecord serial = {};
      if (face.Class & kFaceHasSerial) {
        serial = {slot.Deco.Mode, slot.Deco.PrintNum, slot.Deco.Incriment, slot.Deco.ActivateData,
                  slot.Deco.NegativeData};
      }
      EntryParts parts;
      parts.metrics = &DefaultFaceMetrics;
      // The serial record is stored for both slots, zeroed when not in use, to reach the fixed
      // entry size.
      parts.serial = &serial;
      ok = AddEntry(&w, face, parts, kTrueTypeEntrySize);
    }
  }
  return ok;
}

bool FillFontDirectory(FontManager* fm, const DirectoryPlan& plan) {
  EntryWriter w;
  StartWriter(&w, fm->Directory, plan.slots);
  // This order fixes the face indexes: the 19 built-in faces take 0 to 18, followed by decoration,
  // barcode, download and control faces. The temporary font arrays must still be loaded at this
  // point.
  if (!AddBuiltinFaces(fm, &w) || !AddDecorationFonts(fm, &w) || !AddBarcodeFonts(fm, &w)) return false;
  for (int d = 1; d <= plan.downloadFonts; ++d) {
    bool added;
    if (!AddDownloadFont(fm, &w, d, &added)) return false;
  }
  if (!AddControlFaces(&w)) return false;
  // Fonts left out leave unused slots at the end.
  fm->Directory->Count = (uint16_t)w.added;
  return AddTrueTypeSlots(fm);
}

// Phase 1 loads the registered fonts into two temporary arrays, phase 2 frees them.
bool LoadFontRecords(FontManager* fm, int phase) {
  // Freeing may be repeated because the pointers are set to NULL. The counts keep their values, so
  // after a build a count above 0 does not mean that its array still exists.
  if (phase == 2) {
    if (fm->DecorationFonts != nullptr) GlobalFree(fm->DecorationFonts);
    if (fm->BarcodeFonts != nullptr) GlobalFree(fm->BarcodeFonts);
    fm->DecorationFonts = nullptr;
    fm->BarcodeFonts = nullptr;
    return true;
  }
  int decorations = 0;
  int barcodes = 0;
  if (!CountRegisteredFonts(fm->hPrinter, fm->PrinterName, &decorations, &barcodes)) return false;
  // The counts are stored as signed 16-bit numbers, in which 32,768 would turn negative.
  if (decorations > 0x7FFF || barcodes > 0x7FFF) return false;
  if (decorations > 0) {
    fm->DecorationFonts = static_cast<FontRecord*>(GlobalAlloc(GPTR, (SIZE_T)decorations * sizeof(FontRecord)));
    if (fm->DecorationFonts == nullptr) return false;
  }
  if (barcodes > 0) {
    fm->BarcodeFonts = static_cast<FontRecord*>(GlobalAlloc(GPTR, (SIZE_T)barcodes * sizeof(FontRecord)));
    // When this allocation fails, the decoration array stays in fm until BuildFontDirectory calls
    // phase 2.
    if (fm->BarcodeFonts == nullptr) return false;
  }
  fm->DecorationCount = (int16_t)decorations;
  fm->BarcodeCount = (int16_t)barcodes;
  if (decorations + barcodes == 0) return true;
  const int loaded =
      LoadRegisteredFonts(fm->hPrinter, fm->PrinterName, decorations, barcodes, fm->DecorationFonts, fm->BarcodeFonts);
  // The arrays start zeroed, so a short load could leave empty records that would become nameless
  // faces. The load is undone as a whole instead.
  if (loaded != decorations + barcodes) {
    LoadFontRecords(fm, 2);
    fm->DecorationCount = 0;
    fm->BarcodeCount = 0;
    return false;
  }
  return true;
}

// The run store's blocks live as long as the directory: block 0 is made with it.
void FreeRunBlocks(FontManager* fm) {
  // Phase 2 frees a block and sets its pointer to NULL, so blocks that were not made are simply
  // passed over.
  for (int i = 0; i < kRunBlockCount; ++i) AllocRunBlock(fm, i, 2);
}

}  // namespace

// Clears the fields without releasing anything. If the manager still holds blocks,
// FreeFontDirectory has to run first or their pointers are lost; this applies to
// BuildFontDirectory too, since it starts here.
void InitFontManager(FontManager* fm) { memset(fm, 0, sizeof(*fm)); }

bool BuildFontDirectory(FontManager* fm, PDEV* pdev, const DriverSettings* settings) {
  if (fm == nullptr || pdev == nullptr || settings == nullptr) return false;
  InitFontManager(fm);
  fm->PrinterName = pdev->PrinterName;
  fm->hPrinter = pdev->hPrinter;
  const DriverDevMode& dm = settings->DevMode;
  // Landscape adds 1 and flip adds 2: portrait gives 0, landscape 1, flipped portrait 2 and
  // flipped landscape 3.
  fm->RotationCode = (int16_t)((dm.Orient == DMORIENT_LANDSCAPE ? 1 : 0) + (dm.Flip != 0 ? 2 : 0));
  // The density must be set before the directory is filled, since the metrics and the sizes in
  // dots are derived from it.
  fm->HeadDensity = settings->Printer.HeadDensity;

  bool ok = LoadFontRecords(fm, 1) && AllocRunBlock(fm, 0, 1);
  if (ok) {
    DirectoryPlan plan;
    ok = SizeFontDirectory(fm, &plan) && FillFontDirectory(fm, plan);
  }
  // Runs after success and failure alike. The entries hold their own copies of the font data, so
  // the arrays are not needed any longer.
  LoadFontRecords(fm, 2);
  if (!ok) FreeFontDirectory(fm);
  return ok ? TRUE : FALSE;
}

// Accepts a NULL manager and one that is only partly built. The pointers are cleared, so a second
// call does nothing and later lookups find no face.
bool FreeFontDirectory(FontManager* fm) {
  if (fm == nullptr) return true;
  if (fm->Directory != nullptr) GlobalFree(fm->Directory);
  if (fm->TrueTypeDir != nullptr) GlobalFree(fm->TrueTypeDir);
  fm->Directory = nullptr;
  fm->TrueTypeDir = nullptr;
  FreeRunBlocks(fm);
  return true;
}

// The top four bits of the index choose the directory. For a TrueType face the low 12 bits are the
// slot; any other index counts entries of the main directory. The result points into the
// directory, is valid until that is freed, and may be unaligned, so callers copy from it.
const uint8_t* FindFaceEntry(const FontManager* fm, uint16_t faceIndex) {
  if (fm == nullptr) return nullptr;
  const FontDirectory* dir = fm->Directory;
  uint32_t i = faceIndex;
  if ((faceIndex & 0xF000) == kFaceIndexTrueType) {
    dir = fm->TrueTypeDir;
    i = faceIndex & 0x0FFF;
  } else if (faceIndex >= kMaxMainFaces) {
    return nullptr;
  }
  if (dir == nullptr || i >= dir->Count) return nullptr;
  const uint64_t offset = EntryOffset(dir, i);
  // Offset 0 of an unfilled slot fails the first test. The last test ensures that a complete
  // FaceRecord lies between the offset and the end of the block.
  if (offset < kDirectoryHeaderSize || offset > dir->TotalSize || dir->TotalSize - offset < sizeof(FaceRecord)) {
    return nullptr;
  }
  return Bytes(dir) + offset;
}

namespace {

// Copies the sub-record whose offset the face record holds at fieldOffset;
// FALSE when absent.
template <class T>
bool CopySubRecord(const FontManager* fm, T* out, uint16_t faceIndex, size_t fieldOffset) {
  const uint8_t* entry = FindFaceEntry(fm, faceIndex);
  if (entry == nullptr || out == nullptr) return false;
  FaceRecord face;
  memcpy(&face, entry, sizeof(face));
  uint64_t offset;
  memcpy(&offset, entry + fieldOffset, sizeof(offset));
  // The record must lie wholly inside its entry: with an EntrySize of 100 and an offset of 90, a
  // sub-record of 20 bytes is refused.
  if (offset == 0 || offset > face.EntrySize || face.EntrySize - offset < sizeof(T)) return false;
  memcpy(out, entry + offset, sizeof(T));
  return true;
}

}  // namespace

// The offsets in the copy still count from the entry inside the directory, so they cannot be
// applied to the copy itself.
bool GetFaceRecord(const FontManager* fm, FaceRecord* out, uint16_t faceIndex) {
  const uint8_t* entry = FindFaceEntry(fm, faceIndex);
  if (entry == nullptr || out == nullptr) return false;
  memcpy(out, entry, sizeof(*out));
  return true;
}

bool GetFaceMetrics(const FontManager* fm, FaceMetrics* out, uint16_t faceIndex) {
  return CopySubRecord(fm, out, faceIndex, offsetof(FaceRecord, MetricsOffset));
}

// Fails for barcode, control and TrueType faces, which are stored without a width table.
bool GetFaceWidths(const FontManager* fm, WidthTable* out, uint16_t faceIndex) {
  return CopySubRecord(fm, out, faceIndex, offsetof(FaceRecord, WidthsOffset));
}

// Succeeds for faces made from decoration fonts, where the record is all zeros unless
// kFaceHasOptions is set.
bool GetFaceOptionRecord(const FontManager* fm, TextOptionRecord* out, uint16_t faceIndex) {
  return CopySubRecord(fm, out, faceIndex, offsetof(FaceRecord, OptionOffset));
}

bool GetFaceBarcodeRecord(const FontManager* fm, BarcodeFaceRecord* out, uint16_t faceIndex) {
  return CopySubRecord(fm, out, faceIndex, offsetof(FaceRecord, BarcodeOffset));
}

// Decoration, barcode and TrueType entries hold this record even when unused, so success alone
// does not mean that the face has a serial number; kFaceHasSerial tells.
bool GetFaceSerialRecord(const FontManager* fm, SerialNumberRecord* out, uint16_t faceIndex) {
  return CopySubRecord(fm, out, faceIndex, offsetof(FaceRecord, SerialOffset));
}

// Despite the name it copies one list element into *out instead of returning a pointer. An index
// at or beyond CodeCount fails, as does a face without a list.
bool GetFaceCodePointer(const FontManager* fm, CodeListEntry* out, uint16_t faceIndex, uint32_t codeIndex) {
  const uint8_t* entry = FindFaceEntry(fm, faceIndex);
  if (entry == nullptr || out == nullptr) return false;
  FaceRecord face;
  memcpy(&face, entry, sizeof(face));
  if (face.CodeListOffset == 0 || codeIndex >= face.CodeCount) return false;
  const uint64_t offset = face.CodeListOffset + (uint64_t)codeIndex * sizeof(CodeListEntry);
  if (offset > face.EntrySize || face.EntrySize - offset < sizeof(CodeListEntry)) return false;
  memcpy(out, entry + offset, sizeof(*out));
  return true;
}

namespace {

// The face name of an entry equals a NUL-terminated name; only the name is read.
bool EntryNameEquals(const FontManager* fm, uint16_t faceIndex, const WCHAR* name) {
  const uint8_t* entry = FindFaceEntry(fm, faceIndex);
  if (entry == nullptr) return false;
  WCHAR faceName[kFaceNameLength];
  memcpy(faceName, entry + offsetof(FaceRecord, Name), sizeof(faceName));
  return FaceNameEquals(faceName, name);
}

}  // namespace

// Skips one leading vertical prefix, so the vertical and the plain name give the same index. The
// TrueType slots are searched first and win over a main face of the same name; among equal names
// the lowest index is returned.
uint16_t FindFaceByName(const FontManager* fm, const WCHAR* familyName) {
  if (fm == nullptr || fm->Directory == nullptr || familyName == nullptr) return kFaceIndexNone;
  const WCHAR* name = familyName[0] == kVerticalPrefix ? familyName + 1 : familyName;
  if (fm->TrueTypeDir != nullptr) {
    for (uint16_t i = 0; i < fm->TrueTypeDir->Count; ++i) {
      const uint16_t index = kFaceIndexTrueType | i;
      if (EntryNameEquals(fm, index, name)) return index;
    }
  }
  for (uint16_t i = 0; i < fm->Directory->Count; ++i) {
    if (EntryNameEquals(fm, i, name)) return i;
  }
  return kFaceIndexNone;
}

bool IsFaceName(const FontManager* fm, const WCHAR* familyName, uint16_t likelyFace) {
  if (fm == nullptr || fm->Directory == nullptr || familyName == nullptr) return false;
  const WCHAR* name = familyName[0] == kVerticalPrefix ? familyName + 1 : familyName;
  // The likely face is tried first to save the search. The search gets the unstripped name because
  // it removes the prefix itself; passing the stripped one would take off a second prefix.
  return EntryNameEquals(fm, likelyFace, name) || FindFaceByName(fm, familyName) != kFaceIndexNone;
}

// Rounds to the nearest dot by adding half the divisor: 500 tenths of a millimetre at 300 dpi give
// 150127 / 254 = 591, and 1500 thousandths of an inch at 203 dpi give 305. Two 16-bit factors
// cannot overflow the 32-bit sum, but the result is cut to 16 bits. Lengths in any other unit are
// returned unchanged.
uint16_t DotsFromUnit(int unit, uint16_t headDensity, uint16_t length) {
  const uint32_t x = length;
  const uint32_t d = headDensity;
  if (unit == kUnitTenthMm) return (uint16_t)((x * d + 127) / 254);
  if (unit == kUnitThousandthInch) return (uint16_t)((x * d + 500) / 1000);
  return length;
}
