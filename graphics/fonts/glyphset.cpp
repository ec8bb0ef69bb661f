// The glyph set GDI maps Unicode through: a private copy of the module's
// glyph-set resource whose runs point at their own glyph handles.
#include "graphics/fonts/manager.h"
#include "platform/kernel.h"

#include <cstring>

namespace {

// Turns a glyph-set resource into a heap block GDI can read through real pointers.
// FindGlyphSetResource locates the resource and stores CopyGlyphSet's result in the manager, where
// GetGlyphSet reads it. The sizes are checked against the resource before anything is allocated.
constexpr uint64_t kGlyphSetHeaderSize = offsetof(FD_GLYPHSET, awcrun);

}  // namespace

FD_GLYPHSET* CopyGlyphSet(const void* resource, ULONG size) {
  if (resource == nullptr || size < kGlyphSetHeaderSize) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(resource);
  ULONG runs;
  memcpy(&runs, bytes + offsetof(FD_GLYPHSET, cRuns), sizeof(runs));
  // The 64-bit product cannot wrap for any 32-bit run count. With 16-byte headers and runs, 2 runs
  // put the handles at 16 + 2 * 16 = 48.
  const uint64_t handles = kGlyphSetHeaderSize + (uint64_t)runs * sizeof(WCRUN);
  // Must precede the loop below, which reads the whole run table.
  if (handles > size) return nullptr;
  uint64_t glyphs = 0;
  for (ULONG i = 0; i < runs; ++i) {
    USHORT count;
    memcpy(&count, bytes + kGlyphSetHeaderSize + (uint64_t)i * sizeof(WCRUN) + offsetof(WCRUN, cGlyphs), sizeof(count));
    glyphs += count;
  }
  // Every run's handles must lie inside the resource.
  if (handles + glyphs * sizeof(HGLYPH) > size) return nullptr;

  uint8_t* copy = static_cast<uint8_t*>(GlobalAlloc(GPTR, size));
  if (copy == nullptr) return nullptr;
  memcpy(copy, bytes, size);
  FD_GLYPHSET* set = reinterpret_cast<FD_GLYPHSET*>(copy);
  WCRUN* run = set->awcrun;
  HGLYPH* next = reinterpret_cast<HGLYPH*>(copy + handles);
  for (ULONG i = 0; i < runs; ++i, ++run) {
    // Handles are packed in run order, so each run starts where the previous one's cGlyphs ended.
    // The pointers are absolute, so the block must not be moved.
    run->phg = next;
    next += run->cGlyphs;
  }
  return set;
}

bool FindGlyphSetResource(FontManager* fm, HANDLE hModule) {
  if (fm == nullptr || hModule == nullptr) return false;
  ULONG size = 0;
  const void* resource = EngFindResource(hModule, kGlyphSetResourceId, kGlyphSetResourceType, &size);
  if (resource == nullptr) return false;
  // A failed copy leaves GlyphSet null.
  fm->GlyphSet = CopyGlyphSet(resource, size);
  return fm->GlyphSet != nullptr ? TRUE : FALSE;
}

FD_GLYPHSET* GetGlyphSet(const FontManager* fm) { return fm != nullptr ? fm->GlyphSet : nullptr; }
