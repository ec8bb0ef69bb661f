// The USB device clean-up at the end of a full uninstall.
//
// Only what this package installed goes. Windows keeps a package's INF in the
// INF folder as the copy it named oem<N>.inf: a copy is this package's when
// SetupAPI reports the package's INF name as its original name and it holds
// the package's INF byte for byte. Another package's INF of the same name, an
// INF the system keeps under its own name, and driver files and services of
// the same names that this package cannot be shown to have put there, stay.
#include "installer/sequences/usb_cleanup.h"

#include "installer/app/app.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/messages.h"
#include "installer/sequences/old_infs.h"
#include "installer/sequences/usb_cleanup_ids.h"
#include "installer/services/devices.h"
#include "installer/services/files.h"
#include "installer/services/service_control.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/setup.h"
#include "platform/system.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UsbCleanupRow kModel17Row = {1, {{IDS_USB_ENUM_KEY, IDS_USB_HARDWARE_ID}}};

constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr char kDriverFolderSuffix[] = "System32\\DRIVERS\\";

// File names compare without regard to the case of their letters.
bool SameName(const char* a, const char* b) { return CString(a).CompareNoCase(b) == 0; }

bool EndsWithName(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && SameName(text.c_str() + text.size() - suffix.size(), suffix.c_str());
}

// A file name on its own: no folder, no drive, not "." or "..".
bool IsPlainName(const char* name) {
  return name[0] != 0 && std::strpbrk(name, "\\/:") == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

constexpr DWORD kMaxInfSize = 1 << 20;
constexpr DWORD kMaxDriverFileSize = 1 << 26;

// The whole file, or false when it cannot be read or is larger than limit.
bool ReadWhole(const char* path, std::string* bytes, size_t limit = kMaxInfSize) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char chunk[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof(chunk), &read, nullptr) != FALSE) && read > 0 && bytes->size() <= limit) {
    bytes->append(chunk, read);
  }
  CloseHandle(h);
  return ok && bytes->size() <= limit;
}

// The name an INF had before the system copied it into the INF folder.
bool OriginalInfName(const char* infPath, char (&name)[MAX_PATH]) {
  DWORD size = 0;
  if (!SetupGetInfInformationA(infPath, INFINFO_INF_NAME_IS_ABSOLUTE, nullptr, 0, &size) || size == 0) return false;
  std::vector<BYTE> buffer(size);
  auto* info = reinterpret_cast<PSP_INF_INFORMATION>(buffer.data());
  if (!SetupGetInfInformationA(infPath, INFINFO_INF_NAME_IS_ABSOLUTE, info, size, nullptr)) return false;
  SP_ORIGINAL_FILE_INFO_A original{};
  original.cbSize = sizeof(original);
  if (!SetupQueryInfOriginalFileInformationA(info, 0, nullptr, &original)) return false;
  std::memcpy(name, original.OriginalInfName, sizeof(name));
  name[sizeof(name) - 1] = 0;
  return true;
}

