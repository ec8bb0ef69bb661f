// The help line (static 1167 of each page and dialog): the text that
// explains the control with the focus, its range in the user's unit.
#pragma once

#include "platform/user.h"

#include <cstdint>

// HelpLineRow kinds: how the row's range fills its string.
constexpr WORD kHelpPlain = 0;         // the string as it is
constexpr WORD kHelpClear = 1;         // the help line is cleared
constexpr WORD kHelpDotRange = 2;      // low, high
constexpr WORD kHelpMmRange = 3;       // low, unit, high, unit (0.1 mm)
constexpr WORD kHelpDotUnitRange = 4;  // low, unit, high, unit (dots)
constexpr WORD kHelpGapRange = 5;      // as 3, then the usual value 3.0 mm and unit
constexpr WORD kHelpGapRangeToo = 6;
constexpr WORD kHelpUsualZero = 7;  // the usual value 0 and unit

struct HelpLineRow {
  DWORD controlId;  // 0 ends a list
  WORD stringId;
  WORD kind;
  int16_t low;
  int16_t high;
};

struct HelpLineTable {
  WORD dialogId;  // 0 ends the table
  const HelpLineRow* rows;
};

constexpr int kHelpLineControl = 1167;

const HelpLineTable* HelpLines();
const HelpLineRow* FindHelpTable(WORD dialogId);
bool ShowHelpLine(HWND window, const HelpLineRow* rows, DWORD controlId, WORD unit, int density);
