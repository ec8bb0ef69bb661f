// Command line and settings file of the installer.
#include "installer/app/command_line.h"

#include "installer/app/model_table.h"
#include "installer/app/profile.h"

#include <cerrno>
#include <cstdlib>

// Turns the settings file and the command line into a model count and a model index; the count is
// the upper bound that start-up passes on to ModelIndexFromCommandLine.
int ReadMaxCount(const char* appDirectory) {
  GProfile profile(".\\DrvSetup.ini", appDirectory);
  profile.SetSection("Printer");
  return std::atoi(profile.GetString("MaxCount", ""));
}

int ModelIndexFromCommandLine(const char* commandLine, int maxCount) {
  long candidate = -1;
  if (commandLine != nullptr && *commandLine != 0) {
    const char* rest = commandLine + 1;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(rest, &end, 10);
    candidate = (*end != 0 || errno == ERANGE) ? -1 : value;
  }
  // With maxCount 20, "I5" gives 5, while "I20", "I-1" and "I5x" give 17.
  return candidate >= 0 && candidate < maxCount ? (int)candidate : kDefaultModelIndex;
}
