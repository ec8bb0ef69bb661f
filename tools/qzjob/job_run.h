// Plays a parsed job through the driver on the current host root.
#pragma once

#include "job_file.h"

#include "platform/base.h"

#include <string>
#include <vector>

namespace qzjob {

struct RunOptions {
  // The driver's .so to install as QZ907R.DLL into the printer-driver
  // directory. Empty: keep the module already there; when there is none, the
  // build's default driver is installed.
  std::string driverPath;
  // When set, each page's surface as the driver has it at DrvSendPage is
  // written there as page-001.png, page-002.png ... (counted through the job).
  std::string pagesDir;
};

struct RunResult {
  std::vector<DWORD> jobIds;           // one spool job per document, in order
  std::vector<std::string> pageFiles;  // the page images written, in order
  std::string failure;                 // what failed ("line 7: DrvStartPage failed (error 87)"); empty on success
};

// Sets up the machine (driver module, driver, printer, printer data) and
// plays the job. False when a call failed; result.failure names it.
bool RunJob(const JobFile& job, const RunOptions& options, RunResult& result);

// The bytes of a spool job, exactly as WritePrinter received them.
bool ReadJobBytes(DWORD jobId, std::string& bytes);

}  // namespace qzjob
