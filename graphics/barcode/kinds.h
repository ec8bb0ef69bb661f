// The barcode kind block: the 2,990 bytes of a barcode FontRecord (record bytes
// 146-3135) that say which symbology the printer draws and with what
// parameters. The user interface fills it, the settings backup file saves it by
// field name, and the barcode writer reads it: one layout for all three.
#pragma once

#include "settings/records.h"

#include <cstddef>
#include <cstdint>

// Kind numbers (BarcodeID).
constexpr uint16_t kBarcodeUpcA = 100;
// Zero must stay unused as a kind number, because it ends the kind lists further down.
constexpr uint16_t kBarcodeUpcE = 200;
constexpr uint16_t kBarcodeJan8 = 300;
constexpr uint16_t kBarcodeJan13 = 400;
constexpr uint16_t kBarcodeCode39 = 500;
constexpr uint16_t kBarcodeCode93 = 600;
constexpr uint16_t kBarcodeCode128 = 700;
constexpr uint16_t kBarcodeUcc128 = 800;
constexpr uint16_t kBarcodeInt25 = 900;
constexpr uint16_t kBarcodeInd25 = 1000;
constexpr uint16_t kBarcodeMat25 = 1100;
constexpr uint16_t kBarcodeNw7 = 1200;
constexpr uint16_t kBarcodeCustom = 1300;
constexpr uint16_t kBarcodeQr1 = 1400;
constexpr uint16_t kBarcodeQr2 = 1500;
constexpr uint16_t kBarcodeQrMicro = 1600;
constexpr uint16_t kBarcodePdf417 = 1700;
constexpr uint16_t kBarcodeMatrix = 1800;
constexpr uint16_t kBarcodeMaxiCode = 1900;
constexpr uint16_t kBarcodeEcc = 2000;
constexpr uint16_t kBarcodeMicroPdf417 = 2100;
constexpr uint16_t kBarcodeBook2 = 2200;
constexpr uint16_t kBarcodeBook5 = 2300;
constexpr uint16_t kBarcodeRss = 2500;
// BuildBarcodeCommand follows the data of this kind with a trailer.
constexpr uint16_t kBarcodeSqr = 2700;

// The common header takes 12 bytes: BarcodeID 2, Rotate 2, Reserved 6 and Unit 2.
constexpr int kBarcodeKindFieldsOffset = 12;
constexpr int kBarcodeCustomZipBytes = 7;
constexpr int kBarcodeMaxiZipBytes = 9;
constexpr int kBarcodeCipherBytes = 16;
// Normal follows the 12-byte header, four 16-bit fields (8 bytes) and the 16 Cipher bytes: 12 + 8
// + 16 = 36.
constexpr int kBarcodeNormalOffset = 36;
// Normal takes all that remains, 2990 - 36 = 2954 bytes including its NUL, so the SQR fields fill
// the block to its end.
constexpr int kBarcodeNormalBytes = kBarcodeKindBlockSize - kBarcodeNormalOffset;

// Kind fields, each starting at block offset 12. Lengths are in the block's Unit.

// 100, 300, 400.
struct GuideBarcodeFields {
  uint16_t Expand;
  uint16_t Height;
  // Block offset 16 means something else in other kinds, such as CommentChar, Ratio or Segment, so
  // BarcodeID must be checked before it is read.
  uint16_t Guide;
};

// 200, 600, 700, 2200, 2300.
struct LinearBarcodeFields {
  // Expand and Height sit at block offsets 12 and 14 here and in the guide, UCC128, ratio and RSS
  // structs alike.
  uint16_t Expand;
  uint16_t Height;
};

// 800.
struct Ucc128BarcodeFields {
  uint16_t Expand;
  uint16_t Height;
  uint16_t CommentChar;
};

// 500, 900, 1000, 1100, 1200.
struct RatioBarcodeFields {
  uint16_t Expand;
  uint16_t Height;
  // The ratio and the five widths after it are separate stored values; nothing in this layout
  // derives one from another or keeps them consistent.
  uint16_t Ratio;
  uint16_t NarrowSpace;
  uint16_t WideSpace;
  uint16_t NarrowBar;
  uint16_t WideBar;
  uint16_t CharacterGap;
};

// 1300.
struct PostalBarcodeFields {
  uint16_t ZipSize;
  // Seven bytes at block offsets 14-20. The struct itself is padded from 9 to 10 bytes, so take
  // the length from the array and not from the struct.
  uint8_t ZipCode[kBarcodeCustomZipBytes];
};

