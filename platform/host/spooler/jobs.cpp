// Jobs: StartDocPrinterW through EndDocPrinterW and AbortPrinter, GetJobW,
// and the host calls that arm write failures and read jobs back.
#include "spooler/spooler_internal.h"

#include "platform/host.h"

#include <cstdio>
#include <filesystem>

namespace qzspool {
namespace {

// The handle's job, or NULL with ERROR_SPL_NO_STARTDOC set.
PrinterHandle* HandleWithJob(HANDLE hPrinter, JobData* job) {
  // The last error is set here on each failing path, so callers just return FALSE. On success the
  // job is freshly read from its file, and a caller that changes it has to save it again.
  PrinterHandle* h = FindHandle(hPrinter);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (h->jobId == 0) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  if (!LoadJob(h->jobId, job)) {
    SetLastError(ERROR_SPOOL_FILE_NOT_FOUND);
    return nullptr;
  }
  return h;
}

BOOL SaveOrFail(const JobData& job) { return SaveJob(job) ? TRUE : Fail(ERROR_WRITE_FAULT); }

// Ends the handle's document with the given final status bit.
BOOL FinishJob(HANDLE hPrinter, DWORD finalStatus) {
  JobData job;
  PrinterHandle* h = HandleWithJob(hPrinter, &job);
  if (h == nullptr) return FALSE;
  // The handle lets go of the job before the save, so even a failed write leaves it free for a new
  // StartDocPrinterW.
  h->jobId = 0;
  h->pageOpen = false;
  // Only the error bit survives from the old status: SPOOLING | ERROR finished as PRINTED becomes
  // ERROR | PRINTED, so a failed write stays visible after the document ends.
  job.status = (job.status & JOB_STATUS_ERROR) | finalStatus;
  if (finalStatus == JOB_STATUS_PRINTED) job.pagesPrinted = job.totalPages;
  return SaveOrFail(job);
}

// Called twice, first with a null base to measure and then with the caller's buffer. Both passes
// must make the same String calls in the same order, or the measured size would not fit what is
// written. A three-letter datatype, for example, takes (3 + 1) * 2 = 8 bytes.
size_t PackJobInfo1(const JobData& job, DWORD position, BYTE* base) {
  InfoPacker pack(base, sizeof(JOB_INFO_1W));
  JOB_INFO_1W info{};
  info.JobId = job.id;
  info.pPrinterName = pack.String(job.printer);
  info.pMachineName = pack.String(kMachineName);
  info.pUserName = pack.String(kUserName);
  // hasDocument keeps a job started without a name apart from one with an empty name: the first
  // gives a null pointer, the second an empty string.
  info.pDocument = job.hasDocument ? pack.String(job.document) : nullptr;
  info.pDatatype = pack.String(job.datatype);
  info.pStatus = nullptr;  // no status text from a port monitor
  info.Status = job.status;
  info.Priority = job.priority;
  info.Position = position;
  info.TotalPages = job.totalPages;
  info.PagesPrinted = job.pagesPrinted;
  info.Submitted = job.submitted;
  // Copied last, once the string pointers are known, and by memcpy so that base need not be
  // aligned for the structure.
  if (base != nullptr) std::memcpy(base, &info, sizeof(info));
  return pack.Needed();
}

}  // namespace
}  // namespace qzspool

using namespace qzspool;

extern "C" {

QZHOST_API DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (Level == 2 || Level == 3) {
      QzHostNotImplemented("StartDocPrinterW levels 2 and 3");
      return 0;
    }
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (pDocInfo == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // A handle carries one document at a time; EndDocPrinter or AbortPrinter has to release it
    // first.
    if (h->jobId != 0) return Fail(ERROR_INVALID_PRINTER_STATE);
    DOC_INFO_1W doc;
    std::memcpy(&doc, pDocInfo, sizeof(doc));
    if (doc.pOutputFile != nullptr && *doc.pOutputFile != 0) {
      QzHostNotImplemented("StartDocPrinterW to an output file");
      return 0;
    }
    PrinterData printer;
    DWORD error = LoadPrinter(h->printer, &printer);
    if (error != ERROR_SUCCESS) return Fail(error);
    JobData job;
    // The document's own datatype wins, then the one held by the handle, then the printer's
    // default. The first is chosen by its pointer, not its content.
    job.datatype = doc.pDatatype != nullptr ? FromWide(doc.pDatatype)
                   : !h->datatype.empty()   ? h->datatype
                                            : printer.datatype;
    if (!IsRawDatatype(job.datatype)) return Fail(ERROR_INVALID_DATATYPE);
    job.printer = printer.name;
    job.hasDocument = doc.pDocName != nullptr;
    job.document = FromWide(doc.pDocName);
    job.status = JOB_STATUS_SPOOLING;
    job.priority = DEF_PRIORITY;
    job.submitted = CurrentSystemTime();
    DWORD id = CreateJob(&job);
    if (id == 0) return Fail(ERROR_WRITE_FAULT);
    // The handle takes the job only once its files exist, so every failure above leaves it without
    // a document. The write counter restarts here because failAt counts calls within one document.
    h->jobId = id;
    h->pageOpen = false;
    h->writeCalls = 0;
    h->failAt = TakeWriteFailure(printer.name);
    return id;
  });
}

