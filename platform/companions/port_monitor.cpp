// The port side of a port monitor: the add-port step asks the user for the
// new port and records it in the monitor's own list; the port enumeration
// hands the spooler that list, each port naming the module's base name as its
// monitor, as the spooler lists them. The LAN monitor asks in a dialog of its
// own (100: the port name in 101); the COM monitor takes the host's scripted
// answer.
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/spool_ports.h"
#include "platform/user.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The trailing backslash lets AddPort append a monitor name directly; LoadOwnPorts cuts it off
// before opening the key.
constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

// The monitor name the module's ports report: its file name up to the first
// dot.
std::u16string BaseName() {
  std::u16string file = QZ_PORT_MODULE;
  // Without a dot, find returns npos and substr keeps the whole name.
  return file.substr(0, file.find(u'.'));
}

bool SameTextNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only a to z are folded, by subtracting 32 (97 becomes 65); other letters must match exactly.
    char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
    char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

std::vector<std::u16string> SubkeyNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // The size goes in as the buffer's capacity and comes back as the name's length without
    // terminator, so it is set again on each turn. A registry key name has at most 255 characters,
    // so 256 is enough.
    DWORD size = 256;
    // Any error ends the list, not only the one for no more items, so a failure part way returns
    // the names read so far.
    if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

std::u16string ReadText(HKEY key, LPCWSTR name) {
  WCHAR text[MAX_PATH] = {};
  // One character is held back from the size, so the zeroed buffer stays terminated even if the
  // stored string has no terminator. A missing, longer or non-REG_SZ value reads as empty.
  DWORD type = 0, size = sizeof(text) - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, (BYTE*)text, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::u16string(text);
}

struct OwnPort {
  std::u16string name;
  std::u16string description;
};

// The ports of every monitor registered with this module.
std::vector<OwnPort> LoadOwnPorts() {
  std::vector<OwnPort> ports;
  HKEY monitors = nullptr;
  // The length is one less than the constant's, to drop the trailing backslash.
  std::u16string root(kMonitorsKey, std::char_traits<char16_t>::length(kMonitorsKey) - 1);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, KEY_READ, &monitors) != ERROR_SUCCESS) return ports;
  for (const std::u16string& monitor : SubkeyNames(monitors)) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(monitors, monitor.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    HKEY list = nullptr;
    // Ports is opened only when the Driver value names this module, ignoring ASCII case. The short
    // circuit means that list is open exactly when the branch runs, so it is closed inside it.
    if (SameTextNoCase(ReadText(key, u"Driver"), QZ_PORT_MODULE) &&
        RegOpenKeyExW(key, u"Ports", 0, KEY_READ, &list) == ERROR_SUCCESS) {
      for (const std::u16string& port : SubkeyNames(list)) {
        HKEY portKey = nullptr;
        // A port whose key cannot be opened is still listed, with an empty description.
        OwnPort entry{port, {}};
        if (RegOpenKeyExW(list, port.c_str(), 0, KEY_READ, &portKey) == ERROR_SUCCESS) {
          entry.description = ReadText(portKey, u"Description");
          RegCloseKey(portKey);
        }
        ports.push_back(entry);
      }
      RegCloseKey(list);
    }
    RegCloseKey(key);
  }
  RegCloseKey(monitors);
  return ports;
}

bool IsValidPortName(const std::u16string& name) {
  // AddPort uses the name as a registry key, where a backslash would create nested keys, and a
  // comma separates ports in a printer's port list.
  return !name.empty() && name.find_first_of(u"\\,") == std::u16string::npos;
}

#ifdef QZ_PORT_DIALOG
constexpr int kPortNameEdit = 101;

INT_PTR CALLBACK AddPortDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // lParam is the caller's answer buffer, kept with the window for the OK handler. It must
      // hold MAX_PATH characters.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // One less than the buffer, which leaves room for the terminator GetDlgItemTextW writes.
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
  // The answer starts empty, so the buffer is a valid string whichever way the question ends.
  answer[0] = 0;
#ifdef QZ_PORT_DIALOG
  HINSTANCE self = GetModuleHandleW(QZ_PORT_MODULE);
  // Anything but IDOK counts as cancelled, including the -1 for a dialog that could not be
  // created.
  return DialogBoxParamW(self, MAKEINTRESOURCEW(100), window, AddPortDlgProc, (LPARAM)answer) == IDOK;
#else
  return QzHostGetAddPortAnswer(monitor, answer, MAX_PATH) != FALSE;
#endif
}

}  // namespace

extern "C" {

// PORT_INFO_1W / _2W records from the start of the buffer, their strings from
// its end; ERROR_INSUFFICIENT_BUFFER with the size needed when they do not fit.
QZ_EXPORT BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                                 LPDWORD pcReturned) {
  if (pcbNeeded == nullptr || pcReturned == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  // The counter is zeroed before this check, so a caller that ignores the error sees no ports.
  if (Level != 1 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<OwnPort> ports = LoadOwnPorts();
  std::u16string monitor = BaseName();
  size_t record = Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  size_t needed = record * ports.size();
  auto length = [](const std::u16string& text) { return (text.size() + 1) * sizeof(WCHAR); };
  for (const OwnPort& port : ports) {
    needed += length(port.name);
    // The monitor name is counted once per port because the fill loop writes a separate copy for
    // each record.
    if (Level == 2) needed += length(monitor) + length(port.description);
  }
  *pcbNeeded = (DWORD)needed;
  // The size has already been reported, so the caller can allocate and call again. With no ports
  // nothing is needed, and even a null buffer succeeds with a count of 0.
  if (needed > 0 && (pPorts == nullptr || cbBuf < needed)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Strings are packed down from the real end of the buffer while records grow up from its start.
  // At level 1 with 8-byte records, two 5-character names need 16 + 24 = 40 bytes; in a 64-byte
  // buffer the names land at 52 and 40. The check against needed keeps the two areas apart.
  size_t end = cbBuf;
  auto put = [&](const std::u16string& text) {
    end -= length(text);
    std::memcpy(pPorts + end, text.c_str(), length(text));
    return reinterpret_cast<LPWSTR>(pPorts + end);
  };
  for (size_t i = 0; i < ports.size(); ++i) {
    if (Level == 1) {
      PORT_INFO_1W info{put(ports[i].name)};
      // The record is built locally and copied in, so the caller's buffer needs no alignment.
      std::memcpy(pPorts + i * record, &info, record);
    } else {
      PORT_INFO_2W info{};
      info.pPortName = put(ports[i].name);
      info.pMonitorName = put(monitor);
      info.pDescription = put(ports[i].description);
      info.fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
      std::memcpy(pPorts + i * record, &info, record);
    }
  }
  *pcReturned = (DWORD)ports.size();
  return TRUE;
}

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
  // This check comes before the path is built, so no key is created for a rejected name.
  if (!IsValidPortName(port)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // This is the place LoadOwnPorts reads. The port shows up in EnumPortsW only if this monitor's
  // Driver value names this module.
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
  // Closed before the results are checked, so none of the returns below leaks the key.
  RegCloseKey(key);
  // An existing port is reported as such even if writing its description failed, because this test
  // comes first.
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
