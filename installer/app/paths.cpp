// Path helpers of the installer.
#include "installer/app/paths.h"

#include "platform/module.h"

#include <cstring>

// Splits paths at the last backslash and applies the pieces to the executable's own path.
// FileNameOf is the base: DirectoryOf cuts that name's length off the end, and AppDirectoryOf then
// drops the backslash left there.
CString FileNameOf(const CString& path) {
  int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}

CString DirectoryOf(const CString& path) { return path.Left(path.GetLength() - FileNameOf(path).GetLength()); }

// "C:\Setup\a.exe" gives "C:\Setup", and "C:\a.exe" gives "C:".
CString AppDirectoryOf(const CString& path) {
  CString directory = DirectoryOf(path);
  if (!directory.IsEmpty() && directory.GetAt(directory.GetLength() - 1) == '\\') {
    directory = directory.Left(directory.GetLength() - 1);
  }
  return directory;
}

CString DriveOf(const CString& path) {
  if (path.GetLength() >= 2 && path.GetAt(1) == ':') {
    char letter = path.GetAt(0);
    if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) return path.Left(2);
  }
  return CString();
}

CString GetModulePath(int full) {
  char buffer[256] = {};
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  // A return value that fills the whole buffer means a cut path; it becomes an empty one.
  if (n == 0 || n >= sizeof(buffer)) buffer[0] = 0;
  CString path(buffer);
  return full ? path : FileNameOf(path);
}

CString GetModuleDirectory() { return DirectoryOf(GetModulePath(1)); }

int GetAppDirectory(char* output) {
  CString directory = AppDirectoryOf(GetModulePath(1));
  std::strncpy(output, directory, kPathBufferSize - 1);
  // strncpy writes no terminator when the source fills the count.
  output[kPathBufferSize - 1] = 0;
  return 1;
}

CString OnInstallerDrive(const CString& folder) {
  bool rooted =
      !DriveOf(folder).IsEmpty() || (folder.GetLength() >= 2 && folder.GetAt(0) == '\\' && folder.GetAt(1) == '\\');
  // With the installer on D:, "\Drv" becomes "D:\Drv"; a folder starting with two backslashes
  // stays as it is.
  return rooted ? folder : DriveOf(GetModulePath(1)) + folder;
}
