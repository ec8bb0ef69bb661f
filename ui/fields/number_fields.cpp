// The number-field table and the functions that set up, read, check and
// re-unit its fields.
#include "ui/fields/number_fields.h"

#include "platform/comctl.h"
#include "platform/module.h"
#include "settings/module.h"
#include "settings/text.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Describes the numeric edit fields of five dialogs and moves their values between text, up-down
// control and unit. A dialog id selects a row table, and a row ties an up-down control to its edit
// and gives limits and stored unit. The edit text is what gets read and parsed; the up-down
// control holds the current range and a 16-bit position, which also serves to restore rejected
// text. A field is set up first, since later checks take the range from the control, not from the
// table.
constexpr NumberFieldRow kPaperRegistration[] = {
    {1053, 1102, 530, 1340, kUnitTenthMm},  // label width
    {1080, 1103, 330, 4300, kUnitTenthMm},  // label length
    {1054, 1104, 0, 80, kUnitTenthMm},      // gap size
    {1056, 1106, 0, 1340, kUnitTenthMm},    // printable area left
    {1067, 1107, 0, 4300, kUnitTenthMm},    // printable area top
    {1070, 1108, 500, 1040, kUnitTenthMm},  // printable area width
    {1073, 1109, 300, 3000, kUnitTenthMm},  // printable area height
    {0, 0, 0, 0, 0},
};

// Control ids repeat between dialogs with other meanings (1107 is also in the tables for dialogs
// 114 and 125), so a lookup needs the dialog id too.
constexpr NumberFieldRow kPaperPage[] = {
    {1099, 1101, -1200, 1200, kUnitPlain},  // vertical base offset, front (dots)
    {1107, 1108, -1200, 1200, kUnitPlain},  // vertical base offset, back
    {1100, 1102, -1200, 1200, kUnitPlain},  // horizontal base offset, front
    {1109, 1110, -1200, 1200, kUnitPlain},  // horizontal base offset, back
    {1194, 1103, -99, 99, kUnitPlain},      // cut offset
    {1195, 1104, -99, 99, kUnitPlain},      // peel offset
    {1196, 1105, -99, 99, kUnitPlain},      // tear-off offset
    {1058, 1106, -99, 99, kUnitPlain},      // pitch offset
    {0, 0, 0, 0, 0},
};

// Mixes units: the 27 to 550 and 50 to 999 limits are in dots and get converted, while the plain
// rows keep their numbers in any display unit.
constexpr NumberFieldRow kDecorationFont[] = {
    {1157, 1158, 0, 12, kUnitPlain},        // character width magnification
    {1159, 1160, 0, 12, kUnitPlain},        // character height magnification
    {1107, 1108, 27, 550, kUnitDots},       // character width
    {1109, 1110, 50, 999, kUnitDots},       // character height
    {1149, 1150, 1, 9999, kUnitPlain},      // print count of a serial number
    {1151, 1152, -9999, 9999, kUnitPlain},  // serial increment
    {1153, 1154, 1, 99, kUnitPlain},        // serial valid digits
    {1155, 1156, 0, 99, kUnitPlain},        // serial ignored low digits
    {0, 0, 0, 0, 0},
};

// The limits match the serial number rows of kDecorationFont, but the control ids differ.
constexpr NumberFieldRow kBarcodeFont[] = {
    {1103, 1163, 1, 9999, kUnitPlain},      // print count of a serial number
    {1105, 1164, -9999, 9999, kUnitPlain},  // serial increment
    {1111, 1112, 1, 99, kUnitPlain},        // serial valid digits
    {1113, 1114, 0, 99, kUnitPlain},        // serial ignored low digits
    {0, 0, 0, 0, 0},
};

constexpr NumberFieldRow kExtendedPage[] = {
    {1082, 1098, 0, 9999, kUnitPlain},  // cut count
    {1087, 1185, 0, 99, kUnitPlain},    // overlay key
    {0, 0, 0, 0, 0},
};

// A dialog missing here has no number fields for the lookups below. The zero id ends the table, as
// a zero upDownId ends each row list.
constexpr NumberFieldTable kTable[] = {
    {114, kPaperRegistration}, {111, kPaperPage},    {125, kDecorationFont},
    {127, kBarcodeFont},       {117, kExtendedPage}, {0, nullptr},
};

