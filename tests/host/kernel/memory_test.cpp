// Global/local memory and heaps: handles versus pointers, lock counts, and
// refusal of pointers the allocator never handed out.
#include "host_test.h"
#include "platform/kernel.h"

#include <cstring>

namespace {

TEST(GlobalMemory, MoveableBlockIsReachedOnlyThroughItsLock) {
  // GHND combines GMEM_MOVEABLE with GMEM_ZEROINIT, so the result is a handle to be locked for an
  // address, and its 64 bytes must start as zero.
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE((void*)p, (void*)h);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << "GMEM_ZEROINIT at " << i;
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_EQ(GlobalHandle(p), h);

  // Second lock, then unlock twice: TRUE while still locked, FALSE with
  // NO_ERROR when the count reaches zero, ERROR_NOT_LOCKED after that.
  EXPECT_EQ(GlobalLock(h), p);
  // GlobalUnlock returns FALSE both when the last lock goes and when there was none, so only the
  // last error tells the two apart. The marker value shows that NO_ERROR is really written.
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlockIsItsOwnPointer) {
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  // Fixed memory keeps no lock count: the handle is the address, and the unlock answers TRUE.
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(LocalSize(h), 16u) << "local and global memory are one allocator";
  EXPECT_EQ(LocalFree(h), nullptr);
}

TEST(GlobalMemory, FreeOfUnknownOrFreedBlockFailsWithoutTouchingIt) {
  BYTE stack[16];
  SetLastError(0xdeadbeef);
  // GlobalFree reports failure by handing its argument back and success by returning null.
  EXPECT_EQ(GlobalFree(stack), (HGLOBAL)stack);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GlobalFree(h), h) << "double free is reported";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // The stale handle is passed on as a value only: its size reads as 0 and its lock as null.
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, ReAllocMovesFixedMemoryOnlyWhenAllowed) {
  auto* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 4));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcd", 4);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(GlobalReAlloc(p, 4096, 0), nullptr) << "fixed memory may not move without GMEM_MOVEABLE";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  // A refused resize leaves the old block owned by the caller with its bytes intact.
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);

  // Once this succeeds, q replaces p, and only q may be used or freed.
  auto* q = static_cast<BYTE*>(GlobalReAlloc(p, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
  for (int i = 4; i < 4096; ++i) ASSERT_EQ(q[i], 0) << "zeroed growth at " << i;
  EXPECT_EQ(GlobalSize(q), 4096u);
  EXPECT_EQ(GlobalFree(q), nullptr);
}

TEST(GlobalMemory, MoveableBlockKeepsItsHandleWhenItGrows) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(h), "xyz", 3);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE), h);
  // Growing may move the data behind the handle, so the block is locked again for a fresh address.
  EXPECT_EQ(std::memcmp(GlobalLock(h), "xyz", 3), 0);
  EXPECT_EQ(GlobalSize(h), 100000u);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(Heaps, BlocksAreTrackedPerHeap) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  auto* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(HeapSize(heap, 0, p), 32u);

  SetLastError(0xdeadbeef);
  // Growing from 32 bytes to 1 MiB in place is refused, and p stays valid for the next call.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 1 << 20), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  p[0] = 7;
  auto* q = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 64));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[0], 7);
  // Byte 63 lies past the old 32 bytes, so it shows that the grown part is zeroed.
  EXPECT_EQ(q[63], 0);

  SetLastError(0xdeadbeef);
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, q)) << "a block of another heap";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // The refused free must leave q alive in its own heap, which later releases it in HeapDestroy.
  EXPECT_EQ(HeapSize(heap, 0, q), 64u);

  EXPECT_TRUE(HeapDestroy(heap)) << "destroying frees the remaining blocks";
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_FALSE(HeapDestroy(GetProcessHeap())) << "the process heap stays";
}

}  // namespace