// 1400, 1500, 1600.
struct QrBarcodeFields {
  // The spelling is part of the settings format: the field table turns the member name into the
  // key, so renaming the member would change the key.
  uint16_t ErrCollectLebel;
  uint16_t CellSize;
  uint16_t EstablishMode;
  // The four Connect fields take block offsets 18-25 and push DataMode to 26. The SQR struct has
  // no such fields and keeps DataMode at 18, so the two structs are not interchangeable even
  // though they start alike.
  uint16_t ConnectMode;
  uint16_t ConnectNum;
  uint16_t ConnectCur;
  uint16_t ConnectParity;
  uint16_t DataMode;
};

// 1700.
struct Pdf417BarcodeFields {
  uint16_t ModuleWidth;
  uint16_t ModuleHeight;
  // Here SecurityLevel is at block offset 16, after the module sizes; in the matrix struct the
  // same name is at 12.
  uint16_t SecurityLevel;
  uint16_t CodeWordNum;
  uint16_t SymbolLineNum;
  // At block offset 22, while MaxiCode has its CodeType at 12. Equal names in different kinds do
  // not mean equal places.
  uint16_t CodeType;
};

// 1800.
struct MatrixBarcodeFields {
  uint16_t SecurityLevel;
  uint16_t MatrixSize;
  uint16_t CellWidth;
  uint16_t CellHeight;
};

// 1900.
struct MaxiCodeBarcodeFields {
  uint16_t CodeType;
  uint16_t ServiceCode;
  uint16_t CountryCode;
  uint16_t ZipSize;
  // Nine bytes at block offsets 20-28, two more than the postal kind's ZipCode. ZipSize is stored
  // apart, and nothing here holds it to the array size.
  uint8_t ZipCode[kBarcodeMaxiZipBytes];
};

// 2000. The height field keeps the lower-case name its settings key has.
struct EccBarcodeFields {
  uint16_t Width;
  uint16_t height;
  uint16_t Line;
  // Like the other members, this name doubles as the settings key and has to keep its spelling.
  uint16_t Linesu;
};

// 2100.
struct MicroPdf417BarcodeFields {
  uint16_t ModuleWidth;
  uint16_t ModuleHeight;
  uint16_t ColsWordNum;
  uint16_t RowsLineNum;
  // The field table makes the key from this name too, so the spelling cannot be changed here
  // alone.
  uint16_t BynalyType;
};

// 2500.
struct RssBarcodeFields {
  uint16_t Expand;
  uint16_t Height;
  uint16_t Segment;
  uint16_t BarType;
};

// 2700. Normal is NUL-terminated within the rest of the block.
struct SqrBarcodeFields {
  uint16_t ErrCollectLebel;
  uint16_t CellSize;
  uint16_t EstablishMode;
  uint16_t DataMode;
  // Raw bytes at block offsets 20-35, handled by their fixed size and not as a string.
  uint8_t Cipher[kBarcodeCipherBytes];
  char Normal[kBarcodeNormalBytes];
};

// BarcodeID says which union member is valid; nothing else in the block marks it. The block is
// copied to and from records as plain bytes, so it must stay free of pointers and keep its exact
// layout. An embedded record may be shorter than the block, in which case the fields it does not
// reach read as zero.
struct BarcodeKindBlock {
  uint16_t BarcodeID;
  uint16_t Rotate;  // 0-3: 0, 900, 1800, 2700 tenths of a degree
  // Fills bytes 4-9 so that Unit lands at 10. The field tables do not list it, so access by name
  // skips it.
  uint16_t Reserved[3];
  uint16_t Unit;  // 0: 0.1 mm, 1: 0.001 inch, other: dots
  union {
    GuideBarcodeFields GuideKind;
    LinearBarcodeFields LinearKind;
    Ucc128BarcodeFields Ucc128Kind;
    RatioBarcodeFields RatioKind;
    PostalBarcodeFields PostalKind;
    QrBarcodeFields QrKind;
    Pdf417BarcodeFields Pdf417Kind;
    MatrixBarcodeFields MatrixKind;
    MaxiCodeBarcodeFields MaxiCodeKind;
    EccBarcodeFields EccKind;
    MicroPdf417BarcodeFields MicroPdf417Kind;
    RssBarcodeFields RssKind;
    SqrBarcodeFields SqrKind;
    // Covers the rest of the block, 2990 - 12 = 2978 bytes, whatever the kind. It keeps the union
    // at full size even where a kind uses a few bytes.
    uint8_t KindFields[kBarcodeKindBlockSize - kBarcodeKindFieldsOffset];
  };
};

