// The barcode command of each kind: the printer command that precedes the
// data, how the data length is written in front of the data, and how many data
// bytes the kind takes.
#include "graphics/output/append.h"
#include "graphics/barcode/barcode.h"

#include "settings/tables.h"
#include "settings/text.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr int kPrefixCapacity = (int)sizeof(FilePacketBlock::Prefix);
// These limits cut a size that is too large; they do not reject it. See LengthDots.
constexpr uint16_t kMaxBarDots = 600;
constexpr uint16_t kMaxRssDots = 500;
constexpr uint16_t kMaxCellDots = 32;

// Collects a prefix; any value out of range (Reject) or a prefix that does
// not fit the block leaves the block's prefix empty.
class Prefix {
 public:
  // Appends at the current end. A negative result from the formatter marks the whole prefix as
  // bad, and later calls cannot undo that: ok_ never returns to true.
  void Add(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int room = (int)sizeof text_ - length_;
    const int n = FormatStringVA(text_ + length_, (size_t)room, format, args);
    va_end(args);
    if (n < 0) {
      ok_ = false;
    } else {
      length_ += n;
    }
  }
  // Copies raw bytes, zero bytes included, which a format string could not carry. The room is
  // tested before the copy, so a refused call leaves the text as it was.
  void AddBytes(const uint8_t* bytes, int count) {
    if (length_ + count > (int)sizeof text_) {
      ok_ = false;
      return;
    }
    std::memcpy(text_ + length_, bytes, (size_t)count);
    length_ += count;
  }
  void Reject() { ok_ = false; }
  // Range test of one field; an outside value rejects the prefix.
  void Require(bool inRange) {
    if (!inRange) ok_ = false;
  }
  // A rejected prefix changes only PrefixLength. MaximumBytes, which the builders set themselves,
  // keeps its value, so a caller has to look at PrefixLength to see the rejection.
  void Store(FilePacketBlock* block, int16_t spec) const {
    if (!ok_ || length_ > kPrefixCapacity) {
      block->PrefixLength = 0;
      return;
    }
    std::memcpy(block->Prefix, text_, (size_t)length_);
    block->PrefixLength = (uint16_t)length_;
    block->LengthSpec = spec;
  }

 private:
  // Twice the block's capacity, so that a prefix somewhat too long is still collected whole and
  // then refused by the length test in Store.
  char text_[kPrefixCapacity * 2] = {};
  int length_ = 0;
  bool ok_ = true;
};

uint16_t HeadDensity(const PDEV* pdev) { return (uint16_t)pdev->Fonts.HeadDensity; }

// Converts a length in the kind's unit to dots at the head's density and cuts it to the limit: 700
// dots with a limit of 600 give 600. Zero passes unchanged, so a builder that needs a size must
// test for it.
uint16_t LengthDots(const PDEV* pdev, const BarcodeKindBlock* kind, uint16_t length, uint16_t limit) {
  const uint16_t dots = DotsFromUnit(kind->Unit, HeadDensity(pdev), length);
  return dots > limit ? limit : dots;
}

bool InRange(unsigned value, unsigned low, unsigned high) { return value >= low && value <= high; }
bool IsDigitValue(unsigned value) { return value <= 9; }

// One row per linear kind: its type character and the most data bytes it takes.
struct LinearKind {
  uint16_t Kind;
  char Type;
  // kNoMaximum means that the data is not cut.
  int32_t Maximum;
};
constexpr LinearKind kLinearKinds[] = {
    {kBarcodeUpcA, 'H', 11},
    {kBarcodeUpcE, 'E', 6},
    {kBarcodeJan8, '4', 8},
    {kBarcodeJan13, '3', 13},
    {kBarcodeCode39, '1', kNoMaximum},
    {kBarcodeCode93, 'C', 99},
    {kBarcodeCode128, 'G', 128},
    {kBarcodeUcc128, 'I', 17},
    {kBarcodeInt25, '2', kNoMaximum},
    {kBarcodeInd25, '5', kNoMaximum},
    {kBarcodeMat25, '6', kNoMaximum},
    {kBarcodeNw7, '0', kNoMaximum},
    {kBarcodeCustom, 'Z', 13},
};

