// Global/local memory and heaps. Every block is tracked, so freeing or sizing
// a pointer the allocator never handed out fails with an error instead of
// corrupting memory.
#include "host_internal.h"
#include "platform/kernel.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// Sizes above this fail like an exhausted address space would.
constexpr SIZE_T kMaxBlock = (SIZE_T)1 << 40;

// ---- Global and local memory --------------------------------------------------

struct GlobalBlock {
  void* data = nullptr;  // NULL for a discarded (zero-size moveable) block
  // Size the caller last asked for, and the one GlobalSizeImpl reports. It never exceeds capacity.
  SIZE_T size = 0;
  // Bytes the block can grow to without moving. Shrinking lowers size but leaves this alone, so a
  // block of 100 bytes cut to 40 can grow back to 80 in place.
  SIZE_T capacity = 0;
  // When false, the handle and the data pointer are the same address, so moving the data also
  // changes the handle.
  bool moveable = false;
  void** cell = nullptr;  // moveable: the handle, whose first word points at the data
  // Depth of outstanding GlobalLock calls, counted for moveable blocks only. While it is above
  // zero, a reallocation keeps the data in place unless the caller passes GMEM_MOVEABLE.
  DWORD locks = 0;
};

// Two indexes over the same blocks. Every live block is in byHandle; byData leaves out discarded
// blocks, which have no data pointer. The mutex guards both maps and the fields of each block, so
// the functions below hold it from lookup to return.
struct GlobalTable {
  std::mutex mutex;
  std::unordered_map<void*, GlobalBlock*> byHandle;  // fixed: the data pointer; moveable: the cell
  std::unordered_map<void*, GlobalBlock*> byData;
};

// The table is allocated once and never destroyed, so global memory can still be freed from static
// destructors that run at process exit.
GlobalTable& Globals() {
  static GlobalTable* table = new GlobalTable;
  return *table;
}

// A zero-byte request gets one real byte, because malloc(0) may return NULL and callers read NULL
// as out of memory. The bytes come from malloc or calloc, so they must go back through std::free.
void* AllocateBytes(SIZE_T bytes, bool zero) {
  if (bytes > kMaxBlock) return nullptr;
  SIZE_T n = bytes == 0 ? 1 : bytes;
  return zero ? std::calloc(1, n) : std::malloc(n);
}

// Looks up a handle without touching the memory behind it, so a stale or foreign pointer is never
// dereferenced. The caller must hold t.mutex and keep it while using the result.
GlobalBlock* FindGlobal(GlobalTable& t, HGLOBAL h) {
  if (h == nullptr) return nullptr;
  auto it = t.byHandle.find(h);
  return it == t.byHandle.end() ? nullptr : it->second;
}

