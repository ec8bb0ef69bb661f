// INI files with Windows' rules: sections and keys match without regard to
// case, values lose surrounding blanks and one pair of matching quotes, a NULL
// section or key lists the names, a NULL key or value deletes. Files are read
// in the ANSI code page (932) unless they start with a UTF-16 or UTF-8 byte
// order mark, and written back in the encoding they had.
#include "host_internal.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qzhost {
namespace {

using WString = std::u16string;

// Reads and edits INI files afresh on each call. A read resolves the name, loads the file under
// IniLock, picks a value or a list of names with Read, and lets Deliver fit it to the caller's
// buffer. A write holds IniLock from the load through the change to SaveIni, so that two writers
// in this process do not lose each other's edits. The work is done in UTF-16: the A functions
// convert their arguments with WideArg and their results in DeliverA. The functions without a file
// name use win.ini.
enum class Encoding { Ansi, Utf16, Utf8 };

// Lines are kept without their line ends but otherwise as read, so comments and untouched entries
// survive a rewrite. The default encoding is what a newly created file gets.
struct IniText {
  std::vector<WString> lines;
  Encoding encoding = Encoding::Ansi;
};

std::mutex& IniLock() {
  // Never deleted, so calls made while static objects are destroyed still find a live mutex. It is
  // not recursive: LoadIni and SaveIni leave the locking to their callers.
  static auto* lock = new std::mutex();
  return *lock;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

WString Trim(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return WString(text.substr(begin, end - begin));
}

// A file name without a folder lives in the Windows directory.
DWORD ResolveFile(const WCHAR* name, std::string* hostPath) {
  if (name == nullptr || *name == 0) return ERROR_INVALID_PARAMETER;
  WString path(name);
  // "app.ini" becomes C:\Windows\app.ini, while a name with a slash of either kind goes to
  // MapWindowsPath as it stands, which refuses relative ones.
  if (path.find_first_of(u"\\/") == WString::npos) path = u"C:\\Windows\\" + path;
  return MapWindowsPath(path.c_str(), hostPath);
}

// Whether a name holds something other than a regular file (a folder, a
// link that leads nowhere readable): such a name is neither read nor replaced.
bool IsUnreadableEntry(const std::string& hostPath) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return false;
  if (stat(hostPath.c_str(), &info) != 0) return true;
  return !S_ISREG(info.st_mode);
}

bool LoadIni(const std::string& hostPath, IniText* out) {
  if (IsUnreadableEntry(hostPath)) return false;
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string bytes = buffer.str();
  WString text;
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    out->encoding = Encoding::Utf16;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back((char16_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)));
    }
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    out->encoding = Encoding::Utf8;
    text = Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    out->encoding = Encoding::Ansi;
    text = AnsiToWide(bytes.data(), (int)bytes.size());
  }
  size_t at = 0;
  // A final line break adds no empty line: a file of two terminated lines gives two. This matters
  // because SaveIni ends each line with a break, so a file would otherwise grow with each write.
  while (at < text.size()) {
    size_t end = text.find(u'\n', at);
    if (end == WString::npos) end = text.size();
    WString line = text.substr(at, end - at);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    out->lines.push_back(std::move(line));
    at = end + 1;
  }
  return true;
}

