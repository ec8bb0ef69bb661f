// Stand-in for the printer communication library QZLIB.DLL: a simulated
// printer whose state lives in the host root, so a sheet's printer calls can
// be watched and answered by a test or by hand.
//
//   C:\ProgramData\QZLIB\printer.ini   the printer and how it misbehaves:
//     [Printer]  Mode=0..3 (default 2), Firmware=TEXT, Font=TEXT
//     [Overlays] 01=COMMENT ... 99=COMMENT (code page 932, at most 16 bytes)
//     [Faults]   Absent=1          the module refuses to load
//                Missing=EXPORT    GetProcAddress does not find that export
//                Fail=EXPORT|all   the call returns 0
//                Reply=junk        buffers come back full of junk bytes
//                Reply=keys        every overlay key is written as "00"
//                Reply=unterminated texts fill their fields without a NUL
//   C:\ProgramData\QZLIB\prints\NNNN.prn   each test print received
//   C:\ProgramData\QZLIB\calls.log         one line per attach, detach and call
#include "platform/host.h"
#include "platform/host_modules.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/system.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr char16_t kStateFile[] = u"C:\\ProgramData\\QZLIB\\printer.ini";
constexpr char16_t kPrintsDir[] = u"C:\\ProgramData\\QZLIB\\prints";
constexpr char16_t kCallLog[] = u"C:\\ProgramData\\QZLIB\\calls.log";
constexpr char16_t kModuleName[] = u"QZLIB.DLL";

constexpr int kOverlayEntrySize = 18;
constexpr int kOverlayCommentBytes = 16;
constexpr int kMaxOverlayKey = 99;
constexpr int kFirmwareBytes = 16;
constexpr int kFontOffset = 16;
constexpr int kFontBytes = 8;
constexpr int kModeByte = 3;

std::string HostPath(const char16_t* windowsPath) {
  char path[4096];
  if (!QzHostMapPath(windowsPath, path, sizeof path)) return {};
  return path;
}

std::u16string Setting(const char16_t* section, const char16_t* key, const char16_t* fallback = u"") {
  WCHAR value[256] = {};
  GetPrivateProfileStringW(section, key, fallback, value, 256, kStateFile);
  return value;
}

// The setting as 8-bit text in code page 932, as the printer holds it.
std::string Narrow(const std::u16string& text) {
  char bytes[512] = {};
  int n = WideCharToMultiByte(932, 0, text.c_str(), (int)text.size(), bytes, (int)sizeof bytes - 1, nullptr, nullptr);
  return std::string(bytes, n > 0 ? (size_t)n : 0);
}

std::string Utf8(const WCHAR* text) {
  char bytes[1024] = {};
  if (text != nullptr) WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, (int)sizeof bytes - 1, nullptr, nullptr);
  return bytes;
}

void Log(const std::string& line) {
  std::string path = HostPath(kCallLog);
  if (path.empty()) return;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::app) << line << "\n";
}

// The call as the log shows it; false when a fault makes it fail.
bool Enter(const char* name, LPCWSTR printer) {
  Log(std::string(name) + " " + Utf8(printer));
  std::u16string fail = Setting(u"Faults", u"Fail");
  std::u16string wide(name, name + std::strlen(name));
  return fail != u"all" && fail != wide && printer != nullptr;
}

std::u16string Reply() { return Setting(u"Faults", u"Reply"); }

void Junk(BYTE* buffer, DWORD size) {
  for (DWORD i = 0; i < size; ++i) buffer[i] = (BYTE)(0x81 + (i * 37) % 0x7D);
}

// A text into a fixed field: cut to the field, NUL-padded unless the reply
// is to run the texts together.
void PutText(BYTE* field, int fieldBytes, const std::string& text, bool unterminated) {
  int n = (int)text.size() < fieldBytes ? (int)text.size() : fieldBytes;
  std::memset(field, unterminated ? ' ' : 0, (size_t)fieldBytes);
  std::memcpy(field, text.data(), (size_t)n);
}

void Report(LPDWORD size, DWORD written, LPDWORD status) {
  if (size != nullptr) *size = written;
  if (status != nullptr) *status = 0;
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    Log("attach");
    QzHostHideExport(kModuleName, nullptr);
    std::u16string missing = Setting(u"Faults", u"Missing");
    if (!missing.empty()) QzHostHideExport(kModuleName, Narrow(missing).c_str());
    if (Setting(u"Faults", u"Absent") == u"1") return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    Log("detach");
  }
  return TRUE;
}

