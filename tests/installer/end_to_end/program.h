// The install media's DrvSetup, run as a program of its own on a host root.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int code = -1;    // exit code; 128 + the signal when killed
  std::string out;  // one line per box and dialog shown
  std::string err;
};

// The media folder's DrvSetup.exe with the arguments; the media is copied
// beside the program in the root's drive tree (--package).
ProgramRun RunMediaSetup(const std::string& root, const std::vector<std::string>& args);

// The install of the media as a user does it: the driver entry, the printer
// name, "To next"; the LAN interface; a new port in the LAN monitor's dialog.
ProgramRun InstallWithNewLanPort(const std::string& root, const std::string& printer, const std::string& port);