// Builds the block record first, then the data, then the cell for moveable memory, and enters it
// in the table last. Each failure undoes the steps before it, so a NULL return leaves nothing
// allocated and sets ERROR_NOT_ENOUGH_MEMORY.
HGLOBAL GlobalAllocImpl(UINT flags, SIZE_T bytes) {
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto* block = new (std::nothrow) GlobalBlock;
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block->moveable = (flags & GMEM_MOVEABLE) != 0;
  block->size = bytes;
  block->capacity = bytes;
  // A zero-size moveable block is allocated discarded, as on Windows.
  if (!(block->moveable && bytes == 0)) {
    block->data = AllocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (block->data == nullptr) {
      delete block;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  // For a fixed block the data address is the handle. A moveable block replaces this below with
  // its cell, whose address stays the same when the data moves.
  HGLOBAL handle = block->data;
  if (block->moveable) {
    block->cell = static_cast<void**>(std::malloc(sizeof(void*) * 2));
    if (block->cell == nullptr) {
      std::free(block->data);
      delete block;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block->cell[0] = block->data;
    block->cell[1] = nullptr;
    handle = block->cell;
  }
  try {
    t.byHandle[handle] = block;
    // A discarded block has no data, so it is reachable through its handle only.
    if (block->data != nullptr) t.byData[block->data] = block;
  } catch (const std::bad_alloc&) {
    // Only the handle entry can exist here: if the byData insertion threw, it added nothing.
    // Erasing a key that was never inserted is harmless, so one cleanup covers a failure of either
    // insertion.
    t.byHandle.erase(handle);
    std::free(block->data);
    std::free(block->cell);
    delete block;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handle;
}

// Follows the Win32 convention: NULL means success and the handle itself means failure. Freeing
// NULL succeeds without an error, and the lock count is not consulted, so a locked block is freed
// too.
HGLOBAL GlobalFreeImpl(HGLOBAL h) {
  if (h == nullptr) return nullptr;
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* block = FindGlobal(t, h);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  // Both entries go before the memory does. Otherwise a later allocation that reused the address
  // would meet a stale entry.
  t.byHandle.erase(h);
  if (block->data != nullptr) t.byData.erase(block->data);
  std::free(block->data);
  // The cell is NULL for fixed memory, and free(NULL) does nothing, so both kinds share this path.
  std::free(block->cell);
  delete block;
  return nullptr;
}

// Fixed memory is returned without counting, as its address changes only through a reallocation
// that returns a new handle. For moveable memory each successful call adds one lock that a
// GlobalUnlock must take away.
LPVOID GlobalLockImpl(HGLOBAL h) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* block = FindGlobal(t, h);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!block->moveable) return block->data;
  if (block->data == nullptr) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  ++block->locks;
  return block->data;
}

// FALSE has two meanings here, told apart by the last error. With two locks held, the first unlock
// returns TRUE and the second returns FALSE with NO_ERROR because the block is now unlocked; a
// third returns FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlockImpl(HGLOBAL h) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* block = FindGlobal(t, h);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!block->moveable) return TRUE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  // The error is cleared on purpose: a caller that sees FALSE checks it to tell "fully unlocked"
  // from a failure.
  SetLastError(NO_ERROR);
  return FALSE;
}

// Zero is also the true size of a discarded block, so only the last error tells that case from an
// unknown handle.
SIZE_T GlobalSizeImpl(HGLOBAL h) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* block = FindGlobal(t, h);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

// Tries the cheapest outcome first: a flags-only call, a discard, a resize within capacity, and
// last a move to a new allocation. On failure the old block, its handle and its contents stay as
// they were.
HGLOBAL GlobalReAllocImpl(HGLOBAL h, SIZE_T bytes, UINT flags) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  GlobalBlock* block = FindGlobal(t, h);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    // Changing the kind of an existing block is not built: moveable memory is
    // created moveable.
    if ((flags & GMEM_MOVEABLE) && !block->moveable) {
      QzHostNotImplemented("GlobalReAlloc(GMEM_MODIFY | GMEM_MOVEABLE) on fixed memory");
      return nullptr;
    }
    // With GMEM_MODIFY the byte count is ignored, so size and contents do not change.
    return h;
  }
  if (bytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Fixed memory, and locked moveable memory, stays where it is unless the
  // caller allows a move with GMEM_MOVEABLE.
  bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (block->moveable && block->locks == 0);
  // Resizing unlocked moveable memory to zero discards it: the data goes but the handle stays
  // valid. A later reallocation to a nonzero size fills the same cell again.
  if (block->moveable && mayMove && bytes == 0) {
    if (block->data != nullptr) t.byData.erase(block->data);
    std::free(block->data);
    block->data = nullptr;
    block->cell[0] = nullptr;
    block->size = block->capacity = 0;
    return h;
  }
  if (block->data != nullptr && bytes <= block->capacity) {
    // Only bytes beyond the current size are cleared. Growing from 40 to 80 inside a capacity of
    // 100 zeroes bytes 40 to 79, which may hold data from before an earlier shrink.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size) {
      std::memset(static_cast<BYTE*>(block->data) + block->size, 0, bytes - block->size);
    }
    block->size = bytes;
    return h;
  }
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Allocated without zeroing, since the start is overwritten by the copy and the rest is cleared
  // below only on request.
  void* data = AllocateBytes(bytes, false);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A discarded block has size 0, so nothing is kept and the NULL data pointer is never copied
  // from.
  SIZE_T keep = block->size < bytes ? block->size : bytes;
  if (block->data != nullptr) std::memcpy(data, block->data, keep);
  if ((flags & GMEM_ZEROINIT) && bytes > keep) std::memset(static_cast<BYTE*>(data) + keep, 0, bytes - keep);
  HGLOBAL handle = block->moveable ? h : data;
  // The new address is entered while the old entries still stand. If an insertion throws, dropping
  // the new one restores the state from before the call.
  try {
    t.byData[data] = block;
    if (!block->moveable) t.byHandle[data] = block;
  } catch (const std::bad_alloc&) {
    t.byData.erase(data);
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // From here nothing can fail, so the old entries and the old memory can go.
  if (block->data != nullptr) t.byData.erase(block->data);
  if (!block->moveable) t.byHandle.erase(h);
  std::free(block->data);
  block->data = data;
  block->size = block->capacity = bytes;
  // Updating the cell is what keeps a moveable handle valid: code that reads the first word
  // through it finds the new address.
  if (block->cell != nullptr) block->cell[0] = data;
  return handle;
}

