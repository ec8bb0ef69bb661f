// The command buffer, the ESC "NP" packets and the one writer to the spooler.
#pragma once

#include "graphics/device/pdev.h"

#include <cstddef>
#include <cstdint>

// Packet types.
constexpr char kPacketData = '0';
constexpr char kPacketPageStart = '3';
constexpr char kPacketJobEnd = '4';
constexpr char kPacketMessage = 'A';
constexpr char kPacketFile = 'B';
constexpr char kPacketSelfFramed = 'P';

// The 74-byte block that follows a 'B' packet's header; its file name follows it.
// Packed to 2 bytes: the format puts the 32-bit maximum at offset 68 and ends at 74.
#pragma pack(push, 2)
struct FilePacketBlock {
  uint16_t PrefixLength;
  uint8_t Prefix[64];
  int16_t LengthSpec;
  int32_t MaximumBytes;
  uint16_t NameBytes;
};
#pragma pack(pop)
static_assert(sizeof(FilePacketBlock) == 74);
static_assert(offsetof(FilePacketBlock, Prefix) == 2);
static_assert(offsetof(FilePacketBlock, LengthSpec) == 66);
static_assert(offsetof(FilePacketBlock, MaximumBytes) == 68);
static_assert(offsetof(FilePacketBlock, NameBytes) == 72);

int FormatPacketHeader(char* buffer, long payloadLength, char type);
int FormatDataPacketHeader(char* buffer, long payloadLength);
int FormatMessagePacketHeader(char* buffer, int byteLength);
int BuildAutoPacketHeader(PDEV* pdev, const void* data, uint32_t length, char* out);
bool AppendOutput(PDEV* pdev, const void* data, uint32_t length);
bool FlushOutput(PDEV* pdev);
bool FlushOrStorePage(PDEV* pdev);
bool WriteToSpooler(PDEV* pdev, const void* data, DWORD count, DWORD* written);
void SendOverlayMessagePacket(PDEV* pdev);
void ClearPendingPacket(PDEV* pdev);