DWORD SaveIni(const std::string& hostPath, const IniText& ini) {
  WString text;
  for (const WString& line : ini.lines) {
    text += line;
    text += u"\r\n";
  }
  std::string bytes;
  switch (ini.encoding) {
    case Encoding::Utf16:
      bytes = "\xFF\xFE";
      for (char16_t c : text) {
        bytes.push_back((char)(c & 0xFF));
        bytes.push_back((char)(c >> 8));
      }
      break;
    case Encoding::Utf8:
      bytes = "\xEF\xBB\xBF" + Utf16ToUtf8(text);
      break;
    case Encoding::Ansi:
      bytes = WideToAnsi(text);
      break;
  }
  // Written beside the target and renamed over it, so a reader finds either the old file or the
  // new one, not a half-written one. The temporary name is fixed, so callers must hold IniLock.
  std::string temp = hostPath + ".qzhost-new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out) return ERROR_WRITE_FAULT;
  }
  if (std::rename(temp.c_str(), hostPath.c_str()) != 0) {
    unlink(temp.c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// The section name of a header line, or nothing.
std::optional<WString> SectionOf(const WString& line) {
  WString t = Trim(line);
  if (t.empty() || t[0] != u'[') return std::nullopt;
  // Text after the bracket is ignored, and a missing bracket takes the rest of the line: "[ Fonts
  // ] x" and "[Fonts" both name Fonts.
  size_t close = t.find(u']');
  return Trim(std::u16string_view(t).substr(1, (close == WString::npos ? t.size() : close) - 1));
}

bool IsComment(const WString& trimmed) { return !trimmed.empty() && trimmed[0] == u';'; }

// The key of an entry line, or nothing for blank lines, comments and headers.
std::optional<WString> KeyOf(const WString& line, WString* value) {
  WString t = Trim(line);
  if (t.empty() || IsComment(t) || t[0] == u'[') return std::nullopt;
  // Only the first '=' divides, so "Path = a=b" has the key Path and the value a=b. A line without
  // one is a key with an empty value.
  size_t eq = t.find(u'=');
  if (value != nullptr) *value = eq == WString::npos ? WString() : Trim(std::u16string_view(t).substr(eq + 1));
  return Trim(std::u16string_view(t).substr(0, eq == WString::npos ? t.size() : eq));
}

// Lines [begin, end) of the first section of that name; false when absent.
bool FindSection(const IniText& ini, const WString& section, size_t* begin, size_t* end) {
  // begin is the header line itself and end the next header or the end of the file. A later
  // section of the same name is not looked at, by reads or writes.
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    std::optional<WString> name = SectionOf(ini.lines[i]);
    if (!name || !NamesEqual(*name, section)) continue;
    size_t j = i + 1;
    while (j < ini.lines.size() && !SectionOf(ini.lines[j])) ++j;
    *begin = i;
    *end = j;
    return true;
  }
  return false;
}

// Runs after Trim, so blanks inside the quotes survive. A lone quote or two quotes of different
// kinds stay as they are.
WString StripQuotes(const WString& value) {
  if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0]) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// What a read returns before it meets the caller's buffer.
struct ReadResult {
  bool list = false;  // names, each terminated
  std::vector<WString> names;
  WString value;
};

// A null ini, for a file that could not be loaded, gives an empty list or the default. The section
// is tested first, so with both names null the sections are listed.
ReadResult Read(const IniText* ini, const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue) {
  ReadResult r;
  if (section == nullptr) {
    r.list = true;
    if (ini != nullptr) {
      for (const WString& line : ini->lines) {
        if (std::optional<WString> name = SectionOf(line)) r.names.push_back(*name);
      }
    }
    return r;
  }
  size_t begin = 0, end = 0;
  bool found = ini != nullptr && FindSection(*ini, section, &begin, &end);
  if (key == nullptr) {
    r.list = true;
    for (size_t i = begin + 1; found && i < end; ++i) {
      if (std::optional<WString> name = KeyOf(ini->lines[i], nullptr)) r.names.push_back(*name);
    }
    return r;
  }
  // found guards the loop because begin and end are both 0 without a section. The first matching
  // key wins, and an entry with an empty value returns that, not the default.
  for (size_t i = begin + 1; found && i < end; ++i) {
    WString value;
    std::optional<WString> name = KeyOf(ini->lines[i], &value);
    if (name && NamesEqual(*name, key)) {
      r.value = StripQuotes(value);
      return r;
    }
  }
  // The default loses its trailing blanks, as Windows does.
  WString def = defaultValue == nullptr ? WString() : WString(defaultValue);
  while (!def.empty() && def.back() == u' ') def.pop_back();
  r.value = def;
  return r;
}

