// Prepared machines: a throwaway root made a copy of one set up before with
// the same package, so that a tool's run does not install the package and
// create the printer anew each time. The copies are kept per user in the
// host's scratch directory, named by what the set-up depends on: the tool,
// the host library, the modules installed and the printer's name.
#pragma once

#include <string>
#include <vector>

namespace qztools {

// What a prepared machine depends on, named by the files a set-up reads.
struct MachineInputs {
  // The files whose identity (size, modification time, inode) decides the
  // set-up's result: the package's modules and what is installed beside them.
  std::vector<std::string> files;
  // The printer created on the machine.
  std::u16string printer;
};

// Removes a folder and everything below it, following no links; false when
// something stays.
bool RemoveTree(const std::string& path);

// Whether a root holds nothing but what entering it made: no store, no
// files of a run.
bool IsUntouchedRoot(const std::string& root);

// The kept copy's name for the inputs, or empty when a file cannot be found
// (the set-up reports that itself).
std::string PreparedMachineKey(const MachineInputs& inputs);

// Copies the prepared machine of the key into the root, which must be a root
// nothing has been stored in yet: what the machine's list names, modules
// linked (where the file system allows), every other file copied with its
// time; a file the root has already stays. False, with the root as it was,
// when there is no such machine or a step fails.
bool CopyPreparedMachine(const std::string& key, const std::string& root);

// Keeps the root, just set up, as the prepared machine of the key, unless
// one is kept already; closes the process's registry store first, so the
// kept store is whole in its file. Locks and the store's shared-memory index
// are left out. Drops the least recently used machines beyond a few.
void KeepPreparedMachine(const std::string& key, const std::string& root);

// The folder of the current user's prepared machines, made when missing;
// empty when it cannot be used safely (not a folder of this user's alone).
std::string PreparedMachineFolder();

}  // namespace qztools
