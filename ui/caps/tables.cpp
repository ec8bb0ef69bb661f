// The capability tables and the paper list of a settings record.
#include "ui/caps/tables.h"

#include "platform/gdi.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/papers.h"
#include "settings/tables.h"

namespace {

// Extents of a label in 0.1 mm: 53.0 x 33.0 mm up to 134.0 x 430.0 mm.
const POINT kMinPaperExtent = {530, 330};
const POINT kMaxPaperExtent = {1340, 4300};

// Copies a name of a fixed-size field, cut to fit its slot and terminated.
void CopyName(WCHAR* slot, int slotChars, const WCHAR* name, int nameChars) {
  // At most slotChars - 1 characters are copied, which keeps room for the terminator: a name that
  // fills all 64 characters of a 64-character field arrives with 63.
  size_t length = WideLengthN(name, (size_t)(nameChars < slotChars ? nameChars : slotChars - 1));
  for (size_t i = 0; i < length; ++i) slot[i] = name[i];
  slot[length] = 0;
}

}  // namespace

// clang-format off
const BinRow BinTable[] = {
    {WSTR("標準"), DMBIN_USER},
    {WSTR(""), 0},
};

const MediaTypeRow MediaTypeTable[] = {
    {WSTR("Plain paper"), DMMEDIA_STANDARD},
    {WSTR("Transparency"), DMMEDIA_TRANSPARENCY},
    {WSTR("Glossy paper"), DMMEDIA_GLOSSY},
    {WSTR(""), 0},
};
// clang-format on

int GetBinCount() {
  // Counts rows up to the first whose name starts with a zero character, so such a row must stay
  // last in the table.
  int count = 0;
  while (BinTable[count].Name[0] != 0) ++count;
  return count;
}

// The row is used unchecked and must be from 0 to GetBinCount() - 1.
void GetBinName(int row, WCHAR* slot) { CopyName(slot, kBinNameChars, BinTable[row].Name, kBinNameChars); }

DWORD GetBinId(int row) { return BinTable[row].Id; }

int GetMediaTypeCount() {
  int count = 0;
  while (MediaTypeTable[count].Name[0] != 0) ++count;
  return count;
}

void GetMediaTypeName(int row, WCHAR* slot) {
  CopyName(slot, kMediaTypeNameChars, MediaTypeTable[row].Name, kMediaTypeNameChars);
}

DWORD GetMediaTypeId(int row) { return MediaTypeTable[row].Id; }

// Registered papers come first and an index at or past PaperNum gives the free-size paper: with
// PaperNum 3, indexes 0 to 2 are registered and 3 is free size. The index must not be negative.
void GetPaperName(const DriverSettings* settings, int index, WCHAR* slot) {
  if (index < settings->Printer.PaperNum) {
    CopyName(slot, kPaperNameChars, settings->Printer.Papers[index].PaperName, kPaperNameChars);
  } else {
    CopyName(slot, kPaperNameChars, FreeSizePaperName, kPaperNameChars);
  }
}

// Splits the list at the same point as GetPaperName, so a name and an id of one index belong
// together.
int GetPaperIdByIndex(const DriverSettings* settings, int index) {
  return index < settings->Printer.PaperNum ? kFirstPaperId + index : kFreeSizePaperId;
}

// The extents are constants, so this result does not depend on a settings record.
BOOL GetMinPaperExtent(POINT* extent) {
  *extent = kMinPaperExtent;
  return TRUE;
}

BOOL GetMaxPaperExtent(POINT* extent) {
  *extent = kMaxPaperExtent;
  return TRUE;
}

// The media-ready list is the paper list itself, with the same count, order and names.
int GetMediaReadyCount(const DriverSettings* settings) { return GetPaperCount(settings); }

void GetMediaReadyName(const DriverSettings* settings, int index, WCHAR* slot) { GetPaperName(settings, index, slot); }

void FillPaperNames(const DriverSettings* settings, int count, WCHAR* slots) {
  // The buffer must hold count * 64 characters; the name of index 2 starts at character 128.
  for (int i = 0; i < count; ++i) GetPaperName(settings, i, slots + i * kPaperNameChars);
}

void FillMediaReadyNames(const DriverSettings* settings, int count, WCHAR* slots) {
  for (int i = 0; i < count; ++i) GetMediaReadyName(settings, i, slots + i * kPaperNameChars);
}
