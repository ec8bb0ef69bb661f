// Jobs: the document calls, spool files, GetJobW, injected write failures and
// the job store's life across host roots.
#include "spooler_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using JobTest = SpoolerTest;

// Asks for the count first, then fetches the records by index from 0 to writeCount - 1, each into
// its own slot of a vector sized beforehand. EXPECT is used because ASSERT returns without a value
// and cannot stand in a function that has a result, so a failed call marks the test as failed and
// the loop goes on.
std::vector<QzHostJobWrite> Writes(DWORD job) {
  QzHostJobState state{};
  EXPECT_TRUE(QzHostGetJobState(job, &state));
  std::vector<QzHostJobWrite> writes(state.writeCount);
  for (DWORD i = 0; i < state.writeCount; ++i) EXPECT_TRUE(QzHostGetJobWrite(job, i, &writes[i]));
  return writes;
}

// Puts the records on one line so that a test compares a whole job at once. Each write becomes
// requested/written, then "!" if it failed, then a space: a 2-byte write that failed gives "2/0!
// ". The space after the last record is part of the expected strings.
std::string Describe(const std::vector<QzHostJobWrite>& writes) {
  std::ostringstream out;
  for (const QzHostJobWrite& w : writes) out << w.requested << "/" << w.written << (w.succeeded ? "" : "!") << " ";
  return out.str();
}

TEST_F(JobTest, BytesLandInTheSpoolFileInWriteOrder) {
  HANDLE h = Open();
  DWORD job = StartJob(h);
  // The second job is compared with 2 further down, so the first id given under this root has to
  // be 1.
  ASSERT_EQ(job, 1u);
  ASSERT_TRUE(StartPagePrinter(h));
  DWORD written = 0;
  // The hex escape ends at N, which is no hex digit, so this is one escape byte and five
  // characters, 6 in all.
  EXPECT_TRUE(Write(h, std::string("\x1bNP001", 6), &written));
  EXPECT_EQ(written, 6u);
  // An empty write succeeds and still leaves a record, the "0/0" in the description below.
  EXPECT_TRUE(Write(h, "", &written));
  EXPECT_EQ(written, 0u);
  // The length is given because of the zero byte: a string made from the pointer alone would end
  // after "3".
  EXPECT_TRUE(Write(h, std::string("3\0\xff", 3), &written));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(EndDocPrinter(h));

  // 6 + 0 + 3 bytes make 9, joined without a separator and with the zero byte kept.
  EXPECT_EQ(JobBytes(job), std::string("\x1bNP0013\0\xff", 9));
  EXPECT_EQ(Describe(Writes(job)), "6/6 0/0 3/3 ");
  char path[1024];
  ASSERT_TRUE(QzHostGetJobSpoolFile(job, path, sizeof path));
  // Reads the file behind the returned path directly, in binary mode, so the path and JobBytes are
  // shown to lead to the same bytes.
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), JobBytes(job));

  QzHostJobState state{};
  ASSERT_TRUE(QzHostGetJobState(job, &state));
  EXPECT_EQ(state.status, (DWORD)JOB_STATUS_PRINTED);
  // One StartPagePrinter and EndPagePrinter pair counts as one page.
  EXPECT_EQ(state.totalPages, 1u);
  EXPECT_EQ(state.byteCount, 9u);
  EXPECT_EQ(std::u16string(state.document), u"label job");
  EXPECT_EQ(std::u16string(state.printerName), kPrinter);

  // Ids count up per host root; each job has its own file.
  DWORD second = StartJob(h, u"second");
  EXPECT_EQ(second, 2u);
  // No page is started for this job: a write needs an open document, not an open page.
  EXPECT_TRUE(Write(h, "xy"));
  EXPECT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(JobBytes(second), "xy");
  EXPECT_EQ(QzHostGetJobCount(), 2u);
}

