// The scripted user's answers to the port monitors' add-port dialogs, kept
// per process and dropped when the root changes.
#include "services/services_internal.h"

#include "platform/host_services.h"

#include <map>
#include <mutex>

namespace qzhost::services {
namespace {

// Keeps a map from folded monitor name to port name, which one export fills and the other copies
// out under this lock. Setting an answer first registers DropAnswers, once, so a root change
// empties the map. A null port name removes the entry.
std::mutex answersLock;

std::map<std::u16string, std::u16string>& Answers() {
  static auto* answers = new std::map<std::u16string, std::u16string>();
  return *answers;
}

void DropAnswers() {
  std::lock_guard<std::mutex> lock(answersLock);
  Answers().clear();
}

}  // namespace
}  // namespace qzhost::services

using namespace qzhost;
using namespace qzhost::services;

extern "C" {

QZHOST_API void QzHostSetAddPortAnswer(LPCWSTR monitor, LPCWSTR portName) {
  if (monitor == nullptr) return;
  static std::once_flag once;
  // Comes before answersLock is taken, so the root's mutex is not acquired while holding it.
  std::call_once(once, [] { QzHostOnRootChange(&DropAnswers); });
  std::lock_guard<std::mutex> lock(answersLock);
  if (portName == nullptr) {
    Answers().erase(FoldName(monitor));
  } else {
    Answers()[FoldName(monitor)] = portName;
  }
}

QZHOST_API BOOL QzHostGetAddPortAnswer(LPCWSTR monitor, LPWSTR portName, DWORD size) {
  if (monitor == nullptr || portName == nullptr || size == 0) return FALSE;
  std::lock_guard<std::mutex> lock(answersLock);
  auto it = Answers().find(FoldName(monitor));
  // A five-character name needs size 6; a smaller buffer is left untouched.
  if (it == Answers().end() || it->second.size() + 1 > size) return FALSE;
  std::copy(it->second.begin(), it->second.end(), portName);
  portName[it->second.size()] = 0;
  return TRUE;
}

}  // extern "C"
