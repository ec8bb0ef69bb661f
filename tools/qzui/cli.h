// The qzui command line, as a function so tests run it without starting a
// process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qzui {

// args excludes the program name. With restoreRoot the host root in force
// before the call is in force again after it (for callers inside a test).
int QzuiMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool restoreRoot = true);

}  // namespace qzui
