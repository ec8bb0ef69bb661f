// Plays a parsed sheet script on the current host root: the machine set-up,
// the sheets opened through the spooler's calls, the user's statements acted
// in their modal loops, and what was shown and stored.
#pragma once

#include "machine.h"
#include "script.h"

#include <ostream>
#include <string>

namespace qzui {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitCallFailed = 1;   // a set-up or spooler call failed
constexpr int kExitScriptError = 2;  // the script or the command line is wrong

struct RunOptions {
  qztools::PackageModules modules;
  bool dump = false;    // each page's and dialog's controls when it is left
  std::string shotDir;  // each page and dialog as a PNG when it is left, when set
};

struct RunFailure {
  int line = 0;  // the statement's line; 0 for a failure of the set-up
  std::string message;
};

// Returns one of the exit codes; failure says why when it is not kExitOk.
int RunScript(const Script& script, const RunOptions& options, std::ostream& out, RunFailure& failure);

}  // namespace qzui