// Returns nullptr for a kind without a row.
const LinearKind* FindLinearKind(uint16_t kind) {
  for (const LinearKind& row : kLinearKinds) {
    if (row.Kind == kind) return &row;
  }
  return nullptr;
}

// The two group tests also decide which view of the kind block is read: GuideKind or RatioKind.
bool IsGuideKind(uint16_t kind) { return kind == kBarcodeUpcA || kind == kBarcodeJan8 || kind == kBarcodeJan13; }
bool IsRatioKind(uint16_t kind) {
  return kind == kBarcodeCode39 || kind == kBarcodeInt25 || kind == kBarcodeInd25 || kind == kBarcodeMat25 ||
         kind == kBarcodeNw7;
}

// The error-correction level letter of the QR kinds and of kind 2700.
const char* LevelText(uint16_t level) {
  // The comma belongs to the text, so the formats that use it put the next field directly behind.
  // Level 0 and unknown levels both give L.
  switch (level) {
    case 1:
      return "M,";
    case 2:
      return "Q,";
    case 3:
      return "H,";
    default:
      return "L,";
  }
}

// The barcode command letters of the guide kinds by Guide, of the ratio kinds by Ratio.
const char* GuideCommand(uint16_t guide) {
  // One call passes the same three arguments to whichever entry is chosen, so each entry must take
  // a character and two numbers in this order. Type '3', guide 2, expand 2 and 100 dots give
  // BD302100.
  static const char* const kCommands[] = {"B%c%02d%03d", "D%c%02d%03d", "BD%c%02d%03d", "BM%c%02d%03d", "BL%c%02d%03d"};
  return guide < 5 ? kCommands[guide] : nullptr;
}

}  // namespace

