// The simulated machine the tools work on: a host root (given or temporary),
// the package's modules in the printer-driver directory, the driver registered
// as the installer registers it, and a printer on it.
#pragma once

#include <string>

namespace qztools {

// Switches the host to a root for a run and back to the previous one after;
// a temporary root ("PREFIX-XXXXXX" in the temporary directory) is removed
// again. With restore false the previous root is not asked for, since asking
// would make one.
class RootScope {
 public:
  RootScope(bool restore, const char* prefix);
  ~RootScope();
  RootScope(const RootScope&) = delete;
  RootScope& operator=(const RootScope&) = delete;
  // An empty root makes a temporary one; false when it cannot be made.
  bool Enter(const std::string& root);

 private:
  bool restore_;
  std::string prefix_;
  std::string previous_;
  std::string temporary_;
  bool entered_ = false;
};

// Held while a tool sets up the machine, so another tool on the same root
// never finds a printer half created.
class SetUpLock {
 public:
  SetUpLock();
  ~SetUpLock();
  SetUpLock(const SetUpLock&) = delete;
  SetUpLock& operator=(const SetUpLock&) = delete;

 private:
  int fd_ = -1;
};

struct PackageModules {
  // The .so files to install as QZ907R.DLL and QZ907R1.DLL into the
  // printer-driver directory. Empty: keep the module already there when it
  // can be loaded; when there is none or it is damaged, the build's is
  // installed.
  std::string driverPath;
  std::string uiDriverPath;
  // What only the property sheets use: the barcode dialog and printer
  // communication libraries and the test patterns. A print job needs none of
  // them; a tool that does installs them when the root lacks them.
  bool sheetCompanions = true;
};

// The package's files in the driver directory, registered as the installer
// registers them; the spooler copies them into its version folder. False
// with failure set when a step fails.
bool InstallPackage(const PackageModules& modules, std::string& failure);

// Creates the printer on the package's driver unless the machine has it
// already; the spooler has the user-interface driver initialise it.
bool EnsurePrinter(const std::u16string& printer, std::string& failure);

// The package installed and the printer on it. A throwaway root (RootScope
// without a root) that nothing has been set up on is first made a copy of a
// machine prepared the same way before, kept in the scratch directory; the
// first such root of a package and printer is kept as that machine.
bool SetUpMachine(const PackageModules& modules, const std::u16string& printer, std::string& failure);

}  // namespace qztools