QZ_EXPORT DWORD WINAPI RtlGetModeComW(LPCWSTR printer, LPBYTE buffer, DWORD size, LPDWORD sizeInOut, LPDWORD status) {
  if (!Enter("RtlGetModeComW", printer) || buffer == nullptr || size <= (DWORD)kModeByte) return 0;
  if (Reply() == u"junk") {
    Junk(buffer, size);
  } else {
    std::memcpy(buffer, "MD:", 3);
    buffer[kModeByte] = (BYTE)GetPrivateProfileIntW(u"Printer", u"Mode", 2, kStateFile);
  }
  Report(sizeInOut, size, status);
  return 1;
}

QZ_EXPORT DWORD WINAPI RtlGetVersionComW(LPCWSTR printer, LPBYTE buffer, DWORD size, LPDWORD sizeInOut,
                                         LPDWORD status) {
  if (!Enter("RtlGetVersionComW", printer) || buffer == nullptr || size < (DWORD)(kFontOffset + kFontBytes)) return 0;
  std::u16string reply = Reply();
  if (reply == u"junk") {
    Junk(buffer, size);
  } else {
    bool unterminated = reply == u"unterminated";
    PutText(buffer, kFirmwareBytes, Narrow(Setting(u"Printer", u"Firmware", u"QZ907R V1.00")), unterminated);
    PutText(buffer + kFontOffset, kFontBytes, Narrow(Setting(u"Printer", u"Font", u"F1.00")), unterminated);
  }
  Report(sizeInOut, kFontOffset + kFontBytes, status);
  return 1;
}

QZ_EXPORT DWORD WINAPI RtlGetOverlayInfoComW(LPCWSTR printer, LPBYTE buffer, DWORD size, LPDWORD sizeInOut,
                                             LPDWORD status) {
  if (!Enter("RtlGetOverlayInfoComW", printer) || buffer == nullptr) return 0;
  std::u16string reply = Reply();
  if (reply == u"junk") {
    Junk(buffer, size);
    Report(sizeInOut, size, status);
    return 1;
  }
  DWORD used = 0;
  for (int key = 1; key <= kMaxOverlayKey && used + kOverlayEntrySize <= size; ++key) {
    char name[4];
    std::snprintf(name, sizeof name, "%02d", key);
    char16_t wideName[4] = {(char16_t)name[0], (char16_t)name[1], 0};
    WCHAR comment[64] = {};
    if (GetPrivateProfileStringW(u"Overlays", wideName, u"\x1", comment, 64, kStateFile) == 1 && comment[0] == 1) {
      continue;
    }
    BYTE* entry = buffer + used;
    std::memcpy(entry, reply == u"keys" ? "00" : name, 2);
    PutText(entry + 2, kOverlayCommentBytes, Narrow(comment), reply == u"unterminated");
    used += kOverlayEntrySize;
  }
  Report(sizeInOut, used, status);
  return 1;
}

QZ_EXPORT DWORD WINAPI RtlSetOverlayClearComW(LPCWSTR printer) {
  if (!Enter("RtlSetOverlayClearComW", printer)) return 0;
  WritePrivateProfileStringW(u"Overlays", nullptr, nullptr, kStateFile);
  return 1;
}

QZ_EXPORT DWORD WINAPI RtlWritePrinterExW(LPCWSTR printer, LPCWSTR document, LPBYTE data, DWORD size, LPDWORD count) {
  if (count != nullptr) *count = 0;
  if (!Enter("RtlWritePrinterExW", printer) || (data == nullptr && size != 0)) return 0;
  std::string dir = HostPath(kPrintsDir);
  if (dir.empty()) return 0;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  for (int n = 1; n < 10000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.prn", n);
    std::string path = dir + name;
    if (std::filesystem::exists(path)) continue;
    std::ofstream file(path, std::ios::binary);
    file.write((const char*)data, (std::streamsize)size);
    if (!file.good()) return 0;
    Log(std::string("document ") + Utf8(document) + " " + std::to_string(size));
    if (count != nullptr) *count = size;
    return 1;
  }
  return 0;
}

}  // extern "C"
