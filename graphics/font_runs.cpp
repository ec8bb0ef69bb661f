// The blocks of the page's captured text runs: block 0 lives as long as the
// font directory, the others are made while a page needs them.
#include "graphics/font_manager.h"
#include "platform/kernel.h"

#include <cstring>

BOOL AllocRunBlock(FontManager* fm, int index, int phase) {
  if (fm == nullptr || index < 0 || index >= kRunBlockCount) return FALSE;
  TextRunBlock*& block = fm->RunBlocks[index];
  if (block != nullptr) GlobalFree(block);
  block = nullptr;
  if (phase != 1) return TRUE;
  block = static_cast<TextRunBlock*>(GlobalAlloc(GPTR, sizeof(TextRunBlock)));
  return block != nullptr ? TRUE : FALSE;
}

BOOL ClearTextRuns(FontManager* fm) {
  if (fm == nullptr) return FALSE;
  for (int i = 1; i < kRunBlockCount; ++i) AllocRunBlock(fm, i, 2);
  if (fm->RunBlocks[0] == nullptr) return AllocRunBlock(fm, 0, 1);
  memset(fm->RunBlocks[0], 0, sizeof(TextRunBlock));
  return TRUE;
}
