// The device-font state of a PDEV: the font directory built from the printer's
// own faces and the printer data, the face items GDI is told about, the glyph
// set, and the store of captured text runs.
#pragma once

#include "graphics/text/runs.h"
#include "platform/ddi.h"
#include "settings/records.h"

#include <cstddef>
#include <cstdint>

struct PDEV;
struct DriverSettings;

// ---- Face indexes and classes --------------------------------------------------

// A face index names entry i (0-0xFFE) of the main directory, 0x2000 | i entry i
// of the TrueType directory, or no face.
constexpr uint16_t kFaceIndexTrueType = 0x2000;
constexpr uint16_t kFaceIndexNone = 4095;
constexpr uint32_t kMaxMainFaces = 0xFFF;

constexpr uint16_t kFaceBuiltin = 0x0001;
constexpr uint16_t kFaceOutline = 0x0002;
constexpr uint16_t kFaceDownload = 0x0004;
constexpr uint16_t kFaceBarcode = 0x0008;
constexpr uint16_t kFaceControl = 0x0010;
constexpr uint16_t kFacePerCharacter = 0x0020;
constexpr uint16_t kFaceTrueType = 0x0040;
constexpr uint16_t kFaceDownloadHorizontal = 0x0100;
constexpr uint16_t kFaceDownloadVertical = 0x0200;
constexpr uint16_t kFaceTrueTypeDecorated = 0x0800;
constexpr uint16_t kFaceHasOptions = 0x1000;
constexpr uint16_t kFaceInline = 0x2000;
constexpr uint16_t kFaceFromFile = 0x4000;
constexpr uint16_t kFaceHasSerial = 0x8000;

// The prefix GDI gives the family names of vertical faces.
constexpr WCHAR kVerticalPrefix = 0x40;

constexpr int kFaceNameLength = 32;
constexpr int kFaceCodeLength = 8;

// ---- Directory records (packed, as the directory holds them) ---------------------

// The directory lives only in the PDEV: nothing stores or exchanges these
// records, so their layout may change with the code that packs them.

#pragma pack(push, 1)

// One face; the rows of the built-in tables have the same layout.
struct FaceRecord {
  int16_t FaceId;
  int16_t Kind;  // tables: 1 offered, 3 decoration template only, 4 end row
  WCHAR Name[kFaceNameLength];
  uint16_t Class;
  uint32_t CodeCount;
  char HorizontalCode[kFaceCodeLength];
  char VerticalCode[kFaceCodeLength];
  uint64_t MetricsOffset;
  uint64_t OptionOffset;
  uint64_t BarcodeOffset;
  uint64_t SerialOffset;
  uint64_t WidthsOffset;
  uint64_t CodeListOffset;
  uint64_t EntrySize;
};

// The printer font's metrics; h1-h5 are dots of the printer font.
struct FaceMetrics {
  int16_t FaceId;
  int16_t Resolution;  // 0: every head density, else the only one the row is for
  uint8_t Pitch;       // 1 fixed, 2 proportional
  uint8_t Family;
  uint8_t CharSet;
  uint8_t Reserved7;
  uint16_t Weight;
  uint8_t Italic;
  uint8_t Reserved11;
  int16_t Leading;       // h1
  int16_t Ascent;        // h2
  int16_t Height;        // h3
  int16_t AverageWidth;  // h4
  int16_t MaxWidth;      // h5
  uint8_t FirstChar;
  uint8_t LastChar;
  int16_t DoubleByte;
};

// Character widths by single-byte code; 0 = the face's metrics apply.
struct WidthTable {
  int16_t FaceId;
  uint16_t Widths[256];
};

struct TextOptionRecord {
  int16_t SizeX;  // dots
  int16_t SizeY;  // dots
  int16_t ExpandX;
  int16_t ExpandY;
  int16_t Rotate;
  int16_t Pitch;
  int16_t ColorRevolution;
  int16_t OutlineStyle;
  int16_t Smoothing;
  int16_t Bold;
};

struct SerialNumberRecord {
  int16_t Mode;
  int16_t PrintNum;
  int16_t Incriment;
  int16_t ActivateData;
  int16_t NegativeData;
};

struct BarcodeFaceRecord {
  int16_t BarcodeKind;
  uint8_t KindBlock[kBarcodeKindBlockSize];
};

// One character of a download font.
struct CodeListEntry {
  uint16_t DeviceCode;  // first byte low, second byte high
  uint16_t Advance;
  uint16_t Width;
  uint16_t Character;
};

