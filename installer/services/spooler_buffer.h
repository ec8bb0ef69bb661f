// Blocks of spooler records that the enumerating wrappers hand out: allocated
// with LocalAlloc, released with FreeSpoolerBuffer.
#pragma once

#include "platform/kernel.h"

#include <memory>

void FreeSpoolerBuffer(void* block);

struct SpoolerBufferDeleter {
  void operator()(void* block) const { FreeSpoolerBuffer(block); }
};
// A block the wrapper itself releases.
using SpoolerBuffer = std::unique_ptr<BYTE, SpoolerBufferDeleter>;

// The spooler's two-call enumeration: call(buffer, size, &needed, &returned)
// first with no buffer for the size, then into a zero-filled block of that
// size. The block, or NULL with the spooler's error.
template <typename Call>
BYTE* EnumerateToBlock(Call call, DWORD* count) {
  *count = 0;
  DWORD needed = 0, returned = 0;
  if (!call(nullptr, 0, &needed, &returned) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  SpoolerBuffer block(static_cast<BYTE*>(LocalAlloc(LPTR, needed == 0 ? 1 : needed)));
  if (!block) return nullptr;
  if (needed > 0 && !call(block.get(), needed, &needed, &returned)) return nullptr;
  *count = needed > 0 ? returned : 0;
  return block.release();
}
