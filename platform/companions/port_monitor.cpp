// The add-port step of a port monitor: the monitor asks the user for the new
// port and records it in its own list, where the spooler's port enumeration
// finds it. The LAN monitor asks in a dialog of its own (100: the port name in
// 101); the COM monitor takes the host's scripted answer.
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/user.h"

#include <string>

namespace {

constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

bool IsValidPortName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(u"\\,") == std::u16string::npos;
}

#ifdef QZ_PORT_DIALOG
constexpr int kPortNameEdit = 101;

INT_PTR CALLBACK AddPortDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SendDlgItemMessageW(dialog, kPortNameEdit, EM_LIMITTEXT, MAX_PATH - 1, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* answer = (WCHAR*)GetWindowLongPtrW(dialog, DWLP_USER);
        GetDlgItemTextW(dialog, kPortNameEdit, answer, MAX_PATH);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
#endif

// The port the user names; false when they cancel.
bool AskForPort(HWND window, LPCWSTR monitor, WCHAR (&answer)[MAX_PATH]) {
  answer[0] = 0;
#ifdef QZ_PORT_DIALOG
  HINSTANCE self = GetModuleHandleW(QZ_PORT_MODULE);
  return DialogBoxParamW(self, MAKEINTRESOURCEW(100), window, AddPortDlgProc, (LPARAM)answer) == IDOK;
#else
  return QzHostGetAddPortAnswer(monitor, answer, MAX_PATH) != FALSE;
#endif
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI AddPort(LPWSTR pName, HWND hWnd, LPWSTR pMonitorName) {
  if (pMonitorName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR answer[MAX_PATH];
  if (!AskForPort(hWnd, pMonitorName, answer)) {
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
