// The scan of the INF folder for the model's packages, and their removal.
// Only the copies the system named oem<N>.inf are looked at, so no INF the
// system itself brought along is ever touched.
#include "installer/sequences/old_infs.h"

#include "afx/afxwin.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/setup.h"
#include "platform/system.h"

#include <cstdio>
#include <cstring>

namespace {

// Row 17: the maker's name under KOVA in [Strings], the graphics driver's
// section naming a language monitor.
constexpr OemInfModelRow kModel17Row = {{
    {{"Strings", "KOVA"}, {{"QZ907R.DLL", "LanguageMonitor"}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {{nullptr, nullptr}, {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}},
}};

constexpr char kPackageTool[] = "\\pnputil.exe";

void ReadField(const OemInfField& field, const char* infPath, char (&value)[kOemInfValueSize]) {
  value[0] = 0;
  if (field.section == nullptr) return;
  GetPrivateProfileStringA(field.section, field.key, "", value, sizeof(value), infPath);
}

// Clears the read-only attribute and keeps the others.
void ClearReadOnly(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    DWORD rest = attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY;
    SetFileAttributesA(path, rest == 0 ? FILE_ATTRIBUTE_NORMAL : rest);
  }
}

// The system's package tool, by its full path so that no other program of
// that name is started in its place.
bool PackageToolPath(char (&path)[kOemInfPathSize]) {
  UINT n = GetSystemDirectoryA(path, sizeof(path));
  return n > 0 && n + sizeof(kPackageTool) <= sizeof(path) && std::strcat(path, kPackageTool) != nullptr;
}

}  // namespace

const OemInfModelRow* OemInfRowOf(int modelIndex) { return modelIndex == 17 ? &kModel17Row : nullptr; }

bool OemInfPath(int number, char (&path)[kOemInfPathSize]) {
  char windows[kOemInfPathSize];
  UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  if (n == 0 || n >= sizeof(windows)) return false;
  int written = std::snprintf(path, sizeof(path), "%s\\inf\\oem%d.inf", windows, number);
  return written > 0 && written < (int)sizeof(path);
}

bool OemPnfPath(const char* infPath, char (&path)[kOemInfPathSize]) {
  const char* name = std::strrchr(infPath, '\\');
  name = name == nullptr ? infPath : name + 1;
  const char* dot = std::strrchr(name, '.');
  size_t stem = dot == nullptr ? std::strlen(infPath) : (size_t)(dot - infPath);
  if (stem + sizeof(".PNF") > sizeof(path)) return false;
  std::memcpy(path, infPath, stem);
  std::memcpy(path + stem, ".PNF", sizeof(".PNF"));
  return true;
}

int IsModelPackage(const OemInfModelRow& row, const char* infPath) {
  for (const OemInfMakerField& maker : row.makers) {
    if (maker.maker.section == nullptr) continue;
    char value[kOemInfValueSize];
    ReadField(maker.maker, infPath, value);
    if (std::strcmp(value, kOemInfMakerName) != 0) continue;
    for (const OemInfField& driver : maker.drivers) {
      ReadField(driver, infPath, value);
      if (value[0] != 0) return 1;
    }
  }
  return 0;
}

int RemoveOldOemInfs(int modelIndex) {
  const OemInfModelRow* row = OemInfRowOf(modelIndex);
  if (row == nullptr) return 1;
  for (int n = 0; n < kOemInfRemovalBound; ++n) {
    char inf[kOemInfPathSize], pnf[kOemInfPathSize];
    if (!OemInfPath(n, inf) || !OemPnfPath(inf, pnf) || !IsModelPackage(*row, inf)) continue;
    ClearReadOnly(inf);
    DeleteFileA(inf);
    DeleteFileA(pnf);
  }
  return 1;
}

int UninstallOldOemInfs(int modelIndex) {
  const OemInfModelRow* row = OemInfRowOf(modelIndex);
  if (row == nullptr) return 1;
  for (int n = 0; n < kOemInfRemovalBound; ++n) {
    char inf[kOemInfPathSize], pnf[kOemInfPathSize], tool[kOemInfPathSize];
    if (!OemInfPath(n, inf) || !OemPnfPath(inf, pnf) || !IsModelPackage(*row, inf)) continue;
    ClearReadOnly(inf);
    DeleteFileA(pnf);
    char parameters[32], name[32];
    std::snprintf(parameters, sizeof(parameters), "-f -d oem%d.inf", n);
    std::snprintf(name, sizeof(name), "oem%d.inf", n);
    INT_PTR started =
        PackageToolPath(tool) ? (INT_PTR)ShellExecuteA(nullptr, nullptr, tool, parameters, nullptr, SW_HIDE) : 0;
    if (started == 0) {
      AfxMessageBox("NULL");
      return 0;
    }
    if (started <= 32) {
      char text[32];
      std::snprintf(text, sizeof(text), "Start hRtc = %d", (int)started);
      AfxMessageBox(text);
    }
    // The system's own removal, which takes a package's name in the INF
    // folder (a full path is refused).
    SetupUninstallOEMInfA(name, SUOI_FORCEDELETE, nullptr);
  }
  return 1;
}
