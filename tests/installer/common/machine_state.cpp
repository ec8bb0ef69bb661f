/*
 * Turns the simulated machine into sorted text lines and compares such texts. Capture lets the Add
 * helpers append folder, spooler, registry and win.ini lines to one vector in whatever order they
 * are found, and sorts them at the end, so equal machines give equal text. Difference reduces two
 * captures to the lines that changed, and Mismatch holds a list of lines against expected ones,
 * some with wildcards. AddWindowsKeys has to run before the first capture for its keys to stay out
 * of the difference.
 */
#include "machine_state.h"

#include "platform/host.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/spool_ports.h"
#include "platform/system.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace machine_state {
namespace {

std::string Utf8(const WCHAR* text, size_t length) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (length == 0) return std::string();
  // The first call only measures. As the length is passed instead of -1, the size counts no
  // terminator and the string needs no trimming.
  int n = WideCharToMultiByte(CP_UTF8, 0, text, (int)length, nullptr, 0, nullptr, nullptr);
  std::string out((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, (int)length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8(const WCHAR* text) {
  // A null pointer, as an optional field of a spooler record may hold, reads as empty text.
  if (text == nullptr) return std::string();
  size_t n = 0;
  while (text[n] != 0) ++n;
  return Utf8(text, n);
}

std::u16string Wide(const std::string& utf8) {
  if (utf8.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
  std::u16string out((size_t)(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), n);
  return out;
}

// Control characters and quotes of a text written out, so a line stays one line.
std::string Escaped(const std::string& text) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control characters.
  for (unsigned char c : text) {
    if (c < 0x20 || c == '"' || c == '\\') {
      char hex[8];
      // The quote and backslash formats contain no conversion, so the extra argument is ignored
      // there. A tab, 9, becomes the four characters \x09.
      std::snprintf(hex, sizeof(hex), c == '"' ? "\\\"" : c == '\\' ? "\\\\" : "\\x%02x", c);
      out += hex;
    } else {
      out += (char)c;
    }
  }
  return out;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", (unsigned)value);
  return text;
}

bool HostPath(const std::string& windowsPath, std::string* out) {
  std::u16string wide = Wide(windowsPath);
  char host[4096];
  // On failure out stays untouched; the callers then add no lines or report -1.
  if (!QzHostMapPath(wide.c_str(), host, sizeof(host))) return false;
  *out = host;
  return true;
}

void AddFiles(const std::string& folder, std::vector<std::string>* lines) {
  std::string host;
  if (!HostPath(folder, &host)) return;
  std::error_code ec;
  // With the error code passed in, a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(host, ec)) {
    // Subfolders are neither listed nor entered, which is why Capture names the driver directory
    // and its "3" separately.
    if (!entry.is_regular_file(ec)) continue;
    lines->push_back("file " + folder + "\\" + entry.path().filename().string() + " " +
                     std::to_string(entry.file_size(ec)));
  }
}

std::string WindowsDirectory() {
  char text[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(text, sizeof(text));
  // For a buffer that is too small the call returns the size it needs, so a result not below the
  // buffer size is a failure just like 0.
  return n > 0 && n < sizeof(text) ? text : "C:\\Windows";
}

std::string DriverDirectory(const std::string& windows) {
  char text[MAX_PATH] = {};
  DWORD needed = 0;
  // Level 1 writes the bare path as a string into the buffer, so it can be returned as text
  // directly.
  if (GetPrinterDriverDirectoryA(nullptr, nullptr, 1, (LPBYTE)text, sizeof(text), &needed)) return text;
  return windows + "\\System32\\spool\\drivers\\x64";
}

// The two-call enumeration of the spooler into a block.
template <typename Call>
std::vector<BYTE> Enumerate(Call call, DWORD* count) {
  *count = 0;
  DWORD needed = 0, returned = 0;
  // Without a buffer the call reports only the bytes it needs. When needed stays 0 there is
  // nothing to list, and the result is an empty block with a count of 0.
  call(nullptr, 0, &needed, &returned);
  std::vector<BYTE> block(needed);
  if (needed == 0 || !call(block.data(), needed, &needed, &returned)) return {};
  *count = returned;
  // The records at the front point to strings further back in the same block. Returning the vector
  // keeps its memory in place, but the caller must hold the block as long as it reads the records.
  return block;
}

void AddSpooler(std::vector<std::string>* lines) {
  // Shared by the three listings. Enumerate sets it to 0 first, so a listing that fails adds no
  // lines rather than reusing the count before it.
  DWORD count = 0;
  std::vector<BYTE> printers = Enumerate(
      [](BYTE* b, DWORD size, DWORD* needed, DWORD* returned) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, b, size, needed, returned);
      },
      &count);
  for (DWORD i = 0; i < count; ++i) {
    const auto& p = reinterpret_cast<const PRINTER_INFO_2W*>(printers.data())[i];
    lines->push_back("printer " + Utf8(p.pPrinterName) + " port=" + Utf8(p.pPortName) +
                     " driver=" + Utf8(p.pDriverName) + " processor=" + Utf8(p.pPrintProcessor) +
                     " datatype=" + Utf8(p.pDatatype) + " attributes=" + Hex(p.Attributes) +
                     " priority=" + std::to_string(p.Priority) + " jobs=" + std::to_string(p.cJobs));
  }
  std::vector<BYTE> ports = Enumerate([](BYTE* b, DWORD size, DWORD* needed,
                                         DWORD* returned) { return EnumPortsW(nullptr, 2, b, size, needed, returned); },
                                      &count);
  for (DWORD i = 0; i < count; ++i) {
    const auto& p = reinterpret_cast<const PORT_INFO_2W*>(ports.data())[i];
    lines->push_back("port " + Utf8(p.pPortName) + " monitor=" + Utf8(p.pMonitorName) +
                     " description=" + Utf8(p.pDescription) + " type=" + Hex(p.fPortType));
  }
  std::vector<BYTE> monitors =
      Enumerate([](BYTE* b, DWORD size, DWORD* needed,
                   DWORD* returned) { return EnumMonitorsW(nullptr, 2, b, size, needed, returned); },
                &count);
  for (DWORD i = 0; i < count; ++i) {
    const auto& m = reinterpret_cast<const MONITOR_INFO_2W*>(monitors.data())[i];
    lines->push_back("monitor " + Utf8(m.pName) + " environment=" + Utf8(m.pEnvironment) + " dll=" + Utf8(m.pDLLName));
  }
}

std::string ValueText(DWORD type, const std::vector<BYTE>& data) {
  const WCHAR* wide = reinterpret_cast<const WCHAR*>(data.data());
  // Registry data need not end in a zero or have an even size. The loops below therefore also stop
  // at this count, which rounds down: 7 bytes give 3 characters.
  size_t chars = data.size() / sizeof(WCHAR);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      size_t n = 0;
      while (n < chars && wide[n] != 0) ++n;
      return std::string(type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ") + " \"" + Escaped(Utf8(wide, n)) + "\"";
    }
    case REG_MULTI_SZ: {
      std::string out = "REG_MULTI_SZ";
      // An empty string ends the list. For a, 0, b, 0, 0 the first pass adds "a" and moves to 2,
      // the second adds "b" and moves to 4, where the zero stops the loop.
      for (size_t at = 0; at < chars && wide[at] != 0;) {
        size_t end = at;
        while (end < chars && wide[end] != 0) ++end;
        out += " \"" + Escaped(Utf8(wide + at, end - at)) + "\"";
        at = end + 1;
      }
      return out;
    }
    case REG_DWORD:
      // A REG_DWORD of any other size leaves the switch and is written like binary data, with its
      // type number, size and hash.
      if (data.size() == sizeof(DWORD)) {
        DWORD value = 0;
        std::copy(data.begin(), data.end(), reinterpret_cast<BYTE*>(&value));
        return "REG_DWORD " + Hex(value);
      }
      break;
    default:
      break;
  }
  // The hash makes data of equal size but different content show up as a changed line. The
  // multiplication wraps at 32 bits, as FNV-1a requires.
  uint32_t hash = 2166136261u;  // FNV-1a
  for (BYTE b : data) hash = (hash ^ b) * 16777619u;
  char text[64];
  std::snprintf(text, sizeof(text), "type %u [%zu bytes #%08x]", (unsigned)type, data.size(), (unsigned)hash);
  return text;
}