// An unknown dialog gives a null table, which the loop condition catches, so both misses end in
// nullptr.
const NumberFieldRow* FindRow(DWORD dialogId, DWORD editId) {
  for (const NumberFieldRow* row = FindNumberFieldTable(dialogId); row != nullptr && row->upDownId != 0; ++row) {
    if (row->editId == editId) return row;
  }
  return nullptr;
}

// The text of a control, at most limit characters.
void ControlText(HWND window, DWORD id, WCHAR* buffer, int limit) {
  // Leaves an empty string, not stale stack data, if the control does not exist.
  buffer[0] = 0;
  GetDlgItemTextW(window, (int)id, buffer, limit + 1);
}

// Keeps the low 16 bits as a signed number, the form an up-down position takes: 65535 becomes -1.
SHORT LowWord(LONG value) { return (SHORT)(uint16_t)(value & 0xFFFF); }

// Starts at 1 so that 0 counts as one digit; 1340 is divided three times and gives 4.
int DigitCount(int value) {
  int n = 1;
  for (value = std::abs(value); value >= 10; value /= 10) ++n;
  return n;
}

}  // namespace

const NumberFieldTable* NumberFields() { return kTable; }

const NumberFieldRow* FindNumberFieldTable(DWORD dialogId) {
  for (const NumberFieldTable* t = kTable; t->dialogId != 0; ++t) {
    if (t->dialogId == dialogId) return t->rows;
  }
  return nullptr;
}

// 0 means not found; it cannot be a real id, because it marks the end of a row list.
DWORD GetNumberFieldEdit(DWORD dialogId, DWORD upDownId) {
  for (const NumberFieldRow* row = FindNumberFieldTable(dialogId); row != nullptr && row->upDownId != 0; ++row) {
    if (row->upDownId == upDownId) return row->editId;
  }
  return 0;
}

DWORD GetNumberFieldSpin(DWORD dialogId, DWORD editId) {
  const NumberFieldRow* row = FindRow(dialogId, editId);
  return row == nullptr ? 0 : row->upDownId;
}

// Takes the longer of the two limits and adds room for the decimal point and a sign. In tenths of
// a millimetre, 0 to 1340 has 4 digits and gives 5 characters, enough for 134.0.
int GetNumberTextLimit(int minimum, int maximum, WORD unit) {
  int larger = std::max(std::abs(minimum), std::abs(maximum));
  int n = DigitCount(larger);
  if (unit == kUnitTenthMm) {
    // A single digit still needs a leading zero and the point, as in 0.5, hence 3.
    n = n < 2 ? 3 : n + 1;
  } else if (unit == kUnitThousandthInch) {
    // Three decimals need at least five characters, as in 0.125.
    n = n < 4 ? 5 : n + 1;
  }
  // The sign counts only if the negative limit is at least as long as the positive one: -99 to 99
  // gives 3.
  if (minimum < 0 && std::abs(minimum) >= maximum) n += 1;
  return n;
}

void InitNumberField(HWND window, DWORD dialogId, DWORD upDownId, int minimum, int maximum, int value, WORD unit,
                     bool attach) {
  DWORD editId = GetNumberFieldEdit(dialogId, upDownId);
  if (editId == 0) return;
  HWND spin = GetDlgItem(window, (int)upDownId);
  HWND edit = GetDlgItem(window, (int)editId);
  if (attach) {
    // Pairing and decimal base are needed once; a caller that only changes range or value passes
    // attach as false.
    SendMessageW(spin, UDM_SETBUDDY, (WPARAM)edit, 0);
    SendMessageW(spin, UDM_SETBASE, 10, 0);
  }
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, both as
  // 16-bit values.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM((SHORT)maximum, (SHORT)minimum));
  // A value below the minimum shows the minimum; one above the maximum stays.
  int shown = std::max(value, minimum);
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM((SHORT)shown, 0));
  SendMessageW(edit, EM_LIMITTEXT, (WPARAM)GetNumberTextLimit(minimum, maximum, unit), 0);
  WCHAR text[kNumberTextLength];
  // Written after UDM_SETPOS, so the formatted text replaces any plain integer the up-down control
  // puts into its buddy.
  SetWindowTextW(edit, FormatLength((SHORT)shown, text, unit));
}

