// The page's store of captured text runs: a new run that continues a stored
// one on the same line, or that a stored one continues, is joined with it, so
// a word GDI delivered in pieces goes to the printer as one command.
#include "graphics/text/runs.h"

#include "graphics/fonts/manager.h"
#include "platform/kernel.h"

#include <cstring>

namespace {

// The distance from one cell (ax, ay) to the next (bx, by) along a writing
// direction; negative when b lies behind a.
int32_t GapAlong(uint16_t direction, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  switch (direction) {
    case kTextAngle0:
      return bx - ax;
    case kTextAngle90:
      return ay - by;
    case kTextAngle180:
      return ax - bx;
    case kTextAngle270:
      return by - ay;
    default:
      return 0;
  }
}

// b continues the line that ends at a: the same line across the direction and
// a gap of 0..limit along it. The gap is compared as the printer's 16-bit
// value, so a negative one never joins.
bool Continues(uint16_t direction, int32_t ax, int32_t ay, int32_t bx, int32_t by, uint16_t limit) {
  bool sameLine;
  switch (direction) {
    case kTextAngle0:
    case kTextAngle180:
      sameLine = ay == by;
      break;
    case kTextAngle90:
    case kTextAngle270:
      sameLine = ax == bx;
      break;
    default:
      return false;
  }
  return sameLine && (uint16_t)GapAlong(direction, ax, ay, bx, by) <= limit;
}

bool SameStyle(const TextRun& a, const TextRun& b) {
  return a.Direction == b.Direction && a.GlyphRotation == b.GlyphRotation && a.CharWidth == b.CharWidth &&
         a.CharHeight == b.CharHeight && a.Simulation == b.Simulation && a.FaceIndex == b.FaceIndex;
}

// The face's leading is added to the cell once, above the glyphs as they are rotated.
void AddLeading(const FontManager* fm, TextRun* run) {
  FaceMetrics metrics = {};
  if (!GetFaceMetrics(fm, &metrics, run->FaceIndex) || metrics.Height <= 0) return;
  const int32_t g = ((int32_t)run->CharHeight * metrics.Leading + metrics.Height - 1) / metrics.Height;
  run->CharHeight = (uint16_t)(run->CharHeight + g);
  switch (run->GlyphRotation) {
    case kTextAngle0:
      run->StartY = (int16_t)(run->StartY - g);
      run->EndY = (int16_t)(run->EndY - g);
      break;
    case kTextAngle90:
      run->StartX = (int16_t)(run->StartX - g);
      run->EndX = (int16_t)(run->EndX - g);
      break;
    case kTextAngle180:
      run->StartY = (int16_t)(run->StartY + g);
      run->EndY = (int16_t)(run->EndY + g);
      break;
    case kTextAngle270:
      run->StartX = (int16_t)(run->StartX + g);
      run->EndX = (int16_t)(run->EndX + g);
      break;
    default:
      break;
  }
}

struct Slot {
  int block = -1;
  int index = -1;
  bool Found() const { return block >= 0; }
};

TextRun* RunAt(FontManager* fm, Slot slot) { return &fm->RunBlocks[slot.block]->Runs[slot.index]; }

// Stores the run in the first free slot of the first block with room,
// allocating a block when the blocks so far are full.
bool StoreRun(FontManager* fm, const TextRun* run) {
  for (int b = 0; b < kRunBlockCount; ++b) {
    if (fm->RunBlocks[b] == nullptr && !AllocRunBlock(fm, b, 1)) return false;
    TextRunBlock* block = fm->RunBlocks[b];
    if (block->Used >= kRunsPerBlock) continue;
    for (int i = 0; i < kRunsPerBlock; ++i) {
      if (block->Runs[i].Length != 0) continue;
      block->Runs[i] = *run;
      ++block->Used;
      return true;
    }
  }
  return false;
}

}  // namespace