void AddKey(HKEY key, const std::string& path, std::vector<std::string>* lines) {
  // The key gets a line of its own, so one without values still shows in a difference.
  lines->push_back("reg " + path);
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD nameLength = 16384, type = 0, size = 0;
    // Without a data buffer this call yields the type and the size for the vector below. Any
    // result but success, normally the end of the values, ends the loop.
    LSTATUS rc = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size);
    // The first call replaced the buffer size with the length of the name, without its terminator.
    // Left so, the second call would find the buffer too small.
    nameLength = 16384;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    data.resize(size);
    lines->push_back("reg " + path + " [" + Escaped(Utf8(name, nameLength)) + "] " + ValueText(type, data));
  }
  // All names are gathered before any child is opened, so the walk by index is finished when the
  // recursion starts.
  std::vector<std::u16string> subkeys;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(name, length);
  }
  for (const std::u16string& name : subkeys) {
    HKEY child = nullptr;
    // A key that cannot be opened leaves no line at all, since its line is added by the call it
    // never gets.
    if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    AddKey(child, path + "\\" + Utf8(name.c_str(), name.size()), lines);
    RegCloseKey(child);
  }
}

void AddWinIni(const std::string& windows, std::vector<std::string>* lines) {
  std::string host;
  if (!HostPath(windows + "\\win.ini", &host)) return;
  std::ifstream in(host, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary and getline removes only the line feed, so the carriage return is
    // dropped here. Blank lines are left out.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines->push_back("win.ini " + line);
  }
}

}  // namespace