// Unlike InitNumberField it never attaches the pair, and it shows the full LONG as text even where
// the position is raised to the minimum.
void SetNumberFieldLong(HWND window, DWORD dialogId, DWORD upDownId, int minimum, int maximum, LONG value, WORD unit) {
  DWORD editId = GetNumberFieldEdit(dialogId, upDownId);
  if (editId == 0) return;
  HWND spin = GetDlgItem(window, (int)upDownId);
  HWND edit = GetDlgItem(window, (int)editId);
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM((SHORT)maximum, (SHORT)minimum));
  int position = std::max<int>(LowWord(value), minimum);
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM((SHORT)position, 0));
  SendMessageW(edit, EM_LIMITTEXT, (WPARAM)GetNumberTextLimit(minimum, maximum, unit), 0);
  WCHAR text[kNumberTextLength];
  SetWindowTextW(edit, FormatLengthLong(value, text, unit));
}

// The text is parsed with the decimals of the given unit, so the unit must be the one the field is
// currently shown in.
LONG GetNumberFieldValue(HWND window, DWORD dialogId, DWORD editId, WORD unit) {
  if (FindNumberFieldTable(dialogId) == nullptr) return 0;
  WCHAR text[32];
  ControlText(window, editId, text, 31);
  return ParseFixedPoint(text, UnitDecimals(unit));
}

// Returns false, with the outputs untouched, only for an unknown dialog. A known dialog with an
// unknown field gives the range 0 to 0 and true.
bool GetNumberFieldRange(DWORD dialogId, DWORD editId, int* minimum, int* maximum, WORD toUnit, int density) {
  if (FindNumberFieldTable(dialogId) == nullptr) return false;
  const NumberFieldRow* row = FindRow(dialogId, editId);
  if (row == nullptr) {
    *minimum = *maximum = 0;
    return true;
  }
  if (row->storedUnit == kUnitPlain) {
    *minimum = row->minimum;
    *maximum = row->maximum;
    return true;
  }
  auto convert = [&](int16_t limit) {
    int v = ConvertLength(limit, row->storedUnit, toUnit, density);
    // A limit that is not zero stays a limit.
    return (limit != 0 && v == 0) ? 1 : v;
  };
  *minimum = convert(row->minimum);
  *maximum = convert(row->maximum);
  return true;
}

// The text must be read in the old unit before SetNumberFieldLong overwrites it. The range comes
// afresh from the table limits, so repeated unit changes do not add up rounding in the limits.
void ConvertNumberFieldUnit(HWND window, DWORD dialogId, DWORD editId, WORD from, WORD to, int density) {
  LONG value = GetNumberFieldValue(window, dialogId, editId, from);
  LONG converted = ConvertLengthLong(value, from, to, density);
  int minimum = 0, maximum = 0;
  GetNumberFieldRange(dialogId, editId, &minimum, &maximum, to, density);
  SetNumberFieldLong(window, dialogId, GetNumberFieldSpin(dialogId, editId), minimum, maximum, converted, to);
}

// Returns 1 below the range, 2 above it and 0 inside, limits included; ShowRangeError takes the
// same codes.
int CheckNumberFieldRange(HWND window, DWORD dialogId, DWORD editId, WORD unit) {
  LONG value = GetNumberFieldValue(window, dialogId, editId, unit);
  HWND spin = GetDlgItem(window, (int)GetNumberFieldSpin(dialogId, editId));
  int low = 0, high = 0;
  SendMessageW(spin, UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
  // An up-down control may hold its limits in reverse order, so they are sorted before the
  // comparison.
  if (value < std::min(low, high)) return 1;
  if (value > std::max(low, high)) return 2;
  return 0;
}

// Accepts digits and minus signs in any position, and an empty text; other text is replaced by the
// control's position.
bool ValidateIntegerFieldText(HWND window, DWORD dialogId, DWORD editId) {
  WCHAR text[40];
  ControlText(window, editId, text, 39);
  bool ok = true;
  for (const WCHAR* p = text; *p != 0 && ok; ++p) ok = (*p >= u'0' && *p <= u'9') || *p == u'-';
  if (ok) return true;
  // The up-down control's own position rewrites the attached edit.
  HWND spin = GetDlgItem(window, (int)GetNumberFieldSpin(dialogId, editId));
  BOOL failed = FALSE;
  int position = (int)SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&failed);
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM((SHORT)position, 0));
  return false;
}

