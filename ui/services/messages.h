// Message boxes of the user interface: texts from a table of built-in texts,
// which take precedence, or from the module's string table.
#pragma once

#include "platform/user.h"

struct BuiltinMessage {
  DWORD id;
  const WCHAR* text;
};

const BuiltinMessage* BuiltinMessages();  // ends with id 0
void LoadMessageText(WCHAR* buffer, DWORD messageId, int size);
int ShowMessageById(HWND window, DWORD messageId, UINT type);
