// Who may load the printer-wide "PRO" and "SyncPrint" from a file: the user
// the operation-mode page lets change them, an administrator with permission.
#include "ui/backup/settings_file.h"
#include "ui/pages/operation_mode.h"

bool MayChangePrinterWideSettings(const SheetContext* context) {
  return context != nullptr && context->permission != 0 && IsUserAdministrator();
}