// Accepts leading spaces, digits and one decimal point, and an empty text; a minus sign fails.
bool ValidateLengthFieldText(HWND window, DWORD dialogId, DWORD editId, WORD unit) {
  WCHAR text[160];
  ControlText(window, editId, text, 159);
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  int points = 0;
  bool ok = true;
  for (; *p != 0 && ok; ++p) {
    if (*p == u'.') {
      // Dots are whole numbers, so even the first point fails there; in other units 1.2.3 fails at
      // the second.
      ok = ++points <= 1 && unit != kUnitDots;
    } else {
      ok = *p >= u'0' && *p <= u'9';
    }
  }
  if (ok) return true;
  RestorePaperFieldFromSpin(window, GetNumberFieldSpin(dialogId, editId), unit);
  return false;
}

// The edit is looked up in the paper registration table, so the id must belong to that dialog. The
// text is formatted here because the position is a bare integer without the unit's decimals.
void RestorePaperFieldFromSpin(HWND window, DWORD upDownId, WORD unit) {
  HWND spin = GetDlgItem(window, (int)upDownId);
  BOOL failed = FALSE;
  SHORT position = (SHORT)SendMessageW(spin, UDM_GETPOS32, 0, (LPARAM)&failed);
  DWORD editId = GetNumberFieldEdit(kPaperRegistrationDialog, upDownId);
  WCHAR text[kNumberTextLength];
  SetDlgItemTextW(window, (int)editId, FormatLength(position, text, unit));
}

// Parses and rewrites the text in the same unit, which gives a typed number its standard form.
void ReformatPaperField(HWND window, DWORD editId, WORD unit) {
  LONG value = GetNumberFieldValue(window, kPaperRegistrationDialog, editId, unit);
  WCHAR text[kNumberTextLength];
  SetDlgItemTextW(window, (int)editId, FormatLengthLong(value, text, unit));
}

// Rejected text has already been restored when this returns early, and the position stays as it
// was. Accepted text moves the position on every change, so a later restore brings back the last
// accepted value within the control's range.
void OnPaperFieldEdit(HWND window, UINT notification, DWORD editId, WORD unit) {
  if (!ValidateLengthFieldText(window, kPaperRegistrationDialog, editId, unit)) return;
  HWND spin = GetDlgItem(window, (int)GetNumberFieldSpin(kPaperRegistrationDialog, editId));
  LONG value = GetNumberFieldValue(window, kPaperRegistrationDialog, editId, unit);
  if (notification == EN_KILLFOCUS) {
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(LowWord(value), 0));
    // The preview follows the field.
    PostMessageW(window, WM_PAINT, 0, 0);
  } else if (notification == EN_CHANGE) {
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(LowWord(value), 0));
  }
}

// Works without the table: the caller names both controls and the limits, and no text or text
// limit is set here.
void InitSpinControl(HWND window, DWORD upDownId, DWORD editId, int minimum, int maximum, int position, bool attach) {
  HWND spin = GetDlgItem(window, (int)upDownId);
  if (attach) {
    SendMessageW(spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(window, (int)editId), 0);
    SendMessageW(spin, UDM_SETBASE, 10, 0);
  }
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM((SHORT)maximum, (SHORT)minimum));
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM((SHORT)position, 0));
}

int ShowRangeError(HWND window, int which, DWORD editId, UINT stringBelow, UINT stringAbove, int minimum, int maximum,
                   WORD unit) {
  // Any code other than 1 is treated as above the maximum, so call this only after a failed check.
  int limit = which == 1 ? minimum : maximum;
  UINT format = which == 1 ? stringBelow : stringAbove;
  WCHAR limitText[kNumberTextLength];
  FormatLength((SHORT)limit, limitText, unit);
  const WCHAR* unitText = unit == kUnitTenthMm          ? WSTR("mm")
                          : unit == kUnitThousandthInch ? WSTR("inch")
                          : unit == kUnitDots           ? WSTR("dot")
                                                        : nullptr;
  WCHAR pattern[512] = {};
  LoadStringW(GetModuleInstance(), format, pattern, 512);
  WCHAR text[1024];
  // Plain numbers have no unit text, so their message pattern may use only the limit; the others
  // receive limit and unit.
  if (unitText != nullptr) {
    FormatStringNW(text, 1024, pattern, limitText, unitText);
  } else {
    FormatStringNW(text, 1024, pattern, limitText);
  }
  WCHAR title[128] = {};
  GetWindowTextW(window, title, 128);
  MessageBoxW(window, text, title, MB_ICONEXCLAMATION);
  // Back to the field; during PSN_KILLACTIVE this keeps the page.
  SendMessageW(window, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(window, (int)editId), TRUE);
  // The dialog procedure must return TRUE for this result to reach the property sheet.
  SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
  return 0;
}
