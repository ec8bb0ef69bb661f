// The per-printer font records: created fonts ("CreateFont Number" and
// "CreateFont Data"), the two TrueType slots ("Agfa TrueType Font") and the
// download fonts ("FONT_NUM" and its companions).
#include "settings/devmode.h"
#include "settings/font_records.h"

#include "settings/owned.h"
#include "settings/printer_data.h"
#include "settings/tables.h"
#include "settings/text.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/wide.h"

#include <cstring>
#include <iterator>

namespace {

// Reads a printer's stored font records into arrays the caller owns. Registered fonts take two
// steps: CountRegisteredFonts checks the stored version and counts the records by Kind, then
// LoadRegisteredFonts reads the same value again and splits it into two arrays sized from those
// counts. The two TrueType slots restore themselves, since a missing or odd-sized value is
// replaced by defaults that are also written back. Download fonts are read by font number, under
// value names built from it. Nothing is cached between calls.
const WCHAR kCreateFontNumber[] = WSTR("CreateFont Number");
const WCHAR kCreateFontData[] = WSTR("CreateFont Data");
const WCHAR kTrueTypeFont[] = WSTR("Agfa TrueType Font");
const WCHAR kStoredFontNumber[] = WSTR("FONT_NUM");

constexpr DWORD kCreateFontNumberSize = 6;
constexpr DWORD kTrueTypeSlotsSize = 2 * sizeof(FontRecord);
constexpr DWORD kStoredFontCountSize = 6;

// Mirrors the stored bytes one to one, because the value is read straight into it. Version is
// compared with GetDriverVersion before the font data is used.
struct CreateFontNumber {
  uint16_t Count;
  uint16_t Version;
  uint16_t Reserved;
};
static_assert(sizeof(CreateFontNumber) == kCreateFontNumberSize);

// The "CreateFont Number" value when it is stored with exactly its 6 bytes.
bool ReadCreateFontNumberValue(HANDLE hPrinter, LPCWSTR name, CreateFontNumber* out) {
  memset(out, 0, sizeof(*out));
  DWORD stored = 0;
  if (!ReadPrinterData(hPrinter, name, kCreateFontNumber, out, sizeof(*out), &stored) ||
      stored != kCreateFontNumberSize) {
    // A short value may already have filled part of the struct. Clearing it again lets
    // ReadCreateFontNumber ignore the result and still report a count of 0.
    memset(out, 0, sizeof(*out));
    return false;
  }
  return true;
}

// "CreateFont Data" of count records in a zeroed block; *records is the number
// of whole records the stored value holds (at most count). Empty when the
// block cannot be allocated or the value cannot be read.
OwnedGlobal<FontRecord> ReadCreateFontData(HANDLE hPrinter, LPCWSTR name, int count, int* records) {
  *records = 0;
  // No last error is set here: asking for no records is not a failure.
  if (count <= 0) return nullptr;
  const DWORD size = (DWORD)count * (DWORD)sizeof(FontRecord);
  OwnedGlobal<FontRecord> block = AllocOwnedGlobal<FontRecord>(size);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD stored = 0;
  if (!ReadPrinterData(hPrinter, name, kCreateFontData, block.get(), size, &stored)) return nullptr;
  // Records past the stored size were never written; they are not records.
  *records = (int)((stored < size ? stored : size) / sizeof(FontRecord));
  return block;
}

// The font number is narrowed to a signed 16-bit value before it is formatted. Font 3 with chunk 2
// and "FONT%d_CODE%02d" gives "FONT3_CODE02"; formats with a single number use the font number and
// pass over chunk.
void StoredFontValueName(WCHAR* out, size_t capacity, const WCHAR* format, int fontNumber, int chunk) {
  FormatStringNW(out, capacity, format, (int)(int16_t)fontNumber, chunk);
}

// All 32 characters are cleared first, so no tail of a longer earlier name goes into the stored
// record behind the new one.
void CopyFaceName(WCHAR (&to)[32], const WCHAR* face) {
  memset(to, 0, sizeof(to));
  WideCopy(to, std::size(to), face);
}

}  // namespace

