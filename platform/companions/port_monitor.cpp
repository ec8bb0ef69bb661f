// The add-port step of a port monitor: the monitor asks the user for the new
// port (the host's scripted answer stands in for its dialog) and records the
// port in its own list, where the spooler's port enumeration finds it.
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/registry.h"

#include <string>

namespace {

constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

bool IsValidPortName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"\\,") == std::u16string::npos;
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI AddPort(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName) {
  if (pMonitorName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR answer[MAX_PATH];
  if (!QzHostGetAddPortAnswer(pMonitorName, answer, MAX_PATH)) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  std::u16string port(answer);
  if (!IsValidPortName(port)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  std::u16string path = std::u16string(kMonitorsKey) + pMonitorName + u"\\Ports\\" + port;
  HKEY key = nullptr;
  DWORD disposition = 0;
  LSTATUS rc =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  if (rc != ERROR_SUCCESS) {
    SetLastError((DWORD)rc);
    return FALSE;
  }
  std::u16string description = QZ_PORT_DESCRIPTION;
  rc = RegSetValueExW(key, u"Description", 0, REG_SZ, (const BYTE*)description.c_str(),
                      (DWORD)((description.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  if (disposition == REG_OPENED_EXISTING_KEY) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (rc != ERROR_SUCCESS) {
    SetLastError((DWORD)rc);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
