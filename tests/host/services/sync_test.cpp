// Named mutexes shared by the processes of one host root, and the virtual
// clock.
#include "host_test.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks mutex ownership within one process and between two processes sharing a host root, then
// the clock that moves without real waiting. The cross-process test forks a child as the other
// owner and uses two pipes to fix the order of events.
class SyncTest : public HostTest {};

TEST_F(SyncTest, NamedMutexWithinOneProcess) {
  HANDLE first = CreateMutexA(nullptr, FALSE, "DrvSetup");
  ASSERT_NE(first, nullptr);
  // Creation succeeds for a new and an existing name alike; only the last error tells them apart,
  // so it is read before any other call.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(first, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(first, 0), (DWORD)WAIT_OBJECT_0);  // the owner may take it again

  HANDLE second = CreateMutexA(nullptr, FALSE, "DrvSetup");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Two successful waits need two releases. The third finds no ownership left and fails.
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(ReleaseMutex(first));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReleaseMutex(first));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  CloseHandle(second);
  CloseHandle(first);

  HANDLE other = CreateMutexA(nullptr, FALSE, "drvsetup");  // names are case-sensitive
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  CloseHandle(other);
}

TEST_F(SyncTest, NamedMutexAcrossProcessesOfTheRoot) {
  // The child writes to ready once it has tried to take the mutex, and keeps it until a byte
  // arrives on release.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE held = CreateMutexA(nullptr, TRUE, "DrvSetup");
    char c = held != nullptr ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);  // ends without releasing: the system drops the ownership
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  HANDLE mine = CreateMutexA(nullptr, FALSE, "DrvSetup");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(mine, 0), (DWORD)WAIT_TIMEOUT);

  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  // Once the child has been reaped its ownership is gone, so a wait with no timeout must succeed.
  // The expected result is WAIT_OBJECT_0, not an abandoned state.
  waitpid(child, &status, 0);
  EXPECT_EQ(WaitForSingleObject(mine, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mine));
  CloseHandle(mine);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(SyncTest, VirtualClock) {
  QzHostUseVirtualClock(TRUE);
  DWORD start = GetTickCount();
  Sleep(60000);
  DWORD after = GetTickCount();
  EXPECT_GE(after - start, 60000u);
  // The margin of under 10 ms covers the small steps made by the queries themselves.
  EXPECT_LT(after - start, 60010u);
  EXPECT_GT(GetTickCount(), after);  // every query moves it on
  QzHostUseVirtualClock(FALSE);
}

}  // namespace