// The head of a directory block: count, allocated size, then count u64 entry
// offsets and the entries themselves.
struct FontDirectory {
  uint16_t Count;
  uint64_t TotalSize;
};

#pragma pack(pop)

// The TrueType slots' directory has the main directory's layout.
typedef FontDirectory TrueTypeDirectory;

constexpr uint64_t kBuiltinEntrySize = sizeof(FaceRecord) + sizeof(FaceMetrics) + sizeof(WidthTable);
constexpr uint64_t kDecorationEntrySize = kBuiltinEntrySize + sizeof(TextOptionRecord) + sizeof(SerialNumberRecord);
constexpr uint64_t kBarcodeEntrySize =
    sizeof(FaceRecord) + sizeof(FaceMetrics) + sizeof(BarcodeFaceRecord) + sizeof(SerialNumberRecord);
constexpr uint64_t kControlEntrySize = sizeof(FaceRecord) + sizeof(FaceMetrics);
constexpr uint64_t kTrueTypeEntrySize = sizeof(FaceRecord) + sizeof(FaceMetrics) + sizeof(SerialNumberRecord);

// ---- Face items -------------------------------------------------------------------

// One face in one style and writing direction, as GDI enumerates it.
#pragma pack(push, 4)
struct FaceItem {
  uint32_t Valid;
  uint32_t Reserved;
  IFIMETRICS* Ifi;      // NULL when its allocation failed
  XFORML Transform;     // the last font transform obtained for the item
  int16_t EmSize;       // the em the text capture last used
  int16_t Widths[256];  // advances in font units by single-byte code
  uint16_t FaceIndex;
};
#pragma pack(pop)

constexpr ULONG kIfiMetricsSize = 644;
// The items' IFIMETRICS lie in one block, each at a multiple of 8 bytes.
constexpr ULONG kIfiStride = (kIfiMetricsSize + 7) & ~7u;
constexpr int kEmUnits = 8782;
constexpr int kGlyphSetResourceType = 260;
constexpr int kGlyphSetResourceId = 6;

// ---- The manager --------------------------------------------------------------------

struct FontManager {
  FontDirectory* Directory;
  TrueTypeDirectory* TrueTypeDir;
  TextRunBlock* RunBlocks[kRunBlockCount];
  const WCHAR* PrinterName;  // borrowed from the PDEV
  HANDLE hPrinter;           // borrowed from the PDEV
  int16_t DecorationCount;
  int16_t BarcodeCount;
  FontRecord* DecorationFonts;  // only while the directory is built
  FontRecord* BarcodeFonts;
  int16_t HeadDensity;
  int16_t RotationCode;
  uint32_t CurrentItem;
  uint32_t VerticalName;
  uint16_t FaceCount;  // number of face items
  FaceItem* Items;
  uint8_t* IfiBlock;  // the IFIMETRICS of all items, kIfiStride bytes each
  FD_GLYPHSET* GlyphSet;
};

// ---- Phase switch and lifetime (called by the PDEV, surface and page code) ------------

// The device-font step of each phase (1 enable PDEV ... 6 disable surface).
bool ManageDeviceFonts(PDEV* pdev, DriverSettings* settings, int phase);
bool EnableDeviceFonts(FontManager* fm, PDEV* pdev, const DriverSettings* settings);
bool DisableDeviceFonts(FontManager* fm);
// out[0] = the face item count, out[1] = out[2] = 0.
void GetDeviceFontCount(const PDEV* pdev, ULONG out[3]);

// ---- Font directory ---------------------------------------------------------------------

void InitFontManager(FontManager* fm);
bool BuildFontDirectory(FontManager* fm, PDEV* pdev, const DriverSettings* settings);
bool FreeFontDirectory(FontManager* fm);
// The entry of a face index; NULL when its directory is absent or the index is outside it.
const uint8_t* FindFaceEntry(const FontManager* fm, uint16_t faceIndex);
bool GetFaceRecord(const FontManager* fm, FaceRecord* out, uint16_t faceIndex);
bool GetFaceMetrics(const FontManager* fm, FaceMetrics* out, uint16_t faceIndex);
bool GetFaceWidths(const FontManager* fm, WidthTable* out, uint16_t faceIndex);
bool GetFaceOptionRecord(const FontManager* fm, TextOptionRecord* out, uint16_t faceIndex);
bool GetFaceBarcodeRecord(const FontManager* fm, BarcodeFaceRecord* out, uint16_t faceIndex);
bool GetFaceSerialRecord(const FontManager* fm, SerialNumberRecord* out, uint16_t faceIndex);
bool GetFaceCodePointer(const FontManager* fm, CodeListEntry* out, uint16_t faceIndex, uint32_t codeIndex);
// The face of a family name (a leading 0x40 is ignored), TrueType slots first; 4095 when none.
uint16_t FindFaceByName(const FontManager* fm, const WCHAR* familyName);
// Whether FindFaceByName finds a face for the name; the face likelyFace is tried first.
bool IsFaceName(const FontManager* fm, const WCHAR* familyName, uint16_t likelyFace);
// A FontRecord length in dots: unit 0 is 0.1 mm, 1 is 0.001 inch, others are dots already.
uint16_t DotsFromUnit(int unit, uint16_t headDensity, uint16_t length);

