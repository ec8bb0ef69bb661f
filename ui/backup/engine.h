// The section engine of the settings backup file: one code page 932 INI file
// at a time, one direction (save writes, load reads), one current section, and
// the value forms the sections are written in.
#pragma once

#include "platform/base.h"

#include <cstdint>

// The two directions, as the mode argument of the section functions.
constexpr int kSettingsFileLoad = 0;
constexpr int kSettingsFileSave = 1;

// Read limits of the value forms, in bytes of the file.
constexpr DWORD kIniNumberChars = 255;  // S, L, L3, H, A and W values
constexpr DWORD kIniHexChars = 4095;    // one X value: at most 2,047 bytes of data
constexpr int kIniHexBytes = 2047;
constexpr int kIniWideBytes = 63;  // the code page 932 form of a W value

void SetIniFile(const char* path);
void SetIniDirection(int mode);
bool IniSaving();
// Section names are converted to code page 932 here.
void SetIniSection(const WCHAR* name);
// The file holds a non-empty "ﾊﾞｰｼﾞｮﾝ情報" section.
bool HasVersionSection(const char* path);

// Each returns true when the key was written, or read with some text.
bool IniShort(const char* key, int16_t* field);                 // S
bool IniLong(const char* key, int32_t* field);                  // L
bool IniLongTriple(const char* key, int32_t* fields);           // L3, three fields
bool IniString(const char* key, char* field, int size);         // A; a NULL key deletes the section on save
bool IniWideString(const char* key, WCHAR* field, int length);  // W
bool IniHexByte(const char* key, int16_t* field);               // H
// X: a byte string as lowercase hexadecimal digits. Load: *size is the room
// in data, and the decoded length on return.
bool IniHexBytes(const char* key, BYTE* data, int* size);
// A raw value of the current section (load) and the raw write (save).
bool IniReadText(const char* key, char* buffer, DWORD size);
bool IniWriteText(const char* key, const char* value);
bool IniDeleteSection();
int ParseHexByte(const char* text);

// A value on load that was longer than its form allows, or not of its form
// (bad hexadecimal digits): the load as a whole is refused.
void MarkIniMalformed();
bool IniMalformed();
void ClearIniMalformed();