// A kind without a row leaves the block untouched. For the others the maximum is set first and the
// prefix is stored last, once all checks have been collected.
void BuildLinearBarcodeCommand(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const LinearKind* row = FindLinearKind(kind->BarcodeID);
  if (row == nullptr) return;
  block->MaximumBytes = row->Maximum;
  const char t = row->Type;
  Prefix prefix;
  int16_t spec = kLengthNone;

  // This kind sends neither expansion nor height, so it has to leave before those fields are
  // checked. Its postal bytes go out raw and a comma separates them from the data.
  if (kind->BarcodeID == kBarcodeCustom) {
    prefix.Add(ESC "B%c", t);
    prefix.AddBytes(kind->PostalKind.ZipCode, kBarcodeCustomZipBytes);
    prefix.Add(",");
    prefix.Store(block, spec);
    return;
  }

  // Expand and Height sit at the same offsets in every linear kind.
  const uint16_t expand = kind->LinearKind.Expand;
  const uint16_t dots = LengthDots(pdev, kind, kind->LinearKind.Height, kMaxBarDots);
  // Heights above 600 dots have already been cut, so zero is the only height left to refuse.
  prefix.Require(dots != 0);
  prefix.Require(InRange(expand, 1, 12));

  if (IsRatioKind(kind->BarcodeID)) {
    const RatioBarcodeFields& r = kind->RatioKind;
    // The four widths are checked for every ratio, although only ratio 3 sends them. The upper
    // bound of 99 keeps each one within its two digits.
    prefix.Require(InRange(r.NarrowSpace, 1, 99) && InRange(r.WideSpace, 1, 99) && InRange(r.NarrowBar, 1, 99) &&
                   InRange(r.WideBar, 1, 99));
    // The interleaved kind has no gap between characters.
    const bool gap = kind->BarcodeID != kBarcodeInt25;
    if (gap) prefix.Require(r.CharacterGap <= 99);
    // Ratio 3 takes two commands: BT defines the bar and space widths here, and BW draws with them
    // below. BT already carries the type character, so BW has none.
    if (r.Ratio == 3) prefix.Add(ESC "BT%c%02d%02d%02d%02d", t, r.NarrowSpace, r.WideSpace, r.NarrowBar, r.WideBar);
    if (gap) prefix.Add(ESC "P%d", r.CharacterGap);
    switch (r.Ratio) {
      case 0:
        prefix.Add(ESC "D%c%02d%03d", t, expand, dots);
        break;
      case 1:
        prefix.Add(ESC "B%c%02d%03d", t, expand, dots);
        break;
      case 2:
        prefix.Add(ESC "BD%c%02d%03d", t, expand, dots);
        break;
      case 3:
        prefix.Add(ESC "BW%02d%03d", expand, dots);
        break;
      default:
        prefix.Reject();
        break;
    }
  } else if (IsGuideKind(kind->BarcodeID)) {
    const char* command = GuideCommand(kind->GuideKind.Guide);
    if (command == nullptr) {
      prefix.Reject();
    } else {
      // The commands in the table start without ESC, so it is added first.
      prefix.Add(ESC);
      prefix.Add(command, t, expand, dots);
    }
  } else if (kind->BarcodeID == kBarcodeUcc128) {
    const uint16_t comment = kind->Ucc128Kind.CommentChar;
    // One digit at most, since the field follows the height with no separator.
    prefix.Require(IsDigitValue(comment));
    prefix.Add(ESC "B%c%02d%03d%01d", t, expand, dots, comment);
  } else {
    prefix.Add(ESC "B%c%02d%03d", t, expand, dots);
    // Code 93 alone among the linear kinds sends a length in front of its data. Its maximum of 99
    // bytes is also the largest number that two digits can show.
    if (kind->BarcodeID == kBarcodeCode93) spec = kLengthTwo;
  }
  prefix.Store(block, spec);
}

// Builds the symbol parameters, then the command that introduces the data. For kBarcodeQr2 with
// level 1, a cell of 8 dots, EstablishMode 1 and ConnectMode 0 the result is ESC 2D30,M,08,1,0 ESC
// DN, followed by a four-digit length and a comma.
void Build2D30Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const QrBarcodeFields& q = kind->QrKind;
  const char* family = kind->BarcodeID == kBarcodeQr1 ? "2D31," : kind->BarcodeID == kBarcodeQr2 ? "2D30," : "2D32,";
  block->MaximumBytes = kind->BarcodeID == kBarcodeQr1 ? 1167 : kind->BarcodeID == kBarcodeQr2 ? 7089 : 35;
  const uint16_t cell = LengthDots(pdev, kind, q.CellSize, kMaxCellDots);
  Prefix prefix;
  prefix.Require(IsDigitValue(q.EstablishMode));
  prefix.Add(ESC "%s%s", family, LevelText(q.ErrCollectLebel));
  // The micro kind has no connection field at all, not even a zero.
  if (kind->BarcodeID == kBarcodeQrMicro) {
    prefix.Add("%02d,%01d", cell, q.EstablishMode);
  } else {
    prefix.Add("%02d,%01d,%01d", cell, q.EstablishMode, q.ConnectMode);
    // The number, position and parity of a connected symbol are sent only when ConnectMode is set.
    if (q.ConnectMode != 0) prefix.Add(",%02d,%02d,%02d", q.ConnectNum, q.ConnectCur, q.ConnectParity);
  }
  int16_t spec = kLengthFourComma;
  // DS names the data mode and sends no length; DN needs the length in front of the data. DS is
  // used only if EstablishMode is 0 and a DataMode is given, so a DataMode next to another
  // EstablishMode is ignored.
  if (q.EstablishMode == 0 && q.DataMode != 0) {
    prefix.Add(ESC "DS%1d,", q.DataMode);
    spec = kLengthNone;
  } else {
    prefix.Add(ESC "DN");
  }
  prefix.Store(block, spec);
}

