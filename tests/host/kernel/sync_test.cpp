// Critical sections: recursion, exclusion between threads, TryEnter.
#include "host_test.h"
#include "platform/kernel.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Real std::thread threads check the critical sections and the last error: one probes a section
// that another thread holds twice, four bump a plain counter under one section, and one sets an
// error its creator must not see.
TEST(CriticalSection, RecursiveOwnerExcludesOtherThreadsUntilFullyLeft) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "the owner enters again";

  // The probe needs a thread of its own, since TryEnter succeeds on the owner. A probe that gets
  // in leaves at once, so the section is free again.
  auto tryFromOtherThread = [&cs] {
    bool entered = false;
    std::thread t([&] {
      entered = TryEnterCriticalSection(&cs) != FALSE;
      if (entered) LeaveCriticalSection(&cs);
    });
    t.join();
    return entered;
  };
  EXPECT_FALSE(tryFromOtherThread());
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(tryFromOtherThread()) << "still held once";
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(tryFromOtherThread());
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesContendedUpdates) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;  // deliberately not atomic: only the section protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        // Entered twice per round, so the inner leave must not let another thread in. Four threads
        // of 20000 rounds make 80000; a lost update makes less.
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(LastError, IsPerThread) {
  SetLastError(1234);
  DWORD seen = 0;
  std::thread t([&] {
    SetLastError(5);
    seen = GetLastError();
  });
  t.join();
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
