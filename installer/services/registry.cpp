// Registry tree removal, one subkey at a time from the bottom up, and the
// token privilege.
#include "installer/services/registry.h"

#include "platform/system.h"

LONG DeleteRegistryTree(HKEY root, const char* path) {
  // An empty path would open root itself, and the loop would then delete everything below it.
  if (path == nullptr || *path == 0) return ERROR_BADKEY;
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(root, path, 0, DELETE | KEY_ENUMERATE_SUB_KEYS, &key);
  if (result != ERROR_SUCCESS) return result;
  for (;;) {
    char name[256];
    DWORD size = sizeof(name);
    // The index stays 0 because each pass deletes the first subkey and the next one moves up.
    result = RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) {
      // RegDeleteKeyA refuses a key that has subkeys, so this waits until none is left.
      result = RegDeleteKeyA(root, path);
      break;
    }
    if (result != ERROR_SUCCESS) break;
    result = DeleteRegistryTree(key, name);
    // Going on would meet the same undeleted subkey forever.
    if (result != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return result;
}

void EnablePrivilege(const char* name) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}
