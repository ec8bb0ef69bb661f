// Captured device-font text: the TextRun record, the page-wide run store of
// the FontManager (100 blocks of 10 runs, kept by value) and the capture that
// turns a string GDI hands to DrvTextOut into runs.
//
// The store is filled between DrvStartPage and DrvSendPage; the text writer
// reads it once at page end, in store order (blocks 0-99, slots 0-9, runs of
// length 0 are free slots).
#pragma once

#include "platform/ddi.h"

#include <cstddef>
#include <cstdint>

struct FontManager;
struct PDEV;

constexpr int kRunBlockCount = 100;
constexpr int kRunsPerBlock = 10;
constexpr int kRunTextBytes = 2048;

// ---- The records ------------------------------------------------------------------

// One run of captured text in one device face (10,264 bytes).
struct TextRun {
  uint16_t FaceIndex;      // face index of the font directory (0x2000 | i: TrueType slot i)
  uint16_t VerticalName;   // 1 when the application's family name began with 0x40
  uint16_t Direction;      // writing direction, tenths of a degree counterclockwise
  uint16_t GlyphRotation;  // 0, 900, 1800 or 2700, from the font transform
  uint16_t CharWidth;      // dots per average character along the writing direction
  uint16_t CharHeight;     // dots of the cell across it (the face's leading added once stored)
  int16_t StartX;          // first character, top of its cell, surface dots
  int16_t StartY;
  int16_t EndX;  // last character
  int16_t EndY;
  uint16_t Length;  // bytes of Text, at most 2,048
  // By the byte offset of a character's first byte: dots to the next
  // character; a character's advance is the sum of its bytes' slots.
  int16_t Advances[kRunTextBytes];
  // Code page 932 or 1252; for the faces whose text names a file, UTF-16LE.
  uint8_t Text[kRunTextBytes];
  uint16_t Characters[kRunTextBytes];  // the Unicode character, indexed like Advances
  uint16_t Simulation;                 // TrueType slots: 1 bold, 2 italic, 3 both; else 0
};

// The used count, then 10 runs (102,642 bytes, allocated zeroed). A slot is
// free when its run's length is 0.
struct TextRunBlock {
  uint16_t Used;
  TextRun Runs[kRunsPerBlock];
};

// Writing directions and glyph rotations, tenths of a degree counterclockwise.
constexpr uint16_t kTextAngle0 = 0;
constexpr uint16_t kTextAngle90 = 900;
constexpr uint16_t kTextAngle180 = 1800;
constexpr uint16_t kTextAngle270 = 2700;

// TextRun Simulation values of TrueType slot runs.
constexpr uint16_t kRunSimBold = 1;
constexpr uint16_t kRunSimItalic = 2;

// ---- Capture (called by DrvTextOut with device fonts on) ------------------------------

// Nonzero when the string has been taken: stored, or dropped because it lies
// outside the clip (1), or because the FONTOBJ has no IFIMETRICS (-1). 0 when
// the caller must draw it itself (not a device face, a TrueType slot that is
// rasterised, missing objects, a capture failure).
BOOL CaptureDeviceText(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco);

// One run from one batch of count glyphs; text holds the batch's characters,
// clip the clip rectangle (exclusive right and bottom as GDI gives them).
// false when the font has no usable IFIMETRICS or transform or the face cannot
// be read; a run dropped by the clip or by a full store is still TRUE.
bool CaptureTextRuns(PDEV* pdev, ULONG count, const GLYPHPOS* glyphs, FONTOBJ* pfo, const STROBJ* pstro,
                     const RECTL* clip, const WCHAR* text, uint16_t faceIndex);

// Where a character cell at (x, y), c dots along and d dots across the writing
// direction, lies relative to the clip rectangle. The bits are named for
// direction 0 and turn with it.
constexpr ULONG kClipAcrossBefore = 0x0001;  // more than half a cell before the clip (above, for 0)
constexpr ULONG kClipAcrossAfter = 0x0010;   // past the clip across the line (below, for 0)
constexpr ULONG kClipAlongBefore = 0x0100;   // more than half a cell before the line's start edge
constexpr ULONG kClipAlongAfter = 0x1000;    // past the line's far edge
ULONG ClipOutcode(const RECTL* clip, LONG x, LONG y, LONG cellWidth, LONG cellHeight, int direction);

// ---- The run store ------------------------------------------------------------------------

// Stores run (adding its leading first, which changes *run) or joins it with a
// stored run of the same face and style that it continues or precedes on the
// same line. false when it was dropped (store full, block allocation failed).
bool AddTextRun(FontManager* fm, TextRun* run);

// Appends following's text, characters and advances to target (cut so that
// target holds at most 2,048 bytes) and adds the gap between them to the
// advance slot just before the appended text.
void AppendRunText(TextRun* target, const TextRun* following);

// phase 1 allocates and zeroes block index, phase 2 frees it; the pointer is stored either way.
bool AllocRunBlock(FontManager* fm, int index, int phase);
// Frees blocks 1-99 and empties block 0 (allocating it when absent); true.
bool ClearTextRuns(FontManager* fm);

// The run in a slot of the store, NULL for an absent block or a free slot
// (how the text writer walks the store).
const TextRun* StoredTextRun(const FontManager* fm, int block, int slot);

// The advance of the character whose first byte is at offset: the sum of the
// slots of its bytes (two for a double-byte character).
int32_t RunCharacterAdvance(const TextRun* run, uint32_t offset, uint32_t bytes);
