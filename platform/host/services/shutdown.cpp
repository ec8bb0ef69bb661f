// ExitWindowsEx: the request is recorded in the root's service state, where
// tests read it back; no session ends.
#include "services/services_internal.h"

#include "platform/host_services.h"
#include "platform/user.h"

#include <cstdio>

namespace {

using qzhost::services::Fail;

constexpr UINT kActionMask = EWX_LOGOFF | EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF;

std::string RequestPath() { return qzhost::services::ServiceStateDir() + "/shutdown.request"; }

}  // namespace

extern "C" {

QZHOST_API BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  // Every action but logging off ends other users' sessions too.
  if ((uFlags & kActionMask) != EWX_LOGOFF && !QzHostPrivilegeEnabled(u"SeShutdownPrivilege")) {
    return Fail(ERROR_PRIVILEGE_NOT_HELD);
  }
  FILE* file = std::fopen(RequestPath().c_str(), "w");
  if (file == nullptr) return Fail(ERROR_ACCESS_DENIED);
  bool written = std::fprintf(file, "%u %lu\n", uFlags, (unsigned long)dwReason) > 0;
  written = std::fclose(file) == 0 && written;
  return written ? TRUE : Fail(ERROR_WRITE_FAULT);
}

QZHOST_API BOOL QzHostGetShutdownRequest(UINT* flags, DWORD* reason) {
  FILE* file = std::fopen(RequestPath().c_str(), "r");
  if (file == nullptr) return FALSE;
  unsigned f = 0;
  unsigned long r = 0;
  bool read = std::fscanf(file, "%u %lu", &f, &r) == 2;
  std::fclose(file);
  if (!read) return FALSE;
  if (flags != nullptr) *flags = f;
  if (reason != nullptr) *reason = r;
  return TRUE;
}

}  // extern "C"
