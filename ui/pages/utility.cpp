// The utility page: buttons that open the device settings, download-font
// information, settings file and test-print dialogs.
#include "ui/dialogs/device_settings.h"
#include "ui/dialogs/download_fonts.h"
#include "ui/dialogs/test_print.h"
#include "ui/services/launchers.h"
#include "ui/sheet/pages.h"

namespace {

// Opens one of four dialogs for a clicked button, found through the table that pairs buttons with
// dialogs. FillPage disables buttons according to the mode and the permission in the context, and
// HandleMessage passes that same context on to the dialog.
constexpr WORD kPage = 102;

enum : WORD {
  kDeviceSettingsButton = 1184,
  kDownloadFontsButton = 1181,
  kSettingsFileButton = 1180,
  kTestPrintButton = 1185,
};

struct UtilityButton {
  WORD button;
  WORD dialogId;
};
// HandleMessage looks buttons up here, so a new button needs a row but no new branch.
const UtilityButton kButtons[] = {
    {kDeviceSettingsButton, kDeviceSettingsDialog},
    {kDownloadFontsButton, kDownloadFontsDialog},
    {kSettingsFileButton, 153},
    {kTestPrintButton, kTestPrintDialog},
};

void FillPage(HWND page, SheetContext* context) {
  // Test prints and settings files belong to the printer's own defaults.
  if (context->uiMode != kUiModePreferences) {
    EnableWindow(GetDlgItem(page, kTestPrintButton), FALSE);
    EnableWindow(GetDlgItem(page, kSettingsFileButton), FALSE);
  }
  // The two checks add up and neither enables anything. Outside preferences and without
  // permission, this function leaves just the device settings button as it was.
  if (context->permission == 0) {
    EnableWindow(GetDlgItem(page, kSettingsFileButton), FALSE);
    EnableWindow(GetDlgItem(page, kDownloadFontsButton), FALSE);
  }
}

bool HandleMessage(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  *result = FALSE;
  // Other messages and notification codes return false, which reports them as not handled.
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  for (const UtilityButton& b : kButtons) {
    if (LOWORD(wParam) == b.button) {
      RunUtilityDialog(page, b.dialogId, context);
      // The click counts as handled whatever the dialog returned.
      return true;
    }
  }
  return false;
}

const PageBehaviour kUtilityPage = {kPage, false, true, FillPage, nullptr, nullptr, HandleMessage};

}  // namespace

INT_PTR CALLBACK UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kUtilityPage, page, msg, wParam, lParam);
}
