// The records the two driver DLLs exchange and store. Their sizes and offsets
// are a stored and exchanged format: they are pinned below and never change.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"

#include <cstddef>
#include <cstdint>

// Signature in the last four bytes of every valid DriverDevMode.
constexpr uint32_t kDevModeSignature = 0x28116119;
// GetDriverVersion in tables.cpp hands out this value.
constexpr WORD kDriverVersion = 0x0D00;
// The private bytes behind the public DEVMODEW: 520 - 220 = 300. An assertion below ties the
// constant to the structure, so a new private field has to come out of reserved space.
constexpr WORD kDevModeDriverExtra = 300;
// Sizes PrinterDataBlock.Papers at 20 * 160 = 3200 bytes. Another value would move each field
// behind the array and break stored blocks.
constexpr int kMaxPapers = 20;
// Sizes PrinterDataBlock.Overlays at 99 * 34 = 3366 bytes, with the same effect on the HTInfo that
// follows.
constexpr int kMaxOverlays = 99;
// Equal to DMPAPER_USER, where Windows lets driver-defined paper ids begin, so it cannot collide
// with a standard size.
constexpr short kFreeSizePaperId = 256;
constexpr short kFirstPaperId = 258;

// One registered label size.
struct PaperEntry {
  // 64 characters take 128 bytes, terminator included, which puts PaperKind at offset 128.
  WCHAR PaperName[64];
  int16_t PaperKind;
  int16_t Thickness;
  // With Unit 0 the default paper stores 1780 for a length its name gives as 178 mm, which makes
  // these tenths of a millimetre.
  int16_t LabelWidth;
  int16_t LabelHeight;
  int16_t GapSize;
  // A separate field from GapSize, though the default paper stores 30 in both.
  int16_t EyeMarkSize;
  int16_t Unit;
  // The printable area is held as an origin and a size. In the default paper, 15 + 1040 = 1055
  // stays inside the label width of 1110, and 1810 - 1780 leaves the 30 of GapSize.
  int16_t PrintableLeft;
  int16_t PrintableTop;
  int16_t PrintableWidth;
  int16_t PrintableHeight;
  // Holds offset 150; without it PaperKind2 and the fields after it would each slide down two
  // bytes.
  int16_t Reserved150;
  // A second kind and thickness pair; the default paper repeats its first pair here.
  int16_t PaperKind2;
  int16_t Thickness2;
  int16_t Reserved156;
  int16_t UserDef;
};
// 128 bytes of name and sixteen 2-byte fields make 160. Nothing in the structure needs more than
// 2-byte alignment, so no padding appears.
static_assert(sizeof(PaperEntry) == 160);
static_assert(offsetof(PaperEntry, PaperKind) == 128);
static_assert(offsetof(PaperEntry, Thickness) == 130);
static_assert(offsetof(PaperEntry, LabelWidth) == 132);
static_assert(offsetof(PaperEntry, LabelHeight) == 134);
static_assert(offsetof(PaperEntry, GapSize) == 136);
static_assert(offsetof(PaperEntry, EyeMarkSize) == 138);
static_assert(offsetof(PaperEntry, Unit) == 140);
static_assert(offsetof(PaperEntry, PrintableLeft) == 142);
static_assert(offsetof(PaperEntry, PrintableTop) == 144);
static_assert(offsetof(PaperEntry, PrintableWidth) == 146);
static_assert(offsetof(PaperEntry, PrintableHeight) == 148);
static_assert(offsetof(PaperEntry, PaperKind2) == 152);
static_assert(offsetof(PaperEntry, Thickness2) == 154);
static_assert(offsetof(PaperEntry, UserDef) == 158);

