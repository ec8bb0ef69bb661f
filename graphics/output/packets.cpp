// The command buffer, the ESC "NP" packets and WriteToSpooler, the driver's
// only caller of WritePrinter.
#include "graphics/output/packets.h"

#include "graphics/output/append.h"
#include "settings/owned.h"

#include "graphics/device/surface.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/module.h"
#include "settings/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr DWORD kPacketFixedBytes = 7;  // ESC 'N' 'P', three digits, the type
constexpr DWORD kFileBlockOffset = 7;
constexpr DWORD kFileNameOffset = kFileBlockOffset + sizeof(FilePacketBlock);
constexpr DWORD kMaxFileNameChars = 255;
constexpr int kMaxLengthDigits = 10;  // a 32-bit length
constexpr int kHeaderScratch = 32;
constexpr int kOverlayMessageId = 2411;
constexpr int kOverlayMessageChars = 2048;

bool IsPacketMode(const PDEV* pdev) { return (pdev->Job.DriverFlags & kDriverFlagPackets) != 0; }

uint8_t* OutputData(PDEV* pdev) {
  uint8_t* block = pdev->WorkBuffers[kWorkOutput];
  return block == nullptr ? nullptr : block + kOutputHeaderRoom;
}

// Reads count decimal digits; false when one of them is not a digit.
bool ParseDigits(const uint8_t* text, int count, uint64_t* value) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (uint64_t)(text[i] - '0');
  }
  *value = v;
  return true;
}

bool CallWritePrinter(PDEV* pdev, const void* data, DWORD count, DWORD* written) {
  *written = 0;
  return WritePrinter(pdev->hPrinter, const_cast<void*>(data), count, written);
}

// Length digits that a 'B' packet puts before the file bytes, by its length spec.
bool FormatFileLengthDigits(int16_t spec, DWORD fileBytes, char* out, int* length) {
  switch (spec) {
    case -4:
      *length = FormatStringA(out, "%04d,", (int)fileBytes);
      return true;
    case -2:
      *length = FormatStringA(out, "%02d,", (int)fileBytes);
      return true;
    case 0:
      *length = 0;
      return true;
    case 2:
      *length = FormatStringA(out, "%02d", (int)fileBytes);
      return true;
    case 4:
      *length = FormatStringA(out, "%04d", (int)fileBytes);
      return true;
    default:
      return false;
  }
}

bool ReadWholly(HANDLE file, uint8_t* out, DWORD count) {
  DWORD done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(file, out + done, count - done, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

// Replaces a 'B' packet by one data packet: the prefix, the length digits and
// the named file's bytes. Returns TRUE only when all of that was written.
bool WriteFilePacket(PDEV* pdev, const uint8_t* data, DWORD count) {
  if (count < kFileNameOffset) return false;
  FilePacketBlock block;
  std::memcpy(&block, data + kFileBlockOffset, sizeof block);
  if (block.PrefixLength > sizeof block.Prefix) return false;
  if (block.NameBytes < 2 || block.NameBytes % 2 != 0 || block.NameBytes > (kMaxFileNameChars + 1) * 2) return false;
  if (block.NameBytes > count - kFileNameOffset) return false;

  WCHAR name[kMaxFileNameChars + 1] = {};
  std::memcpy(name, data + kFileNameOffset, block.NameBytes);
  name[block.NameBytes / 2 - 1] = 0;

  char digits[24];
  int digitCount = 0;
  // Checked before the file is opened: an unknown spec cannot be framed.
  if (!FormatFileLengthDigits(block.LengthSpec, 0, digits, &digitCount)) return false;

  OwnedHandle file(CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file.get(), nullptr);
  if (size == INVALID_FILE_SIZE) return false;
  // The maximum compares as unsigned, so -1 never limits.
  DWORD fileBytes = size < (DWORD)block.MaximumBytes ? size : (DWORD)block.MaximumBytes;
  FormatFileLengthDigits(block.LengthSpec, fileBytes, digits, &digitCount);

  const uint64_t payload = (uint64_t)block.PrefixLength + (uint64_t)digitCount + fileBytes;
  if (payload > 0x7FFFFFFF) return false;
  char header[kHeaderScratch];
  const int headerLength = FormatDataPacketHeader(header, (long)payload);
  const uint64_t total = (uint64_t)headerLength + payload;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[(size_t)total]());
  if (buffer == nullptr) return false;
  uint8_t* at = buffer.get();
  std::memcpy(at, header, (size_t)headerLength);
  at += headerLength;
  std::memcpy(at, block.Prefix, block.PrefixLength);
  at += block.PrefixLength;
  std::memcpy(at, digits, (size_t)digitCount);
  at += digitCount;
  const bool read = ReadWholly(file.get(), at, fileBytes);
  file.reset();
  if (!read) return false;
  DWORD written = 0;
  const bool ok = CallWritePrinter(pdev, buffer.get(), (DWORD)total, &written);
  return ok && written == (DWORD)total;
}

// Writes a block directly while no write has failed; TRUE when none has.
bool WriteBlock(PDEV* pdev, const uint8_t* data, DWORD count) {
  while (count > 0 && (pdev->Status & kStatusWriteError) == 0) {
    DWORD written = 0;
    // A success that moves no bytes would loop for ever: it counts as a failure.
    if (WriteToSpooler(pdev, data, count, &written) && written > 0) {
      if (written > count) written = count;
      data += written;
      count -= written;
    } else {
      pdev->Status |= kStatusWriteError;
    }
  }
  return (pdev->Status & kStatusWriteError) == 0;
}

}  // namespace