std::string Capture() {
  std::vector<std::string> lines;
  std::string windows = WindowsDirectory();
  char system[MAX_PATH] = {};
  UINT n = GetSystemDirectoryA(system, sizeof(system));
  // Falls back to a path under the Windows directory when the call fails or the buffer is too
  // small.
  std::string systemDir = n > 0 && n < sizeof(system) ? system : windows + "\\System32";
  std::string drivers = DriverDirectory(windows);
  for (const std::string& folder :
       {drivers, drivers + "\\3", systemDir, systemDir + "\\DRIVERS", windows + "\\INF", windows + "\\Fonts"}) {
    AddFiles(folder, &lines);
  }
  AddSpooler(&lines);
  const struct {
    HKEY root;
    const char* name;
  } roots[] = {{HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_USERS, "HKU"}};
  for (const auto& r : roots) AddKey(r.root, r.name, &lines);
  AddWinIni(windows, &lines);
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> Difference(const std::string& before, const std::string& after) {
  // Counting keeps repeated lines right: one before and three after gives 2 and so two "+ "
  // entries, while equal counts cancel to 0 and add nothing.
  std::map<std::string, int> counts;  // > 0: new lines, < 0: lines gone
  std::istringstream a(before), b(after);
  std::string line;
  while (std::getline(a, line)) --counts[line];
  while (std::getline(b, line)) ++counts[line];
  std::vector<std::pair<std::string, std::string>> changes;  // by line, then sign
  for (const auto& [text, count] : counts) {
    for (int i = 0; i < count; ++i) changes.emplace_back(text, "+ ");
    for (int i = 0; i < -count; ++i) changes.emplace_back(text, "- ");
  }
  std::vector<std::string> out;
  // The map hands the lines out in text order with the sign left aside, so the old and new lines
  // of one changed value tend to stand together.
  for (const auto& [text, sign] : changes) out.push_back(sign + text);
  return out;
}

std::string Mismatch(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // Marks lines already claimed. One actual line satisfies one expected line, so a line expected
  // twice must occur twice.
  std::vector<bool> used(actual.size(), false);
  std::string report;
  // Exact lines first, so a wildcard does not take a line an exact one names.
  std::vector<const std::string*> wildcards;
  for (const std::string& want : expected) {
    if (!want.empty() && want.back() == '*') {
      wildcards.push_back(&want);
      continue;
    }
    bool found = false;
    for (size_t i = 0; i < actual.size() && !found; ++i) {
      if (!used[i] && actual[i] == want) used[i] = found = true;
    }
    if (!found) report += "missing:    " + want + "\n";
  }
  // Single wildcards before the groups, so a group does not take their lines.
  std::stable_partition(wildcards.begin(), wildcards.end(), [](const std::string* want) {
    // True, and so sorted to the front, for a pattern with a single star. The size test comes
    // first because a lone "*" would make size() - 2 wrap around.
    return want->size() < 2 || want->compare(want->size() - 2, 2, "**") != 0;
  });
  for (const std::string* want : wildcards) {
    bool group = want->size() >= 2 && want->compare(want->size() - 2, 2, "**") == 0;
    // Cuts off one star or two: "port LPT*" looks for "port LPT", and so does "port LPT**".
    std::string prefix = want->substr(0, want->size() - (group ? 2 : 1));
    bool found = false;
    // A single wildcard stops at its first free match; a group runs on and claims every free line
    // with the prefix. Either is reported missing if it claims none.
    for (size_t i = 0; i < actual.size() && (group || !found); ++i) {
      if (!used[i] && actual[i].compare(0, prefix.size(), prefix) == 0) used[i] = found = true;
    }
    if (!found) report += "missing:    " + *want + "\n";
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    // Whatever no expected line claimed is reported, so an empty report means a full match in both
    // directions.
    if (!used[i]) report += "unexpected: " + actual[i] + "\n";
  }
  return report;
}

void AddWindowsKeys() {
  static const char16_t* const kKeys[] = {
      u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64",
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers",
  };
  for (const char16_t* path : kKeys) {
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it with its missing parents, so a repeated
    // call leaves existing keys alone.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      RegCloseKey(key);
    }
  }
  // The spooler service's own entry, which the host makes when it is first asked.
  QzHostGetServiceState(u"Spooler");
}

int64_t FileSize(const std::string& windowsPath) {
  std::string host;
  if (!HostPath(windowsPath, &host)) return -1;
  std::error_code ec;
  auto size = std::filesystem::file_size(host, ec);
  // The error code, not the size, decides, which keeps an empty file with size 0 apart from a
  // missing one with -1.
  return ec ? -1 : (int64_t)size;
}

}  // namespace machine_state