// The driver's DEVMODE: the public DEVMODEW and 300 bytes of private options.
struct DriverDevMode {
  // Must stay first: the same address then serves as a DEVMODEW for Windows and as a DriverDevMode
  // for the driver.
  DEVMODEW dm;
  int16_t PaperID;
  // A whole PaperEntry embedded by value, at offsets 222 to 381. Any growth of PaperEntry would
  // therefore change this record as well as the paper list.
  PaperEntry FreePaper;
  // Separate from the dmCopies inside dm, so code that touches copies has to be clear about which
  // of the two it means.
  int16_t Copies;
  int16_t VerticalBase;
  int16_t VerticalBase2;
  int16_t HorizonBase;
  int16_t HorizonBase2;
  int16_t Orient;
  int16_t Flip;
  int16_t CutOffset;
  int16_t PeelOffset;
  int16_t TearOffset;
  int16_t PitchOffset;
  int16_t ControlCut;
  int16_t EndCut;
  int16_t CutNum;
  int16_t Cutting;
  int16_t Overlay;
  int16_t SaveKey;
  // 16 characters with the terminator, 32 bytes, from offset 416 up to CallKey at 448.
  WCHAR SaveComment[16];
  int16_t CallKey;
  int16_t PrintMethod;
  int16_t PrintSpeed;
  int16_t PlacementMode;
  int16_t MoveMode;
  int16_t PaperEnd;
  int16_t Dither;
  int16_t ColorText;
  // Starts at 464, a multiple of four, so the compiler adds no hidden padding before it.
  uint32_t Reserved464;
  // The 24-byte GDI structure stored by value: 468 + 24 = 492, where SYNC begins.
  COLORADJUSTMENT ColorAdjust;
  int16_t SYNC;
  int16_t PRO;
  int16_t EndTear;
  int16_t Reserved498;
  int16_t Double;
  int16_t Position;
  int16_t CompulsorySet;
  // Ten bytes, 506 to 515, that bring Signature to the 4-byte boundary at 516. A new 2-byte option
  // can take one of these slots without moving anything else.
  int16_t Reserved506[5];
  // Sits at the very end, so a record that was cut short does not contain it. It must hold
  // kDevModeSignature for the record to count as valid.
  uint32_t Signature;
};
static_assert(sizeof(DriverDevMode) == 520);
// The public part is the platform's DEVMODEW (the SDK's on Windows).
static_assert(offsetof(DriverDevMode, PaperID) == sizeof(DEVMODEW));
// Fails the build when the constant and the structure drift apart.
static_assert(sizeof(DriverDevMode) - sizeof(DEVMODEW) == kDevModeDriverExtra);
static_assert(offsetof(DriverDevMode, PaperID) == 220);
static_assert(offsetof(DriverDevMode, FreePaper) == 222);
static_assert(offsetof(DriverDevMode, Copies) == 382);
static_assert(offsetof(DriverDevMode, VerticalBase) == 384);
static_assert(offsetof(DriverDevMode, VerticalBase2) == 386);
static_assert(offsetof(DriverDevMode, HorizonBase) == 388);
static_assert(offsetof(DriverDevMode, HorizonBase2) == 390);
static_assert(offsetof(DriverDevMode, Orient) == 392);
static_assert(offsetof(DriverDevMode, Flip) == 394);
static_assert(offsetof(DriverDevMode, CutOffset) == 396);
static_assert(offsetof(DriverDevMode, PeelOffset) == 398);
static_assert(offsetof(DriverDevMode, TearOffset) == 400);
static_assert(offsetof(DriverDevMode, PitchOffset) == 402);
static_assert(offsetof(DriverDevMode, ControlCut) == 404);
static_assert(offsetof(DriverDevMode, EndCut) == 406);
static_assert(offsetof(DriverDevMode, CutNum) == 408);
static_assert(offsetof(DriverDevMode, Cutting) == 410);
static_assert(offsetof(DriverDevMode, Overlay) == 412);
static_assert(offsetof(DriverDevMode, SaveKey) == 414);
static_assert(offsetof(DriverDevMode, SaveComment) == 416);
static_assert(offsetof(DriverDevMode, CallKey) == 448);
static_assert(offsetof(DriverDevMode, PrintMethod) == 450);
static_assert(offsetof(DriverDevMode, PrintSpeed) == 452);
static_assert(offsetof(DriverDevMode, PlacementMode) == 454);
static_assert(offsetof(DriverDevMode, MoveMode) == 456);
static_assert(offsetof(DriverDevMode, PaperEnd) == 458);
static_assert(offsetof(DriverDevMode, Dither) == 460);
static_assert(offsetof(DriverDevMode, ColorText) == 462);
static_assert(offsetof(DriverDevMode, Reserved464) == 464);
static_assert(offsetof(DriverDevMode, ColorAdjust) == 468);
static_assert(offsetof(DriverDevMode, SYNC) == 492);
static_assert(offsetof(DriverDevMode, PRO) == 494);
static_assert(offsetof(DriverDevMode, EndTear) == 496);
static_assert(offsetof(DriverDevMode, Reserved498) == 498);
static_assert(offsetof(DriverDevMode, Double) == 500);
static_assert(offsetof(DriverDevMode, Position) == 502);
static_assert(offsetof(DriverDevMode, CompulsorySet) == 504);
static_assert(offsetof(DriverDevMode, Reserved506) == 506);
static_assert(offsetof(DriverDevMode, Signature) == 516);

