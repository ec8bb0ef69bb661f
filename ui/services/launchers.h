// The modal sub-dialogs of the pages, opened by dialog id.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

struct DialogLauncherRow {
  WORD dialogId;
  DLGPROC procedure;
};

// The dialog's result; 2 for an id the launcher does not know.
INT_PTR RunUtilityDialog(HWND parent, WORD dialogId, SheetContext* context);
INT_PTR RunFontDialog(HWND parent, WORD dialogId, SheetContext* context);

// The procedures of the launchers' dialogs.
extern const DialogLauncherRow UtilityDialogs[6];
extern const DialogLauncherRow FontDialogs[2];
