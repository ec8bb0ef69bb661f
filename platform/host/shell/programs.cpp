// The host's programs and what the shell starts.
#include "shell/programs.h"

#include "host_internal.h"
#include "platform/commdlg.h"
#include "platform/kernel.h"

#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace qzhost {
namespace {

// Maps program names to functions and runs them when the shell starts a file whose first line
// carries this tag. RegisterHostProgram fills the map and WriteHostProgramFile puts the tagged
// file on disk; StartShellFile finds a file, reads its tag line and looks the name up in the map.
// The map is shared by the process and used under one lock, which is released before a program
// runs. A program has to be registered before its file is started, or the file is treated like a
// document.
constexpr char kStandInTag[] = "QZHOST-PROGRAM ";
// Reported alike for a URL, a document and a program that has run, whatever the program's exit
// code was.
constexpr LONG_PTR kStarted = 42;

// Created on first use and not destroyed, so static constructors in other source files can
// register programs before this file's own statics would be ready.
std::mutex& ProgramsLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

// To be used with ProgramsLock held. Keys are folded with FoldName, on registration and on lookup,
// or a name in another case would be missed.
std::map<std::u16string, HostProgram>& Programs() {
  static auto* programs = new std::map<std::u16string, HostProgram>();
  return *programs;
}

bool HasPathSyntax(const std::u16string& name) { return name.find_first_of(u"\\/:") != std::u16string::npos; }

// "scheme:rest" with a scheme of two characters or more: "C:\x" is a path.
bool IsUrl(const std::u16string& file) {
  size_t colon = file.find(u':');
  if (colon == std::u16string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    WCHAR c = file[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A digit, "+", "-" or "." is accepted after the first character alone. "mailto:x" passes,
    // while "my file:x" fails at the space.
    if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

// Takes the system call as a parameter, as both directory queries share one signature. A failure
// or a path too long for the buffer gives "", which Join turns into the bare name.
std::u16string Directory(UINT(WINAPI* query)(LPWSTR, UINT)) {
  WCHAR buffer[MAX_PATH] = {};
  UINT n = query(buffer, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::u16string() : std::u16string(buffer);
}

std::u16string Join(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty()) return name;
  // A drive root already ends in a backslash: "C:\" and "x" give "C:\x", not a doubled separator.
  return directory.back() == u'\\' ? directory + name : directory + u"\\" + name;
}

bool IsFile(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file the shell would start, or "".
std::u16string Locate(const std::u16string& file, const std::u16string& directory) {
  std::vector<std::u16string> candidates;
  if (HasPathSyntax(file)) {
    // "sub\a.exe" is relative and is joined to the directory; "C:\a.exe" and "\a.exe" are used as
    // they are.
    bool relative = file.size() < 2 || (file[1] != u':' && file[0] != u'\\');
    candidates.push_back(relative && !directory.empty() ? Join(directory, file) : file);
  } else {
    if (!directory.empty()) candidates.push_back(Join(directory, file));
    candidates.push_back(Join(Directory(GetSystemDirectoryW), file));
    candidates.push_back(Join(Directory(GetWindowsDirectoryW), file));
  }
  size_t slash = file.find_last_of(u"\\/:");
  // The dot is looked for after the last separator, so "v1.2\tool" has no extension and is also
  // tried as "v1.2\tool.exe".
  bool hasExtension = file.find(u'.', slash == std::u16string::npos ? 0 : slash + 1) != std::u16string::npos;
  for (const std::u16string& candidate : candidates) {
    // Both spellings are tried in one directory before the next, so "tool.exe" in the given
    // directory wins over "tool" in the system directory.
    if (IsFile(candidate)) return candidate;
    if (!hasExtension && IsFile(candidate + u".exe")) return candidate + u".exe";
  }
  return std::u16string();
}

// The program a stand-in file names; NULL for any other file.
HostProgram ProgramOf(const std::u16string& windowsPath) {
  std::string hostPath;
  if (MapWindowsPath(windowsPath.c_str(), &hostPath) != ERROR_SUCCESS) return nullptr;
  std::ifstream in(hostPath, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return nullptr;
  // The file is opened in binary mode, so the carriage return of its "\r\n" ending is still on the
  // line and would spoil the name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.compare(0, sizeof(kStandInTag) - 1, kStandInTag) != 0) return nullptr;
  std::u16string name = FoldName(Utf8ToUtf16(line.substr(sizeof(kStandInTag) - 1)));
  std::lock_guard<std::mutex> lock(ProgramsLock());
  auto it = Programs().find(name);
  // The function pointer is copied out under the lock, so the program itself runs unlocked and may
  // register or start others.
  return it == Programs().end() ? nullptr : it->second;
}

}  // namespace

// Registering a name again replaces its function.
void RegisterHostProgram(const char* name, HostProgram run) {
  std::lock_guard<std::mutex> lock(ProgramsLock());
  Programs()[FoldName(Utf8ToUtf16(name))] = run;
}

bool WriteHostProgramFile(const std::string& hostPath, const char* name) {
  std::string content = std::string(kStandInTag) + name + "\r\n";
  // A root keeps its programs: a file that already says so is left alone, so
  // entering a root writes nothing and a process running it never reads a
  // file half rewritten.
  {
    std::ifstream in(hostPath, std::ios::binary);
    // One byte more than the content is asked for, so that a longer file shows itself. For
    // "pnputil" the content is 24 bytes and 25 are requested: the read must fail with exactly 24
    // delivered, while a full read means extra text and leads to a rewrite.
    std::string held(content.size() + 1, '\0');
    if (in && !in.read(held.data(), (std::streamsize)held.size()) && in.gcount() == (std::streamsize)content.size() &&
        held.compare(0, content.size(), content) == 0) {
      return true;
    }
  }
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

LONG_PTR StartShellFile(const std::u16string& file, const std::u16string& parameters, const std::u16string& directory) {
  // Tested before the file search, since a URL also contains path characters and would end as a
  // file not found.
  if (IsUrl(file)) return kStarted;
  std::u16string found = file.empty() ? std::u16string() : Locate(file, directory);
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return SE_ERR_FNF;
  }
  HostProgram program = ProgramOf(found);
  // A found file without a known program is a document: nothing runs and the start is still
  // reported as a success.
  if (program != nullptr) {
    int exitCode = program(parameters);
    QZHOST_TRACE("%s %s: exit code %d", TraceText(found.c_str()).c_str(), TraceText(parameters.c_str()).c_str(),
                 exitCode);
  }
  return kStarted;
}

}  // namespace qzhost