// One form overlay stored in the printer, as last read by the UI.
struct OverlayEntry {
  // The 2-byte key and 32 bytes of name give 34, so array elements follow each other without gaps.
  uint16_t Key;
  WCHAR Name[16];
};
static_assert(sizeof(OverlayEntry) == 34);

// The per-printer settings block, stored as printer data "Private DevMode".
struct PrinterDataBlock {
  // Stored apart from the array; an index taken from it is good only while it is below kMaxPapers.
  int16_t PaperNum;
  // The full 20 entries are stored whatever PaperNum says, so the block has one fixed size.
  PaperEntry Papers[kMaxPapers];
  int16_t HeadDensity;
  int16_t Mecha;
  int16_t OverlayNum;
  int16_t OverlayKeyMax;
  OverlayEntry Overlays[kMaxOverlays];
  // Begins at 3210 + 3366 = 6576, and its 132 bytes end the block at 6708.
  DEVHTINFO HTInfo;
};
static_assert(sizeof(PrinterDataBlock) == 6708);
static_assert(sizeof(DEVHTINFO) == 132);
static_assert(offsetof(PrinterDataBlock, Papers) == 2);
// The first number is the offset inside DriverSettings; taking off the 520 bytes of DriverDevMode
// gives the offset in this block, here 3202.
static_assert(offsetof(PrinterDataBlock, HeadDensity) == 3722 - 520);
static_assert(offsetof(PrinterDataBlock, Mecha) == 3724 - 520);
static_assert(offsetof(PrinterDataBlock, OverlayNum) == 3726 - 520);
static_assert(offsetof(PrinterDataBlock, OverlayKeyMax) == 3728 - 520);
static_assert(offsetof(PrinterDataBlock, Overlays) == 3730 - 520);
static_assert(offsetof(PrinterDataBlock, HTInfo) == 7096 - 520);

// The working record: the DEVMODE followed by the printer's settings block.
struct DriverSettings {
  // Both parts lie by value in one stretch of memory, so the printer block is found at a fixed 520
  // bytes from the start. Changing the size of the DEVMODE would shift all the printer settings.
  DriverDevMode DevMode;
  PrinterDataBlock Printer;
};
// 520 + 6708 = 7228.
static_assert(sizeof(DriverSettings) == 7228);
static_assert(offsetof(DriverSettings, Printer) == 520);

