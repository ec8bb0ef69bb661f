// Controls a page or dialog changes for its user: the controls locked for a
// user without permission, hidden controls and the wait cursor.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

struct LockedControls {
  DWORD dialogId;         // 0 ends the table
  const DWORD* controls;  // ends with 0
};

const LockedControls* LockedControlTable();
bool LockControlsWithoutPermission(HWND window, const SheetContext* context, DWORD dialogId);
void HideControl(HWND window, int controlId);
void SetWaitCursor(bool on);