// Whether the service's binary is the driver file in the driver directory.
bool ServiceRunsDriver(const std::string& service, const char* sysFile) {
  std::string path = kServicesKey + service;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char image[2 * kUsbPathSize] = {};
  DWORD size = sizeof(image) - 1, type = 0;
  LSTATUS rc = RegQueryValueExA(key, "ImagePath", nullptr, &type, (BYTE*)image, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  std::string binary = image;
  std::string tail = std::string(kDriverFolderSuffix) + sysFile;
  return EndsWithName(binary, tail) &&
         (binary.size() == tail.size() || binary[binary.size() - tail.size() - 1] == '\\');
}

// Windows directory + folder text + "\" + name, within the path buffer.
bool FolderPath(UINT folderId, const char* name, std::string* path) {
  char windows[kUsbPathSize];
  UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  if (n == 0 || n >= sizeof(windows)) return false;
  *path = std::string(windows) + (const char*)LoadText(folderId) + "\\" + name;
  return path->size() < kUsbPathSize;
}

void RemoveDeviceInstances(const UsbDevicePair& pair) {
  CString enumerationKey = LoadText(pair.enumerationKey);
  CString hardwareId = LoadText(pair.hardwareId);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, enumerationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // Each removal deletes the subkey just read, so index 0 names the next
  // instance; a removal that fails leaves its subkey, which ends the loop.
  char previous[kUsbInstanceNameSize] = {};
  for (;;) {
    char name[kUsbInstanceNameSize] = {};
    DWORD size = sizeof(name);
    if (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (previous[0] != 0 && std::strcmp(name, previous) == 0) break;
    char instanceId[kUsbPathSize];
    int written = std::snprintf(instanceId, sizeof(instanceId), "%s\\%s", (const char*)hardwareId, name);
    if (written <= 0 || written >= (int)sizeof(instanceId)) break;
    if (!RemoveUsbDevice(instanceId)) break;
    std::memcpy(previous, name, sizeof(previous));
  }
  RegCloseKey(key);
}

}  // namespace

const UsbCleanupRow* UsbCleanupRowOf(int modelIndex) { return modelIndex == 17 ? &kModel17Row : nullptr; }

void RemoveWdmPackage(const char* sysFile, const char* infFile, const char* folder) {
  if (!IsPlainName(infFile)) return;
  std::string package, copy;
  bool known = ReadWhole((std::string(folder) + "\\" + infFile).c_str(), &package);
  bool copied = false;
  for (int n = 0; known && n < kOemInfRemovalBound; ++n) {
    char inf[kOemInfPathSize], pnf[kOemInfPathSize], original[MAX_PATH];
    if (!OemInfPath(n, inf) || GetFileAttributesA(inf) == INVALID_FILE_ATTRIBUTES) continue;
    if (!OriginalInfName(inf, original) || !SameName(original, infFile) || !OemPnfPath(inf, pnf)) continue;
    if (!ReadWhole(inf, &copy) || copy != package) continue;
    copied = true;
    DeleteFileForce(inf);
    DeleteFileForce(pnf);
  }
  // The service is named after the INF: its name without the extension.
  std::string service;
  size_t length = std::strlen(infFile);
  if (length > 4 && SameName(infFile + length - 4, ".inf")) service.assign(infFile, length - 4);
  bool knownDriver = IsPlainName(sysFile);
  bool serviceRunsIt = knownDriver && !service.empty() && ServiceRunsDriver(service, sysFile);
  if ((copied || serviceRunsIt) && !service.empty()) DeleteServiceByName(service.c_str());
  std::string driver;
  if (!knownDriver || !FolderPath(IDS_DRIVERS_FOLDER, sysFile, &driver)) return;
  // The old-package removal may have taken the INF's copy already; the
  // driver file is still the package's when it holds the package's own bytes.
  std::string installed, own;
  bool ours = ReadWhole(driver.c_str(), &installed, kMaxDriverFileSize) &&
              ReadWhole((std::string(folder) + "\\" + sysFile).c_str(), &own, kMaxDriverFileSize) && installed == own;
  if (copied || serviceRunsIt || ours) DeleteFileForce(driver.c_str());
}

int RemoveModelUsbDevices(CDrvSetupDlg* dialog, const UsbCleanupRow& row) {
  for (int i = 0; i < row.pairCount && i < kMaxUsbPairs; ++i) RemoveDeviceInstances(row.pairs[i]);
  if (dialog == nullptr) return 1;
  for (int entry = 0; entry < kMaxDriverEntries; ++entry) {
    CString section = dialog->Plan.DriverSections[entry];
    if (section.IsEmpty()) break;
    dialog->ReloadSection(section);
    for (int w = 0; w < kMaxWdmPackages; ++w) {
      if (dialog->Plan.WdmSysFiles[w].IsEmpty()) break;
      RemoveWdmPackage(dialog->Plan.WdmSysFiles[w], dialog->Plan.WdmInfFiles[w], dialog->Plan.WdmFolders[w]);
    }
  }
  return 1;
}

int RemoveUsbDevicesForModel(CDrvSetupDlg* dialog) {
  const UsbCleanupRow* row = UsbCleanupRowOf(theApp.ModelIndex);
  if (row == nullptr) return 1;
  if (dialog == nullptr) dialog = dynamic_cast<CDrvSetupDlg*>(theApp.m_pMainWnd);
  return RemoveModelUsbDevices(dialog, *row);
}