// The result is true even when the value is missing or has the wrong size; the count is then 0, so
// callers must look at the count.
bool ReadCreateFontNumber(HANDLE hPrinter, LPCWSTR name, int* count, void* ignored) {
  CreateFontNumber value;
  ReadCreateFontNumberValue(hPrinter, name, &value);
  if (count != nullptr) *count = value.Count;
  return true;
}

// Records stored under another driver version count as not current, which CountRegisteredFonts
// reports as a printer without registered fonts.
bool IsCreateFontDataCurrent(HANDLE hPrinter, LPCWSTR name) {
  CreateFontNumber value;
  return ReadCreateFontNumberValue(hPrinter, name, &value) && value.Version == GetDriverVersion();
}

// A missing number value, another version or a zero count is a success with both counts 0. False
// means a null argument or font data that was announced but could not be read.
bool CountRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int* decorationCount, int* barcodeCount) {
  if (decorationCount == nullptr || barcodeCount == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *decorationCount = 0;
  *barcodeCount = 0;
  if (!IsCreateFontDataCurrent(hPrinter, name)) return true;
  int count = 0;
  ReadCreateFontNumber(hPrinter, name, &count, nullptr);
  if (count == 0) return true;

  int records = 0;
  OwnedGlobal<FontRecord> block = ReadCreateFontData(hPrinter, name, count, &records);
  if (block == nullptr) return false;
  // The loop runs over the whole records really stored, not over the announced count: with 5
  // announced and room for three and a half in the value, 3 are examined.
  for (int i = 0; i < records; ++i) {
    if (block.get()[i].Kind == kFontKindDecoration) ++*decorationCount;
    if (block.get()[i].Kind == kFontKindBarcode) ++*barcodeCount;
  }
  return true;
}

// Returns how many records were copied into both arrays together, and 0 on failure too. Stored
// order is kept within each kind. The stored version is not tested here, so CountRegisteredFonts
// has to come first.
int LoadRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int decorationCount, int barcodeCount,
                        FontRecord* decorationRecords, FontRecord* barcodeRecords) {
  if (decorationCount < 0 || barcodeCount < 0) return 0;
  if ((decorationCount > 0 && decorationRecords == nullptr) || (barcodeCount > 0 && barcodeRecords == nullptr))
    return 0;
  int records = 0;
  OwnedGlobal<FontRecord> owner = ReadCreateFontData(hPrinter, name, decorationCount + barcodeCount, &records);
  if (owner == nullptr) return 0;
  const FontRecord* block = owner.get();
  // The caller sized each array by its count; a record beyond it is dropped.
  int decorations = 0;
  int barcodes = 0;
  for (int i = 0; i < records; ++i) {
    if (block[i].Kind == kFontKindDecoration && decorations < decorationCount) {
      decorationRecords[decorations++] = block[i];
    } else if (block[i].Kind == kFontKindBarcode && barcodes < barcodeCount) {
      barcodeRecords[barcodes++] = block[i];
    }
  }
  return decorations + barcodes;
}

