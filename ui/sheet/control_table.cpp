// The generic side of the pages' control tables.
#include "ui/sheet/control_table.h"

#include "platform/comctl.h"
#include "ui/fields/number_fields.h"

namespace {

// The limits of a number field from the number-field table of its dialog.
bool FieldLimits(DWORD dialogId, WORD editId, int* minimum, int* maximum) {
  // The limits come back through the two pointers. On false FillControls ignores them and leaves
  // the field as it was.
  return GetNumberFieldRange(dialogId, editId, minimum, maximum, kUnitPlain, 0);
}

}  // namespace

// With duplicate ids the first row wins. The result points into the caller's table, so it lives no
// longer than that table does.
const ControlBinding* FindBinding(WORD id, const ControlBinding* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].id == id) return &rows[i];
  }
  return nullptr;
}

void ApplyEnableRules(HWND page, const SheetContext& context, const ControlBinding* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // A row without a rule is left alone, not enabled: its control keeps whatever state it already
    // has.
    if (rows[i].enabled == nullptr) continue;
    BOOL on = rows[i].enabled(context) ? TRUE : FALSE;
    EnableWindow(GetDlgItem(page, rows[i].id), on);
    // For these two kinds the row's value is the id of the up-down, so both halves of the pair
    // switch together. For a Radio row it is a setting and must not be taken for a control id.
    if (rows[i].kind == ControlKind::NumberField || rows[i].kind == ControlKind::SpinPosition) {
      EnableWindow(GetDlgItem(page, rows[i].value), on);
    }
  }
}

void FillControls(HWND page, DWORD dialogId, const SheetContext& context, const ControlBinding* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ControlBinding& row = rows[i];
    // A row without a getter shows nothing, but its enable rule still runs at the end.
    if (row.get == nullptr) continue;
    int value = row.get(context);
    switch (row.kind) {
      case ControlKind::Check:
        CheckDlgButton(page, row.id, value != 0 ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ControlKind::Radio:
        // Each button of a group has its own row. With the setting at 2 and rows for 0, 1 and 2,
        // the first two are unchecked and the third is checked.
        CheckDlgButton(page, row.id, value == row.value ? BST_CHECKED : BST_UNCHECKED);
        break;
      case ControlKind::ComboIndex:
        SendDlgItemMessageW(page, row.id, CB_SETCURSEL, (WPARAM)value, 0);
        break;
      case ControlKind::ListIndex:
        SendDlgItemMessageW(page, row.id, LB_SETCURSEL, (WPARAM)value, 0);
        break;
      case ControlKind::NumberField:
      case ControlKind::SpinPosition: {
        int minimum = 0;
        int maximum = 0;
        // This break leaves only the switch; the loop goes on with the next row.
        if (!FieldLimits(dialogId, row.id, &minimum, &maximum)) break;
        InitNumberField(page, dialogId, (DWORD)row.value, minimum, maximum, value, kUnitPlain, true);
        break;
      }
      case ControlKind::Button:
        break;
    }
  }
  ApplyEnableRules(page, context, rows, count);
}

// Setters run in table order, so a later one sees what earlier rows have stored. Disabled controls
// are read too, and the enable rules are not applied again here.
void ReadControls(HWND page, DWORD dialogId, SheetContext& context, const ControlBinding* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ControlBinding& row = rows[i];
    if (row.set == nullptr) continue;
    switch (row.kind) {
      case ControlKind::Check:
        row.set(context, IsDlgButtonChecked(page, row.id) == BST_CHECKED ? 1 : 0);
        break;
      case ControlKind::Radio:
        // Only the checked button stores its value. If no button of the group is checked, the
        // setting stays as it was.
        if (IsDlgButtonChecked(page, row.id) == BST_CHECKED) row.set(context, row.value);
        break;
      case ControlKind::ComboIndex: {
        LRESULT selected = SendDlgItemMessageW(page, row.id, CB_GETCURSEL, 0, 0);
        // CB_ERR is -1, the answer when nothing is selected; storing it would replace the setting
        // with an invalid index.
        if (selected != CB_ERR) row.set(context, (int)selected);
        break;
      }
      case ControlKind::ListIndex: {
        LRESULT selected = SendDlgItemMessageW(page, row.id, LB_GETCURSEL, 0, 0);
        if (selected != LB_ERR) row.set(context, (int)selected);
        break;
      }
      case ControlKind::NumberField:
        row.set(context, (int)GetNumberFieldValue(page, dialogId, row.id, kUnitPlain));
        break;
      // The SHORT cast keeps the sign: a low word of 0xFFFB is stored as -5, not 65531. The
      // message goes to the up-down (row.value), not to the edit.
      case ControlKind::SpinPosition:
        // The low word of UDM_GETPOS is the position.
        row.set(context, (SHORT)LOWORD(SendDlgItemMessageW(page, row.value, UDM_GETPOS, 0, 0)));
        break;
      case ControlKind::Button:
        break;
    }
  }
}
