// EnumJobs: the queued jobs from FirstJob on, within the caller's buffer.
#include "platform/spool_ports.h"
#include "spooler_fixture.h"

namespace {

// Queues documents on a printer and reads the queue back through EnumJobs, first in 8-bit and then
// in wide form. A job is started and ended to put it in the queue, where it stays to be listed.
// The tests ask for the size first, then fetch into a buffer of just that size, and go on to a
// part of the queue and to calls that must fail.
class JobListTest : public SpoolerTest {
 protected:
  void QueueJobs(HANDLE h, int count) {
    for (int i = 0; i < count; ++i) {
      // A failed ASSERT leaves only this helper; the test that called it runs on.
      ASSERT_NE(StartJob(h, u"ラベル"), 0u);
      ASSERT_TRUE(EndDocPrinter(h));
    }
  }
};

TEST_F(JobListTest, AnsiRecordsWithinTheCallersBuffer) {
  HANDLE h = Open();
  ASSERT_NE(h, nullptr);
  DWORD needed = kSentinel, returned = kSentinel;
  BYTE empty[960];
  // An empty queue is a success that needs no bytes, not a short buffer.
  ASSERT_TRUE(EnumJobsA(h, 0, 10, 1, empty, sizeof(empty), &needed, &returned));
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(needed, 0u);

  QueueJobs(h, 3);
  SetLastError(kSentinel);
  EXPECT_FALSE(EnumJobsA(h, 0, 10, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  // Keeps the size for the whole queue, since the later calls write needed again.
  DWORD all = needed;
  ASSERT_GT(all, 3 * sizeof(JOB_INFO_1A));

  // One byte short fails; the exact size succeeds.
  std::vector<BYTE> buffer = Filled(all);
  SetLastError(kSentinel);
  EXPECT_FALSE(EnumJobsA(h, 0, 10, 1, buffer.data(), all - 1, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, all);
  ASSERT_TRUE(EnumJobsA(h, 0, 10, 1, buffer.data(), all, &needed, &returned));
  ASSERT_EQ(returned, 3u);
  // Points into buffer, so after the next successful call jobs[0] is the first record of that
  // answer.
  auto* jobs = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
  EXPECT_EQ(jobs[0].JobId, 1u);
  // Positions count from one, so the record at index 2 is third in the queue.
  EXPECT_EQ(jobs[2].Position, 3u);
  EXPECT_STREQ(jobs[0].pDocument, "\x83\x89\x83\x78\x83\x8B");  // code page 932
  EXPECT_STREQ(jobs[1].pPrinterName, "QZ907R Label");

  // From the second job on, at most one.
  ASSERT_TRUE(EnumJobsA(h, 1, 1, 1, buffer.data(), all, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(jobs[0].JobId, 2u);

  SetLastError(kSentinel);
  EXPECT_FALSE(EnumJobsA(h, 0, 10, 4, buffer.data(), all, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
}

TEST_F(JobListTest, WideRecordsAndBadHandles) {
  HANDLE h = Open();
  QueueJobs(h, 1);
  DWORD needed = 0, returned = 0;
  // Expected to fail for lack of room; only the size it leaves in needed matters.
  EnumJobsW(h, 0, 1, 1, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumJobsW(h, 0, 1, 1, buffer.data(), needed, &needed, &returned));
  EXPECT_EQ(Text(reinterpret_cast<JOB_INFO_1W*>(buffer.data())->pDocument), u"ラベル");

  SetLastError(kSentinel);
  // Level, range and buffer are the ones that just worked, so the null handle alone causes the
  // error.
  EXPECT_FALSE(EnumJobsA(nullptr, 0, 1, 1, buffer.data(), needed, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

}  // namespace
