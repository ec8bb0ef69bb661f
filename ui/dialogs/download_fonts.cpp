// The download-font information dialog: the fonts the printer holds, as the
// printer data "FONT_NUM" and "FONT%d_DATA" record them, logo fonts apart.
#include "ui/dialogs/download_fonts.h"

#include "platform/wide.h"
#include "settings/font_records.h"
#include "settings/printer_data.h"
#include "settings/text.h"
#include "ui/fields/units.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <iterator>

namespace {

// Lists the names of the fonts recorded in the printer data, sorted by kind into a logo list and a
// download list. FillDownloadFontInfo runs once from WM_INITDIALOG: it empties both lists, reads
// the font count, then reads one record per font. After that the dialog just shows help for the
// list in use and closes.
enum : WORD {
  kLogoFontList = 1186,
  kDownloadFontList = 1184,
  kCloseButton = 1209,
};

constexpr DWORD kHelpAtStart = 2971;

}  // namespace

void FillDownloadFontInfo(HWND dialog, SheetContext* context) {
  SendDlgItemMessageW(dialog, kDownloadFontList, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessageW(dialog, kLogoFontList, LB_RESETCONTENT, 0, 0);
  context->helpRows = FindHelpTable(kDownloadFontsDialog);
  WCHAR help[256];
  LoadMessageText(help, kHelpAtStart, (int)std::size(help));
  SetDlgItemTextW(dialog, kHelpLineControl, help);
  uint8_t header[6] = {};
  // Without a readable count both lists stay empty, as they were reset above.
  if (!ReadStoredFontCount(context->printer, context->printerName, header)) return;
  uint16_t count = 0;
  // The count is the 16-bit word at bytes 2 and 3 of the header, copied out because a byte array
  // need not be aligned for it.
  std::memcpy(&count, header + 2, sizeof count);
  // Values are numbered from 1: a count of 3 reads FONT1_DATA to FONT3_DATA. The first one that
  // cannot be read ends the list, so if FONT2_DATA fails, FONT3_DATA is not tried.
  for (int d = 1; d <= count; ++d) {
    StoredFontRecord record = {};
    WCHAR value[32];
    FormatStringNW(value, std::size(value), WSTR("FONT%d_DATA"), d);
    DWORD stored = 0;
    if (!ReadPrinterData(context->printer, context->printerName, value, &record, sizeof record, &stored)) break;
    // The name field holds 32 bytes, with or without a terminating NUL.
    WCHAR name[std::size(record.FaceName) + 1];
    Cp932ToWide(record.FaceName, (int)strnlen(record.FaceName, sizeof record.FaceName), name, (int)sizeof name);
    WORD list = record.Kind != 0 ? kLogoFontList : kDownloadFontList;
    // Index -1 appends, and LB_INSERTSTRING does not sort, so the names keep the order of their
    // records.
    SendDlgItemMessageW(dialog, list, LB_INSERTSTRING, (WPARAM)-1, (LPARAM)name);
  }
}

INT_PTR CALLBACK DownloadFontInfoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    BeginSheetDialog(dialog, lParam, FillDownloadFontInfo);
    return TRUE;
  }
  if (msg == WM_CLOSE) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  SheetContext* context = SheetDialogContext(dialog);
  if (context == nullptr || msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kLogoFontList:
    case kDownloadFontList:
      ShowHelpLine(dialog, context->helpRows, LOWORD(wParam), kUnitPlain, context->working.Printer.HeadDensity);
      return TRUE;
    case kCloseButton:
    case IDCANCEL:
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}