void Build2D10Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const Pdf417BarcodeFields& p = kind->Pdf417Kind;
  block->MaximumBytes = 2681;
  Prefix prefix;
  // The upper bounds match the field widths of the format below, so the command keeps a fixed
  // length. Widths 2 and 10, level 3 and zeros for the rest give 2D10,02,10,3,00,00,0.
  prefix.Require(InRange(p.ModuleWidth, 1, 9) && InRange(p.ModuleHeight, 1, 24) && p.SecurityLevel <= 8 &&
                 p.CodeWordNum <= 30 && p.SymbolLineNum <= 90 && p.CodeType <= 1);
  prefix.Add(ESC "2D10,%02d,%02d,%01d,%02d,%02d,%01d", p.ModuleWidth, p.ModuleHeight, p.SecurityLevel, p.CodeWordNum,
             p.SymbolLineNum, p.CodeType);
  prefix.Add(ESC "DN");
  prefix.Store(block, kLengthFourComma);
}

void Build2D40Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const MatrixBarcodeFields& m = kind->MatrixKind;
  block->MaximumBytes = 196;
  Prefix prefix;
  // The matrix size is chosen by the printer; it is only checked here.
  prefix.Require(IsDigitValue(m.SecurityLevel) && InRange(m.MatrixSize, 10, 48) && InRange(m.CellWidth, 1, 10) &&
                 InRange(m.CellHeight, 1, 10));
  // Level 2 with cells of 5 by 5 gives 2D40,2,05,05.
  prefix.Add(ESC "2D40,%01d,%02d,%02d", m.SecurityLevel, m.CellWidth, m.CellHeight);
  prefix.Add(ESC "DN");
  prefix.Store(block, kLengthFourComma);
}

void Build2D20Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const MaxiCodeBarcodeFields& m = kind->MaxiCodeKind;
  block->MaximumBytes = 123;
  Prefix prefix;
  const uint16_t type = m.CodeType;
  // Every field is checked, also those the chosen mode does not send.
  prefix.Require(type == 2 || type == 3 || type == 4 || type == 6);
  // ZipSize must be 1 to 9 even for type 3, which sends a fixed six bytes, and for types 4 and 6,
  // which send no postal code.
  prefix.Require(InRange(m.ServiceCode, 1, 999) && InRange(m.CountryCode, 1, 999) && InRange(m.ZipSize, 1, 9));
  prefix.Add(ESC "2D20,%01d", type);
  // Only the structured modes carry the service class, the country and the postal code.
  if (type == 2 || type == 3) {
    prefix.Add(",%03d,%03d,", m.ServiceCode, m.CountryCode);
    if (type == 3) {
      prefix.AddBytes(m.ZipCode, 6);
    } else if (InRange(m.ZipSize, 1, 9)) {
      // A failed Require does not stop the builder, so the size is tested again before it is used
      // as a copy length. Without this test a rejected ZipSize would still reach AddBytes.
      prefix.AddBytes(m.ZipCode, m.ZipSize);
    }
  }
  prefix.Add(ESC "DN");
  prefix.Store(block, kLengthFourComma);
}

void Build2D50Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const EccBarcodeFields& e = kind->EccKind;
  block->MaximumBytes = 3116;
  Prefix prefix;
  // Line and Linesu may be 0, but Width and height may not. The bounds keep the fields at two and
  // three digits: 4, 4, 0 and 0 give 2D50,04,04,000,000.
  prefix.Require(InRange(e.Width, 1, 16) && InRange(e.height, 1, 16) && e.Line <= 148 && e.Linesu <= 148);
  prefix.Add(ESC "2D50,%02d,%02d,%03d,%03d", e.Width, e.height, e.Line, e.Linesu);
  prefix.Add(ESC "DN");
  prefix.Store(block, kLengthFourComma);
}