QZHOST_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    JobData job;
    PrinterHandle* h = HandleWithJob(hPrinter, &job);
    if (h == nullptr) return FALSE;
    h->pageOpen = true;
    // Pages are counted when they start, so one that is never ended still counts.
    job.totalPages++;
    return SaveOrFail(job);
  });
}

QZHOST_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    JobData job;
    // The job is loaded only for its checks; ending a page changes the handle's flag and nothing
    // on disk.
    PrinterHandle* h = HandleWithJob(hPrinter, &job);
    if (h == nullptr) return FALSE;
    h->pageOpen = false;
    return TRUE;
  });
}

QZHOST_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (pcWritten == nullptr) {
      // A bad handle is reported ahead of the null count pointer, and neither case spools
      // anything.
      if (FindHandle(hPrinter) == nullptr) return Fail(ERROR_INVALID_HANDLE);
      return Fail(RPC_X_NULL_REF_POINTER);
    }
    *pcWritten = 0;
    JobData job;
    PrinterHandle* h = HandleWithJob(hPrinter, &job);
    if (h == nullptr) return FALSE;
    if (pBuf == nullptr && cbBuf != 0) return Fail(ERROR_INVALID_PARAMETER);
    h->writeCalls++;
    // Calls count from 1, and 0 means no failure is armed. With failAt 3 the third call fails and
    // the fourth goes through again. Calls refused above are not counted.
    bool armedFailure = h->failAt != 0 && h->writeCalls == h->failAt;
    // An armed failure skips the append altogether, so none of its bytes reach the .spl file.
    if (armedFailure || !AppendSpoolBytes(job.id, pBuf, cbBuf)) {
      // The failed call is logged with 0 bytes written. The results of this and of SaveJob are
      // ignored, as the call reports a write fault either way.
      AppendWriteEntry(job.id, QzHostJobWrite{cbBuf, 0, FALSE});
      job.status |= JOB_STATUS_ERROR;
      SaveJob(job);
      return Fail(ERROR_WRITE_FAULT);
    }
    if (!AppendWriteEntry(job.id, QzHostJobWrite{cbBuf, cbBuf, TRUE})) return Fail(ERROR_WRITE_FAULT);
    *pcWritten = cbBuf;
    return TRUE;
  });
}

QZHOST_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL { return FinishJob(hPrinter, JOB_STATUS_PRINTED); });
}

QZHOST_API BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  // JOB_STATUS_DELETED takes the job out of QueuedJobs, but its files stay and the host calls
  // below can still read it.
  return Guarded<BOOL>(FALSE, [&]() -> BOOL { return FinishJob(hPrinter, JOB_STATUS_DELETED); });
}

QZHOST_API BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    PrinterHandle* h = FindHandle(hPrinter);
    if (h == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (Level >= 2 && Level <= 4) {
      QzHostNotImplemented("GetJobW levels 2 to 4");
      return FALSE;
    }
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (pcbNeeded == nullptr) return Fail(RPC_X_NULL_REF_POINTER);
    // A job of another printer, or one already deleted, is not in this queue.
    JobData job;
    if (!LoadJob(JobId, &job) || !EqualNoCase(job.printer, h->printer) || (job.status & JOB_STATUS_DELETED) != 0) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    std::vector<DWORD> queue = QueuedJobs(h->printer);
    // Positions count from 1; 0 remains if the job left the queue after it was loaded above.
    DWORD position = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
      if (queue[i] == JobId) position = (DWORD)(i + 1);
    }
    // The measuring pass sets *pcbNeeded even when the buffer is too small, and nothing is written
    // to pJob until the check succeeds.
    DWORD error = CheckInfoBuffer(PackJobInfo1(job, position, nullptr), pJob, cbBuf, pcbNeeded);
    if (error != ERROR_SUCCESS) return Fail(error);
    PackJobInfo1(job, position, pJob);
    return TRUE;
  });
}

