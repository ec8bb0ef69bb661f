// Plug and Play on the host root: driver updates for the present devices of
// a hardware id (recorded for tests), and SetupAPI's file copy of a package.
#include "host_internal.h"
#include "platform/host.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/newdev.h"
#include "platform/registry.h"
#include "platform/setup.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace qzhost {
namespace {

// Answers driver updates by checking the arguments, the INF file and the registry for a matching
// device, without installing anything. UpdateDriverForPlugAndPlayDevicesA passes the request to
// Update, then appends it with its outcome to a log shared by the whole process, which the
// QzHostGetPnpUpdate functions read back. One mutex guards the log, and a change of root empties
// it. The file copy at the end is independent of this and keeps no state.
constexpr char16_t kEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum";

struct PnpLog {
  std::mutex lock;
  std::vector<QzHostPnpUpdate> updates;
};

// A new root is another machine: its updates start afresh.
void ForgetUpdates();

// The first use creates the log and registers its clearing for root changes, once even with
// several threads. The object is not deleted, so it stays usable while other statics are destroyed
// at process exit.
PnpLog& Log() {
  static PnpLog* log = [] {
    QzHostOnRootChange(&ForgetUpdates);
    return new PnpLog();
  }();
  return *log;
}

// Indexes and counts taken before a root change no longer hold after it; QzHostGetPnpUpdate then
// fails for them.
void ForgetUpdates() {
  PnpLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  log.updates.clear();
}

// The size is in characters and must be at least 1. With 260, a text of 300 characters is cut to
// 259 and its terminator; the rest of the field is left as it was.
void CopyWide(WCHAR* out, size_t size, const std::u16string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

// Whether a device of the hardware id is present: an instance key below its entry.
bool HasDevices(const std::u16string& hardwareId) {
  HKEY key = nullptr;
  std::u16string path = std::u16string(kEnumKey) + u"\\" + hardwareId;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  WCHAR name[256];
  DWORD length = 256;
  // Asking for index 0 is enough to learn whether there is a subkey. The buffer holds the longest
  // key name, 255 characters, with its terminator.
  bool any = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return any;
}

// The checks run from the arguments to the file to the device, and the first that fails sets the
// error. The reboot flag is written on success alone, so a failed call leaves the caller's value
// as it was.
BOOL Update(const char* hardwareId, const char* infPath, DWORD flags, PBOOL rebootRequired) {
  if (hardwareId == nullptr || *hardwareId == 0 || infPath == nullptr || *infPath == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((flags & ~(DWORD)INSTALLFLAG_BITS) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return FALSE;
  }
  if (GetFileAttributesA(infPath) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!HasDevices(AnsiToWide(hardwareId))) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return FALSE;
  }
  if (rebootRequired != nullptr) *rebootRequired = FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace
}  // namespace qzhost

using namespace qzhost;

extern "C" {

QZHOST_API BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND hwndParent, LPCSTR HardwareId, LPCSTR FullInfPath,
                                                          DWORD InstallFlags, PBOOL bRebootRequired) {
  BOOL result = Update(HardwareId, FullInfPath, InstallFlags, bRebootRequired);
  // Taken at once, because the conversions and the logging below may change the thread's last
  // error before it is put back.
  DWORD error = GetLastError();
  QzHostPnpUpdate record{};
  // Failed calls are logged too, so a NULL argument can arrive here; it is recorded as an empty
  // string.
  CopyWide(record.hardwareId, 260, HardwareId != nullptr ? AnsiToWide(HardwareId) : std::u16string());
  CopyWide(record.infPath, 260, FullInfPath != nullptr ? AnsiToWide(FullInfPath) : std::u16string());
  record.flags = InstallFlags;
  record.result = result;
  {
    PnpLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.updates.push_back(record);
  }
  SetLastError(error);
  return result;
}

QZHOST_API DWORD WINAPI SetupDecompressOrCopyFileA(PCSTR SourceFileName, PCSTR TargetFileName, PUINT CompressionType) {
  if (SourceFileName == nullptr || TargetFileName == nullptr) return ERROR_INVALID_PARAMETER;
  // FALSE lets the copy overwrite an existing target. The error is returned as the result, not as
  // a BOOL with a last error.
  if (!CopyFileA(SourceFileName, TargetFileName, FALSE)) return GetLastError();
  return ERROR_SUCCESS;
}

QZHOST_API DWORD QzHostGetPnpUpdateCount(void) {
  PnpLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  return (DWORD)log.updates.size();
}

// Hands out a copy made under the lock, so the caller's record stays valid when the log grows or
// is emptied.
QZHOST_API BOOL QzHostGetPnpUpdate(DWORD index, QzHostPnpUpdate* update) {
  PnpLog& log = Log();
  std::lock_guard<std::mutex> guard(log.lock);
  if (update == nullptr || index >= log.updates.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *update = log.updates[index];
  return TRUE;
}

}  // extern "C"
