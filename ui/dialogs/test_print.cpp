// The test-print dialog: the chosen pattern's description, and the pattern
// file from the driver directory sent to the printer as one document.
#include "ui/dialogs/test_print.h"

#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/owned.h"
#include "settings/printer_data.h"
#include "ui/comm/library.h"
#include "ui/fields/units.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/sheet/pages.h"

#include <iterator>

namespace {

// Lets the user pick one of the test patterns, shows its description and sends its file to the
// printer. The radio button's control id is the key throughout: a click stores it in
// context->testPattern, and both the description and the later send look up their table row by it.
// Setup selects a pattern itself, so the send button has one to work with before any radio button
// is clicked. Sending reads the file into memory, closes it, and passes the bytes on as one
// document; the dialog procedure then reports success or failure.
enum : WORD {
  kSendButton = 1180,
  kDescriptionList = 1190,
  kCloseButton = 1209,
};

constexpr DWORD kHelpAtStart = 2971;
constexpr DWORD kMsgCaption = 3012;
constexpr DWORD kMsgSent = 3013;
constexpr DWORD kMsgNotSent = 3014;
constexpr DWORD kBlankLine = 9999;
constexpr DWORD kNoteFirstLine = 2466;
constexpr DWORD kNoteSecondLine = 2467;
constexpr DWORD kMaxPatternBytes = 65534;
constexpr int kDescriptionChars = 128;

// Ties a radio button to its pattern file and to the message ids of the four description lines
// that differ between patterns.
struct TestPatternRow {
  WORD radio;
  const WCHAR* file;
  DWORD lines[4];
};
const TestPatternRow kPatterns[] = {
    {kPatternBuiltinFonts, WSTR("QZTP101.PRN"), {2446, 2447, 2448, 2449}},
    {kPatternBarcodes, WSTR("QZTP102.PRN"), {2454, 2455, 2456, 2457}},
    {kPatternGraphics, WSTR("QZTP103.PRN"), {2462, 2463, 2464, 2465}},
};

const TestPatternRow* FindPattern(int radio) {
  for (const TestPatternRow& row : kPatterns) {
    if (row.radio == radio) return &row;
  }
  return nullptr;
}

void ShowHelp(HWND dialog, const SheetContext* context, WORD id) {
  ShowHelpLine(dialog, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity);
}

void MessageById(HWND dialog, DWORD text, UINT type) {
  WCHAR body[256];
  WCHAR caption[80];
  LoadMessageText(body, text, (int)std::size(body));
  LoadMessageText(caption, kMsgCaption, (int)std::size(caption));
  MessageBoxW(dialog, body, caption, type);
}

void InitTestPrintDialog(HWND dialog, SheetContext* context) {
  WCHAR help[256];
  LoadMessageText(help, kHelpAtStart, (int)std::size(help));
  SetDlgItemTextW(dialog, kHelpLineControl, help);
  context->helpRows = FindHelpTable(kTestPrintDialog);
  for (const TestPatternRow& row : kPatterns) {
    // CheckDlgButton changes just the button it names, so the other buttons are cleared
    // explicitly.
    CheckDlgButton(dialog, row.radio, row.radio == kPatternBuiltinFonts ? BST_CHECKED : BST_UNCHECKED);
  }
  // Checking a button from code sends no BN_CLICKED, so the selection has to be made here as well.
  SelectTestPattern(dialog, context, kPatternBuiltinFonts);
  EnableWindow(GetDlgItem(dialog, kDescriptionList), FALSE);
}

}  // namespace

// The id is stored before the lookup. An id without a row leaves the old description standing, and
// a later send stops with the index error.
void SelectTestPattern(HWND dialog, SheetContext* context, WORD radio) {
  context->testPattern = radio;
  const TestPatternRow* pattern = FindPattern(radio);
  if (pattern == nullptr) return;
  const DWORD lines[8] = {pattern->lines[0], pattern->lines[1], pattern->lines[2], pattern->lines[3],
                          kBlankLine,        kNoteFirstLine,    kNoteSecondLine,   kBlankLine};
  for (int i = 0; i < (int)std::size(lines); ++i) {
    WCHAR text[kDescriptionChars];
    LoadMessageText(text, lines[i], kDescriptionChars);
    // Row i is replaced in place. On the first fill the list is empty at i = 0, and from i = 1 the
    // delete names a row that does not exist yet and does nothing, so the list grows to 8. On
    // later calls each delete is matched by an insert and it stays at 8.
    if (SendDlgItemMessageW(dialog, kDescriptionList, LB_GETCOUNT, 0, 0) > 0) {
      SendDlgItemMessageW(dialog, kDescriptionList, LB_DELETESTRING, (WPARAM)i, 0);
    }
    SendDlgItemMessageW(dialog, kDescriptionList, LB_INSERTSTRING, (WPARAM)i, (LPARAM)text);
  }
}

