// Locked and hidden controls and the wait cursor.
#include "ui/services/controls.h"

namespace {

// Holds, per dialog, the controls to disable for a user without permission, and small helpers for
// hiding a control and switching the cursor. Each array is named after its dialog's number and
// ends with 0, which the loop in LockControlsWithoutPermission relies on to stop.
const DWORD k153[] = {1176, 1178, 1060, 1061, 1175, 1177, 0};
const DWORD k127[] = {1049, 1007, 1008, 1165, 1059, 1029, 1030, 1031, 1032, 1103, 1105, 1111, 1113, 0};
const DWORD k129[] = {1133, 1047, 1048, 1049, 1050, 1051, 1178, 1179, 0};
const DWORD k125[] = {1144, 1135, 1002, 1003, 1157, 1159, 1107, 1109, 1139, 1141, 1142, 1143, 1136, 1137, 1011,
                      1009, 1010, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1025, 1026, 1020, 1027, 1028,
                      1022, 1023, 1024, 1021, 1147, 1148, 1145, 1146, 1149, 1151, 1153, 1155, 0};
const DWORD k110[] = {1028, 1024, 1032, 1207, 1221, 1192, 1235, 0};
const DWORD k111[] = {1005, 1000, 1001, 1048, 1099, 1107, 1100, 1109, 1194, 1195,
                      1196, 1058, 1046, 1049, 1047, 1051, 1177, 1234, 1207, 0};
const DWORD k114[] = {1115, 1116, 1117, 1222, 1223, 1057, 1058, 1053, 1080,
                      1054, 1056, 1067, 1070, 1073, 1205, 3,    1060, 0};
const DWORD k117[] = {1195, 1083, 1084, 1082, 1117, 1089, 1085, 1086, 1112, 1087, 1088, 1061, 1180, 0};
const DWORD k122[] = {1035, 1050, 1180, 1181, 0};
const DWORD k157[] = {1199, 0};
const DWORD k102[] = {1184, 1185, 1180, 1181, 0};

const LockedControls kTable[] = {
    {153, k153}, {127, k127}, {129, k129}, {125, k125}, {110, k110}, {111, k111},
    {114, k114}, {117, k117}, {122, k122}, {157, k157}, {102, k102}, {0, nullptr},
};

}  // namespace

const LockedControls* LockedControlTable() { return kTable; }

// True means the dialog has a row in the table, not that anything was disabled: with permission,
// or with a null context, it returns true and leaves the controls alone. It never enables a
// control.
bool LockControlsWithoutPermission(HWND window, const SheetContext* context, DWORD dialogId) {
  for (const LockedControls* row = kTable; row->dialogId != 0; ++row) {
    if (row->dialogId != dialogId) continue;
    if (context != nullptr && context->permission == 0) {
      for (const DWORD* id = row->controls; *id != 0; ++id) EnableWindow(GetDlgItem(window, (int)*id), FALSE);
    }
    return true;
  }
  return false;
}

// Shrinks the control to 0 by 0 where it stands instead of clearing its visible style. Disabling
// it as well keeps Tab from reaching a control nobody can see.
void HideControl(HWND window, int controlId) {
  HWND control = GetDlgItem(window, controlId);
  SetWindowPos(control, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
  EnableWindow(control, FALSE);
}

// The cursor set here lasts until the next WM_SETCURSOR, usually at the next mouse move.
void SetWaitCursor(bool on) { SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW)); }
