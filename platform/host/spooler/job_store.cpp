// The job store of the host root: <root>/spool/NNNNN.shd holds a job's
// record, NNNNN.spl its bytes and NNNNN.wrl one entry per WritePrinter call,
// so another process on the same root can read the jobs back. A job's .shd
// file is its claim on the id: it is created first and removed last.
#include "spooler/spooler_internal.h"

#include "platform/host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace qzspool {
namespace {

const char kJobMagic[8] = {'Q', 'Z', 'J', 'O', 'B', '0', '0', '1'};

// Ids above this would not fit the five-digit file names.
constexpr DWORD kMaxJobId = 99999;

void PutU32(std::vector<BYTE>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back((BYTE)(v >> (8 * i)));
}

void PutText(std::vector<BYTE>* out, const WString& text) {
  PutU32(out, (uint32_t)text.size());
  for (char16_t c : text) {
    out->push_back((BYTE)(c & 0xFF));
    out->push_back((BYTE)(c >> 8));
  }
}

// Reads the record back; every read is checked against the end so a short
// or damaged file is refused rather than overrun.
class Reader {
 public:
  explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
  bool U32(uint32_t* v) {
    if (bytes_.size() - pos_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= (uint32_t)bytes_[pos_ + i] << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Text(WString* out) {
    uint32_t n = 0;
    if (!U32(&n) || (bytes_.size() - pos_) / 2 < n) return false;
    out->assign(n, u'\0');
    for (uint32_t i = 0; i < n; ++i) (*out)[i] = (char16_t)(bytes_[pos_ + 2 * i] | (bytes_[pos_ + 2 * i + 1] << 8));
    pos_ += 2 * (size_t)n;
    return true;
  }
  bool Magic() {
    if (bytes_.size() < sizeof(kJobMagic) || std::memcmp(bytes_.data(), kJobMagic, sizeof(kJobMagic)) != 0)
      return false;
    pos_ = sizeof(kJobMagic);
    return true;
  }

 private:
  const std::vector<BYTE>& bytes_;
  size_t pos_ = 0;
};

// The job record is rewritten in place, under an exclusive lock that readers
// take shared, so another process never reads half a record. A rename over
// the old record would do the same, but on ext4 it forces the new file's data
// to the disk first, which costs more than the whole job. The record keeps
// its length from its first write on (only its counts change), so a process
// killed in the middle of the write leaves one record or the other.
// Everything from the file's current position to its end.
bool ReadToEnd(int fd, std::vector<BYTE>* out) {
  out->clear();
  BYTE chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    out->insert(out->end(), chunk, chunk + n);
  }
}

bool ReadRecordFile(const std::string& path, std::vector<BYTE>* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = flock(fd, LOCK_SH) == 0 && ReadToEnd(fd, out);
  ::close(fd);  // releases the lock
  return ok;
}

bool WriteRecordFile(int fd, const std::vector<BYTE>& bytes) {
  bool ok = flock(fd, LOCK_EX) == 0;
  ssize_t n = -1;
  while (ok && (n = ::pwrite(fd, bytes.data(), bytes.size(), 0)) < 0 && errno == EINTR) {
  }
  // Whatever lies behind a shorter record goes; it would not be read anyway.
  ok = ok && n == (ssize_t)bytes.size() && ftruncate(fd, (off_t)bytes.size()) == 0;
  return ::close(fd) == 0 && ok;
}

std::vector<BYTE> RecordOf(const JobData& job) {
  std::vector<BYTE> out(kJobMagic, kJobMagic + sizeof(kJobMagic));
  PutU32(&out, job.id);
  PutU32(&out, job.status);
  PutU32(&out, job.priority);
  PutU32(&out, job.totalPages);
  PutU32(&out, job.pagesPrinted);
  PutU32(&out, job.hasDocument ? 1 : 0);
  WORD time[8];
  static_assert(sizeof(time) == sizeof(SYSTEMTIME));
  std::memcpy(time, &job.submitted, sizeof(time));
  for (int i = 0; i < 8; i += 2) PutU32(&out, (uint32_t)time[i] | ((uint32_t)time[i + 1] << 16));
  PutText(&out, job.printer);
  PutText(&out, job.document);
  PutText(&out, job.datatype);
  return out;
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadToEnd(fd, out);
  ::close(fd);
  return ok;
}

// Appends all of the bytes or none: a write that fails part-way (a full disk)
// is cut off again, so the file never ends in half a buffer.
bool AppendFile(const std::string& path, const void* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  const BYTE* p = static_cast<const BYTE*>(data);
  size_t left = ok ? size : 0;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= (size_t)n;
  }
  if (!ok && size > 0 && ftruncate(fd, st.st_size) != 0) ok = false;
  return ::close(fd) == 0 && ok;
}

bool CreateEmptyFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  return f != nullptr && std::fclose(f) == 0;
}

}  // namespace

const char16_t kMachineName[] = u"\\\\QZHOST";
const char16_t kUserName[] = u"User";

std::string SpoolDirectory() { return std::string(QzHostGetRoot()) + "/spool"; }

std::string JobFilePath(DWORD id, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof(name), "/%05u.%s", (unsigned)id, extension);
  return SpoolDirectory() + name;
}