void Build2D12Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const MicroPdf417BarcodeFields& m = kind->MicroPdf417Kind;
  block->MaximumBytes = 366;
  Prefix prefix;
  prefix.Require(InRange(m.ModuleWidth, 1, 9) && InRange(m.ModuleHeight, 1, 24) && m.ColsWordNum <= 30 &&
                 InRange(m.RowsLineNum, 4, 44) && m.BynalyType <= 1);
  prefix.Add(ESC "2D12,%02d,%02d,%01d,%02d,%01d", m.ModuleWidth, m.ModuleHeight, m.ColsWordNum, m.RowsLineNum,
             m.BynalyType);
  int16_t spec = kLengthNone;
  // As with the QR kinds, DN goes with a length in front of the data and DS goes without one.
  if (m.BynalyType == 1) {
    prefix.Add(ESC "DN");
    spec = kLengthFourComma;
  } else {
    prefix.Add(ESC "DS");
  }
  prefix.Store(block, spec);
}

// Reads expansion and height through the linear view of the kind block. An expansion of 2 and 80
// dots give BF02080; the data follows with no length.
void BuildKind2200Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  block->MaximumBytes = kind->BarcodeID == kBarcodeBook2 ? 2 : 5;
  const uint16_t expand = kind->LinearKind.Expand;
  const uint16_t dots = LengthDots(pdev, kind, kind->LinearKind.Height, kMaxBarDots);
  Prefix prefix;
  prefix.Require(InRange(expand, 1, 12) && dots >= 1);
  prefix.Add(ESC "BF%02d%03d", expand, dots);
  prefix.Store(block, kLengthNone);
}

void BuildEUCommand(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const RssBarcodeFields& r = kind->RssKind;
  // The data limits of the bar types 0-11.
  static const int32_t kMaximum[] = {352, 352, 352, 352, 352, 413, 350, 349, 351, 346, 339, 2362};
  Prefix prefix;
  // Checked for all bar types, although only type 5 sends the segment count.
  prefix.Require(r.Segment <= 10);
  prefix.Add(ESC);
  // BarType counts from 0 and the printer's number from 1, so BarType 4 is sent as 05.
  if (r.BarType <= 4) {
    prefix.Add("EU%02d%02d", r.BarType + 1, r.Expand);
  } else if (r.BarType == 5) {
    // The segment index becomes an even count: 0 gives 02 and the highest index, 10, gives 22.
    prefix.Add("EU%02d%02d%02d", 6, r.Expand, 2 * (r.Segment + 1));
  } else if (r.BarType <= 9) {
    prefix.Add("EU%02d%02d", r.BarType + 1, r.Expand);
  } else if (r.BarType <= 11) {
    // Types 10 and 11 are the ones that also send a height, cut to 500 dots.
    prefix.Add("EU%02d%02d%03d", r.BarType + 1, r.Expand, LengthDots(pdev, kind, r.Height, kMaxRssDots));
  }
  // An unknown bar type leaves ESC alone in front of the data, with no limit.
  block->MaximumBytes = r.BarType <= 11 ? kMaximum[r.BarType] : kNoMaximum;
  prefix.Store(block, kLengthNone);
}