TEST_F(JobTest, GetJobReportsTheJob) {
  HANDLE h = Open();
  DWORD job = StartJob(h, u"Shipping label 42");
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(StartPagePrinter(h));

  DWORD needed = kSentinel;
  // The last error is preset so that the check after the call sees a code the call set, not one
  // left from earlier.
  SetLastError(kSentinel);
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // The strings lie in the same buffer behind the structure, so the size needed is more than the
  // structure's.
  ASSERT_GT(needed, sizeof(JOB_INFO_1W));
  const DWORD size = needed;
  // One byte too few. The whole buffer is compared with its fill pattern afterwards, so even a
  // partly copied record would show.
  std::vector<BYTE> buffer = Filled(size - 1);
  SetLastError(kSentinel);
  EXPECT_FALSE(GetJobW(h, job, 1, buffer.data(), size - 1, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer, Filled(size - 1));

  buffer = Filled(size);
  ASSERT_TRUE(GetJobW(h, job, 1, buffer.data(), size, &needed));
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  EXPECT_EQ(info->JobId, job);
  EXPECT_EQ(Text(info->pPrinterName), kPrinter);
  EXPECT_EQ(Text(info->pDocument), u"Shipping label 42");
  EXPECT_EQ(Text(info->pDatatype), u"RAW");
  EXPECT_NE(info->pMachineName, nullptr);
  EXPECT_NE(info->pUserName, nullptr);
  // The job is read with its page still open. That page already counts in TotalPages, while
  // PagesPrinted stays at 0 until the document has ended.
  EXPECT_EQ(info->Status, (DWORD)JOB_STATUS_SPOOLING);
  EXPECT_EQ(info->Priority, 1u);
  EXPECT_EQ(info->Position, 1u);
  EXPECT_EQ(info->TotalPages, 1u);
  EXPECT_EQ(info->PagesPrinted, 0u);
  // The time depends on when the test runs, so only its plausibility is checked.
  EXPECT_GE(info->Submitted.wYear, 2020);
  EXPECT_TRUE(info->Submitted.wMonth >= 1 && info->Submitted.wMonth <= 12);

  // A second handle on the same printer sees the job too, finished.
  ASSERT_TRUE(EndDocPrinter(h));
  HANDLE other = Open();
  // The size found before still fits, since ending the job changes its numbers and not the length
  // of its strings.
  ASSERT_TRUE(GetJobW(other, job, 1, buffer.data(), size, &needed));
  info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
  EXPECT_EQ(info->Status, (DWORD)JOB_STATUS_PRINTED);
  EXPECT_EQ(info->PagesPrinted, 1u);
}

TEST_F(JobTest, GetJobRefusesJobsNotInTheQueue) {
  ASSERT_TRUE(QzHostAddPrinter(u"Second", kDriver, kPort, nullptr));
  HANDLE h = Open();
  HANDLE second = Open(u"Second");
  DWORD mine = StartJob(h);
  // No document name, output file or datatype: the document must start all the same.
  DOC_INFO_1W unnamed = {nullptr, nullptr, nullptr};
  DWORD theirs = StartDocPrinterW(second, 1, reinterpret_cast<LPBYTE>(&unnamed));
  ASSERT_NE(theirs, 0u);
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0;
  // The first three rows pair a valid level with an id that is not in this printer's queue: one of
  // another printer, one not given out, and 0. The last two pair a valid id with a level that is
  // not supported.
  const struct {
    HANDLE handle;
    DWORD job;
    DWORD level;
    DWORD error;
  } cases[] = {
      {h, theirs, 1, ERROR_INVALID_PARAMETER}, {h, 999, 1, ERROR_INVALID_PARAMETER}, {h, 0, 1, ERROR_INVALID_PARAMETER},
      {h, mine, 0, ERROR_INVALID_LEVEL},       {h, mine, 7, ERROR_INVALID_LEVEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    SetLastError(kSentinel);
    // The same buffer is large enough for the successful call below, so a refusal here is about
    // the id or the level and not the size.
    EXPECT_FALSE(GetJobW(c.handle, c.job, c.level, buffer.data(), (DWORD)buffer.size(), &needed));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A job without a document name has none.
  ASSERT_TRUE(GetJobW(second, theirs, 1, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(buffer.data())->pDocument, nullptr);
  // An aborted job leaves the queue; its bytes stay readable for the host.
  EXPECT_TRUE(Write(h, "partial"));
  ASSERT_TRUE(AbortPrinter(h));
  SetLastError(kSentinel);
  EXPECT_FALSE(GetJobW(h, mine, 1, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  QzHostJobState state{};
  // GetJobW looks at the printer's queue, the host call at the job store, so the aborted job is
  // still found here, marked as deleted.
  ASSERT_TRUE(QzHostGetJobState(mine, &state));
  EXPECT_EQ(state.status, (DWORD)JOB_STATUS_DELETED);
  EXPECT_EQ(JobBytes(mine), "partial");
}

TEST_F(JobTest, DocumentCallsOutOfOrderFail) {
  HANDLE h = Open();
  DWORD written = kSentinel;
  // Lambdas without captures convert to plain function pointers, so calls with different
  // parameters share one table. The DWORD pointer is there for WritePrinter; the other entries
  // ignore it.
  const struct {
    const char* call;
    BOOL (*run)(HANDLE, DWORD*);
  } calls[] = {
      {"WritePrinter", [](HANDLE p, DWORD* w) { return WritePrinter(p, (LPVOID) "x", 1, w); }},
      {"StartPagePrinter", [](HANDLE p, DWORD*) { return StartPagePrinter(p); }},
      {"EndPagePrinter", [](HANDLE p, DWORD*) { return EndPagePrinter(p); }},
      {"EndDocPrinter", [](HANDLE p, DWORD*) { return EndDocPrinter(p); }},
      {"AbortPrinter", [](HANDLE p, DWORD*) { return AbortPrinter(p); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    // Set again before each call, so the check after the loop sees what the last entry left.
    // WritePrinter must not be moved to the end of the table, as it sets the count to 0 when it
    // fails.
    written = kSentinel;
    SetLastError(kSentinel);
    EXPECT_FALSE(c.run(h, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);
  }
  EXPECT_EQ(written, kSentinel) << "only WritePrinter touches it";
  EXPECT_FALSE(WritePrinter(h, (LPVOID) "x", 1, &written));
  EXPECT_EQ(written, 0u);
  // None of the refused calls may have created a job on the way.
  EXPECT_EQ(QzHostGetJobCount(), 0u);

  std::u16string name = u"doc";
  std::u16string emf = u"NT EMF 1.008";
  DOC_INFO_1W doc = {name.data(), nullptr, emf.data()};
  SetLastError(kSentinel);
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATATYPE);
  // A null datatype is accepted, as the successful start below shows with this same structure, so
  // the next refusal is due to the level alone.
  doc.pDatatype = nullptr;
  SetLastError(kSentinel);
  EXPECT_EQ(StartDocPrinterW(h, 4, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  SetLastError(kSentinel);
  EXPECT_EQ(StartDocPrinterW(h, 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // This document stays open to the end of the test. A second start on the same handle must fail
  // while it is open, and the final count of 1 shows that no refused start left a job behind.
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  SetLastError(kSentinel);
  EXPECT_EQ(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_STATE);
  SetLastError(kSentinel);
  // A document is open here, so what is refused is the missing count pointer, and with an RPC
  // status instead of a spooler error.
  EXPECT_FALSE(WritePrinter(h, (LPVOID) "x", 1, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)RPC_X_NULL_REF_POINTER);
  EXPECT_EQ(QzHostGetJobCount(), 1u);
}

TEST_F(JobTest, TheArmedWriteFailsAndLaterWritesAreRecorded) {
  // Writes count from 1, so 2 picks the second write of the next job. The name is given in lower
  // case and must still reach the printer opened below.
  ASSERT_TRUE(QzHostFailWritePrinterAt(u"qz907r label", 2));
  HANDLE h = Open();
  DWORD job = StartJob(h);
  DWORD written = kSentinel;
  EXPECT_TRUE(Write(h, "a", &written));
  SetLastError(kSentinel);
  EXPECT_FALSE(Write(h, "bb", &written));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_FAULT);
  EXPECT_EQ(written, 0u);
  // The fault does not end the document: the next write goes through and is recorded as the third.
  EXPECT_TRUE(Write(h, "c", &written));
  EXPECT_EQ(written, 1u);
  ASSERT_TRUE(EndDocPrinter(h));

  // The failed write puts no byte in the file, so "a" and "c" stand next to each other, while its
  // record "2/0!" keeps its place between them.
  EXPECT_EQ(JobBytes(job), "ac");
  EXPECT_EQ(Describe(Writes(job)), "1/1 2/0! 1/1 ");
  QzHostJobState state{};
  ASSERT_TRUE(QzHostGetJobState(job, &state));
  EXPECT_EQ(state.failedWrites, 1u);
  // Both bits are set: the job ran to its end, and the error stays on it.
  EXPECT_EQ(state.status, (DWORD)(JOB_STATUS_PRINTED | JOB_STATUS_ERROR));

  // The failure was for one job only.
  DWORD next = StartJob(h);
  EXPECT_TRUE(Write(h, "a"));
  // The second write again, the position that failed in the job before.
  EXPECT_TRUE(Write(h, "bb"));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(Describe(Writes(next)), "1/1 2/2 ");

  // Armed on another printer, it leaves this one alone; 0 cancels.
  ASSERT_TRUE(QzHostAddPrinter(u"Second", kDriver, kPort, nullptr));
  ASSERT_TRUE(QzHostFailWritePrinterAt(u"Second", 1));
  ASSERT_TRUE(QzHostFailWritePrinterAt(kPrinter, 1));
  // Arming with 1 would fail the very next write, so the "ok" below succeeds only if the 0 took it
  // back. The failure armed on the second printer stays, and no job is started there.
  ASSERT_TRUE(QzHostFailWritePrinterAt(kPrinter, 0));
  StartJob(h);
  EXPECT_TRUE(Write(h, "ok"));
  EXPECT_TRUE(EndDocPrinter(h));
}

TEST_F(JobTest, ClosingAPrinterEndsItsDocument) {
  HANDLE h = Open();
  DWORD job = StartJob(h);
  EXPECT_TRUE(Write(h, "abc"));
  Forget(h);
  // EndDocPrinter is not called, so closing must finish the job. The status shows that it counts
  // as printed and is neither left spooling nor deleted.
  ASSERT_TRUE(ClosePrinter(h));
  QzHostJobState state{};
  ASSERT_TRUE(QzHostGetJobState(job, &state));
  EXPECT_EQ(state.status, (DWORD)JOB_STATUS_PRINTED);

  HANDLE again = Open();
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterW(again, 2, buffer.data(), (DWORD)buffer.size(), &needed));
  // A printed job stays in the queue and is counted there, also when asked through a new handle.
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->cJobs, 1u);
}

// Printers, printer data and jobs belong to the host root: another root is
// another machine, and coming back finds everything as it was.
// A job read out leaves the queue with its files and its id is given again,
// unless the printer keeps printed jobs; a spooling job cannot be released.
TEST_F(JobTest, ReleasedJobsLeaveTheQueueUnlessThePrinterKeepsThem) {
  namespace fs = std::filesystem;
  const std::string spool = root() + "/spool";
  HANDLE h = Open();
  DWORD job = StartJob(h);
  ASSERT_EQ(job, 1u);
  SetLastError(kSentinel);
  // The document has not ended yet, so the release is refused and the job goes on as if nothing
  // had happened.
  EXPECT_FALSE(QzHostReleaseJob(job));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_STATE);
  EXPECT_TRUE(Write(h, "abc"));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_TRUE(QzHostReleaseJob(job));
  // The directory must be empty, so the job's record has to go as well as its bytes.
  EXPECT_TRUE(fs::is_empty(spool));
  QzHostJobState state{};
  EXPECT_FALSE(QzHostGetJobState(job, &state));
  EXPECT_FALSE(QzHostReleaseJob(job));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  EXPECT_EQ(StartJob(h), 1u) << "the id is free again";
  ASSERT_TRUE(AbortPrinter(h));
  // Set while job 1 is already in the store: what counts is the attribute at the time of the
  // release.
  ASSERT_TRUE(QzHostSetPrinterAttributes(kPrinter, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS));
  // The release reports success although the job stays, so a caller need not know how the printer
  // is set. Id 1 therefore remains taken and the next job gets 2.
  EXPECT_TRUE(QzHostReleaseJob(1));
  EXPECT_TRUE(QzHostGetJobState(1, &state)) << "a printer that keeps printed jobs keeps it";
  EXPECT_EQ(StartJob(h), 2u);
  ASSERT_TRUE(EndDocPrinter(h));

  // After the highest id the numbering wraps round to the free ones.
  std::ofstream(spool + "/99999.shd") << "claimed";
  // The mere presence of 99999.shd takes that id, whatever is in the file. With 1 and 2 also
  // taken, the next free id after the wrap is 3.
  EXPECT_EQ(StartJob(h), 3u);
  ASSERT_TRUE(EndDocPrinter(h));
  // Removing the .shd files frees ids 3 and 1 while 2 stays taken, and the next job is expected to
  // get 1.
  fs::remove(spool + "/00003.shd");
  fs::remove(spool + "/00001.shd");
  EXPECT_EQ(StartJob(h), 1u);
  ASSERT_TRUE(EndDocPrinter(h));
}

// Another process reading a job while its pages are counted sees a whole
// record every time, and a process killed in the middle leaves its job
// readable with the pages it counted.
TEST_F(JobTest, AnotherProcessReadsWholeRecordsWhileTheJobRuns) {
  // Opened before the fork, so the child works with its inherited copy of the handle.
  HANDLE h = Open();
  ASSERT_NE(h, nullptr);
  // The child sends its job id through this pipe. The parent's read waits for it, so the reading
  // loop starts only once the job exists.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Writes out buffered output before the fork, or the child would begin with a copy of it that
  // could be printed twice.
  std::fflush(nullptr);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::u16string document(300, u'd');  // a record longer than one write of a few bytes
    DOC_INFO_1W doc = {document.data(), nullptr, nullptr};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    // The child leaves through _exit, which skips exit handlers and the fixture's clean-up;
    // otherwise it could tidy away things the parent still uses.
    if (job == 0 || write(ready[1], &job, sizeof job) != (ssize_t)sizeof job) _exit(2);
    for (;;) {
      if (!StartPagePrinter(h) || !EndPagePrinter(h)) _exit(3);
    }
  }
  DWORD job = 0;
  ASSERT_EQ(read(ready[0], &job, sizeof job), (ssize_t)sizeof job);
  DWORD pages = 0;
  int failures = 0;
  // Failures are counted and checked once after the loop, so a broken read does not fill the log
  // with up to 2000 messages. A failed round leaves pages at the last good value.
  for (int i = 0; i < 2000; ++i) {
    QzHostJobState state{};
    // The name of 300 characters comes back cut to 259, and all of them must be right, which
    // catches a half-written record. The page count may stand still between two reads but must not
    // go back.
    if (!QzHostGetJobState(job, &state) || state.totalPages < pages || state.document != std::u16string(259, u'd')) {
      ++failures;
      continue;
    }
    pages = state.totalPages;
  }
  // SIGKILL cannot be caught, so the child stops wherever it happens to be. Waiting for it makes
  // sure that nothing changes the record during the final read.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(failures, 0);
  QzHostJobState state{};
  ASSERT_TRUE(QzHostGetJobState(job, &state));
  // Nobody ended the document, so the job still counts as spooling.
  EXPECT_EQ(state.status, (DWORD)JOB_STATUS_SPOOLING);
  EXPECT_GE(state.totalPages, pages);
  EXPECT_GT(state.totalPages, 0u);
}

TEST_F(JobTest, StateFollowsTheHostRoot) {
  HANDLE admin = OpenAdmin();
  const DWORD protocol = 0;
  std::u16string pro = u"PRO";
  ASSERT_EQ(SetPrinterDataW(admin, pro.data(), REG_DWORD, (LPBYTE)&protocol, sizeof protocol), (DWORD)ERROR_SUCCESS);
  DWORD job = StartJob(admin);
  EXPECT_TRUE(Write(admin, "first root"));
  ASSERT_TRUE(EndDocPrinter(admin));

  char pattern[] = "/tmp/qzhost-test-XXXXXX";
  // mkdtemp writes the final name over the X's, which is why the pattern is an array and not a
  // pointer to a literal.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string other = pattern;
  // From here the calls see an empty machine: no jobs, no printer of that name, and the handle
  // opened before is refused.
  QzHostSetRoot(other.c_str());
  EXPECT_EQ(QzHostGetJobCount(), 0u);
  SetLastError(kSentinel);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(GetPrinterW(admin, 2, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE) << "handles of the old root are gone";

  QzHostSetRoot(root().c_str());
  std::error_code ec;
  std::filesystem::remove_all(other, ec);
  // The handles opened before the root changed are no longer valid, so the fixture's list is
  // emptied and fills again with those opened from here on.
  open_.clear();
  HANDLE h = Open();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(QzHostGetJobCount(), 1u);
  EXPECT_EQ(JobBytes(job), "first root");
  // The stored value is 0, so the variable starts as something else; a read that left it alone
  // would not pass.
  DWORD value = kSentinel;
  DWORD type = 0;
  EXPECT_EQ(GetPrinterDataW(h, pro.data(), &type, (LPBYTE)&value, sizeof value, &needed), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(value, protocol);
  // Numbering goes on from the job kept in this root and does not start again at 1.
  EXPECT_EQ(StartJob(h), 2u);
}

}  // namespace
