// The section engine of the settings backup file. Every value goes through
// GetPrivateProfileStringA / WritePrivateProfileStringA, so names and values
// are code page 932 bytes; the state is module-wide because one file is
// processed at a time, on the sheet's thread.
#include "ui/backup/engine.h"

#include "platform/kernel.h"
#include "platform/system.h"
#include "settings/text.h"
#include "ui/services/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kVersionSection[] = "\xCA\xDE\xB0\xBC\xDE\xAE\xDD\x8F\xEE\x95\xF1";  // "ﾊﾞｰｼﾞｮﾝ情報"

struct IniEngine {
  char path[MAX_PATH];
  bool saving;
  char section[128];
  bool malformed;
};

IniEngine& Engine() {
  static IniEngine engine = {};
  return engine;
}

// A read into a buffer one byte longer than the form allows: a value that
// fills it was longer than any file of ours holds.
bool ReadValue(const char* key, char* buffer, DWORD limit) {
  IniEngine& e = Engine();
  buffer[0] = 0;
  DWORD n = GetPrivateProfileStringA(e.section, key, "", buffer, limit + 2, e.path);
  if (n > limit) {
    MarkIniMalformed();
    buffer[limit] = 0;
    n = limit;
  }
  return n > 0;
}

bool WriteValue(const char* key, const char* value) {
  IniEngine& e = Engine();
  // A line break inside a value would start a line of its own in the file.
  std::vector<char> clean(value, value + strlen(value) + 1);
  for (char& c : clean) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return WritePrivateProfileStringA(e.section, key, clean.data(), e.path) != FALSE;
}

bool ReadNumber(const char* key, int32_t* out) {
  char text[kIniNumberChars + 2];
  if (!ReadValue(key, text, kIniNumberChars)) return false;
  *out = ParseInt(text);
  return true;
}

