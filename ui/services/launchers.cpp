// The launcher maps: paper registration (114), reference paper (121), device
// settings (122), settings file (153), download-font information (154) and
// test print (155); decoration font (125) and barcode font (127).
#include "ui/services/launchers.h"

#include "settings/module.h"
#include "ui/backup/dialog.h"
#include "ui/dialogs/barcode_font.h"
#include "ui/dialogs/decoration_font.h"
#include "ui/dialogs/device_settings.h"
#include "ui/dialogs/download_fonts.h"
#include "ui/dialogs/paper_registration.h"
#include "ui/dialogs/test_print.h"

// Opens a modal sub-dialog from its id alone: each public function hands its own map to one shared
// search, which passes the matching procedure and the sheet context to RunModalDialog. The maps
// are kept apart, so an id from one is unknown to the function of the other.
const DialogLauncherRow UtilityDialogs[6] = {{114, PaperRegistrationDlgProc}, {121, ReferencePaperDlgProc},
                                             {122, DeviceSettingsDlgProc},    {153, SettingsFileDlgProc},
                                             {154, DownloadFontInfoDlgProc},  {155, TestPrintDlgProc}};
const DialogLauncherRow FontDialogs[2] = {{125, DecorationFontDlgProc}, {127, BarcodeFontDlgProc}};

namespace {

template <size_t N>
INT_PTR Run(const DialogLauncherRow (&map)[N], HWND parent, WORD dialogId, SheetContext* context) {
  // An id outside the map opens nothing and gives IDCANCEL (2), the result of a cancelled dialog:
  // RunFontDialog with 114 ends this way, because 114 is only in UtilityDialogs.
  for (const DialogLauncherRow& row : map) {
    if (row.dialogId == dialogId) {
      return RunModalDialog(GetModuleInstance(), parent, dialogId, row.procedure, (LPARAM)context);
    }
  }
  return IDCANCEL;
}

}  // namespace

INT_PTR RunUtilityDialog(HWND parent, WORD dialogId, SheetContext* context) {
  return Run(UtilityDialogs, parent, dialogId, context);
}

INT_PTR RunFontDialog(HWND parent, WORD dialogId, SheetContext* context) {
  return Run(FontDialogs, parent, dialogId, context);
}
