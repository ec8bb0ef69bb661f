// The DriverDevMode field table: one row per field of the record.
#include "devmode_fields.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace qztools {
namespace {

// Rows pair a field's spelling with its offset in the record, so the text a job file uses is the
// member name itself. Offsets are taken in DEVMODEW but applied from the start of a DriverDevMode,
// which holds only while dm is that record's first member. The last argument is the dmFields bit,
// 0 for a field that sets none.
#define PUB(f, t, bit) \
  { #f, (uint32_t)offsetof(DEVMODEW, f), FieldType::t, 0, bit }
// n counts WCHARs with the terminator, so a row of 16 takes at most 15 characters.
#define PUBTEXT(f, n) \
  { #f, (uint32_t)offsetof(DEVMODEW, f), FieldType::Text, n, 0 }
#define PRIV(f, t) \
  { #f, (uint32_t)offsetof(DriverDevMode, f), FieldType::t, 0, 0 }
#define PRIVTEXT(f, n) \
  { #f, (uint32_t)offsetof(DriverDevMode, f), FieldType::Text, n, 0 }
// The offset is the sum of two steps, FreePaper inside the record and the member inside
// PaperEntry; the dotted name mirrors that nesting.
#define PAPER(f, t) \
  { "FreePaper." #f, (uint32_t)(offsetof(DriverDevMode, FreePaper) + offsetof(PaperEntry, f)), FieldType::t, 0, 0 }
#define COLOR(f, t)                                                                                                   \
  {                                                                                                                   \
    "ColorAdjust." #f, (uint32_t)(offsetof(DriverDevMode, ColorAdjust) + offsetof(COLORADJUSTMENT, f)), FieldType::t, \
        0, 0                                                                                                          \
  }
// The elements are two bytes wide, so RESERVED(3) is named Reserved506[3] and lies 6 bytes past
// the start of the array.
#define RESERVED(i) \
  { "Reserved506[" #i "]", (uint32_t)(offsetof(DriverDevMode, Reserved506) + 2 * i), FieldType::Int16, 0, 0 }

// Some DEVMODEW members share storage through unions: dmPosition overlays dmOrientation and its
// neighbours, and dmNup overlays dmDisplayFlags. Assigning both members of such a pair leaves the
// later value in the shared bytes, while the dmFields bits of both stay set.
const std::vector<DevModeField> kFields = {
    PUBTEXT(dmDeviceName, CCHDEVICENAME),
    PUB(dmSpecVersion, UInt16, 0),
    PUB(dmDriverVersion, UInt16, 0),
    PUB(dmSize, UInt16, 0),
    PUB(dmDriverExtra, UInt16, 0),
    PUB(dmFields, UInt32, 0),
    PUB(dmOrientation, Int16, DM_ORIENTATION),
    PUB(dmPaperSize, Int16, DM_PAPERSIZE),
    PUB(dmPaperLength, Int16, DM_PAPERLENGTH),
    PUB(dmPaperWidth, Int16, DM_PAPERWIDTH),
    PUB(dmScale, Int16, DM_SCALE),
    PUB(dmCopies, Int16, DM_COPIES),
    PUB(dmDefaultSource, Int16, DM_DEFAULTSOURCE),
    PUB(dmPrintQuality, Int16, DM_PRINTQUALITY),
    {"dmPosition.x", (uint32_t)offsetof(DEVMODEW, dmPosition), FieldType::Int32, 0, DM_POSITION},
    {"dmPosition.y", (uint32_t)offsetof(DEVMODEW, dmPosition) + 4, FieldType::Int32, 0, DM_POSITION},
    PUB(dmDisplayOrientation, UInt32, DM_DISPLAYORIENTATION),
    PUB(dmDisplayFixedOutput, UInt32, 0),
    PUB(dmColor, Int16, DM_COLOR),
    PUB(dmDuplex, Int16, DM_DUPLEX),
    PUB(dmYResolution, Int16, DM_YRESOLUTION),
    PUB(dmTTOption, Int16, DM_TTOPTION),
    PUB(dmCollate, Int16, DM_COLLATE),
    PUBTEXT(dmFormName, CCHFORMNAME),
    PUB(dmLogPixels, UInt16, DM_LOGPIXELS),
    PUB(dmBitsPerPel, UInt32, DM_BITSPERPEL),
    PUB(dmPelsWidth, UInt32, DM_PELSWIDTH),
    PUB(dmPelsHeight, UInt32, DM_PELSHEIGHT),
    PUB(dmDisplayFlags, UInt32, DM_DISPLAYFLAGS),
    PUB(dmNup, UInt32, DM_NUP),
    PUB(dmDisplayFrequency, UInt32, DM_DISPLAYFREQUENCY),
    PUB(dmICMMethod, UInt32, DM_ICMMETHOD),
    PUB(dmICMIntent, UInt32, DM_ICMINTENT),
    PUB(dmMediaType, UInt32, DM_MEDIATYPE),
    PUB(dmDitherType, UInt32, DM_DITHERTYPE),
    PUB(dmReserved1, UInt32, 0),
    PUB(dmReserved2, UInt32, 0),
    PUB(dmPanningWidth, UInt32, 0),
    PUB(dmPanningHeight, UInt32, 0),

    PRIV(PaperID, Int16),
    {"FreePaper.PaperName", (uint32_t)(offsetof(DriverDevMode, FreePaper) + offsetof(PaperEntry, PaperName)),
     FieldType::Text, 64, 0},
    PAPER(PaperKind, Int16),
    PAPER(Thickness, Int16),
    PAPER(LabelWidth, Int16),
    PAPER(LabelHeight, Int16),
    PAPER(GapSize, Int16),
    PAPER(EyeMarkSize, Int16),
    PAPER(Unit, Int16),
    PAPER(PrintableLeft, Int16),
    PAPER(PrintableTop, Int16),
    PAPER(PrintableWidth, Int16),
    PAPER(PrintableHeight, Int16),
    PAPER(Reserved150, Int16),
    PAPER(PaperKind2, Int16),
    PAPER(Thickness2, Int16),
    PAPER(Reserved156, Int16),
    PAPER(UserDef, Int16),
    PRIV(Copies, Int16),
    PRIV(VerticalBase, Int16),
    PRIV(VerticalBase2, Int16),
    PRIV(HorizonBase, Int16),
    PRIV(HorizonBase2, Int16),
    PRIV(Orient, Int16),
    PRIV(Flip, Int16),
    PRIV(CutOffset, Int16),
    PRIV(PeelOffset, Int16),
    PRIV(TearOffset, Int16),
    PRIV(PitchOffset, Int16),
    PRIV(ControlCut, Int16),
    PRIV(EndCut, Int16),
    PRIV(CutNum, Int16),
    PRIV(Cutting, Int16),
    PRIV(Overlay, Int16),
    PRIV(SaveKey, Int16),
    PRIVTEXT(SaveComment, 16),
    PRIV(CallKey, Int16),
    PRIV(PrintMethod, Int16),
    PRIV(PrintSpeed, Int16),
    PRIV(PlacementMode, Int16),
    PRIV(MoveMode, Int16),
    PRIV(PaperEnd, Int16),
    PRIV(Dither, Int16),
    PRIV(ColorText, Int16),
    PRIV(Reserved464, UInt32),
    COLOR(caSize, UInt16),
    COLOR(caFlags, UInt16),
    COLOR(caIlluminantIndex, UInt16),
    COLOR(caRedGamma, UInt16),
    COLOR(caGreenGamma, UInt16),
    COLOR(caBlueGamma, UInt16),
    COLOR(caReferenceBlack, UInt16),
    COLOR(caReferenceWhite, UInt16),
    COLOR(caContrast, Int16),
    COLOR(caBrightness, Int16),
    COLOR(caColorfulness, Int16),
    COLOR(caRedGreenTint, Int16),
    PRIV(SYNC, Int16),
    PRIV(PRO, Int16),
    PRIV(EndTear, Int16),
    PRIV(Reserved498, Int16),
    PRIV(Double, Int16),
    PRIV(Position, Int16),
    PRIV(CompulsorySet, Int16),
    RESERVED(0),
    RESERVED(1),
    RESERVED(2),
    RESERVED(3),
    RESERVED(4),
    PRIV(Signature, UInt32),
};

#undef PUB
#undef PUBTEXT
#undef PRIV
#undef PRIVTEXT
#undef PAPER
#undef COLOR
#undef RESERVED

// Writes the low bytes of the value, lowest first, whatever the alignment of p. With two bytes,
// 300 (0x012C) becomes 2C 01 and -2 becomes FE FF; the unsigned cast makes the shift well defined
// for negative numbers. Higher bytes are dropped without a report, so ranges have to be checked
// beforehand.
void Store(uint8_t* p, long long value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) p[i] = (uint8_t)((unsigned long long)value >> (8 * i));
}

// The rows of PaperEntry, offsets inside the entry.
const DevModeField kPaperFields[] = {
    {"PaperName", (uint32_t)offsetof(PaperEntry, PaperName), FieldType::Text, 64, 0},
    {"PaperKind", (uint32_t)offsetof(PaperEntry, PaperKind), FieldType::Int16, 0, 0},
    {"Thickness", (uint32_t)offsetof(PaperEntry, Thickness), FieldType::Int16, 0, 0},
    {"LabelWidth", (uint32_t)offsetof(PaperEntry, LabelWidth), FieldType::Int16, 0, 0},
    {"LabelHeight", (uint32_t)offsetof(PaperEntry, LabelHeight), FieldType::Int16, 0, 0},
    {"GapSize", (uint32_t)offsetof(PaperEntry, GapSize), FieldType::Int16, 0, 0},
    {"EyeMarkSize", (uint32_t)offsetof(PaperEntry, EyeMarkSize), FieldType::Int16, 0, 0},
    {"Unit", (uint32_t)offsetof(PaperEntry, Unit), FieldType::Int16, 0, 0},
    {"PrintableLeft", (uint32_t)offsetof(PaperEntry, PrintableLeft), FieldType::Int16, 0, 0},
    {"PrintableTop", (uint32_t)offsetof(PaperEntry, PrintableTop), FieldType::Int16, 0, 0},
    {"PrintableWidth", (uint32_t)offsetof(PaperEntry, PrintableWidth), FieldType::Int16, 0, 0},
    {"PrintableHeight", (uint32_t)offsetof(PaperEntry, PrintableHeight), FieldType::Int16, 0, 0},
    {"Reserved150", (uint32_t)offsetof(PaperEntry, Reserved150), FieldType::Int16, 0, 0},
    {"PaperKind2", (uint32_t)offsetof(PaperEntry, PaperKind2), FieldType::Int16, 0, 0},
    {"Thickness2", (uint32_t)offsetof(PaperEntry, Thickness2), FieldType::Int16, 0, 0},
    {"Reserved156", (uint32_t)offsetof(PaperEntry, Reserved156), FieldType::Int16, 0, 0},
    {"UserDef", (uint32_t)offsetof(PaperEntry, UserDef), FieldType::Int16, 0, 0},
};

// Offsets count from the start of DriverSettings, not from its Printer block, so these rows share
// one base with the DriverDevMode rows.
#define BLOCK(f) \
  { #f, (uint32_t)(offsetof(DriverSettings, Printer) + offsetof(PrinterDataBlock, f)), FieldType::Int16, 0, 0 }

// The DriverDevMode rows, then the PrinterDataBlock rows; the names live as
// long as the table.
struct SettingsTable {
  std::vector<std::string> names;
  std::vector<DevModeField> fields;
  SettingsTable() {
    // Rows keep raw pointers into these strings. A short string may hold its characters inside the
    // string object, so a reallocation of the vector would leave earlier names dangling; the
    // reservation covers each name pushed below.
    names.reserve((size_t)kMaxPapers * std::size(kPaperFields));
    // The rows are copied with their offsets unchanged, which relies on DevMode being the first
    // member of DriverSettings.
    fields = kFields;
    fields.push_back(BLOCK(PaperNum));
    for (int i = 0; i < kMaxPapers; ++i) {
      for (const DevModeField& f : kPaperFields) {
        names.push_back("Paper[" + std::to_string(i) + "]." + f.name);
        // For i = 2 and LabelWidth, the row is Paper[2].LabelWidth, two whole PaperEntry sizes
        // past Papers plus the member's own offset.
        uint32_t offset = (uint32_t)(offsetof(DriverSettings, Printer) + offsetof(PrinterDataBlock, Papers) +
                                     i * sizeof(PaperEntry) + f.offset);
        // The capacity is carried over so that PaperName keeps its limit of 64. The bit is 0, and
        // nothing here touches PaperNum, which has to be assigned by its own row.
        fields.push_back({names.back().c_str(), offset, f.type, f.chars, 0});
      }
    }
    fields.push_back(BLOCK(HeadDensity));
    fields.push_back(BLOCK(Mecha));
    fields.push_back(BLOCK(OverlayNum));
    fields.push_back(BLOCK(OverlayKeyMax));
  }
};

#undef BLOCK

// Base must be the record the rows were built for, and each assignment must have its field set.
// Values are not checked here; the CheckDevMode functions do that.
void ApplyFields(uint8_t* base, DWORD* dmFields, const std::vector<DevModeAssignment>& assignments) {
  for (const DevModeAssignment& a : assignments) {
    const DevModeField& f = *a.field;
    uint8_t* p = base + f.offset;
    switch (f.type) {
      case FieldType::Int16:
      case FieldType::UInt16:
        Store(p, a.number, 2);
        break;
      case FieldType::Int32:
      case FieldType::UInt32:
        Store(p, a.number, 4);
        break;
      case FieldType::Text:
        // The whole capacity is cleared first, so a shorter text leaves no tail of the old one.
        // The loop stops one unit early, which keeps the last WCHAR as terminator even for a text
        // that is too long.
        std::memset(p, 0, f.chars * sizeof(WCHAR));
        for (size_t i = 0; i < a.text.size() && i + 1 < f.chars; ++i) Store(p + 2 * i, a.text[i], 2);
        break;
    }
    *dmFields |= f.dmBit;
  }
}

}  // namespace

const std::vector<DevModeField>& SettingsFields() {
  // Built on the first call and never freed, so the rows and names handed out stay valid until the
  // process ends. The constructor copies kFields, so the first call must come after this file's
  // globals are initialised.
  static const SettingsTable* table = new SettingsTable();
  return table->fields;
}

// The match is exact, including case and the index in brackets. Rows found here belong with
// ApplySettingsAssignments; a Paper[i] offset reaches beyond a lone DriverDevMode.
const DevModeField* FindSettingsField(const std::string& name) {
  for (const DevModeField& f : SettingsFields()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

void ApplySettingsAssignments(DriverSettings& settings, const std::vector<DevModeAssignment>& assignments) {
  // Public fields set their bits in the embedded DevMode, whose dmFields is the word passed here.
  ApplyFields((uint8_t*)&settings, &settings.DevMode.dm.dmFields, assignments);
}

const std::vector<DevModeField>& DevModeFields() { return kFields; }

const DevModeField* FindDevModeField(const std::string& name) {
  for (const DevModeField& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// Unsigned types keep the lower limit of 0, so -1 is refused for them. For dmCopies, 40000 fails
// with the range -32768..32767 in the message. The error text is left untouched on success.
bool CheckDevModeNumber(const DevModeField& field, long long value, std::string& error) {
  long long lo = 0;
  long long hi = 0;
  switch (field.type) {
    case FieldType::Int16:
      lo = -32768;
      hi = 32767;
      break;
    case FieldType::UInt16:
      hi = 65535;
      break;
    case FieldType::Int32:
      lo = INT32_MIN;
      hi = INT32_MAX;
      break;
    case FieldType::UInt32:
      hi = UINT32_MAX;
      break;
    case FieldType::Text:
      error = std::string(field.name) + " takes a quoted text";
      return false;
  }
  if (value < lo || value > hi) {
    error = std::string(field.name) + "=" + std::to_string(value) + " is out of range (" + std::to_string(lo) + ".." +
            std::to_string(hi) + ")";
    return false;
  }
  return true;
}

bool CheckDevModeText(const DevModeField& field, const std::u16string& value, std::string& error) {
  if (field.type != FieldType::Text) {
    error = std::string(field.name) + " takes a number";
    return false;
  }
  // Adding one to the size, instead of subtracting from the capacity, avoids unsigned wrap-around.
  // Lengths are in UTF-16 units, so a character outside the basic plane counts twice; an empty
  // text passes and clears the field when applied.
  if (value.size() + 1 > field.chars) {
    error = std::string(field.name) + " holds at most " + std::to_string(field.chars - 1) + " characters";
    return false;
  }
  return true;
}

void ApplyDevModeAssignments(DriverDevMode& devmode, const std::vector<DevModeAssignment>& assignments) {
  // The dmFields row carries no bit of its own, so order matters: dmCopies=2 followed by
  // dmFields=0 ends with no bits set, while the reverse order ends with DM_COPIES.
  ApplyFields((uint8_t*)&devmode, &devmode.dm.dmFields, assignments);
}

}  // namespace qztools