void AppendRunText(TextRun* target, const TextRun* following) {
  if (target == nullptr || following == nullptr || target->Length > kRunTextBytes) return;
  uint32_t k = following->Length;
  if (k > kRunTextBytes) k = kRunTextBytes;
  const uint32_t room = kRunTextBytes - target->Length;
  const bool cut = k > room;
  if (cut) {
    k = room;
    // Never keep the first byte of a character without the rest of it: the
    // slots after a character's first byte carry no character of their own.
    while (k > 0 && following->Characters[k] == 0) --k;
  }
  if (k == 0) return;
  const uint32_t at = target->Length;
  if (at > 0) {
    const int32_t gap = GapAlong(target->Direction, target->EndX, target->EndY, following->StartX, following->StartY);
    target->Advances[at - 1] = (int16_t)(target->Advances[at - 1] + gap);
  }
  memcpy(target->Text + at, following->Text, k);
  memcpy(target->Characters + at, following->Characters, k * sizeof(target->Characters[0]));
  memcpy(target->Advances + at, following->Advances, k * sizeof(target->Advances[0]));
  target->Length = (uint16_t)(at + k);
  if (!cut) {
    target->EndX = following->EndX;
    target->EndY = following->EndY;
    return;
  }
  // The last character kept becomes the end: its position is the start moved
  // by the advances before it, and it has no advance of its own.
  uint32_t last = k - 1;
  while (last > 0 && following->Characters[last] == 0) --last;
  int32_t along = 0;
  for (uint32_t i = 0; i < last; ++i) along += following->Advances[i];
  for (uint32_t i = at + last; i < at + k; ++i) target->Advances[i] = 0;
  int32_t x = following->StartX;
  int32_t y = following->StartY;
  switch (following->Direction) {
    case kTextAngle0:
      x += along;
      break;
    case kTextAngle90:
      y -= along;
      break;
    case kTextAngle180:
      x -= along;
      break;
    case kTextAngle270:
      y += along;
      break;
    default:
      break;
  }
  target->EndX = (int16_t)x;
  target->EndY = (int16_t)y;
}

bool AddTextRun(FontManager* fm, TextRun* run) {
  if (fm == nullptr || run == nullptr || run->Length == 0 || run->Length > kRunTextBytes) return false;
  AddLeading(fm, run);
  const uint16_t limit = (uint16_t)((run->CharWidth + 1) / 2 + run->CharHeight + 2);

  // Append pass: a stored run that this one continues takes it.
  Slot stored;
  for (int b = 0; b < kRunBlockCount && fm->RunBlocks[b] != nullptr && !stored.Found(); ++b) {
    for (int i = 0; i < kRunsPerBlock; ++i) {
      const TextRun& r = fm->RunBlocks[b]->Runs[i];
      if (r.Length == 0 || !SameStyle(r, *run)) continue;
      if (!Continues(run->Direction, r.EndX, r.EndY, run->StartX, run->StartY, limit)) continue;
      stored = Slot{b, i};
      AppendRunText(RunAt(fm, stored), run);
      break;
    }
  }
  TextRun* current = stored.Found() ? RunAt(fm, stored) : run;

  // Prepend pass: a stored run that continues this one is put behind it, in
  // the stored run's slot.
  for (int b = 0; b < kRunBlockCount && fm->RunBlocks[b] != nullptr; ++b) {
    for (int i = 0; i < kRunsPerBlock; ++i) {
      if (stored.Found() && stored.block == b && stored.index == i) continue;
      TextRun& r = fm->RunBlocks[b]->Runs[i];
      if (r.Length == 0 || !SameStyle(r, *current)) continue;
      if (!Continues(current->Direction, current->EndX, current->EndY, r.StartX, r.StartY, limit)) continue;
      AppendRunText(current, &r);
      r = *current;
      if (stored.Found()) {
        memset(current, 0, sizeof(TextRun));
        --fm->RunBlocks[stored.block]->Used;
      }
      return true;
    }
  }
  if (stored.Found()) return true;
  return StoreRun(fm, run) ? TRUE : FALSE;
}

bool AllocRunBlock(FontManager* fm, int index, int phase) {
  if (fm == nullptr || index < 0 || index >= kRunBlockCount) return false;
  TextRunBlock*& block = fm->RunBlocks[index];
  if (block != nullptr) GlobalFree(block);
  block = nullptr;
  if (phase != 1) return true;
  block = static_cast<TextRunBlock*>(GlobalAlloc(GPTR, sizeof(TextRunBlock)));
  return block != nullptr ? TRUE : FALSE;
}

bool ClearTextRuns(FontManager* fm) {
  if (fm == nullptr) return false;
  for (int i = 1; i < kRunBlockCount; ++i) AllocRunBlock(fm, i, 2);
  if (fm->RunBlocks[0] == nullptr) return AllocRunBlock(fm, 0, 1);
  memset(fm->RunBlocks[0], 0, sizeof(TextRunBlock));
  return true;
}

const TextRun* StoredTextRun(const FontManager* fm, int block, int slot) {
  if (fm == nullptr || block < 0 || block >= kRunBlockCount || slot < 0 || slot >= kRunsPerBlock) return nullptr;
  const TextRunBlock* b = fm->RunBlocks[block];
  if (b == nullptr || b->Runs[slot].Length == 0) return nullptr;
  return &b->Runs[slot];
}

int32_t RunCharacterAdvance(const TextRun* run, uint32_t offset, uint32_t bytes) {
  if (run == nullptr) return 0;
  int32_t sum = 0;
  for (uint32_t i = offset; i < offset + bytes && i < kRunTextBytes; ++i) sum += run->Advances[i];
  return sum;
}
