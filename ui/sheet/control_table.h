// A page's controls as one table: which setting each control edits and when
// it is enabled. FillControls, ReadControls and ApplyEnableRules read the
// table; a page's own code is only what a row cannot say.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

#include <cstddef>

enum class ControlKind {
  Check,         // BST_CHECKED for a setting that is not zero
  Radio,         // checked when the setting equals the row's value
  ComboIndex,    // the combo box's selection is the setting
  ListIndex,     // the list box's selection is the setting
  NumberField,   // the edit of an up-down pair (row value: the up-down id), plain unit
  SpinPosition,  // as NumberField, but read back as the up-down's position (UDM_GETPOS)
  Button,        // a push button: only its enable rule
};

struct ControlBinding {
  WORD id;
  ControlKind kind;
  int value;
  int (*get)(const SheetContext& context);
  void (*set)(SheetContext& context, int value);
  bool (*enabled)(const SheetContext& context);  // NULL: always enabled
};

// Shows the settings in the controls and applies the enable rules.
void FillControls(HWND page, DWORD dialogId, const SheetContext& context, const ControlBinding* rows, size_t count);
// Takes the controls' state into the working settings.
void ReadControls(HWND page, DWORD dialogId, SheetContext& context, const ControlBinding* rows, size_t count);
// Enables each control by its row's rule.
void ApplyEnableRules(HWND page, const SheetContext& context, const ControlBinding* rows, size_t count);
// The row of a control; NULL when the table has none.
const ControlBinding* FindBinding(WORD id, const ControlBinding* rows, size_t count);

template <size_t N>
void FillControls(HWND page, DWORD dialogId, const SheetContext& context, const ControlBinding (&rows)[N]) {
  FillControls(page, dialogId, context, rows, N);
}
template <size_t N>
void ReadControls(HWND page, DWORD dialogId, SheetContext& context, const ControlBinding (&rows)[N]) {
  ReadControls(page, dialogId, context, rows, N);
}
template <size_t N>
void ApplyEnableRules(HWND page, const SheetContext& context, const ControlBinding (&rows)[N]) {
  ApplyEnableRules(page, context, rows, N);
}