// Finds a block from the start address of its data; a pointer into the middle of a block is not
// found. NULL fails too, because discarded blocks are never entered in byData.
HGLOBAL GlobalHandleImpl(LPCVOID p) {
  GlobalTable& t = Globals();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.byData.find(const_cast<void*>(p));
  if (it == t.byData.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GlobalBlock* block = it->second;
  return block->moveable ? static_cast<HGLOBAL>(block->cell) : block->data;
}

// ---- Heaps ----------------------------------------------------------------------

struct Heap {
  // Guards blocks only. It is separate from the registry mutex, so work in one heap does not hold
  // up another.
  std::mutex mutex;
  // Each live block with its requested size, which is 0 for a zero-byte request although one byte
  // was allocated.
  std::unordered_map<void*, SIZE_T> blocks;
  // Destroying a heap frees whatever its callers left in it, which is what HeapDestroy relies on.
  ~Heap() {
    for (auto& entry : blocks) std::free(entry.first);
  }
};

// The set of live heaps is what makes a HANDLE valid. The process heap is in the set like the
// others, and the separate pointer lets HeapDestroy refuse it.
struct HeapRegistry {
  std::mutex mutex;
  std::unordered_set<Heap*> heaps;
  Heap* process = nullptr;
};

// The process heap is created together with the registry on first use, and neither is ever
// destroyed. The initialisation of a function-local static runs once even when several threads
// arrive together.
HeapRegistry& Heaps() {
  static HeapRegistry* registry = [] {
    auto* r = new HeapRegistry;
    r->process = new Heap;
    r->heaps.insert(r->process);
    return r;
  }();
  return *registry;
}

// Compares the handle as an address only, so an invalid one is rejected without being read. The
// registry lock is released on return, so the caller must not let another thread destroy the heap
// while it is in use.
Heap* FindHeap(HANDLE h) {
  HeapRegistry& r = Heaps();
  std::lock_guard<std::mutex> lock(r.mutex);
  Heap* heap = static_cast<Heap*>(h);
  return r.heaps.count(heap) != 0 ? heap : nullptr;
}

}  // namespace

extern "C" {

QZHOST_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return GlobalAllocImpl(uFlags, dwBytes); }
QZHOST_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  return GlobalReAllocImpl(hMem, dwBytes, uFlags);
}
QZHOST_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return GlobalFreeImpl(hMem); }
QZHOST_API LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return GlobalLockImpl(hMem); }
QZHOST_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return GlobalUnlockImpl(hMem); }
QZHOST_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return GlobalSizeImpl(hMem); }
QZHOST_API HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) { return GlobalHandleImpl(pMem); }

