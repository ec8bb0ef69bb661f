// qzui: opens a property sheet of the QZ907R1 user-interface driver on the
// Linux host and plays a script of what the user does (script.h).
#include "cli.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qzui::QzuiMain(args, std::cout, std::cerr, false);
}
