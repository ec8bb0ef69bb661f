// Plays a parsed job through the driver on the current host root.
#pragma once

#include "job_file.h"

#include "platform/base.h"

#include <string>
#include <vector>

namespace qzjob {

struct RunOptions {
  // The driver's .so to install as QZ907R.DLL into the printer-driver
  // directory. Empty: keep the module already there when it can be loaded;
  // when there is none or it is damaged, the build's default driver is
  // installed.
  std::string driverPath;
  // When set, each page's surface as the driver has it at DrvSendPage is
  // written there as page-001.png, page-002.png ... (counted through the job).
  std::string pagesDir;
  // The job's printer is one the machine has installed (by the installer):
  // neither driver modules nor the printer are set up, and a missing printer
  // fails the run.
  bool installedPrinter = false;
};

struct RunResult {
  std::vector<DWORD> jobIds;           // one spool job per document, in order
  std::vector<std::string> pageFiles;  // the page images written, in order
  std::string failure;                 // what failed ("line 7: DrvStartPage failed (error 87)"); empty on success
};

// Sets up the machine (driver module, driver, printer, printer data; for an
// installed printer only its printer data) and plays the job. False when a call failed; result.failure names it.
bool RunJob(const JobFile& job, const RunOptions& options, RunResult& result);

// The bytes of a spool job, exactly as WritePrinter received them.
bool ReadJobBytes(DWORD jobId, std::string& bytes);

// What went wrong in a job the spooler holds as ended in error ("WritePrinter
// call 3 of 7 failed"); empty for a job without error.
std::string JobErrorText(DWORD jobId);

// Streams the jobs' spool files one after the other into a new file beside
// path and renames it over path, so the previous output stays as it was
// unless the whole output was written. False with failure set otherwise.
bool WriteJobsToFile(const std::vector<DWORD>& jobIds, const std::string& path, std::string& failure);

// The jobs have been read out: the spooler may remove them.
void ReleaseJobs(const std::vector<DWORD>& jobIds);

}  // namespace qzjob