// Font record kinds.
constexpr uint16_t kFontKindDecoration = 0;
constexpr uint16_t kFontKindBarcode = 1;
constexpr uint16_t kFontKindTrueType = 2;
// The largest part of a barcode record, and so what sets the size of FontRecord: 146 + 2990 =
// 3136.
constexpr int kBarcodeKindBlockSize = 2990;

// Fields of a decoration font (kind 0) and of a TrueType slot (kind 2).
struct DecorationFontFields {
  // These fields end at offset 232 of a FontRecord. The remainder of its 3136 bytes belongs to the
  // barcode form and has no meaning for this one.
  WCHAR DecoFontName[32];
  WCHAR ResiFontName[32];
  int16_t Decorate;
  int16_t Size;
  int16_t SizeX;
  int16_t SizeY;
  int16_t ExpandX;
  int16_t ExpandY;
  int16_t Unit;
  int16_t Pitch;
  int16_t Rotate;
  int16_t ColorRevolution;
  int16_t Smoothing;
  int16_t Bold;
  int16_t OutlineStyle;
  int16_t Range;
  int16_t Mode;
  int16_t PrintNum;
  int16_t Incriment;
  int16_t ActivateData;
  int16_t NegativeData;
};

// Fields of a barcode font (kind 1); the kind block is read by the barcode writer.
struct BarcodeFontFields {
  WCHAR BarFontName[32];
  // Shares offset 130 with the first character of ResiFontName, so reading a record through the
  // wrong union member gives nonsense and no error.
  uint16_t FontCategory;
  int16_t BarcodeKind;
  // Range to NegativeData repeat settings of the decoration form at other offsets, 134 here
  // against 220 there. Code that serves both forms must pick the member by Kind first.
  int16_t Range;
  int16_t Mode;
  int16_t PrintNum;
  int16_t Incriment;
  int16_t ActiveData;
  int16_t NegativeData;
  uint8_t KindBlock[kBarcodeKindBlockSize];
};

// One registered font: "CreateFont Data" holds kinds 0 and 1, "Agfa TrueType Font" two of kind 2.
struct FontRecord {
  WCHAR RecordName[32];
  // Tells which union member holds the data: Bar for kind 1, Deco for kinds 0 and 2. Check it
  // before touching either.
  uint16_t Kind;
  union {
    DecorationFontFields Deco;
    BarcodeFontFields Bar;
  };
};
// 64 bytes of name, 2 of kind and the 3070 of the larger union member. Decoration records take the
// same space, so arrays of mixed kinds have one stride.
static_assert(sizeof(FontRecord) == 3136);
static_assert(offsetof(FontRecord, Kind) == 64);
static_assert(offsetof(FontRecord, Deco.DecoFontName) == 66);
static_assert(offsetof(FontRecord, Deco.ResiFontName) == 130);
static_assert(offsetof(FontRecord, Deco.Decorate) == 194);
static_assert(offsetof(FontRecord, Deco.Size) == 196);
static_assert(offsetof(FontRecord, Deco.SizeX) == 198);
static_assert(offsetof(FontRecord, Deco.SizeY) == 200);
static_assert(offsetof(FontRecord, Deco.ExpandX) == 202);
static_assert(offsetof(FontRecord, Deco.ExpandY) == 204);
static_assert(offsetof(FontRecord, Deco.Unit) == 206);
static_assert(offsetof(FontRecord, Deco.Pitch) == 208);
static_assert(offsetof(FontRecord, Deco.Rotate) == 210);
static_assert(offsetof(FontRecord, Deco.ColorRevolution) == 212);
static_assert(offsetof(FontRecord, Deco.Smoothing) == 214);
static_assert(offsetof(FontRecord, Deco.Bold) == 216);
static_assert(offsetof(FontRecord, Deco.OutlineStyle) == 218);
static_assert(offsetof(FontRecord, Deco.Range) == 220);
static_assert(offsetof(FontRecord, Deco.Mode) == 222);
static_assert(offsetof(FontRecord, Deco.PrintNum) == 224);
static_assert(offsetof(FontRecord, Deco.Incriment) == 226);
static_assert(offsetof(FontRecord, Deco.ActivateData) == 228);
static_assert(offsetof(FontRecord, Deco.NegativeData) == 230);
static_assert(offsetof(FontRecord, Bar.BarFontName) == 66);
static_assert(offsetof(FontRecord, Bar.FontCategory) == 130);
static_assert(offsetof(FontRecord, Bar.BarcodeKind) == 132);
static_assert(offsetof(FontRecord, Bar.Range) == 134);
static_assert(offsetof(FontRecord, Bar.Mode) == 136);
static_assert(offsetof(FontRecord, Bar.PrintNum) == 138);
static_assert(offsetof(FontRecord, Bar.Incriment) == 140);
static_assert(offsetof(FontRecord, Bar.ActiveData) == 142);
static_assert(offsetof(FontRecord, Bar.NegativeData) == 144);
static_assert(offsetof(FontRecord, Bar.KindBlock) == 146);

