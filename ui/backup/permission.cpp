// Who may load the printer-wide "PRO" and "SyncPrint" from a file: the user
// the operation-mode page lets change them.
#include "ui/backup/settings_file.h"

// The operation-mode page also asks for membership of the administrators;
// the host offers no CheckTokenMembership yet, so the sheet's permission,
// which the page's controls are locked by as well, is the answer here.
bool MayChangePrinterWideSettings(const SheetContext* context) {
  return context != nullptr && context->permission != 0;
}