int FormatPacketHeader(char* buffer, long payloadLength, char type) {
  char length[24];
  const int digits = FormatStringA(length, "%ld", payloadLength);
  return FormatStringA(buffer, ESC "NP%03d%c%s", digits, type, length);
}

int FormatDataPacketHeader(char* buffer, long payloadLength) {
  return FormatPacketHeader(buffer, payloadLength, kPacketData);
}

int FormatMessagePacketHeader(char* buffer, int byteLength) {
  return FormatStringA(buffer, ESC "NP%03d%c", byteLength, kPacketMessage);
}

int BuildAutoPacketHeader(PDEV* pdev, const void* data, uint32_t length, char* out) {
  const char type = pdev->PacketType;
  if (type == kPacketSelfFramed) return 0;
  if (type == kPacketPageStart || type == kPacketJobEnd) pdev->PacketType = kPacketData;
  return FormatPacketHeader(out, (long)length, type);
}

bool AppendOutput(PDEV* pdev, const void* data, uint32_t length) {
  if (length == 0) return true;
  uint8_t* area = OutputData(pdev);
  // Without the surface's buffers there is nowhere to put the bytes.
  if (area == nullptr || data == nullptr) return false;
  const uint32_t capacity = pdev->OutputCapacity;
  if (length <= capacity) {
    if (pdev->OutputFill + length >= capacity) FlushOutput(pdev);
    std::memcpy(area + pdev->OutputFill, data, length);
    pdev->OutputFill += length;
    return true;
  }

  // Blocks larger than the buffer bypass it.
  if (pdev->OutputFill != 0) FlushOutput(pdev);
  if (IsPacketMode(pdev)) {
    char header[kHeaderScratch];
    const int headerLength = BuildAutoPacketHeader(pdev, data, length, header);
    if (headerLength > 0 && (pdev->Status & kStatusWriteError) == 0) {
      DWORD written = 0;
      if (!WriteToSpooler(pdev, header, (DWORD)headerLength, &written) || written != (DWORD)headerLength) {
        pdev->Status |= kStatusWriteError;
      }
    }
  }
  return WriteBlock(pdev, static_cast<const uint8_t*>(data), length);
}

bool FlushOutput(PDEV* pdev) {
  if (pdev->OutputFill == 0) return true;
  const uint32_t fill = pdev->OutputFill;
  pdev->OutputFill = 0;
  uint8_t* start = OutputData(pdev);
  if (start == nullptr) return false;
  DWORD count = fill;
  if (IsPacketMode(pdev)) {
    char header[kHeaderScratch];
    const int headerLength = BuildAutoPacketHeader(pdev, start, fill, header);
    if (headerLength > 0) {
      // The header room in front of the data makes header and data one block.
      start -= headerLength;
      std::memcpy(start, header, (size_t)headerLength);
      count += (DWORD)headerLength;
    }
  }
  return WriteBlock(pdev, start, count);
}

bool FlushOrStorePage(PDEV* pdev) { return FlushOutput(pdev); }

bool WriteToSpooler(PDEV* pdev, const void* data, DWORD count, DWORD* written) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  *written = 0;

  // The rest of a packet's payload passes unparsed.
  if (pdev->PendingPacketBytes > 0) {
    const BOOL ok = CallWritePrinter(pdev, data, count, written);
    const int64_t rest = (int64_t)pdev->PendingPacketBytes - (int64_t)*written;
    pdev->PendingPacketBytes = rest > 0 ? (int32_t)rest : 0;
    return ok;
  }

  if (count >= kPacketFixedBytes && bytes[0] == ESC[0] && bytes[1] == 'N' && bytes[2] == 'P') {
    uint64_t digitCount = 0;
    const bool sized = ParseDigits(bytes + 3, 3, &digitCount);
    const char type = (char)bytes[6];
    if (sized && (type == kPacketData || type == kPacketPageStart)) {
      uint64_t payload = 0;
      // A digit count outside 1..10, or length digits that are not all in the
      // block, do not frame a payload: the block passes as plain bytes.
      const bool framed = digitCount >= 1 && digitCount <= kMaxLengthDigits &&
                          count >= kPacketFixedBytes + digitCount &&
                          ParseDigits(bytes + kPacketFixedBytes, (int)digitCount, &payload);
      const BOOL ok = CallWritePrinter(pdev, data, count, written);
      if (framed) {
        const int64_t rest = (int64_t)(kPacketFixedBytes + digitCount + payload) - (int64_t)*written;
        pdev->PendingPacketBytes = rest > 0x7FFFFFFF ? 0x7FFFFFFF : (rest > 0 ? (int32_t)rest : 0);
      }
      return ok;
    }
    if (sized && type == kPacketMessage) {
      *written = count;
      return true;
    }
    if (sized && type == kPacketFile) {
      *written = count;
      return WriteFilePacket(pdev, bytes, count);
    }
  }
  return CallWritePrinter(pdev, data, count, written);
}

void SendOverlayMessagePacket(PDEV* pdev) {
  WCHAR text[kOverlayMessageChars + 1] = {};
  const int chars = LoadStringW(GetModuleInstance(), kOverlayMessageId, text, kOverlayMessageChars);
  const int byteLength = ((chars > 0 ? chars : 0) + 1) * (int)sizeof(WCHAR);
  FlushOutput(pdev);
  pdev->PacketType = kPacketSelfFramed;
  char header[kHeaderScratch];
  const int headerLength = FormatMessagePacketHeader(header, byteLength);
  AppendOutput(pdev, header, (uint32_t)headerLength);
  AppendOutput(pdev, text, (uint32_t)byteLength);
  FlushOutput(pdev);
  pdev->PacketType = kPacketData;
}

void ClearPendingPacket(PDEV* pdev) { pdev->PendingPacketBytes = 0; }
