// Text checks of names and the code-page 932 conversions the pages use, and
// the choice-table look-ups of their combo boxes.
#pragma once

#include "platform/base.h"
#include "settings/tables.h"

bool HasVisibleText(const WCHAR* text);
bool IsCp932Encodable(const WCHAR* text, int length);
int Cp932ToWide(const char* text, int byteCount, WCHAR* buffer, int bufferBytes);
int FindNamedChoiceIndex(const NamedChoiceEntry* table, int value);
SHORT GetNamedChoiceValue(const NamedChoiceEntry* table, int index);
SHORT GetChoiceValue(const ChoiceEntry* table, int index);