SYSTEMTIME CurrentSystemTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc {};
  gmtime_r(&now.tv_sec, &utc);
  SYSTEMTIME t{};
  t.wYear = (WORD)(utc.tm_year + 1900);
  t.wMonth = (WORD)(utc.tm_mon + 1);
  t.wDayOfWeek = (WORD)utc.tm_wday;
  t.wDay = (WORD)utc.tm_mday;
  t.wHour = (WORD)utc.tm_hour;
  t.wMinute = (WORD)utc.tm_min;
  t.wSecond = (WORD)utc.tm_sec;
  t.wMilliseconds = (WORD)(now.tv_nsec / 1000000);
  return t;
}

DWORD HighestJobId() {
  DWORD highest = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(SpoolDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() != 9 || name.compare(5, 4, ".shd") != 0) continue;
    DWORD id = 0;
    bool digits = true;
    for (int i = 0; i < 5; ++i) {
      if (name[i] < '0' || name[i] > '9') digits = false;
      id = id * 10 + (DWORD)(name[i] - '0');
    }
    if (digits && id > highest) highest = id;
  }
  return highest;
}

DWORD CreateJob(JobData* job) {
  std::error_code ec;
  std::filesystem::create_directories(SpoolDirectory(), ec);
  // The next id after the highest in the queue, wrapping round to the ids of
  // jobs that have left it.
  const DWORD first = HighestJobId() % kMaxJobId + 1;
  for (DWORD n = 0; n < kMaxJobId; ++n) {
    DWORD id = (first - 1 + n) % kMaxJobId + 1;
    // O_EXCL claims the id even against another process on the same root.
    int fd = ::open(JobFilePath(id, "shd").c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 0;
    }
    job->id = id;
    // The record goes in last, through the claim, so a reader that finds it
    // finds the job's other files too.
    if (!CreateEmptyFile(JobFilePath(id, "spl")) || !CreateEmptyFile(JobFilePath(id, "wrl"))) {
      ::close(fd);
      return 0;
    }
    return WriteRecordFile(fd, RecordOf(*job)) ? id : 0;
  }
  return 0;
}

bool SaveJob(const JobData& job) {
  int fd = ::open(JobFilePath(job.id, "shd").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return fd >= 0 && WriteRecordFile(fd, RecordOf(job));
}

bool RemoveJob(DWORD id) {
  bool ok = true;
  for (const char* extension : {"spl", "wrl", "shd"}) {
    if (std::remove(JobFilePath(id, extension).c_str()) != 0 && errno != ENOENT) ok = false;
  }
  return ok;
}

bool LoadJob(DWORD id, JobData* out) {
  if (id == 0 || id > kMaxJobId) return false;
  std::vector<BYTE> bytes;
  if (!ReadRecordFile(JobFilePath(id, "shd"), &bytes)) return false;
  Reader r(bytes);
  JobData job;
  uint32_t hasDocument = 0;
  uint32_t time[4];
  if (!r.Magic() || !r.U32(&job.id) || !r.U32(&job.status) || !r.U32(&job.priority) || !r.U32(&job.totalPages) ||
      !r.U32(&job.pagesPrinted) || !r.U32(&hasDocument)) {
    return false;
  }
  for (uint32_t& t : time) {
    if (!r.U32(&t)) return false;
  }
  if (!r.Text(&job.printer) || !r.Text(&job.document) || !r.Text(&job.datatype) || job.id != id) return false;
  job.hasDocument = hasDocument != 0;
  WORD fields[8];
  for (int i = 0; i < 4; ++i) {
    fields[2 * i] = (WORD)(time[i] & 0xFFFF);
    fields[2 * i + 1] = (WORD)(time[i] >> 16);
  }
  std::memcpy(&job.submitted, fields, sizeof(fields));
  *out = job;
  return true;
}

std::vector<DWORD> QueuedJobs(const WString& printer) {
  std::vector<DWORD> ids;
  DWORD highest = HighestJobId();
  for (DWORD id = 1; id <= highest; ++id) {
    JobData job;
    if (LoadJob(id, &job) && EqualNoCase(job.printer, printer) && (job.status & JOB_STATUS_DELETED) == 0) {
      ids.push_back(id);
    }
  }
  return ids;
}

bool AppendSpoolBytes(DWORD id, const void* data, size_t size) {
  return AppendFile(JobFilePath(id, "spl"), data, size);
}

bool AppendWriteEntry(DWORD id, const QzHostJobWrite& entry) {
  std::vector<BYTE> out;
  PutU32(&out, entry.requested);
  PutU32(&out, entry.written);
  PutU32(&out, entry.succeeded ? 1 : 0);
  return AppendFile(JobFilePath(id, "wrl"), out.data(), out.size());
}

std::vector<QzHostJobWrite> LoadWriteEntries(DWORD id) {
  std::vector<QzHostJobWrite> entries;
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(JobFilePath(id, "wrl"), &bytes)) return entries;
  Reader r(bytes);
  for (size_t i = 0; i + 12 <= bytes.size(); i += 12) {
    QzHostJobWrite w{};
    uint32_t ok = 0;
    r.U32(&w.requested);
    r.U32(&w.written);
    r.U32(&ok);
    w.succeeded = ok != 0 ? TRUE : FALSE;
    entries.push_back(w);
  }
  return entries;
}

}  // namespace qzspool
