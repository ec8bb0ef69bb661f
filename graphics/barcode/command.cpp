// One barcode on the page: its position, serial numbering, the kind's command
// and the data, sent inline or as a file the writer fills in.
#include "graphics/output/append.h"
#include "graphics/barcode/barcode.h"

#include "graphics/output/packets.h"
#include "graphics/text/commands.h"
#include "settings/text.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Holds the short header text in front of a packet. SendBarcodeDataFile also counts it into the
// size of its packet array.
constexpr int kScratch = 64;

// Turns the block's code into tenths of a degree, so 3 gives 2700. A code outside 1-3 prints
// unrotated.
int RotationFromCode(uint16_t rotate) {
  switch (rotate) {
    case 1:
      return 900;
    case 2:
      return 1800;
    case 3:
      return 2700;
    default:
      return 0;
  }
}

// Writes the data length that goes between prefix and data, and returns the number of characters,
// which the caller copies without a terminator. The widths are minimums: with kLengthFour, 7 gives
// "0007" and 12345 gives all five digits. For another spec, out stays untouched and the result is
// 0.
int FormatLengthDigits(char* out, int16_t spec, uint32_t count) {
  switch (spec) {
    case kLengthTwo:
      return FormatStringA(out, "%02d", (int)count);
    case kLengthFour:
      return FormatStringA(out, "%04d", (int)count);
    case kLengthTwoComma:
      return FormatStringA(out, "%02d,", (int)count);
    case kLengthFourComma:
      return FormatStringA(out, "%04d,", (int)count);
    default:
      return 0;
  }
}

}  // namespace

// In file mode, data is the UTF-16 file name and length its size in bytes. A mode that is neither
// inline nor file sends no data, though the position and any trailer still go out.
void BuildBarcodeCommand(PDEV* pdev, const BarcodeKindBlock* kind, int32_t x, int32_t y, uint32_t length,
                         const uint8_t* data, const SerialNumberRecord* serial, uint32_t mode) {
  SendPosition(pdev, x, y, RotationFromCode(kind->Rotate), 0, 0, Writing::Horizontal, 0, VerticalFormShift::None);
  if (serial != nullptr) SendSerialNumber(pdev, serial);

  FilePacketBlock block;
  // SendBarcodeDataFile copies the whole struct into the output, so fields nobody sets must be
  // zero.
  std::memset(&block, 0, sizeof block);
  // A kind the driver does not know sends its data as it stands, not an empty cut of it.
  if (!BuildKindCommand(pdev, kind, &block)) block.MaximumBytes = kNoMaximum;

  if (mode == kBarcodeDataInline) {
    AppendBarcodeData(pdev, kind, &block, data, length);
  } else if (mode == kBarcodeDataFile) {
    SendBarcodeDataFile(pdev, kind, &block, reinterpret_cast<const WCHAR*>(data), length);
  }
  if (kind->BarcodeID == kBarcodeSqr) Build2D33Trailer(pdev, kind);
}

// Joins prefix, length digits and data. The digits give the length after the cut: a 10-byte
// prefix, kLengthFour, 500 data bytes and a maximum of 300 give "0300" and a total of 314.
void AppendBarcodeData(PDEV* pdev, const BarcodeKindBlock* kind, const FilePacketBlock* block, const uint8_t* data,
                       uint32_t length) {
  if (block->PrefixLength > sizeof block->Prefix) return;
  // The maximum compares unsigned, so "no maximum" (-1) never cuts.
  const uint32_t n = length < (uint32_t)block->MaximumBytes ? length : (uint32_t)block->MaximumBytes;
  char digits[24];
  const int digitCount = FormatLengthDigits(digits, block->LengthSpec, n);
  const size_t total = (size_t)block->PrefixLength + (size_t)digitCount + n;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[total == 0 ? 1 : total]);
  if (buffer == nullptr) return;
  std::memcpy(buffer.get(), block->Prefix, block->PrefixLength);
  std::memcpy(buffer.get() + block->PrefixLength, digits, (size_t)digitCount);
  // The test keeps a null data pointer out of memcpy when there is nothing to copy.
  if (n > 0) std::memcpy(buffer.get() + block->PrefixLength + digitCount, data, n);
  SendBarcodeData(pdev, buffer.get(), (uint32_t)total);
}

bool SendBarcodeData(PDEV* pdev, const void* bytes, uint32_t length) {
  if (length <= kBarcodeBufferedLimit) return AppendOutput(pdev, bytes, length);

  // Too big for one buffered command: its own '0' packet, framed here.
  FlushOutput(pdev);
  // The type changes after the flush, so bytes already waiting leave under the old one.
  pdev->PacketType = kPacketSelfFramed;
  char header[kScratch];
  const int headerLength = FormatPacketHeader(header, (long)length, kPacketData);
  AppendOutput(pdev, header, (uint32_t)headerLength);
  const uint8_t* at = static_cast<const uint8_t*>(bytes);
  // The header has announced the full length, so the pieces must add up to exactly that.
  for (uint32_t rest = length; rest > 0;) {
    const uint32_t piece = rest < kBarcodePieceBytes ? rest : kBarcodePieceBytes;
    AppendOutput(pdev, at, piece);
    at += piece;
    rest -= piece;
  }
  const BOOL ok = FlushOutput(pdev);
  pdev->PacketType = kPacketData;
  return ok;
}

// The announced size covers the block plus nameBytes, which must already include the terminator.
int FormatFilePacketHeader(char* buffer, int nameBytes) {
  return FormatStringA(buffer, ESC "NP%03d%c", (int)sizeof(FilePacketBlock) + nameBytes, kPacketFile);
}

// Changes the caller's block: NameBytes receives the cut name's size plus its terminator. A
// byteLength of 21 within the limit is rounded down to 20 and stored as 22.
void SendBarcodeDataFile(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block, const WCHAR* name,
                         uint32_t byteLength) {
  uint32_t nameBytes = byteLength > kBarcodeFileNameBytes ? kBarcodeFileNameBytes : byteLength;
  nameBytes &= ~1u;  // whole UTF-16 characters
  block->NameBytes = (uint16_t)(nameBytes + sizeof(WCHAR));

  // Header, block and terminated name in one piece, so that one write carries the whole packet.
  uint8_t packet[kScratch + sizeof(FilePacketBlock) + kBarcodeFileNameBytes + sizeof(WCHAR)];
  const int headerLength = FormatFilePacketHeader(reinterpret_cast<char*>(packet), block->NameBytes);
  uint8_t* at = packet + headerLength;
  std::memcpy(at, block, sizeof *block);
  at += sizeof *block;
  if (nameBytes > 0) std::memcpy(at, name, nameBytes);
  at += nameBytes;
  at[0] = 0;
  at[1] = 0;
  at += sizeof(WCHAR);

  FlushOutput(pdev);
  pdev->PacketType = kPacketSelfFramed;
  AppendOutput(pdev, packet, (uint32_t)(at - packet));
  FlushOutput(pdev);
  pdev->PacketType = kPacketData;
}
