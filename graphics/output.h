// The command buffer, the ESC "NP" packets and the one writer to the spooler.
#pragma once

#include "graphics/pdev.h"

// Packet types.
constexpr char kPacketData = '0';
constexpr char kPacketPageStart = '3';
// Set for the job-end blocks, and by CloseJobPacket, which flushes without appending commands of
// its own.
constexpr char kPacketJobEnd = '4';
constexpr char kPacketMessage = 'A';
constexpr char kPacketFile = 'B';
// In force while EmitBand flushes the image: SendImageChunk has already put a data packet header
// before each chunk.
constexpr char kPacketSelfFramed = 'P';

// Returns the header's length, which SendImageChunk uses as its byte count.
int FormatPacketHeader(char* buffer, long payloadLength, char type);
int FormatDataPacketHeader(char* buffer, long payloadLength);
int FormatMessagePacketHeader(char* buffer, int byteLength);
int BuildAutoPacketHeader(PDEV* pdev, const void* data, uint32_t length, char* out);
BOOL AppendOutput(PDEV* pdev, const void* data, uint32_t length);
BOOL FlushOutput(PDEV* pdev);
BOOL FlushOrStorePage(PDEV* pdev);
BOOL WriteToSpooler(PDEV* pdev, const void* data, DWORD count, DWORD* written);
void SendOverlayMessagePacket(PDEV* pdev);
void ClearPendingPacket(PDEV* pdev);