// These checks stop the build when a member is added, moved or resized. Without them a shifted
// field would still compile, but saved records and embedded bitmaps would be read from the wrong
// bytes.
static_assert(sizeof(BarcodeKindBlock) == kBarcodeKindBlockSize);
static_assert(offsetof(BarcodeKindBlock, Rotate) == 2);
static_assert(offsetof(BarcodeKindBlock, Unit) == 10);
static_assert(offsetof(BarcodeKindBlock, KindFields) == kBarcodeKindFieldsOffset);

// The kinds overlap, so each struct needs its own checks: a change in one does not show in the
// offsets of another.
static_assert(offsetof(BarcodeKindBlock, GuideKind.Expand) == 12);
static_assert(offsetof(BarcodeKindBlock, GuideKind.Height) == 14);
static_assert(offsetof(BarcodeKindBlock, GuideKind.Guide) == 16);
static_assert(offsetof(BarcodeKindBlock, LinearKind.Expand) == 12);
static_assert(offsetof(BarcodeKindBlock, LinearKind.Height) == 14);
static_assert(offsetof(BarcodeKindBlock, Ucc128Kind.CommentChar) == 16);
static_assert(offsetof(BarcodeKindBlock, RatioKind.Ratio) == 16);
static_assert(offsetof(BarcodeKindBlock, RatioKind.NarrowSpace) == 18);
static_assert(offsetof(BarcodeKindBlock, RatioKind.WideSpace) == 20);
static_assert(offsetof(BarcodeKindBlock, RatioKind.NarrowBar) == 22);
static_assert(offsetof(BarcodeKindBlock, RatioKind.WideBar) == 24);
static_assert(offsetof(BarcodeKindBlock, RatioKind.CharacterGap) == 26);
static_assert(offsetof(BarcodeKindBlock, PostalKind.ZipSize) == 12);
static_assert(offsetof(BarcodeKindBlock, PostalKind.ZipCode) == 14);
static_assert(offsetof(BarcodeKindBlock, QrKind.ErrCollectLebel) == 12);
static_assert(offsetof(BarcodeKindBlock, QrKind.CellSize) == 14);
static_assert(offsetof(BarcodeKindBlock, QrKind.EstablishMode) == 16);
static_assert(offsetof(BarcodeKindBlock, QrKind.ConnectMode) == 18);
static_assert(offsetof(BarcodeKindBlock, QrKind.ConnectNum) == 20);
static_assert(offsetof(BarcodeKindBlock, QrKind.ConnectCur) == 22);
static_assert(offsetof(BarcodeKindBlock, QrKind.ConnectParity) == 24);
static_assert(offsetof(BarcodeKindBlock, QrKind.DataMode) == 26);
static_assert(offsetof(BarcodeKindBlock, Pdf417Kind.ModuleWidth) == 12);
static_assert(offsetof(BarcodeKindBlock, Pdf417Kind.ModuleHeight) == 14);
static_assert(offsetof(BarcodeKindBlock, Pdf417Kind.SecurityLevel) == 16);
static_assert(offsetof(BarcodeKindBlock, Pdf417Kind.CodeWordNum) == 18);
static_assert(offsetof(BarcodeKindBlock, Pdf417Kind.SymbolLineNum) == 20);
static_assert(offsetof(BarcodeKindBlock, Pdf417Kind.CodeType) == 22);
static_assert(offsetof(BarcodeKindBlock, MatrixKind.SecurityLevel) == 12);
static_assert(offsetof(BarcodeKindBlock, MatrixKind.MatrixSize) == 14);
static_assert(offsetof(BarcodeKindBlock, MatrixKind.CellWidth) == 16);
static_assert(offsetof(BarcodeKindBlock, MatrixKind.CellHeight) == 18);
static_assert(offsetof(BarcodeKindBlock, MaxiCodeKind.CodeType) == 12);
static_assert(offsetof(BarcodeKindBlock, MaxiCodeKind.ServiceCode) == 14);
static_assert(offsetof(BarcodeKindBlock, MaxiCodeKind.CountryCode) == 16);
static_assert(offsetof(BarcodeKindBlock, MaxiCodeKind.ZipSize) == 18);
static_assert(offsetof(BarcodeKindBlock, MaxiCodeKind.ZipCode) == 20);
static_assert(offsetof(BarcodeKindBlock, EccKind.Width) == 12);
static_assert(offsetof(BarcodeKindBlock, EccKind.height) == 14);
static_assert(offsetof(BarcodeKindBlock, EccKind.Line) == 16);
static_assert(offsetof(BarcodeKindBlock, EccKind.Linesu) == 18);
static_assert(offsetof(BarcodeKindBlock, MicroPdf417Kind.ModuleWidth) == 12);
static_assert(offsetof(BarcodeKindBlock, MicroPdf417Kind.ModuleHeight) == 14);
static_assert(offsetof(BarcodeKindBlock, MicroPdf417Kind.ColsWordNum) == 16);
static_assert(offsetof(BarcodeKindBlock, MicroPdf417Kind.RowsLineNum) == 18);
static_assert(offsetof(BarcodeKindBlock, MicroPdf417Kind.BynalyType) == 20);
static_assert(offsetof(BarcodeKindBlock, RssKind.Expand) == 12);
static_assert(offsetof(BarcodeKindBlock, RssKind.Height) == 14);
static_assert(offsetof(BarcodeKindBlock, RssKind.Segment) == 16);
static_assert(offsetof(BarcodeKindBlock, RssKind.BarType) == 18);
static_assert(offsetof(BarcodeKindBlock, SqrKind.ErrCollectLebel) == 12);
static_assert(offsetof(BarcodeKindBlock, SqrKind.CellSize) == 14);
static_assert(offsetof(BarcodeKindBlock, SqrKind.EstablishMode) == 16);
static_assert(offsetof(BarcodeKindBlock, SqrKind.DataMode) == 18);
static_assert(offsetof(BarcodeKindBlock, SqrKind.Cipher) == 20);
// Ties the hand-written 36 to the real layout. If a field were added before Normal, the constant
// and with it the array size would be wrong.
static_assert(offsetof(BarcodeKindBlock, SqrKind.Normal) == kBarcodeNormalOffset);
// The SQR struct must fill the union exactly; a larger one would make the whole block grow.
static_assert(sizeof(SqrBarcodeFields) == kBarcodeKindBlockSize - kBarcodeKindFieldsOffset);