ReadResult ReadProfile(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, const WCHAR* file) {
  std::string path;
  IniText ini;
  bool loaded = false;
  {
    std::lock_guard<std::mutex> lock(IniLock());
    loaded = ResolveFile(file, &path) == ERROR_SUCCESS && LoadIni(path, &ini);
  }
  ReadResult r = Read(loaded ? &ini : nullptr, section, key, defaultValue);
  // The last error tells a missing key from a missing file: the default with ERROR_SUCCESS means
  // that the file was read. A path that cannot be resolved reports ERROR_FILE_NOT_FOUND too.
  SetLastError(loaded ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  return r;
}

// The buffer rules, in the caller's units (WCHARs or bytes): a value is cut
// to size - 1 and the copied length returned; a name list that does not fit
// is cut and ends with two terminators, and size - 2 is returned.
template <typename Char>
DWORD Deliver(const std::vector<std::basic_string<Char>>& names, const std::basic_string<Char>& value, bool list,
              Char* buffer, DWORD size, size_t (*fit)(const std::basic_string<Char>&, size_t)) {
  if (buffer == nullptr || size == 0) return 0;
  if (!list) {
    // The value hello in a buffer of 4 gives hel, a terminator and the result 3.
    size_t n = fit(value, size - 1);
    std::memcpy(buffer, value.data(), n * sizeof(Char));
    buffer[n] = 0;
    return (DWORD)n;
  }
  std::basic_string<Char> block;
  for (const auto& name : names) {
    block += name;
    block.push_back(0);
  }
  // The names ab and c make a block of 5 units, terminators included, and need 6. A buffer of 5
  // gets ab, three terminators and the result 3.
  if (block.size() + 1 <= size) {
    std::memcpy(buffer, block.data(), block.size() * sizeof(Char));
    buffer[block.size()] = 0;
    return block.empty() ? 0 : (DWORD)block.size();
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  size_t n = fit(block, size - 2);
  std::memcpy(buffer, block.data(), n * sizeof(Char));
  buffer[n] = 0;
  buffer[n + 1] = 0;
  return size - 2;
}

size_t FitWide(const WString& text, size_t max) { return std::min(text.size(), max); }

// Never cuts a double-byte character of code page 932 in two.
size_t FitAnsi(const std::string& text, size_t max) {
  if (text.size() <= max) return text.size();
  size_t n = 0;
  // The walk has to start at the front, because a trail byte can have the value of a lead byte.
  // For the hex bytes 83 65 41 a limit of 1 gives 0 and a limit of 2 gives 2.
  while (n < max) {
    size_t step = (text[n] != 0 && IsDBCSLeadByte((BYTE)text[n]) && n + 1 < text.size()) ? 2 : 1;
    if (n + step > max) break;
    n += step;
  }
  return n;
}

BOOL Write(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  if (section == nullptr) {
    // All three NULL only flushes, and nothing is cached.
    if (key == nullptr && value == nullptr) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path;
  DWORD error = ResolveFile(file, &path);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(IniLock());
  IniText ini;
  // A file that exists but cannot be read would lose all it holds to the rewrite.
  if (!LoadIni(path, &ini) && (IsUnreadableEntry(path) || access(path.c_str(), F_OK) == 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  size_t begin = 0, end = 0;
  bool found = FindSection(ini, section, &begin, &end);
  if (key == nullptr) {
    if (found) ini.lines.erase(ini.lines.begin() + (long)begin, ini.lines.begin() + (long)end);
  } else {
    size_t at = WString::npos;
    for (size_t i = begin + 1; found && i < end; ++i) {
      std::optional<WString> name = KeyOf(ini.lines[i], nullptr);
      if (name && NamesEqual(*name, key)) {
        at = i;
        break;
      }
    }
    if (value == nullptr) {
      if (at != WString::npos) ini.lines.erase(ini.lines.begin() + (long)at);
    } else if (at != WString::npos) {
      // The key keeps the spelling it has in the file, but the blanks around it go: setting SIZE
      // to 4 turns " Size = 3" into "Size=4".
      ini.lines[at] = *KeyOf(ini.lines[at], nullptr) + u"=" + value;
    } else {
      WString entry = WString(key) + u"=" + value;
      if (!found) {
        ini.lines.push_back(u"[" + WString(section) + u"]");
        ini.lines.push_back(entry);
      } else {
        // After the section's last entry, before its trailing blank lines.
        size_t insert = end;
        while (insert > begin + 1 && Trim(ini.lines[insert - 1]).empty()) --insert;
        // With the header at 2, an entry at 3, a blank line at 4 and the next header at 5, insert
        // moves from 5 to 4. A section with only blank lines takes the entry right below its
        // header.
        ini.lines.insert(ini.lines.begin() + (long)insert, entry);
      }
    }
  }
  error = SaveIni(path, ini);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// NULL stays NULL across the conversion of an A argument.
struct WideArg {
  explicit WideArg(const char* text) : isNull(text == nullptr), wide(text == nullptr ? WString() : AnsiToWide(text)) {}
  // The pointer lives as long as this object, so callers keep it in a local variable through the
  // call. Null must stay distinct from an empty string, because it means list or delete.
  const WCHAR* get() const { return isNull ? nullptr : wide.c_str(); }
  bool isNull;
  WString wide;
};

DWORD DeliverW(const ReadResult& r, WCHAR* buffer, DWORD size) {
  return Deliver<char16_t>(r.names, r.value, r.list, buffer, size, FitWide);
}

// Converts before Deliver measures, because size counts bytes here and a character can take two.
DWORD DeliverA(const ReadResult& r, char* buffer, DWORD size) {
  std::vector<std::string> names;
  for (const WString& name : r.names) names.push_back(WideToAnsi(name));
  return Deliver<char>(names, WideToAnsi(r.value), r.list, buffer, size, FitAnsi);
}

UINT ParseProfileInt(const WString& text, INT defaultValue) {
  // A missing key arrives as empty text too, because GetPrivateProfileIntW passes an empty
  // default.
  if (text.empty()) return (UINT)defaultValue;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long v = 0;
  // Stops at the first character that is no digit: 12abc gives 12, and abc gives 0, not the
  // default.
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    v = v * 10 + (text[i++] - u'0');
    // Capping at each step keeps v * 10 far inside long long, however many digits follow.
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
  }
  return (UINT)(negative ? -v : v);
}

constexpr char16_t kWinIni[] = u"win.ini";

}  // namespace
}  // namespace qzhost

using namespace qzhost;

extern "C" {

QZHOST_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                 LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  ReadResult r = ReadProfile(lpAppName, lpKeyName, lpDefault, lpFileName);
  return DeliverW(r, lpReturnedString, nSize);
}

QZHOST_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                 LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  WideArg section(lpAppName), key(lpKeyName), def(lpDefault), file(lpFileName);
  ReadResult r = ReadProfile(section.get(), key.get(), def.get(), file.get());
  return DeliverA(r, lpReturnedString, nSize);
}

QZHOST_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  // Null would ask for a list of names, which has no number, so the result is 0 and not nDefault.
  if (lpAppName == nullptr || lpKeyName == nullptr) return 0;
  ReadResult r = ReadProfile(lpAppName, lpKeyName, u"", lpFileName);
  // Trimmed again because removing the quotes can bare new blanks: a quoted " 5 " still gives 5.
  return ParseProfileInt(Trim(r.value), nDefault);
}

QZHOST_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  WideArg section(lpAppName), key(lpKeyName), file(lpFileName);
  return GetPrivateProfileIntW(section.get(), key.get(), nDefault, file.get());
}

QZHOST_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                  LPCWSTR lpFileName) {
  return Write(lpAppName, lpKeyName, lpString, lpFileName);
}

QZHOST_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                  LPCSTR lpFileName) {
  WideArg section(lpAppName), key(lpKeyName), value(lpString), file(lpFileName);
  return Write(section.get(), key.get(), value.get(), file.get());
}

QZHOST_API DWORD WINAPI GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                          LPWSTR lpReturnedString, DWORD nSize) {
  return GetPrivateProfileStringW(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, kWinIni);
}

QZHOST_API DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                          DWORD nSize) {
  WideArg section(lpAppName), key(lpKeyName), def(lpDefault);
  ReadResult r = ReadProfile(section.get(), key.get(), def.get(), kWinIni);
  return DeliverA(r, lpReturnedString, nSize);
}

QZHOST_API BOOL WINAPI WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
  return Write(lpAppName, lpKeyName, lpString, kWinIni);
}

// A null lpString stays null through WideArg, so it deletes the key as the W form does.
QZHOST_API BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
  WideArg section(lpAppName), key(lpKeyName), value(lpString);
  return Write(section.get(), key.get(), value.get(), kWinIni);
}

}  // extern "C"