QZHOST_API BOOL QzHostFailWritePrinterAt(LPCWSTR printer, DWORD n) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (printer == nullptr || *printer == 0) return Fail(ERROR_INVALID_PRINTER_NAME);
    SetWriteFailure(printer, n);
    return TRUE;
  });
}

QZHOST_API DWORD QzHostGetJobCount(void) {
  // This is the highest id in the store, not a tally: with only jobs 1 and 4 present it returns 4.
  return Guarded<DWORD>(0, [&]() -> DWORD { return HighestJobId(); });
}

QZHOST_API BOOL QzHostGetJobState(DWORD jobId, QzHostJobState* state) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    JobData job;
    // Unlike GetJobW, this needs no printer handle and also finds aborted jobs.
    if (state == nullptr || !LoadJob(jobId, &job)) return Fail(ERROR_INVALID_PARAMETER);
    QzHostJobState s{};
    s.jobId = job.id;
    s.status = job.status;
    s.totalPages = job.totalPages;
    for (const QzHostJobWrite& w : LoadWriteEntries(jobId)) {
      // Failed calls count in both totals, so writeCount includes failedWrites.
      s.writeCount++;
      if (!w.succeeded) s.failedWrites++;
    }
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(JobFilePath(jobId, "spl"), ec);
    // A spool file whose size cannot be read counts as 0 bytes.
    s.byteCount = ec ? 0 : (ULONGLONG)size;
    auto copy = [](WCHAR* out, size_t capacity, const WString& text) {
      // Longer text is cut to leave room for the terminator: a capacity of 260 keeps at most 259
      // characters.
      size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
      std::memcpy(out, text.data(), n * sizeof(WCHAR));
      out[n] = 0;
    };
    copy(s.printerName, MAX_PATH, job.printer);
    copy(s.document, MAX_PATH, job.document);
    copy(s.datatype, sizeof(s.datatype) / sizeof(WCHAR), job.datatype);
    *state = s;
    return TRUE;
  });
}

QZHOST_API BOOL QzHostGetJobSpoolFile(DWORD jobId, char* path, size_t size) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    JobData job;
    if (path == nullptr || !LoadJob(jobId, &job)) return Fail(ERROR_INVALID_PARAMETER);
    std::string file = JobFilePath(jobId, "spl");
    // The terminator needs room too, so a 20-character path takes a size of 21.
    if (file.size() + 1 > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(path, file.c_str(), file.size() + 1);
    return TRUE;
  });
}

QZHOST_API BOOL QzHostGetJobBytes(DWORD jobId, void* buffer, size_t size, size_t* needed) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    JobData job;
    if (needed == nullptr || !LoadJob(jobId, &job)) return Fail(ERROR_INVALID_PARAMETER);
    FILE* f = std::fopen(JobFilePath(jobId, "spl").c_str(), "rb");
    if (f == nullptr) return Fail(ERROR_SPOOL_FILE_NOT_FOUND);
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    *needed = bytes.size();
    // The size is already stored by now, so a caller can pass size 0 to learn it. An empty spool
    // file succeeds even with a null buffer.
    if (bytes.size() > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!bytes.empty()) {
      if (buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
      std::memcpy(buffer, bytes.data(), bytes.size());
    }
    return TRUE;
  });
}

QZHOST_API BOOL QzHostGetJobWrite(DWORD jobId, DWORD index, QzHostJobWrite* write) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (write == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<QzHostJobWrite> writes = LoadWriteEntries(jobId);
    // index is zero-based, in the order of the calls. An unknown job has no entries, so it fails
    // here as well.
    if (index >= writes.size()) return Fail(ERROR_INVALID_PARAMETER);
    *write = writes[index];
    return TRUE;
  });
}

}  // extern "C"