// ---- Fields by name ------------------------------------------------------------------
// The names are the settings keys of each kind; tools and the settings file
// address the block through them.

struct BarcodeKindField {
  const char* Name;
  // Counted from the start of the block and not from the kind fields, so a kind's first field has
  // 12 and not 0.
  uint16_t Offset;  // in the block
  uint16_t Size;    // bytes
  bool Bytes;       // a byte field taken as it stands (else one u16)
};

// Joins one field list to all the kinds that share it. The two arrays end differently: Kinds by a
// 0 entry, Fields by Count, since a field entry has no end mark.
struct BarcodeKindFieldSet {
  const uint16_t* Kinds;  // kind numbers, ended by 0
  const BarcodeKindField* Fields;
  int Count;
};

namespace barcode_fields {
// Makes the key from the member's own name and the offset from the real layout, so neither can
// drift from the struct. The size is fixed at 2, which makes this macro fit uint16_t members
// alone.
#define QZ_BARCODE_FIELD(kind, name) \
  { #name, (uint16_t)offsetof(BarcodeKindBlock, kind.name), 2, false }
// For byte arrays: the size comes from the member itself. ZipCode of the postal kind becomes
// {"ZipCode", 14, 7, true}.
#define QZ_BARCODE_BYTES(kind, name) \
  { #name, (uint16_t)offsetof(BarcodeKindBlock, kind.name), (uint16_t)sizeof(BarcodeKindBlock::kind.name), true }

// Written out by hand because the macros expect a union member in front of the name. The offsets
// must agree with the checks above: Rotate at 2, Unit at 10.
inline constexpr BarcodeKindField kCommon[] = {
    {"BarcodeID", 0, 2, false}, {"Rotate", 2, 2, false}, {"Unit", 10, 2, false}};

// The closing 0 is required, since BarcodeKindFields walks the list until it meets one.
inline constexpr uint16_t kGuideKinds[] = {kBarcodeUpcA, kBarcodeJan8, kBarcodeJan13, 0};
inline constexpr BarcodeKindField kGuide[] = {QZ_BARCODE_FIELD(GuideKind, Expand), QZ_BARCODE_FIELD(GuideKind, Height),
                                              QZ_BARCODE_FIELD(GuideKind, Guide)};
// Kinds are grouped by equal fields and not by number, so 2200 and 2300 stand beside 200.
inline constexpr uint16_t kLinearKinds[] = {kBarcodeUpcE,  kBarcodeCode93, kBarcodeCode128,
                                            kBarcodeBook2, kBarcodeBook5,  0};
inline constexpr BarcodeKindField kLinear[] = {QZ_BARCODE_FIELD(LinearKind, Expand),
                                               QZ_BARCODE_FIELD(LinearKind, Height)};
inline constexpr uint16_t kUcc128Kinds[] = {kBarcodeUcc128, 0};
inline constexpr BarcodeKindField kUcc128[] = {QZ_BARCODE_FIELD(Ucc128Kind, Expand),
                                               QZ_BARCODE_FIELD(Ucc128Kind, Height),
                                               QZ_BARCODE_FIELD(Ucc128Kind, CommentChar)};
// Five kinds share these eight fields; a kind added here gets all of them without a further table.
inline constexpr uint16_t kRatioKinds[] = {kBarcodeCode39, kBarcodeInt25, kBarcodeInd25, kBarcodeMat25, kBarcodeNw7, 0};
inline constexpr BarcodeKindField kRatio[] = {
    QZ_BARCODE_FIELD(RatioKind, Expand),    QZ_BARCODE_FIELD(RatioKind, Height),
    QZ_BARCODE_FIELD(RatioKind, Ratio),     QZ_BARCODE_FIELD(RatioKind, NarrowSpace),
    QZ_BARCODE_FIELD(RatioKind, WideSpace), QZ_BARCODE_FIELD(RatioKind, NarrowBar),
    QZ_BARCODE_FIELD(RatioKind, WideBar),   QZ_BARCODE_FIELD(RatioKind, CharacterGap)};
inline constexpr uint16_t kPostalKinds[] = {kBarcodeCustom, 0};
inline constexpr BarcodeKindField kPostal[] = {QZ_BARCODE_FIELD(PostalKind, ZipSize),
                                               QZ_BARCODE_BYTES(PostalKind, ZipCode)};
inline constexpr uint16_t kQrKinds[] = {kBarcodeQr1, kBarcodeQr2, kBarcodeQrMicro, 0};
inline constexpr BarcodeKindField kQr[] = {
    QZ_BARCODE_FIELD(QrKind, ErrCollectLebel), QZ_BARCODE_FIELD(QrKind, CellSize),
    QZ_BARCODE_FIELD(QrKind, EstablishMode),   QZ_BARCODE_FIELD(QrKind, ConnectMode),
    QZ_BARCODE_FIELD(QrKind, ConnectNum),      QZ_BARCODE_FIELD(QrKind, ConnectCur),
    QZ_BARCODE_FIELD(QrKind, ConnectParity),   QZ_BARCODE_FIELD(QrKind, DataMode)};
inline constexpr uint16_t kPdf417Kinds[] = {kBarcodePdf417, 0};
inline constexpr BarcodeKindField kPdf417[] = {
    QZ_BARCODE_FIELD(Pdf417Kind, ModuleWidth),   QZ_BARCODE_FIELD(Pdf417Kind, ModuleHeight),
    QZ_BARCODE_FIELD(Pdf417Kind, SecurityLevel), QZ_BARCODE_FIELD(Pdf417Kind, CodeWordNum),
    QZ_BARCODE_FIELD(Pdf417Kind, SymbolLineNum), QZ_BARCODE_FIELD(Pdf417Kind, CodeType)};
inline constexpr uint16_t kMatrixKinds[] = {kBarcodeMatrix, 0};
inline constexpr BarcodeKindField kMatrix[] = {
    QZ_BARCODE_FIELD(MatrixKind, SecurityLevel), QZ_BARCODE_FIELD(MatrixKind, MatrixSize),
    QZ_BARCODE_FIELD(MatrixKind, CellWidth), QZ_BARCODE_FIELD(MatrixKind, CellHeight)};
inline constexpr uint16_t kMaxiCodeKinds[] = {kBarcodeMaxiCode, 0};
inline constexpr BarcodeKindField kMaxiCode[] = {
    QZ_BARCODE_FIELD(MaxiCodeKind, CodeType), QZ_BARCODE_FIELD(MaxiCodeKind, ServiceCode),
    QZ_BARCODE_FIELD(MaxiCodeKind, CountryCode), QZ_BARCODE_FIELD(MaxiCodeKind, ZipSize),
    QZ_BARCODE_BYTES(MaxiCodeKind, ZipCode)};
inline constexpr uint16_t kEccKinds[] = {kBarcodeEcc, 0};
inline constexpr BarcodeKindField kEcc[] = {QZ_BARCODE_FIELD(EccKind, Width), QZ_BARCODE_FIELD(EccKind, height),
                                            QZ_BARCODE_FIELD(EccKind, Line), QZ_BARCODE_FIELD(EccKind, Linesu)};
inline constexpr uint16_t kMicroPdf417Kinds[] = {kBarcodeMicroPdf417, 0};
inline constexpr BarcodeKindField kMicroPdf417[] = {
    QZ_BARCODE_FIELD(MicroPdf417Kind, ModuleWidth), QZ_BARCODE_FIELD(MicroPdf417Kind, ModuleHeight),
    QZ_BARCODE_FIELD(MicroPdf417Kind, ColsWordNum), QZ_BARCODE_FIELD(MicroPdf417Kind, RowsLineNum),
    QZ_BARCODE_FIELD(MicroPdf417Kind, BynalyType)};
inline constexpr uint16_t kRssKinds[] = {kBarcodeRss, 0};
inline constexpr BarcodeKindField kRss[] = {QZ_BARCODE_FIELD(RssKind, Expand), QZ_BARCODE_FIELD(RssKind, Height),
                                            QZ_BARCODE_FIELD(RssKind, Segment), QZ_BARCODE_FIELD(RssKind, BarType)};
inline constexpr uint16_t kSqrKinds[] = {kBarcodeSqr, 0};
// The entry for Normal covers the full 2954 bytes, not the length of the string in it. Code that
// reads it as text has to stop at the NUL.
inline constexpr BarcodeKindField kSqr[] = {
    QZ_BARCODE_FIELD(SqrKind, ErrCollectLebel), QZ_BARCODE_FIELD(SqrKind, CellSize),
    QZ_BARCODE_FIELD(SqrKind, EstablishMode),   QZ_BARCODE_FIELD(SqrKind, DataMode),
    QZ_BARCODE_BYTES(SqrKind, Cipher),          QZ_BARCODE_BYTES(SqrKind, Normal)};

#undef QZ_BARCODE_FIELD
#undef QZ_BARCODE_BYTES

// Takes the count from the array type, so Count follows when a field is added to a table. A bare
// pointer would not compile here.
template <size_t N>
constexpr BarcodeKindFieldSet Set(const uint16_t* kinds, const BarcodeKindField (&fields)[N]) {
  return {kinds, fields, (int)N};
}

// A kind number appears in one list alone, so the order of the sets does not affect a lookup. A
// new table has no effect until it is entered here.
inline constexpr BarcodeKindFieldSet kSets[] = {
    Set(kGuideKinds, kGuide),   Set(kLinearKinds, kLinear),           Set(kUcc128Kinds, kUcc128),
    Set(kRatioKinds, kRatio),   Set(kPostalKinds, kPostal),           Set(kQrKinds, kQr),
    Set(kPdf417Kinds, kPdf417), Set(kMatrixKinds, kMatrix),           Set(kMaxiCodeKinds, kMaxiCode),
    Set(kEccKinds, kEcc),       Set(kMicroPdf417Kinds, kMicroPdf417), Set(kRssKinds, kRss),
    Set(kSqrKinds, kSqr)};
}  // namespace barcode_fields

// The kind fields of a kind number (BarcodeID, Rotate and Unit not included);
// NULL and *count 0 for a kind without fields.
inline const BarcodeKindField* BarcodeKindFields(int kind, int* count) {
  // A plain search through all sets. For 1200 it passes the guide, linear and UCC128 sets, finds
  // the number as the fifth entry of kRatioKinds and returns kRatio with a count of 8.
  for (const BarcodeKindFieldSet& set : barcode_fields::kSets) {
    // Stopping at 0 also means that kind 0, as in a zeroed block, is never found.
    for (const uint16_t* k = set.Kinds; *k != 0; ++k) {
      // The list entry widens to int, so a negative kind or one above 65535 matches nothing
      // instead of wrapping to a valid number.
      if (*k == kind) {
        *count = set.Count;
        return set.Fields;
      }
    }
  }
  *count = 0;
  // With the count at 0, a caller that loops up to the count never touches the null pointer.
  return nullptr;
}

// The common fields every kind has: BarcodeID, Rotate, Unit.
inline const BarcodeKindField* BarcodeCommonFields(int* count) {
  *count = (int)(sizeof barcode_fields::kCommon / sizeof barcode_fields::kCommon[0]);
  // Points to a constant table that lives as long as the program, so the caller must not free it.
  // The count is 3.
  return barcode_fields::kCommon;
}