bool SendTestPrintFile(HWND dialog, SheetContext* context) {
  const TestPatternRow* pattern = FindPattern(context->testPattern);
  if (pattern == nullptr) {
    MessageBoxW(dialog, WSTR("TestPrint File Index Error"), WSTR("TestPrint"), MB_OK);
    return false;
  }
  WCHAR path[MAX_PATH] = {};
  // This size is in bytes, while the WideAppend calls below take the capacity in characters.
  GetPrinterItem(context->printer, context->printerName, path, sizeof path, kItemDriverVersionDirectory);
  size_t directory = WideLength(path);
  // The 1 is for the backslash, and >= keeps room for the terminator. With an 11-character file
  // name, a directory of 247 gives 259 and fits in 260; one of 248 gives 260 and is refused. An
  // empty directory is refused because the path would then point at the root of the current drive.
  if (directory == 0 || directory + 1 + WideLength(pattern->file) >= std::size(path)) {
    MessageBoxW(dialog, WSTR("FileName Too Long"), WSTR("OnTestButton"), MB_OK);
    return false;
  }
  WideAppend(path, std::size(path), WSTR("\\"));
  WideAppend(path, std::size(path), pattern->file);
  // The buffer is released on every way out, sent or not.
  OwnedGlobal<BYTE> data = AllocOwnedGlobal<BYTE>(kMaxPatternBytes);
  if (data == nullptr) {
    MessageBoxW(dialog, WSTR("Fail to MemAlloc"), WSTR("OnTestButton"), MB_OK);
    return false;
  }
  DWORD read = 0;
  {
    // The inner scope closes the file before the printer is contacted. Share mode 0 makes the open
    // fail while another handle to the file is in use.
    OwnedHandle file(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    // A longer file goes to the printer cut to the buffer.
    if (!ReadFile(file.get(), data.get(), kMaxPatternBytes, &read, nullptr)) return false;
  }
  // Passes the count actually read, not the buffer size, so a short file sends no leftover buffer
  // content.
  CommResult result = SendToPrinter(context, WSTR("Test Print"), data.get(), read);
  if (result == CommResult::NoLibrary) {
    MessageBoxW(dialog, WSTR("Load Library Error!!"), WSTR("Test Print"), MB_OK);
  } else if (result == CommResult::NoExport) {
    MessageBoxW(dialog, WSTR("GetProcAddress Error!!"), WSTR("Test Print"), MB_OK);
  }
  return result == CommResult::Ok;
}

INT_PTR CALLBACK TestPrintDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    BeginSheetDialog(dialog, lParam, InitTestPrintDialog);
    return TRUE;
  }
  // Handled ahead of the context lookup, so the window can be closed even when no context is
  // attached.
  if (msg == WM_CLOSE) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  SheetContext* context = SheetDialogContext(dialog);
  if (context == nullptr || msg != WM_COMMAND) return FALSE;
  WORD id = LOWORD(wParam);
  // BN_CLICKED is 0, so the IDCANCEL command sent by the Esc key passes this test as well.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (id) {
    case kPatternBuiltinFonts:
    case kPatternBarcodes:
    case kPatternGraphics:
      ShowHelp(dialog, context, id);
      SelectTestPattern(dialog, context, id);
      return TRUE;
    case kSendButton:
      ShowHelp(dialog, context, id);
      // A false result may follow a box that SendTestPrintFile has already shown; a file that
      // cannot be opened or read is reported by this message alone.
      if (SendTestPrintFile(dialog, context)) {
        MessageById(dialog, kMsgSent, MB_ICONINFORMATION | MB_SETFOREGROUND);
      } else {
        MessageById(dialog, kMsgNotSent, MB_ICONHAND);
      }
      return TRUE;
    case kCloseButton:
    case IDCANCEL:
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}
