// EnumJobs: the printer's queued jobs at level 1, from FirstJob on and at
// most NoJobs of them, within the caller's buffer or not at all.
#include "spooler/record_array.h"

#include "platform/spool_ports.h"

namespace qzspool {
namespace {

// Lists a printer's queued jobs as level 1 records, with one template behind both the wide and the
// ANSI entry point. The handle, TakeCallFault and level checks run first, then the matching jobs
// are read from the store into memory. The pack lambda lays out records from that snapshot alone,
// so its passes agree on count and size even if another process changes the queue meanwhile.
template <typename Char, typename Info>
BOOL EnumJobsImpl(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned) {
  PrinterHandle* h = FindHandle(printer);
  if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (DWORD error = TakeCallFault("EnumJobs", h->printer)) return Fail(error);
  if (level == 2 || level == 3) {
    QzHostNotImplemented("EnumJobs at levels 2 and 3");
    return FALSE;
  }
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::vector<DWORD> queued = QueuedJobs(h->printer);
  std::vector<JobData> jobs;
  std::vector<DWORD> positions;
  // firstJob is a zero-based index into the queue. With jobs 3, 5 and 9 queued, firstJob 1 yields
  // jobs 5 and 9 at positions 2 and 3; an index past the end leaves the list empty.
  for (size_t i = firstJob; i < queued.size() && jobs.size() < count; ++i) {
    JobData job;
    // A job can vanish after QueuedJobs listed it; skipping it uses up none of count.
    if (!LoadJob(queued[i], &job)) continue;
    jobs.push_back(job);
    positions.push_back((DWORD)i + 1);
  }
  auto pack = [&](BYTE* base, size_t space, size_t* total) -> DWORD {
    RecordArray<Char> strings(base, space, sizeof(Info) * jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
      const JobData& job = jobs[i];
      // Zeroed first, so pStatus, which is not set below, stays null.
      Info info{};
      info.JobId = job.id;
      info.pPrinterName = strings.String(Text<Char>(job.printer));
      info.pMachineName = strings.String(Text<Char>(kMachineName));
      info.pUserName = strings.String(Text<Char>(kUserName));
      info.pDocument = job.hasDocument ? strings.String(Text<Char>(job.document)) : nullptr;
      info.pDatatype = strings.String(Text<Char>(job.datatype));
      info.Status = job.status;
      info.Priority = job.priority;
      info.Position = positions[i];
      info.TotalPages = job.totalPages;
      info.PagesPrinted = job.pagesPrinted;
      info.Submitted = job.submitted;
      // Without a base the strings are still totalled, but no record is written.
      if (base != nullptr) std::memcpy(base + i * sizeof(Info), &info, sizeof(Info));
    }
    *total = strings.Needed();
    return (DWORD)jobs.size();
  };
  return DeliverRecords(pack, buffer, size, needed, returned);
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                 LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumJobsImpl<char16_t, JOB_INFO_1W>(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
  });
}

QZHOST_API BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                 LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return EnumJobsImpl<char, JOB_INFO_1A>(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
  });
}

}  // extern "C"