// The built-in tables.
extern const FaceRecord BuiltinFaceTable[];
extern const FaceRecord ControlFaceTable[];
extern const FaceRecord DefaultFaceRecord;
extern const FaceMetrics BuiltinMetricsTable[];  // ended by id -1, the default row behind it
extern const FaceMetrics DefaultFaceMetrics;
extern const WidthTable BuiltinWidthTable[];  // ended by the all-zero table of id -1
struct DecorationSize {
  int16_t Code;
  int16_t Width;
  int16_t Height;
};
extern const DecorationSize DecorationSizeDots[];  // ended by code 0
// The metrics row of a built-in face id at a head density (the default row when none fits).
void MakeFaceMetrics(FaceMetrics* out, int faceId, int headDensity);
void CopyWidthTable(WidthTable* out, int faceId);
// Width and height in dots of a decoration Size code; false for a code without a size.
bool DecorationSizeFromCode(int code, int* width, int* height);

// ---- Metrics, items and glyphs ----------------------------------------------------------

// Font units of a 10-point size size10 at head density headDensity (16 bits of the result).
uint16_t EmHeightFromSize(uint32_t size10, uint32_t headDensity);
// A face's FaceMetrics scaled to the nominal 10-point size.
struct ScaledMetrics {
  uint32_t PointSize;  // P: 10 points in dots
  uint32_t Ascent;
  uint32_t Average;
  uint32_t Maximum;
};
bool ScaleFaceMetrics(const FaceMetrics* metrics, int headDensity, ScaledMetrics* out);
uint32_t ScaleCharacterWidth(uint32_t width, uint32_t avg10, uint32_t h4);
// Face items for every main-directory face: 4 plus 4 more per Shift-JIS face; 0 on failure.
uint32_t CountFaces(const FontManager* fm);
bool BuildFaceIfiMetrics(FontManager* fm);
// What a face item is, in the terms of a LOGFONT; the face name is the item's
// family name and may use all 32 characters.
struct FaceDescription {
  LONG Height;
  LONG Width;
  LONG Weight;
  BYTE Italic;
  BYTE CharSet;
  BYTE OutPrecision;
  BYTE ClipPrecision;
  BYTE Quality;
  BYTE PitchAndFamily;
  WCHAR FaceName[kFaceNameLength + 1];
};
// Fills a zeroed 644-byte IFIMETRICS for a face item.
void FillIfiMetrics(IFIMETRICS* ifi, const FaceDescription* font, const ScaledMetrics* scaled,
                    const FaceMetrics* metrics, const int16_t* widths, int headDensity);
// The family name the item's IFIMETRICS carries (NULL without one).
const WCHAR* FaceItemFamilyName(const FaceItem* item);

// The glyph set: a private copy of the module's resource with run pointers set.
FD_GLYPHSET* CopyGlyphSet(const void* resource, ULONG size);
bool FindGlyphSetResource(FontManager* fm, HANDLE hModule);
FD_GLYPHSET* GetGlyphSet(const FontManager* fm);
LONG GlyphWidth(const FaceItem* item, HGLYPH hg);
LONG VectorLength(LONG x, LONG y);
bool IsDoubleByteLead(BYTE b);

// ---- Font queries -------------------------------------------------------------------------

IFIMETRICS* QueryFontMetrics(PDEV* pdev, ULONG iFace);
PVOID QueryFontTreeData(PDEV* pdev, ULONG iMode);
LONG QueryGlyphData(PDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);

// ---- Run store ----------------------------------------------------------------------------
// The blocks of RunBlocks are the run store of the text capture (text_runs.h):
// block 0 is made with the font directory and freed with it.
