// Helpers shared by the services of the host library (not exported).
#pragma once

#include "platform/base.h"
#include "platform/host.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qzhost {

// ---- Host root -------------------------------------------------------------

// The current host root (created on first use), without a trailing '/'.
std::string RootDir();

// Maps a Windows drive path onto the host root's drive tree. Returns
// ERROR_SUCCESS, ERROR_INVALID_NAME (a character Windows refuses in names) or
// ERROR_PATH_NOT_FOUND (not a drive path: relative, UNC, empty). ".." never
// climbs above the drive; existing components are matched without regard to
// ASCII case; trailing dots and spaces of a component are dropped as Windows
// does.
DWORD MapWindowsPath(const WCHAR* windowsPath, std::string* hostPath);

// Same for a path in the ANSI code page.
DWORD MapWindowsPathA(const char* windowsPath, std::string* hostPath);

// ---- Text ------------------------------------------------------------------

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Terminated UTF-16 to UTF-8; NULL gives "".
std::string Utf16ToUtf8(const WCHAR* text);
// UTF-8 to UTF-16 by the rules of MultiByteToWideChar(CP_UTF8) (utf8.h).
std::u16string Utf8ToUtf16(std::string_view text);

// ANSI code page (CP_ACP, 932 on this host) conversions for the A forms.
// len -1 means a terminated text; the result never holds the terminator.
std::u16string AnsiToWide(const char* text, int len = -1);
std::string WideToAnsi(std::u16string_view text);

// Folds a name the way the registry and the file system compare names: ASCII,
// Latin-1 and full-width Latin letters to upper case.
WCHAR FoldChar(WCHAR c);
std::u16string FoldName(std::u16string_view name);
bool NamesEqual(std::u16string_view a, std::u16string_view b);

// ---- Trace -----------------------------------------------------------------

// The host's trace channel: with QZHOST_TRACE set in the environment, a traced
// export writes one line "qzhost: <function> <details>" through
// OutputDebugStringW, which then goes to standard error.
bool TraceEnabled();
void TraceCall(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A string argument for a trace line, as UTF-8 ("(null)" for NULL); the char
// form reads the ANSI code page.
std::string TraceText(const WCHAR* text);
std::string TraceText(const char* text);

// ---- Handles ---------------------------------------------------------------

// A kernel object behind a HANDLE. The object is destroyed when its last
// reference goes: closing the handle drops the table's reference.
class HostObject {
 public:
  virtual ~HostObject() = default;
  // FALSE for objects that have their own close function (a printer handle,
  // a registry key), so CloseHandle refuses them as Windows does.
  virtual bool ClosableByCloseHandle() const { return true; }
};

// Adds an object to the process's handle table; the handle values are never
// reused, so a stale handle is reported instead of reaching another object.
// Returns NULL (ERROR_NOT_ENOUGH_MEMORY) only when the table cannot grow.
HANDLE AddHandle(std::shared_ptr<HostObject> object);

// The object behind a handle; NULL when the handle is not open.
std::shared_ptr<HostObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Removes the handle from the table; FALSE when it was not open.
bool RemoveHandle(HANDLE handle);

// ---- Last error --------------------------------------------------------------

// Maps an errno value of a file operation to the Windows error.
DWORD ErrorFromErrno(int error);

// ---- Host files ----------------------------------------------------------------

// Makes the host file `to` a copy of the regular file open as `fromFd`
// (`from` its status), unless it already is one. A file of the source's size
// and modification time is taken as its copy without reading either; else the
// bytes decide, and one of the same bytes takes the source's time. A new copy
// is written beside `to` and renamed over it, so a process that has the old
// file open or mapped keeps it and processes copying at once never write one
// file; it has the permission bits `mode` and the source's modification time,
// as Windows' copies keep it. False, with errno set, when it fails.
bool CopyFileUnlessSame(int fromFd, const struct stat& from, const std::string& to, mode_t mode);

// While a machine restart plays its pending moves and deletions, no module
// is loaded on the machine, so none holds its file.
void SetMachineRestarting(bool restarting);

}  // namespace qzhost

// Traces the calling export with printf-style details, when tracing is on.
#define QZHOST_TRACE(...)                                                     \
  do {                                                                        \
    if (::qzhost::TraceEnabled()) ::qzhost::TraceCall(__func__, __VA_ARGS__); \
  } while (0)
