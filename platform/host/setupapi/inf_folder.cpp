// The INF folder of the host root: SetupCopyOEMInfA gives a package's INF the
// first free name oem<N>.inf and writes its companion oem<N>.PNF, which
// remembers the INF's own name and where it came from. A package whose INF
// is there already, byte for byte, keeps its name.
#include "setupapi/pnf.h"

#include "platform/kernel.h"
#include "platform/setup.h"
#include "platform/system.h"

#include <cstring>
#include <string>

namespace qzhost {
namespace {

// Numbers the system gives copied packages.
constexpr int kMaxOemNumber = 10000;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Reads in chunks until ReadFile succeeds with 0 bytes, which marks the end of the file. After a
// failure the output may hold part of the content.
bool ReadWhole(const std::string& path, std::string* bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char chunk[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof(chunk), &read, nullptr) != FALSE) && read > 0) bytes->append(chunk, read);
  CloseHandle(h);
  return ok;
}

// CREATE_ALWAYS replaces an existing file, and a short write counts as a failure.
bool WriteWhole(const std::string& path, const void* bytes, size_t size) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes, (DWORD)size, &written, nullptr) && written == size;
  CloseHandle(h);
  return ok;
}

// Cuts the text to size - 1 characters and fills the rest with zeros, so the result is terminated:
// "abcdef" into 4 bytes becomes "abc". The size must be at least 1.
void CopyText(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

std::string InfFolder() {
  char windows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  // With too small a buffer the function returns the size it needs, so a result not below the
  // buffer size is a failure too. The empty string tells the caller.
  if (n == 0 || n >= sizeof(windows)) return std::string();
  return std::string(windows) + "\\INF";
}

}  // namespace

std::string PnfPathOf(const std::string& infPath) {
  size_t dot = infPath.find('.');
  return (dot == std::string::npos ? infPath : infPath.substr(0, dot)) + ".PNF";
}

// The file is the record's memory image, so a change to PnfRecord's layout changes the format that
// ReadPnf accepts.
bool WritePnf(const std::string& pnfPath, const PnfRecord& record) {
  return WriteWhole(pnfPath, &record, sizeof(record));
}

// The length must match exactly before the copy. The record is overwritten even when the magic or
// version test then fails, so use it only after true.
bool ReadPnf(const std::string& pnfPath, PnfRecord* record) {
  std::string bytes;
  if (!ReadWhole(pnfPath, &bytes) || bytes.size() != sizeof(PnfRecord)) return false;
  std::memcpy(record, bytes.data(), sizeof(PnfRecord));
  // The bytes come from a file, so both texts are terminated here rather than relying on the
  // writer.
  record->originalName[sizeof(record->originalName) - 1] = 0;
  record->sourceFolder[sizeof(record->sourceFolder) - 1] = 0;
  return std::memcmp(record->magic, "QPNF", 4) == 0 && record->version == 1;
}

}  // namespace qzhost

using namespace qzhost;

extern "C" {

// Reads the source, looks for an identical copy, picks a free name if there is none, writes the
// INF and its PNF, and reports the name last.
QZHOST_API BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                                        DWORD CopyStyle, PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                                        PDWORD RequiredSize, PSTR* DestinationInfFileNameComponent) {
  if (SourceInfFileName == nullptr || *SourceInfFileName == 0 || OEMSourceMediaType > SPOST_URL) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::string source = SourceInfFileName, content;
  if (!ReadWhole(source, &content)) return FALSE;  // the error of the open or read
  // C:\pkg\demo.inf splits into demo.inf and C:\pkg; a path without a backslash leaves the folder
  // empty.
  size_t slash = source.find_last_of('\\');
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash);
  std::string inf = InfFolder();
  if (inf.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // The result is ignored because the folder normally exists already.
  CreateDirectoryA(inf.c_str(), nullptr);

  // The package's copy when it is there already, else the first free number.
  std::string target;
  bool present = false;
  // Numbers may have gaps, so a free one does not end the search: with oem0 missing and an
  // identical oem1, the package keeps oem1.
  for (int n = 0; n < kMaxOemNumber && target.empty(); ++n) {
    std::string candidate = inf + "\\oem" + std::to_string(n) + ".inf";
    std::string existing;
    if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (ReadWhole(candidate, &existing) && existing == content) {
      target = candidate;
      present = true;
    }
  }
  if (!present && (CopyStyle & SP_COPY_REPLACEONLY)) return Fail(ERROR_FILE_NOT_FOUND);
  // Runs only for a new package and takes the lowest gap: with oem0 and oem2 in use it picks oem1.
  for (int n = 0; n < kMaxOemNumber && target.empty(); ++n) {
    std::string candidate = inf + "\\oem" + std::to_string(n) + ".inf";
    if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) target = candidate;
  }
  if (target.empty()) return Fail(ERROR_FILE_EXISTS);

  // With SP_COPY_NOOVERWRITE a package already there is refused, but the
  // caller still learns the name it has.
  bool refused = present && (CopyStyle & SP_COPY_NOOVERWRITE);
  if (!refused) {
    // For a package already present the INF is left alone, but its PNF is rewritten below with the
    // name and source of this call.
    if (!present && !WriteWhole(target, content.data(), content.size())) return FALSE;
    PnfRecord record{};
    std::memcpy(record.magic, "QPNF", 4);
    record.version = 1;
    CopyText(record.originalName, sizeof(record.originalName), name);
    // The caller's media location counts only for SPOST_PATH; otherwise the folder of the source
    // file is recorded.
    CopyText(record.sourceFolder, sizeof(record.sourceFolder),
             OEMSourceMediaType == SPOST_PATH && OEMSourceMediaLocation != nullptr ? OEMSourceMediaLocation : folder);
    if (!WritePnf(PnfPathOf(target), record)) return FALSE;
  }

  // Includes the terminator: C:\Windows\INF\oem0.inf has 23 characters and needs 24.
  DWORD needed = (DWORD)target.size() + 1;
  if (RequiredSize != nullptr) *RequiredSize = needed;
  if (DestinationInfFileName != nullptr) {
    // The files are already in place here, so a second call with a larger buffer finds the same
    // copy and gets the same name.
    if (DestinationInfFileNameSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(DestinationInfFileName, target.c_str(), needed);
    if (DestinationInfFileNameComponent != nullptr) {
      *DestinationInfFileNameComponent = DestinationInfFileName + target.find_last_of('\\') + 1;
    }
  }
  // Reported only after the outputs are filled in, so a buffer that is too small takes precedence
  // over this error.
  if (refused) return Fail(ERROR_FILE_EXISTS);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
