// SetupAPI's information about an INF file and the removal of a package from
// the INF folder. For a copy in the INF folder the original name is the one
// its companion PNF remembers; any other INF's original name is its own.
#include "setupapi/oem_packages.h"
#include "setupapi/pnf.h"

#include "host_internal.h"
#include "platform/kernel.h"
#include "platform/setup.h"
#include "platform/system.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace qzhost {
namespace {

// The INF the information is about, inside SP_INF_INFORMATION's version data.
struct InfInformationData {
  // A tag of four characters without a terminator, so it is compared with memcmp over 4 bytes and
  // not as a C string.
  char magic[4];        // "QINF"
  // SetupGetInfInformationA refuses a path of MAX_PATH characters or more, so what it stores here
  // is complete and terminated.
  char path[MAX_PATH];  // the INF's full Windows path
};
// Counted from the offset of VersionData, because the INF's data is laid over that trailing array
// and reaches past its declared length.
constexpr DWORD kInformationSize = (DWORD)offsetof(SP_INF_INFORMATION, VersionData) + sizeof(InfInformationData);

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A colon counts too, so "C:oem3.inf" is taken as a path although it has no slash.
bool HasPath(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\Windows\INF\oem3.inf" gives "C:\Windows\INF", without the trailing backslash, which is the
// form InfFolderPath returns and the two are compared in. A path without a backslash gives "".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The counterpart of DirectoryOf: the same path gives "oem3.inf", and a path without a backslash
// is returned whole.
std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing section or key reads as "", so callers cannot tell it from an empty value. Text beyond
// MAX_PATH - 1 characters is cut.
std::string Value(const std::string& path, const char* section, const char* key) {
  char value[MAX_PATH] = {};
  GetPrivateProfileStringA(section, key, "", value, sizeof(value), path.c_str());
  return value;
}

// Fills the rest of the field with zeros and keeps its last byte zero, so the result is terminated
// even when the text is cut. The size must be at least 1, since size - 1 would wrap around at 0.
void CopyText(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

// The INF that InfSpec names: a path as given, a bare name in the INF
// folder and then the system directory (the default search).
std::string FindInf(const std::string& spec, DWORD searchControl) {
  // A spec with path syntax is not searched for, whatever the search control says; if it is not a
  // file, the lookup ends here.
  if (searchControl == INFINFO_INF_NAME_IS_ABSOLUTE || HasPath(spec)) return IsFile(spec) ? spec : std::string();
  char system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryA(system, sizeof(system));
  // A directory that could not be read, or did not fit the buffer, becomes "" and is skipped in
  // the loop. Without that skip the spec would be looked up as "\name" in the root of the current
  // drive.
  std::string folders[2] = {InfFolderPath(), n > 0 && n < sizeof(system) ? std::string(system) : std::string()};
  if (searchControl == INFINFO_REVERSE_DEFAULT_SEARCH) std::swap(folders[0], folders[1]);
  for (const std::string& folder : folders) {
    if (!folder.empty() && IsFile(folder + "\\" + spec)) return folder + "\\" + spec;
  }
  return std::string();
}

}  // namespace

std::string InfFolderPath() {
  char windows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  // On a short buffer the call returns the size it needs, so a result of sizeof(windows) or more
  // means the buffer holds no usable path.
  if (n == 0 || n >= sizeof(windows)) return std::string();
  return std::string(windows) + "\\INF";
}

DWORD RemoveInfPackage(const std::string& name) {
  // Keeps the deletion inside the INF folder: a name such as "..\x.inf" would otherwise lead out
  // of it.
  if (name.empty() || HasPath(name)) return ERROR_INVALID_PARAMETER;
  std::string folder = InfFolderPath();
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  std::string inf = folder + "\\" + name;
  // The INF goes first and decides the outcome; if it cannot be deleted, the PNF stays and the
  // package is still whole.
  if (!DeleteFileA(inf.c_str())) return GetLastError();
  // The result is not looked at, so a package without a companion still counts as removed.
  DeleteFileA(PnfPathOf(inf).c_str());
  return ERROR_SUCCESS;
}

}  // namespace qzhost

using namespace qzhost;

extern "C" {

QZHOST_API BOOL WINAPI SetupGetInfInformationA(LPCVOID InfSpec, DWORD SearchControl, PSP_INF_INFORMATION ReturnBuffer,
                                               DWORD ReturnBufferSize, PDWORD RequiredSize) {
  QZHOST_TRACE("%lu", (unsigned long)SearchControl);
  if (SearchControl == INFINFO_INF_SPEC_IS_HINF || SearchControl == INFINFO_INF_PATH_LIST_SEARCH) {
    QzHostNotImplemented("SetupGetInfInformationA for an open INF or the path list");
    return FALSE;
  }
  if (InfSpec == nullptr || SearchControl < INFINFO_INF_SPEC_IS_HINF || SearchControl > INFINFO_INF_PATH_LIST_SEARCH) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::string spec = static_cast<const char*>(InfSpec);
  std::string path = spec.empty() ? std::string() : FindInf(spec, SearchControl);
  if (path.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  // The path has to fit InfInformationData::path with its terminator; a cut path would make the
  // later query read another file.
  if (path.size() >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
  // Only an INF of the current style, with its signature, is read.
  std::string signature = Value(path, "Version", "Signature");
  // Folds ASCII letters alone, independent of the locale, so "$Windows NT$" matches "$WINDOWS NT$"
  // below.
  for (char& c : signature) c = (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (signature != "$WINDOWS NT$" && signature != "$CHICAGO$" && signature != "$WINDOWS 95$") {
    return Fail(ERROR_WRONG_INF_STYLE);
  }
  // Stored before the buffer is examined, so a caller whose buffer is too small learns the size
  // from the failing call as well.
  if (RequiredSize != nullptr) *RequiredSize = kInformationSize;
  // Without a buffer the call is a size query, which makes sense only if there is somewhere to put
  // the size.
  if (ReturnBuffer == nullptr) {
    if (RequiredSize == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (ReturnBufferSize < kInformationSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  ReturnBuffer->InfStyle = INF_STYLE_WIN4;
  ReturnBuffer->InfCount = 1;
  InfInformationData data{};
  std::memcpy(data.magic, "QINF", 4);
  CopyText(data.path, sizeof(data.path), path);
  // Copied as bytes, since VersionData is a byte array with no promise of alignment or type for
  // the structure laid over it.
  std::memcpy(ReturnBuffer->VersionData, &data, sizeof(data));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

QZHOST_API BOOL WINAPI SetupQueryInfOriginalFileInformationA(PSP_INF_INFORMATION InfInformation, UINT InfIndex,
                                                             PSP_ALTPLATFORM_INFO AlternatePlatformInfo,
                                                             PSP_ORIGINAL_FILE_INFO_A OriginalFileInfo) {
  if (AlternatePlatformInfo != nullptr) {
    QzHostNotImplemented("SetupQueryInfOriginalFileInformationA for another platform");
    return FALSE;
  }
  if (InfInformation == nullptr || OriginalFileInfo == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (OriginalFileInfo->cbSize != sizeof(SP_ORIGINAL_FILE_INFO_A)) return Fail(ERROR_INVALID_USER_BUFFER);
  InfInformationData data;
  std::memcpy(&data, InfInformation->VersionData, sizeof(data));
  // The buffer comes back from the caller, so the terminator is set again before the path is read
  // as a C string.
  data.path[sizeof(data.path) - 1] = 0;
  // SetupGetInfInformationA stores a count of 1, so index 0 is the one accepted for its data.
  if (InfIndex >= InfInformation->InfCount || std::memcmp(data.magic, "QINF", 4) != 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::string path = data.path;
  std::string original = NameOf(path);
  PnfRecord record;
  std::string folder = InfFolderPath();
  // The companion is consulted only for an INF directly in the INF folder. If there is none that
  // ReadPnf accepts, the file's own name stays: "oem3.inf" is then reported as itself.
  if (!folder.empty() && NamesEqual(AnsiToWide(DirectoryOf(path).c_str()), AnsiToWide(folder.c_str())) &&
      ReadPnf(PnfPathOf(path), &record)) {
    original = record.originalName;
  }
  CopyText(OriginalFileInfo->OriginalInfName, sizeof(OriginalFileInfo->OriginalInfName), original);
  CopyText(OriginalFileInfo->OriginalCatalogName, sizeof(OriginalFileInfo->OriginalCatalogName),
           Value(path, "Version", "CatalogFile"));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

QZHOST_API BOOL WINAPI SetupUninstallOEMInfA(PCSTR InfFileName, DWORD Flags, PVOID Reserved) {
  QZHOST_TRACE("%s %lu", TraceText(InfFileName).c_str(), (unsigned long)Flags);
  if (InfFileName == nullptr || Reserved != nullptr || (Flags & ~(DWORD)SUOI_FORCEDELETE) != 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  DWORD rc = RemoveInfPackage(InfFileName);
  // RemoveInfPackage returns its error as a value, while this entry point's callers expect FALSE
  // and the last error.
  if (rc != ERROR_SUCCESS) return Fail(rc);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
