// qzjob: plays a label job file through the QZ907R driver on the Linux host.
#include "cli.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qzjob::QzjobMain(args, std::cout, std::cerr, false);
}