bool LoadTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, FontRecord slots[2]) {
  if (slots == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The value is read into a block of its own, so a partial or odd-sized one never reaches slots.
  OwnedGlobal<FontRecord> stored = AllocOwnedGlobal<FontRecord>(kTrueTypeSlotsSize);
  if (stored == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  DWORD size = 0;
  // A value of another size is no pair of slots: it is replaced like a missing one.
  bool ok = ReadPrinterData(hPrinter, name, kTrueTypeFont, stored.get(), kTrueTypeSlotsSize, &size) &&
            size == kTrueTypeSlotsSize;
  if (ok) {
    memcpy(slots, stored.get(), kTrueTypeSlotsSize);
    return true;
  }
  FillDefaultTrueTypeFonts(slots);
  // The result is now that of the write: on false, slots still hold the defaults and can be used.
  return WriteTrueTypeFontSlots(hPrinter, name, slots);
}

// Sets the three names, Kind and the options of both slots; whatever else a record holds is left
// as the caller passed it.
void FillDefaultTrueTypeFonts(FontRecord slots[2]) {
  if (slots == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    FontRecord& slot = slots[i];
    CopyFaceName(slot.RecordName, TrueTypeDefaultTable[i]);
    CopyFaceName(slot.Deco.DecoFontName, TrueTypeDefaultTable[i]);
    CopyFaceName(slot.Deco.ResiFontName, TrueTypeDefaultTable[i]);
    slot.Kind = kFontKindTrueType;
    ResetTrueTypeFontOptions(&slot);
  }
}

// Leaves the names and Kind alone, so it can also reset a slot that already has a font chosen.
void ResetTrueTypeFontOptions(FontRecord* record) {
  if (record == nullptr) return;
  record->Deco.Decorate = 0;
  record->Deco.Range = 0;
  record->Deco.Mode = 0;
  record->Deco.PrintNum = 1;
  record->Deco.Incriment = 1;
  record->Deco.ActivateData = 1;
  record->Deco.NegativeData = 0;
}

// Both slots go out as one value of exactly two records, the only size LoadTrueTypeFontSlots
// accepts.
bool WriteTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, const FontRecord slots[2]) {
  if (slots == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return SetPrinterDataBinary(hPrinter, name, kTrueTypeFont, REG_BINARY, slots, kTrueTypeSlotsSize);
}

bool ReadStoredFontCount(HANDLE hPrinter, LPCWSTR name, uint8_t out[6]) {
  if (out == nullptr) return true;
  memset(out, 0, kStoredFontCountSize);
  DWORD stored = 0;
  ReadPrinterData(hPrinter, name, kStoredFontNumber, out, kStoredFontCountSize, &stored);
  // The size decides, not the result of the read: anything but six bytes leaves six zeros, so a
  // missing value reads as no fonts.
  if (stored != kStoredFontCountSize) memset(out, 0, kStoredFontCountSize);
  return true;
}

// The result is true whether or not the value was found, so it does not tell a caller that the
// font exists.
bool ReadStoredFontData(HANDLE hPrinter, LPCWSTR name, StoredFontRecord* out, int fontNumber) {
  if (out == nullptr) return true;
  WCHAR valueName[32];
  StoredFontValueName(valueName, std::size(valueName), WSTR("FONT%d_DATA"), fontNumber, 0);
  DWORD stored = 0;
  ReadPrinterData(hPrinter, name, valueName, out, sizeof(*out), &stored);
  return true;
}

// A font's codes are spread over numbered values, which are joined here in order. With a chunk
// size of C and a total of 2C + 10, the reads ask for C, C and 10 records.
int ReadStoredFontCodes(HANDLE hPrinter, LPCWSTR name, StoredFontCode* records, int total, int fontNumber) {
  if (records == nullptr || total <= 0) return 0;
  WCHAR valueName[32];
  StoredFontValueName(valueName, std::size(valueName), WSTR("FONT%d_CODE_NUM"), fontNumber, 0);
  // The settings backup file restores a count below 256 as one byte.
  int16_t chunks = 0;
  DWORD stored = 0;
  // The stored size is not compared: a single byte fills the low half of the zeroed chunks, so a
  // stored 5 still reads as 5.
  if (!ReadPrinterData(hPrinter, name, valueName, &chunks, sizeof(chunks), &stored)) return 0;
  if (chunks <= 0) return 0;

  int sum = 0;
  int remaining = total;
  // The stored chunk names count from 1, not 0.
  for (int i = 1; i <= chunks; ++i) {
    // The last request is cut to what remains, so the writes never run past records[total - 1].
    const int n = remaining < kStoredFontCodesPerChunk ? remaining : kStoredFontCodesPerChunk;
    StoredFontValueName(valueName, std::size(valueName), WSTR("FONT%d_CODE%02d"), fontNumber, i);
    const DWORD size = (DWORD)n * (DWORD)sizeof(StoredFontCode);
    // Only the records a chunk really delivered count: the font directory
    // compares this sum with the font's code count to reject broken fonts.
    if (!ReadPrinterData(hPrinter, name, valueName, records + sum, size, &stored)) break;
    // A short chunk ends the list. Its whole records count, a trailing partial one does not, and
    // later chunks would no longer follow on.
    if (stored < size) {
      sum += (int)(stored / sizeof(StoredFontCode));
      break;
    }
    sum += n;
    // Stops once total is reached, even if more chunks are announced; the next round would
    // otherwise ask for zero bytes.
    if (n == remaining) break;
    remaining -= n;
  }
  return sum;
}
