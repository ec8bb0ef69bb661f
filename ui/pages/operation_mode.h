// The operation-mode page (110) and the administrator test its machine-wide
// controls use.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

// True when the calling thread's token is a member of BUILTIN\Administrators;
// false also when the check itself fails.
bool IsUserAdministrator();
// Fills page 110 from the working settings and the printer's "PRO" and
// "SyncPrint" values.
void InitOperationModePage(HWND page, SheetContext* context);