// Joins three commands: the symbol parameters, DK with the cipher bytes, and the command for the
// data that follows. The last parameter is a constant 0, in the place where the QR kinds send
// ConnectMode.
void Build2D33Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  const SqrBarcodeFields& s = kind->SqrKind;
  block->MaximumBytes = 7089;
  const uint16_t cell = LengthDots(pdev, kind, s.CellSize, kMaxCellDots);
  Prefix prefix;
  prefix.Add(ESC "2D33,%s%02d,%01d,%01d", LevelText(s.ErrCollectLebel), cell, s.EstablishMode, 0);
  prefix.Add(ESC "DK");
  // A fixed number of bytes is copied, so a zero byte inside the cipher does not shorten it.
  prefix.AddBytes(s.Cipher, kBarcodeCipherBytes);
  prefix.Add(ESC);
  int16_t spec = kLengthFourComma;
  // Build2D33Trailer repeats this condition: DR here pairs with DS there, and DJ with DN. Change
  // both together, or the two parts of one symbol will announce their data differently.
  if (s.EstablishMode == 0 && s.DataMode != 0) {
    prefix.Add("DR%1d,", s.DataMode);
    spec = kLengthNone;
  } else {
    prefix.Add("DJ");
  }
  prefix.Store(block, spec);
}

void Build2D33Trailer(PDEV* pdev, const BarcodeKindBlock* kind) {
  const SqrBarcodeFields& s = kind->SqrKind;
  // Normal ends at its NUL or at the end of the block; it follows either data command.
  const void* end = std::memchr(s.Normal, 0, sizeof s.Normal);
  // Without a NUL the whole field counts; a NUL in the first byte gives length 0, and then only
  // the command itself is sent.
  const size_t normalLength = end == nullptr ? sizeof s.Normal : (size_t)((const char*)end - s.Normal);
  char head[32];
  int headLength = 0;
  if (s.EstablishMode == 0 && s.DataMode != 0) {
    headLength = FormatStringA(head, ESC "DS%1d,", s.DataMode);
  } else {
    // This length is written here directly, because the trailer does not pass through a block with
    // a length spec.
    headLength = FormatStringA(head, ESC "DN%04d,", (int)normalLength);
  }
  // Has room for the full head and a Normal field without a NUL, so neither copy can run past the
  // end. The text is sent by its length and needs no terminator.
  char trailer[sizeof head + sizeof s.Normal];
  std::memcpy(trailer, head, (size_t)headLength);
  std::memcpy(trailer + headLength, s.Normal, normalLength);
  SendBarcodeData(pdev, trailer, (uint32_t)(headLength + normalLength));
}

// True means that the kind is known, not that its values were accepted: a builder that rejects a
// field still ends in true, with an empty prefix.
bool BuildKindCommand(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block) {
  switch (kind->BarcodeID) {
    case kBarcodeUpcA:
    case kBarcodeUpcE:
    case kBarcodeJan8:
    case kBarcodeJan13:
    case kBarcodeCode39:
    case kBarcodeCode93:
    case kBarcodeCode128:
    case kBarcodeUcc128:
    case kBarcodeInt25:
    case kBarcodeInd25:
    case kBarcodeMat25:
    case kBarcodeNw7:
    case kBarcodeCustom:
      // Each kind listed above needs a row in kLinearKinds. Without one the builder returns early
      // and this still reports true, with the block left as it came.
      BuildLinearBarcodeCommand(pdev, kind, block);
      return true;
    case kBarcodeQr1:
    case kBarcodeQr2:
    case kBarcodeQrMicro:
      Build2D30Command(pdev, kind, block);
      return true;
    case kBarcodePdf417:
      Build2D10Command(pdev, kind, block);
      return true;
    case kBarcodeMatrix:
      Build2D40Command(pdev, kind, block);
      return true;
    case kBarcodeMaxiCode:
      Build2D20Command(pdev, kind, block);
      return true;
    case kBarcodeEcc:
      Build2D50Command(pdev, kind, block);
      return true;
    case kBarcodeMicroPdf417:
      Build2D12Command(pdev, kind, block);
      return true;
    case kBarcodeBook2:
    case kBarcodeBook5:
      BuildKind2200Command(pdev, kind, block);
      return true;
    case kBarcodeRss:
      BuildEUCommand(pdev, kind, block);
      return true;
    case kBarcodeSqr:
      Build2D33Command(pdev, kind, block);
      return true;
    default:
      return false;
  }
}
