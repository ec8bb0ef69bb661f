// The programs the host runs itself. A program is a file of the host root
// whose first line names it ("QZHOST-PROGRAM <name>"), the stand-in of an
// executable; the shell runs it when it starts that file, at once and to its
// end, as if the process ran before anything else happened.
#pragma once

#include "platform/base.h"

#include <string>

namespace qzhost {

// The program's work on its command-line parameters; its exit code.
using HostProgram = int (*)(const std::u16string& parameters);

// Makes the named program known (its name without ".exe", any case).
void RegisterHostProgram(const char* name, HostProgram run);

// Writes the stand-in of the named program at a host path; false on failure.
bool WriteHostProgramFile(const std::string& hostPath, const char* name);

// What ShellExecute does without a scripted answer: a URL or a document is
// handed to the program registered for it (success); a known program is run
// with the parameters; a file that cannot be found gives SE_ERR_FNF with
// ERROR_FILE_NOT_FOUND. A bare name is looked for in the directory given,
// then the system and the Windows directory, with ".exe" when it has no
// extension. The result is ShellExecute's (above 32 for success).
LONG_PTR StartShellFile(const std::u16string& file, const std::u16string& parameters, const std::u16string& directory);

}  // namespace qzhost
