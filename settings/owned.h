// Owners for what the drivers allocate or open: a GlobalAlloc block and a
// kernel handle, each in a std::unique_ptr so that every path releases it.
#pragma once

#include "platform/kernel.h"

#include <memory>

struct GlobalFreeDeleter {
  void operator()(void* block) const {
    if (block != nullptr) GlobalFree(block);
  }
};

template <typename T>
using OwnedGlobal = std::unique_ptr<T, GlobalFreeDeleter>;

// A zero-filled block of bytes; empty when the allocation fails.
template <typename T>
OwnedGlobal<T> AllocOwnedGlobal(SIZE_T bytes) {
  return OwnedGlobal<T>(static_cast<T*>(GlobalAlloc(GPTR, bytes)));
}

struct CloseHandleDeleter {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// A handle CloseHandle releases (files); CreateFile's INVALID_HANDLE_VALUE
// is kept as it is and never closed.
using OwnedHandle = std::unique_ptr<void, CloseHandleDeleter>;
