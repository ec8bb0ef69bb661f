// The qzjob command line, as a function so tests and benchmarks run it
// without starting a process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qzjob {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitCallFailed = 1;  // a DDI or set-up call failed
constexpr int kExitJobError = 2;    // the job file or the command line is wrong

// args excludes the program name. With restoreRoot the host root in force
// before the call is in force again after it (for callers inside a test);
// the program itself has none to restore, and asking for it would make one.
int QzjobMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool restoreRoot = true);

}  // namespace qzjob
