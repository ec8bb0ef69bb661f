// The system's driver package tool, "pnputil": every host root has its
// stand-in C:\Windows\System32\pnputil.exe, which the shell runs as a
// program of the host. "-f -d oem<N>.inf" removes that package from the INF
// folder, its INF and its PNF; any other command line changes nothing and
// ends with an error.
#include "setupapi/oem_packages.h"
#include "shell/programs.h"

#include "host_internal.h"
#include "platform/host.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace qzhost {
namespace {

std::vector<std::string> Words(const std::u16string& parameters) {
  std::vector<std::string> words;
  std::string text = WideToAnsi(parameters), word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool SameWord(const std::string& a, const char* b) { return NamesEqual(AnsiToWide(a.c_str()), AnsiToWide(b)); }

// A name the system gave a copied package: oem<N>.inf.
bool IsPublishedName(const std::string& name) {
  if (name.size() < 8 || !SameWord(name.substr(0, 3), "oem") || !SameWord(name.substr(name.size() - 4), ".inf")) {
    return false;
  }
  for (size_t i = 3; i < name.size() - 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

int RunPnputil(const std::u16string& parameters) {
  std::vector<std::string> words = Words(parameters);
  if (words.size() != 3 || !SameWord(words[0], "-f") || !SameWord(words[1], "-d") || !IsPublishedName(words[2])) {
    return (int)ERROR_INVALID_PARAMETER;
  }
  return (int)RemoveInfPackage(words[2]);
}

void InstallPnputil() {
  std::string system = RootDir() + "/c/Windows/System32";
  struct stat st;
  if (stat(system.c_str(), &st) != 0) return;
  WriteHostProgramFile(system + "/pnputil.exe", "pnputil");
}

struct RegisterPnputil {
  RegisterPnputil() {
    RegisterHostProgram("pnputil", &RunPnputil);
    QzHostOnRootChange(&InstallPnputil);
  }
} registerPnputil;

}  // namespace
}  // namespace qzhost
