// Visible text, code page 932, and choice tables.
#include "ui/services/text.h"

#include "platform/kernel.h"

#include <cstring>

namespace {

constexpr WCHAR kFullWidthSpace = 0x3000;
constexpr int kCodePage932 = 932;

}  // namespace

bool HasVisibleText(const WCHAR* text) {
  if (text == nullptr) return false;
  for (; *text != 0; ++text) {
    if (*text != u' ' && *text != kFullWidthSpace) return true;
  }
  return false;
}

bool IsCp932Encodable(const WCHAR* text, int length) {
  if (length < 1 || text == nullptr) return true;
  for (int i = 0; i < length && text[i] != 0; ++i) {
    // A question mark in the text is itself; another character that comes
    // out as one has no code in 932.
    if (text[i] == u'?') continue;
    char bytes[8] = {};
    int n = WideCharToMultiByte(kCodePage932, 0, &text[i], 1, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0 || (n == 1 && bytes[0] == '?')) return false;
  }
  return true;
}

int Cp932ToWide(const char* text, int byteCount, WCHAR* buffer, int bufferBytes) {
  int capacity = bufferBytes / (int)sizeof(WCHAR);
  if (buffer == nullptr || capacity <= 0) return 0;
  memset(buffer, 0, (size_t)capacity * sizeof(WCHAR));
  int n =
      text == nullptr || byteCount <= 0 ? 0 : MultiByteToWideChar(kCodePage932, 0, text, byteCount, buffer, capacity);
  if (n < 0) n = 0;
  // The last character of the buffer always ends the text.
  buffer[capacity - 1] = 0;
  return n >= capacity ? capacity - 1 : n;
}

int FindNamedChoiceIndex(const NamedChoiceEntry* table, int value) {
  for (int i = 0; table[i].Value != kChoiceEnd; ++i) {
    if (table[i].Value == value) return i;
  }
  return 0;
}

SHORT GetNamedChoiceValue(const NamedChoiceEntry* table, int index) { return table[index].Value; }

SHORT GetChoiceValue(const ChoiceEntry* table, int index) { return table[index].Value; }