// Local memory is the same allocator on Win32.
QZHOST_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAllocImpl(uFlags, uBytes); }
QZHOST_API HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  return GlobalReAllocImpl(hMem, uBytes, uFlags);
}
QZHOST_API HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFreeImpl(hMem); }
QZHOST_API LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLockImpl(hMem); }
QZHOST_API BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlockImpl(hMem); }
QZHOST_API SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalSizeImpl(hMem); }

QZHOST_API HANDLE WINAPI GetProcessHeap(void) { return Heaps().process; }

// The options and both sizes are ignored: each heap grows as needed and is serialised by its own
// mutex.
QZHOST_API HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
  auto* heap = new (std::nothrow) Heap;
  if (heap == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HeapRegistry& r = Heaps();
  std::lock_guard<std::mutex> lock(r.mutex);
  try {
    r.heaps.insert(heap);
  } catch (const std::bad_alloc&) {
    delete heap;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return heap;
}

QZHOST_API BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  HeapRegistry& r = Heaps();
  Heap* heap = static_cast<Heap*>(hHeap);
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // The process heap is refused before the erase is tried. Erasing the entry under the lock also
    // means that of two threads destroying the same heap, only one goes on to delete it.
    if (heap == r.process || r.heaps.erase(heap) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete heap;
  return TRUE;
}

QZHOST_API LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Heap* heap = FindHeap(hHeap);
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* p = AllocateBytes(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The allocation is made before the lock is taken, so only the bookkeeping is serialised.
  std::lock_guard<std::mutex> lock(heap->mutex);
  try {
    heap->blocks[p] = dwBytes;
  } catch (const std::bad_alloc&) {
    std::free(p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return p;
}

// Shrinking or keeping the size returns the same pointer; growing always moves the block. On
// failure the old block stays valid and tracked.
QZHOST_API LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Heap* heap = FindHeap(hHeap);
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(heap->mutex);
  auto it = heap->blocks.find(lpMem);
  if (lpMem == nullptr || it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T old = it->second;
  if (dwBytes <= old) {
    // The recorded size is all that is known about a block. After a shrink from 100 to 40, growing
    // to 80 therefore allocates and copies 40 bytes.
    it->second = dwBytes;
    return lpMem;
  }
  if ((dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) || dwBytes > kMaxBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = std::malloc(dwBytes);
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(p, lpMem, old);
  if (dwFlags & HEAP_ZERO_MEMORY) std::memset(static_cast<BYTE*>(p) + old, 0, dwBytes - old);
  try {
    // Recorded before the old entry is erased, so a failed insertion leaves the caller's block as
    // it was.
    heap->blocks[p] = dwBytes;
  } catch (const std::bad_alloc&) {
    std::free(p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  heap->blocks.erase(lpMem);
  std::free(lpMem);
  return p;
}

// Freeing NULL succeeds, but only on a valid heap, since the heap is checked first. A block from
// another heap is not in this map and fails with ERROR_INVALID_PARAMETER.
QZHOST_API BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  Heap* heap = FindHeap(hHeap);
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpMem == nullptr) return TRUE;
  std::lock_guard<std::mutex> lock(heap->mutex);
  if (heap->blocks.erase(lpMem) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::free(lpMem);
  return TRUE;
}

// Failure is (SIZE_T)-1 rather than 0, because 0 is a valid size for a tracked block.
QZHOST_API SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  Heap* heap = FindHeap(hHeap);
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (SIZE_T)-1;
  }
  std::lock_guard<std::mutex> lock(heap->mutex);
  auto it = heap->blocks.find(const_cast<void*>(lpMem));
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return (SIZE_T)-1;
  }
  return it->second;
}

}  // extern "C"
