// Number fields: an edit paired with an up-down control, with the range of
// each pair per dialog and the unit that range is stored in.
#pragma once

#include "platform/user.h"
#include "ui/fields/units.h"

#include <cstdint>

struct NumberFieldRow {
  DWORD editId;
  DWORD upDownId;  // 0 ends a list
  int16_t minimum;
  int16_t maximum;
  WORD storedUnit;
};

struct NumberFieldTable {
  DWORD dialogId;  // 0 ends the table
  const NumberFieldRow* rows;
};

const NumberFieldTable* NumberFields();
const NumberFieldRow* FindNumberFieldTable(DWORD dialogId);
DWORD GetNumberFieldEdit(DWORD dialogId, DWORD upDownId);
DWORD GetNumberFieldSpin(DWORD dialogId, DWORD editId);

void InitNumberField(HWND window, DWORD dialogId, DWORD upDownId, int minimum, int maximum, int value, WORD unit,
                     bool attach);
void SetNumberFieldLong(HWND window, DWORD dialogId, DWORD upDownId, int minimum, int maximum, LONG value, WORD unit);
LONG GetNumberFieldValue(HWND window, DWORD dialogId, DWORD editId, WORD unit);
bool GetNumberFieldRange(DWORD dialogId, DWORD editId, int* minimum, int* maximum, WORD toUnit, int density);
void ConvertNumberFieldUnit(HWND window, DWORD dialogId, DWORD editId, WORD from, WORD to, int density);
// 0 inside the up-down control's range, 1 below, 2 above.
int CheckNumberFieldRange(HWND window, DWORD dialogId, DWORD editId, WORD unit);
bool ValidateIntegerFieldText(HWND window, DWORD dialogId, DWORD editId);
bool ValidateLengthFieldText(HWND window, DWORD dialogId, DWORD editId, WORD unit);
void RestorePaperFieldFromSpin(HWND window, DWORD upDownId, WORD unit);
void ReformatPaperField(HWND window, DWORD editId, WORD unit);
void OnPaperFieldEdit(HWND window, UINT notification, DWORD editId, WORD unit);
int GetNumberTextLimit(int minimum, int maximum, WORD unit);
void InitSpinControl(HWND window, DWORD upDownId, DWORD editId, int minimum, int maximum, int position, bool attach);
// which 1: below the minimum, 2: above the maximum; the texts are string ids.
int ShowRangeError(HWND window, int which, DWORD editId, UINT stringBelow, UINT stringAbove, int minimum, int maximum,
                   WORD unit);

// The dialog whose paper fields OnPaperFieldEdit and its helpers serve.
constexpr DWORD kPaperRegistrationDialog = 114;