// "FONT%d_DATA": one download font (100 bytes); the fields the drivers read.
struct StoredFontRecord {
  char Code[2];
  uint16_t Kind;
  // Single-byte text, unlike the WCHAR names in the other records, so it needs converting before
  // it is passed to a wide-character function.
  char FaceName[32];
  uint8_t Reserved36[16];
  uint16_t MaxWidth;  // offset 52, h5 of the face
  uint16_t Height;    // offset 54, h3
  uint8_t Reserved56[4];
  // The one 4-byte field. Offset 60 keeps it aligned, and the total of 100, a multiple of four,
  // leaves no padding at the end.
  uint32_t CodeCount;
  uint8_t Reserved64[8];
  uint16_t VerticalForm;
  // Four single-byte fields fill 74 to 77, which puts Weight at the even offset 78.
  uint8_t PitchFlags;
  uint8_t Family;
  uint8_t CharSet;
  uint8_t Italic;
  uint16_t Weight;
  uint16_t AverageWidth;  // offset 80, h4
  uint16_t Ascent;        // offset 82, h2
  uint8_t FirstChar;
  uint8_t Reserved85;
  uint8_t LastChar;
  uint8_t Reserved87[13];
};
static_assert(sizeof(StoredFontRecord) == 100);
static_assert(offsetof(StoredFontRecord, Kind) == 2);
static_assert(offsetof(StoredFontRecord, FaceName) == 4);
static_assert(offsetof(StoredFontRecord, MaxWidth) == 52);
static_assert(offsetof(StoredFontRecord, Height) == 54);
static_assert(offsetof(StoredFontRecord, CodeCount) == 60);
static_assert(offsetof(StoredFontRecord, VerticalForm) == 72);
static_assert(offsetof(StoredFontRecord, PitchFlags) == 74);
static_assert(offsetof(StoredFontRecord, Family) == 75);
static_assert(offsetof(StoredFontRecord, CharSet) == 76);
static_assert(offsetof(StoredFontRecord, Italic) == 77);
static_assert(offsetof(StoredFontRecord, Weight) == 78);
static_assert(offsetof(StoredFontRecord, AverageWidth) == 80);
static_assert(offsetof(StoredFontRecord, Ascent) == 82);
static_assert(offsetof(StoredFontRecord, FirstChar) == 84);
static_assert(offsetof(StoredFontRecord, LastChar) == 86);

// "FONT%d_CODE%02d": one character of a download font (6 bytes).
struct StoredFontCode {
  // Three 2-byte fields with no padding, so an array of them matches the stored bytes exactly.
  uint16_t Character;
  uint16_t Advance;
  uint16_t Width;
};
static_assert(sizeof(StoredFontCode) == 6);
// A full chunk is 4000 * 6 = 24000 bytes. A font of 9000 codes would fill two chunks and leave
// 1000 codes for a third.
constexpr int kStoredFontCodesPerChunk = 4000;
