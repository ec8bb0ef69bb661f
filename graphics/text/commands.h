// The text writer: every captured run of the page becomes printer commands
// (position, size, face, spacing, decoration and the text itself), sent ahead
// of the page image.
#pragma once

#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "graphics/text/runs.h"

#include <cstdint>

// What the writer reads of one face, loaded once per run.
struct TextFace {
  uint16_t Index;
  FaceRecord Record;
  FaceMetrics Metrics;
  WidthTable Widths;
  bool HasWidths;
  TextOptionRecord Options;
  bool HasOptions;
  SerialNumberRecord Serial;
  bool HasSerial;
};

// false when the face record or its metrics cannot be read.
bool LoadTextFace(const FontManager* fm, uint16_t faceIndex, TextFace* out);

// All runs of the store, in store order, each by its face's class.
void EmitTextItems(PDEV* pdev);
void EmitDeviceFontText(PDEV* pdev, const TextRun* run);
// Download fonts placed character by character (the logo font).
void EmitCharacterRun(PDEV* pdev, const TextRun* run);

// ---- Single commands -------------------------------------------------------------------

// ESC L with both magnifications, each clamped to 1..12.
void SendEnlargement(PDEV* pdev, int across, int height);
// ESC "PS" for pitch code 2, else ESC "PR".
void SendProportionalPitch(PDEV* pdev, int pitch);
void SendProportionalOn(PDEV* pdev);
// ESC "$A" (pitch 2) or "$B" with width, height and style; nothing for a style outside 0..9.
void SendOutlineStyle(PDEV* pdev, int pitch, int width, int height, int style);
// ESC "F": nothing when the record is outside the printer's ranges.
void SendSerialNumber(PDEV* pdev, const SerialNumberRecord* serial);
// ESC "P": dots between characters.
void SendPitch(PDEV* pdev, int dots);
// ESC "%" and the digit of a rotation (0, 900, 1800, 2700; anything else '0').
void SendRotationCode(PDEV* pdev, int rotation);
// ESC "H" and ESC "V" of printer coordinates, + 1; a negative coordinate is sent as 1.
void SendPositionCommands(PDEV* pdev, int32_t x, int32_t y);
// ESC "(": the reverse area's width and height.
void SendCharacterSpacing(PDEV* pdev, int width, int height);
// Which of a face's two command codes a font selection sends.
enum class FaceCode { Horizontal, Vertical };
// ESC, the face's command code, the code's suffix and the text, as one append.
void SendFontSelect(PDEV* pdev, const FaceRecord* face, FaceCode code, int smoothing, int bold, const uint8_t* text,
                    uint32_t length, const TextRun* run, int across, int height);

// How SendPosition places text: written along its direction or turned for
// vertical writing, and whether the point of a horizontally written character
// in a vertical-form download face moves by the cell height (double-byte
// characters do).
enum class Writing { Horizontal, Vertical };
enum class VerticalFormShift { None, ByCellHeight };

// The rotation and position of a text or barcode at surface point (x, y):
// vertical writing turns the rotation and moves the point by cellHeight; the page's
// rotation code is added; the point goes through ComputeImagePosition.
void SendPosition(PDEV* pdev, int32_t x, int32_t y, int rotation, int cellWidth, int cellHeight, Writing writing,
                  uint16_t faceClass, VerticalFormShift shift);

// ---- Character measures ----------------------------------------------------------------

// The printer's advance in dots of a character (first byte x 256 + second byte)
// at width scale dots.
int32_t CharacterAdvanceDots(const FontManager* fm, int32_t scale, const TextFace* face, uint32_t code);
// Whether the face prints the character of bytes[0..count).
bool IsCharacterAvailable(const FontManager* fm, const TextFace* face, const uint8_t* bytes, uint32_t count);
// Moves (x, y) by distance along a writing direction.
void AdvancePosition(int32_t* x, int32_t* y, int32_t distance, int direction);
// A download font's stored advance of a character scaled to width scale (proportional fonts; else 0).
int32_t StoredFontAdvance(const FontManager* fm, const TextFace* face, uint32_t code, int32_t scale);