// The length of the text's longest start of at most max bytes that does not
// end inside a double-byte character.
size_t CharacterBoundary(const char* text, size_t max) {
  size_t bytes = 0;
  while (text[bytes] != 0) {
    const size_t step = IsDBCSLeadByteEx(kCodePageShiftJis, (BYTE)text[bytes]) && text[bytes + 1] != 0 ? 2 : 1;
    if (bytes + step > max) break;
    bytes += step;
  }
  return bytes;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SetIniFile(const char* path) {
  IniEngine& e = Engine();
  memset(e.path, 0, sizeof e.path);
  if (path != nullptr) strncpy(e.path, path, sizeof e.path - 1);
}

void SetIniDirection(int mode) { Engine().saving = mode == kSettingsFileSave; }

bool IniSaving() { return Engine().saving; }

void SetIniSection(const WCHAR* name) {
  IniEngine& e = Engine();
  WideToMultiByteText(name, -1, e.section, (int)sizeof e.section, kCodePageShiftJis);
}

bool HasVersionSection(const char* path) {
  char keys[256] = {};
  return GetPrivateProfileStringA(kVersionSection, nullptr, "", keys, sizeof keys, path) > 0 && keys[0] != 0;
}

bool IniShort(const char* key, int16_t* field) {
  if (IniSaving()) {
    char text[16];
    FormatStringNA(text, sizeof text, "%d", (int)*field);
    return WriteValue(key, text);
  }
  int32_t value = 0;
  if (!ReadNumber(key, &value)) return false;
  *field = (int16_t)value;
  return true;
}

bool IniLong(const char* key, int32_t* field) {
  if (IniSaving()) {
    char text[16];
    FormatStringNA(text, sizeof text, "%ld", (long)*field);
    return WriteValue(key, text);
  }
  return ReadNumber(key, field);
}

bool IniLongTriple(const char* key, int32_t* fields) {
  if (IniSaving()) {
    char text[48];
    FormatStringNA(text, sizeof text, "%ld,%ld,%ld", (long)fields[0], (long)fields[1], (long)fields[2]);
    return WriteValue(key, text);
  }
  char text[kIniNumberChars + 2];
  if (!ReadValue(key, text, kIniNumberChars)) return false;
  const char* item = text;
  for (int i = 0; i < 3 && item != nullptr; ++i) {
    const char* comma = strchr(item, ',');
    // An empty item leaves its field.
    if (*item != 0 && item != comma) fields[i] = ParseInt(item);
    item = comma == nullptr ? nullptr : comma + 1;
  }
  return true;
}

bool IniString(const char* key, char* field, int size) {
  if (key == nullptr) return IniSaving() ? IniDeleteSection() : false;
  if (size <= 0) return false;
  if (IniSaving()) {
    // The field need not be terminated: at most its size, then a NUL.
    std::vector<char> text((size_t)size + 1, 0);
    memcpy(text.data(), field, strnlen(field, (size_t)size));
    return WriteValue(key, text.data());
  }
  const DWORD limit = (DWORD)size > kIniNumberChars ? (DWORD)size : kIniNumberChars;
  std::vector<char> text(limit + 2, 0);
  if (!ReadValue(key, text.data(), limit)) return false;
  memset(field, 0, (size_t)size);
  memcpy(field, text.data(), strnlen(text.data(), (size_t)size));
  return true;
}

bool IniWideString(const char* key, WCHAR* field, int length) {
  if (length <= 0) return false;
  if (IniSaving()) {
    // The field's text up to its terminator or its end, never past it.
    std::vector<WCHAR> wide((size_t)length + 1, 0);
    for (int i = 0; i < length && field[i] != 0; ++i) wide[(size_t)i] = field[i];
    // Converted whole, then cut to 63 bytes between two characters.
    std::vector<char> text((size_t)length * 2 + 2, 0);
    WideToMultiByteText(wide.data(), -1, text.data(), (int)text.size(), kCodePageShiftJis);
    text[CharacterBoundary(text.data(), kIniWideBytes)] = 0;
    return WriteValue(key, text.data());
  }
  char text[kIniNumberChars + 2];
  if (!ReadValue(key, text, kIniNumberChars)) return false;
  const int bytes = (int)CharacterBoundary(text, kIniWideBytes);
  std::vector<WCHAR> wide((size_t)length, 0);
  Cp932ToWide(text, bytes, wide.data(), length * (int)sizeof(WCHAR));
  memcpy(field, wide.data(), (size_t)length * sizeof(WCHAR));
  return true;
}

int ParseHexByte(const char* text) {
  int value = 0;
  for (const char* p = text; p != nullptr && HexDigit(*p) >= 0; ++p) value = (value * 16 + HexDigit(*p)) & 0xFF;
  return value;
}

bool IniHexByte(const char* key, int16_t* field) {
  if (IniSaving()) {
    char text[16];
    FormatStringNA(text, sizeof text, "%x", (unsigned)(uint16_t)*field);
    return WriteValue(key, text);
  }
  char text[kIniNumberChars + 2];
  const bool found = ReadValue(key, text, kIniNumberChars);
  *field = (int16_t)ParseHexByte(text);
  return found;
}

bool IniHexBytes(const char* key, BYTE* data, int* size) {
  if (IniSaving()) {
    std::vector<char> text((size_t)*size * 2 + 1, 0);
    for (int i = 0; i < *size; ++i) FormatStringNA(&text[(size_t)i * 2], 3, "%02x", (unsigned)data[i]);
    return WriteValue(key, text.data());
  }
  std::vector<char> text(kIniHexChars + 2, 0);
  const int room = *size;
  *size = 0;
  if (!ReadValue(key, text.data(), kIniHexChars)) return false;
  const size_t n = strlen(text.data());
  // Half a byte, a character that is no digit or more than the room: not a value of ours.
  if (n % 2 != 0 || (int)(n / 2) > room) {
    MarkIniMalformed();
    return false;
  }
  for (size_t i = 0; i < n; i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) {
      MarkIniMalformed();
      return false;
    }
    data[i / 2] = (BYTE)(high * 16 + low);
  }
  *size = (int)(n / 2);
  return true;
}

bool IniReadText(const char* key, char* buffer, DWORD size) {
  if (size < 2) return false;
  return ReadValue(key, buffer, size - 2);
}

bool IniWriteText(const char* key, const char* value) { return WriteValue(key, value); }

bool IniDeleteSection() {
  IniEngine& e = Engine();
  return WritePrivateProfileStringA(e.section, nullptr, nullptr, e.path) != FALSE;
}

void MarkIniMalformed() { Engine().malformed = true; }
bool IniMalformed() { return Engine().malformed; }
void ClearIniMalformed() { Engine().malformed = false; }
