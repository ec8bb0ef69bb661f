// A GlobalAlloc block owned by a std::unique_ptr, so that every path frees it
// with GlobalFree.
#pragma once

#include "platform/kernel.h"

#include <memory>

struct GlobalFreeDeleter {
  void operator()(void* block) const {
    if (block != nullptr) GlobalFree(block);
  }
};

template <typename T>
using GlobalBlock = std::unique_ptr<T, GlobalFreeDeleter>;

// A zero-filled block of bytes; empty when the allocation fails.
template <typename T>
GlobalBlock<T> AllocGlobalBlock(SIZE_T bytes) {
  return GlobalBlock<T>(static_cast<T*>(GlobalAlloc(GPTR, bytes)));
}
