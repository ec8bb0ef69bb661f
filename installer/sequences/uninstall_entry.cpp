// The uninstall entry: display name, the command that removes the package,
// the support address, the version and the publisher under the model's key.
#include "installer/sequences/uninstall_entry.h"

#include "installer/dialogs/messages.h"
#include "installer/sequences/install_ids.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/system.h"

#include <vector>

namespace {

LONG SetText(HKEY key, const char* name, const CString& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>((const char*)text),
                        (DWORD)text.GetLength() + 1);
}

// The program's full path, quoted, so a path with blanks stays one command.
CString UninstallCommand() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  // A path that does not fit is cut and reported with the full buffer size, so n == sizeof(path)
  // means a truncated name. An empty command is returned instead of a wrong one.
  if (n == 0 || n >= sizeof(path)) return CString();
  CString command = "\"";
  command += path;
  command += "\"";
  return command;
}

}  // namespace

CString GetInstallerFileVersion() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return CString();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return CString();
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path, handle, size, block.data())) return CString();
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // info is set to point into block, not to a copy, so it can be read only while block lives.
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length) || info == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return CString();
  }
  CString text;
  text.Format("%d.%d.%d.%d", (int)HIWORD(info->dwFileVersionMS), (int)LOWORD(info->dwFileVersionMS),
              (int)HIWORD(info->dwFileVersionLS), (int)LOWORD(info->dwFileVersionLS));
  return text;
}

int UninstallEntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, LoadText(IDS_UNINSTALL_KEY), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegCloseKey(key);
  return 1;
}

LONG WriteUninstallEntry() {
  HKEY key = nullptr;
  // An existing key is opened rather than refused, so writing the entry again overwrites its
  // values.
  LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, LoadText(IDS_UNINSTALL_KEY), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  const struct {
    const char* name;
    CString value;
  } values[] = {
      {"DisplayName", LoadText(IDS_DISPLAY_NAME)}, {"UninstallString", UninstallCommand()},
      {"HelpLink", LoadText(IDS_HELP_LINK)},       {"DisplayVersion", GetInstallerFileVersion()},
      {"Publisher", LoadText(IDS_PUBLISHER)},
  };
  for (const auto& v : values) {
    rc = SetText(key, v.name, v.value);
    if (rc != ERROR_SUCCESS) break;
  }
  // The key is closed before the deletion, whose own result is dropped: the caller gets the error
  // of the failed write.
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) DeleteUninstallEntry();
  return rc;
}

// RegDeleteKeyA refuses a key that has subkeys, and a key that is already gone gives an error, not
// 0.
LONG DeleteUninstallEntry() { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, LoadText(IDS_UNINSTALL_KEY)); }
