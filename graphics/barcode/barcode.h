// Barcode and 2-D code commands, printer-control runs and embedded barcodes.
#pragma once

#include "graphics/barcode/kinds.h"
#include "graphics/fonts/manager.h"
#include "graphics/output/packets.h"
#include "graphics/device/pdev.h"
#include "graphics/text/runs.h"

#include <cstdint>

// How BuildBarcodeCommand gets the data: the bytes themselves, or a file named by them.
constexpr uint32_t kBarcodeDataInline = 0x2000;
constexpr uint32_t kBarcodeDataFile = 0x4000;

// Length-digit specs of a command block: none, "%02d", "%04d", and the same followed by ",".
constexpr int16_t kLengthNone = 0;
constexpr int16_t kLengthTwo = 2;
constexpr int16_t kLengthFour = 4;
constexpr int16_t kLengthTwoComma = -2;
constexpr int16_t kLengthFourComma = -4;
constexpr int32_t kNoMaximum = -1;

// A bigger block of data is sent as its own packet.
constexpr uint32_t kBarcodeBufferedLimit = 0x7FFF;
constexpr uint32_t kBarcodePieceBytes = 0x8000;
// A file name of a barcode or control face: 255 UTF-16 characters.
constexpr uint32_t kBarcodeFileNameBytes = 510;

// The bitmap marker of an embedded barcode and its header.
inline constexpr char kEmbeddedBarcodeMarker[] = "ABCdef123789zZxXyYQ0w1Pr";
constexpr int kEmbeddedMarkerBytes = 24;
constexpr int kEmbeddedHeaderBytes = 40;

// A captured run in a barcode face (class 8) and in a printer-control face (class 0x10).
void EmitBarcodeRun(PDEV* pdev, const TextRun* run);
void EmitControlRun(PDEV* pdev, const TextRun* run);

// Position, serial number, the kind's command and the data (inline or from a
// file). serial may be NULL.
void BuildBarcodeCommand(PDEV* pdev, const BarcodeKindBlock* kind, int32_t x, int32_t y, uint32_t length,
                         const uint8_t* data, const SerialNumberRecord* serial, uint32_t mode);

// Kind builders: each fills the zeroed command block with its prefix, length
// spec and maximum; a value out of range leaves the prefix empty.
void BuildLinearBarcodeCommand(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);
void Build2D30Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D30": QR code
void Build2D10Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D10": PDF417
void Build2D40Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D40": matrix code
void Build2D20Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D20": MaxiCode
void Build2D50Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D50": ECC code
void Build2D12Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D12": micro PDF417
// ESC "BF": kinds 2200 and 2300 (Book2 and Book5, two and five data digits).
void BuildKind2200Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);
void BuildEUCommand(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);    // ESC "EU": RSS barcode
void Build2D33Command(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);  // ESC "2D33": SQR code
// What follows the data of kind 2700 (the SQR code).
void Build2D33Trailer(PDEV* pdev, const BarcodeKindBlock* kind);
// The builder of a kind number; false (block left zero) for an unknown kind.
bool BuildKindCommand(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block);

// The prefix, the length digits and the data (cut to the block's maximum).
void AppendBarcodeData(PDEV* pdev, const BarcodeKindBlock* kind, const FilePacketBlock* block, const uint8_t* data,
                       uint32_t length);
// Buffered up to 32,767 bytes; a bigger block goes out as one '0' packet of its own.
bool SendBarcodeData(PDEV* pdev, const void* bytes, uint32_t length);
// A 'B' packet: the block and the UTF-16 file name (byteLength bytes, cut to
// 510); the writer replaces it by the file's content.
void SendBarcodeDataFile(PDEV* pdev, const BarcodeKindBlock* kind, FilePacketBlock* block, const WCHAR* name,
                         uint32_t byteLength);
// ESC "NP%03dB" with 74 + nameBytes; returns the header length.
int FormatFilePacketHeader(char* buffer, int nameBytes);

// true when the source bitmap is an embedded barcode (now sent) or follows
// one: the caller must not draw it.
bool DetectEmbeddedBarcode(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest);
void PlaceEmbeddedBarcode(PDEV* pdev, const BarcodeKindBlock* kind, int32_t left, int32_t top, int32_t width,
                          int32_t height, int32_t x, int32_t y, uint32_t dataLength, const uint8_t* data);
