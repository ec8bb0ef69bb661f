// The barcode-font dialog: name, string or file font, the barcode kind with
// the library's settings of that kind, and serial numbering; in its third
// mode the options of a TrueType slot.
#include "ui/dialogs/barcode_font.h"

#include "platform/comctl.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/wide.h"
#include "settings/printer_data.h"
#include "ui/dialogs/decoration_font.h"
#include "ui/fields/number_fields.h"
#include "ui/fields/units.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <memory>
#include <type_traits>

// Runs the dialog that edits context->editFont. InitDialog prepares and shows that record,
// OnCommand keeps the controls in step with the choices, and OnOk checks the input and stores it
// back before closing. The settings of a barcode kind are a block in the record that the library's
// exports fill and edit; each use builds the path, loads the library and frees it again. The order
// of the table's rows is also the order of the kind combo, so a combo position serves directly as
// a row number, and the loops stop at the first row with an empty name export.
const BarcodeKindRow BarcodeKindTable[] = {
    {"GetBarNameUPCA", "InitUPCA", "ShowDlgUPCA", 100, 1, 0},
    {"GetBarNameUPCE", "InitUPCE", "ShowDlgUPCE", 200, 1, 0},
    {"GetBarNameJAN8", "InitJAN8", "ShowDlgJAN8", 300, 1, 0},
    {"GetBarNameJAN13", "InitJAN13", "ShowDlgJAN13", 400, 1, 0},
    {"GetBarNameCODE39", "InitCODE39", "ShowDlgCODE39", 500, 1, 0},
    {"GetBarNameCODE93", "InitCODE93", "ShowDlgCODE93", 600, 1, 0},
    {"GetBarNameCODE128", "InitCODE128", "ShowDlgCODE128", 700, 1, 0},
    {"GetBarNameUCC128", "InitUCC128", "ShowDlgUCC128", 800, 1, 0},
    {"GetBarNameINT25", "InitINT25", "ShowDlgINT25", 900, 1, 0},
    {"GetBarNameIND25", "InitIND25", "ShowDlgIND25", 1000, 1, 0},
    {"GetBarNameMAT25", "InitMAT25", "ShowDlgMAT25", 1100, 1, 0},
    {"GetBarNameNW7", "InitNW7", "ShowDlgNW7", 1200, 1, 0},
    {"GetBarNameCUSTOM", "InitCUSTOM", "ShowDlgCUSTOM", 1300, 1, 0},
    {"GetBarNameRSS", "InitRSS", "ShowDlgRSS", 2500, 1, 0},
    {"GetBarNameBook2", "InitBook2", "ShowDlgBook2", 2200, 1, 0},
    {"GetBarNameBook5", "InitBook5", "ShowDlgBook5", 2300, 1, 0},
    {"GetBarNameQR1", "InitQR1", "ShowDlgQR1", 1400, 0, 0},
    {"GetBarNameQR2", "InitQR2", "ShowDlgQR2", 1500, 0, 0},
    {"GetBarNameQRM", "InitQRM", "ShowDlgQRM", 1600, 0, 0},
    {"GetBarNamePDF417", "InitPDF417", "ShowDlgPDF417", 1700, 0, 0},
    {"GetBarNameMAXI", "InitMAXI", "ShowDlgMAXI", 1900, 0, 0},
    {"GetBarNameECC", "InitECC", "ShowDlgECC", 2000, 0, 0},
    {"GetBarNameMPDF417", "InitMPDF417", "ShowDlgMPDF417", 2100, 0, 0},
    {"GetBarNameSQR", "InitSQR", "ShowDlgSQR", 2700, 0, 0},
    {"", "", "", 0xFFFF, 0, 0},
};

namespace {

constexpr WORD kDialogId = 127;
constexpr WORD kName = 1049;
constexpr WORD kStringFont = 1007;
constexpr WORD kFileFont = 1008;
constexpr WORD kKindLabel = 1198;
constexpr WORD kKind = 1165;
constexpr WORD kDetails = 1059;
constexpr WORD kSerialOn = 1029;
constexpr WORD kSerialOff = 1030;
constexpr WORD kModeHex = 1031;
constexpr WORD kModeDec = 1032;
constexpr WORD kPrintNum = 1103;
constexpr WORD kIncrement = 1105;
constexpr WORD kActiveDigits = 1111;
constexpr WORD kIgnoredDigits = 1113;
constexpr WORD kPrintNumSpin = 1163;
constexpr WORD kIncrementSpin = 1164;
constexpr WORD kActiveDigitsSpin = 1112;
constexpr WORD kIgnoredDigitsSpin = 1114;
// The controls that EnableSerialFields switches as a group. The on and off buttons are left out,
// because they must stay usable while numbering is off.
constexpr WORD kSerialDetails[] = {kModeHex,       kModeDec,          kPrintNum,     kPrintNumSpin,
                                   kIncrement,     kIncrementSpin,    kActiveDigits, kActiveDigitsSpin,
                                   kIgnoredDigits, kIgnoredDigitsSpin};

constexpr UINT kStringNoFocus = 2970;
constexpr UINT kTitleNew = 3004;
constexpr UINT kTitleChange = 3005;
constexpr UINT kTitleTrueType = 3007;
constexpr UINT kStringResidentCommand = 3010;
constexpr UINT kStringImageCommand = 3011;

constexpr uint16_t kStringCategory = 8200;
constexpr uint16_t kFileCategory = 16392;
// The kind of the table's first row; SetBarcodeFontDefaults and the block made in InitDialog both
// use it, so they agree.
constexpr uint16_t kDefaultKind = 100;
constexpr int kNameCharacters = 31;
// Limits both the filling of the combo and the positions accepted from it. The table has 24 kinds;
// a 33rd would not be listed.
constexpr int kMaxKindRows = 32;
constexpr int kKindNameBytes = 96;
constexpr int kKindNameCharacters = 64;
constexpr int kDetailCancelled = 2;

const WCHAR kLibraryFile[] = WSTR("QZBAR.DLL");

// The help rows of the TrueType-slot mode name texts the string table lacks.
const HelpLineRow kTrueTypeHelp[] = {{kStringFont, 2909, 0, 0, 0}, {kFileFont, 2910, 0, 0, 0}, {0, 0, 0, 0, 0}};

typedef WORD(WINAPI* GetBarNameProc)(char* name);
// Type of both the Init and the ShowDlg exports, which take the same arguments.
typedef WORD(WINAPI* KindProc)(void* block, const BarcodeParamBlock* params, DWORD window);

struct LibraryFree {
  // No null check is needed, since unique_ptr does not call its deleter for a null pointer.
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree>;

// Loaded at each use and freed right after; never from anywhere but the
// printer-driver directory.
Library LoadBarcodeLibrary(SheetContext* context) {
  const WCHAR* path = GetBarcodeLibraryPath(context);
  // An empty path means that the driver directory could not be used; the null result makes the
  // callers report a load error.
  if (path[0] == 0) return nullptr;
  return Library(LoadLibraryExW(path, nullptr, 0));
}

// Finds the row by kind number, not by position. An unknown kind gives null, and so does 0xFFFF,
// because the loop ends before it compares the closing row.
const BarcodeKindRow* FindKindRow(uint16_t kind) {
  for (const BarcodeKindRow* row = BarcodeKindTable; row->nameExport[0] != 0; ++row) {
    if (row->kind == kind) return row;
  }
  return nullptr;
}

BarcodeParamBlock Params(const SheetContext* context) {
  uint16_t density = (uint16_t)context->working.Printer.HeadDensity;
  // One density serves both axes, taken from the working settings at the time of the call.
  return {density, density, {0, 0}};
}

void Box(HWND dialog, const WCHAR* text, const WCHAR* caption) { MessageBoxW(dialog, text, caption, MB_OK); }

bool Checked(HWND dialog, WORD id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, WORD id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND dialog, WORD id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// A stored 32-character name field as a text, cut at 31 characters.
struct NameText {
  WCHAR text[32];
  explicit NameText(const WCHAR (&field)[32]) {
    memcpy(text, field, sizeof text);
    // The field may be filled to its last character without a terminator, so the end is forced
    // before the text goes to a control.
    text[31] = 0;
  }
};

void LoadText(WCHAR* buffer, UINT id, int size) { LoadMessageText(buffer, id, size); }

void EnableSerialFields(HWND dialog, bool on) {
  for (WORD id : kSerialDetails) Enable(dialog, id, on);
}

// Fills the combo in table order under a single load of the library. On a load error the combo
// stays empty, which SelectedKindRow later reports as -1.
void FillBarcodeKindCombo(HWND dialog, SheetContext* context) {
  Library library = LoadBarcodeLibrary(context);
  if (library == nullptr) {
    Box(dialog, WSTR("LoadLibrary Error!!"), WSTR("BARDLL"));
    return;
  }
  for (int i = 0; i < kMaxKindRows && BarcodeKindTable[i].nameExport[0] != 0; ++i) {
    auto getName = (GetBarNameProc)(void*)GetProcAddress(library.get(), BarcodeKindTable[i].nameExport);
    if (getName == nullptr) {
      Box(dialog, WSTR("GetProcAddress Error!!"), WSTR("BARDLL"));
      // Stopping here, rather than skipping the row, keeps each listed position equal to its table
      // row.
      break;
    }
    char name[kKindNameBytes] = {};
    getName(name);
    // The export is not told the buffer's size, so the last byte is set to zero again before
    // strlen runs over the name.
    name[kKindNameBytes - 1] = 0;
    WCHAR text[kKindNameCharacters + 1] = {};
    Cp932ToWide(name, (int)strlen(name), text, (int)sizeof text);
    // CB_INSERTSTRING puts the text at position i even in a combo with the sort style, where
    // CB_ADDSTRING would sort it.
    SendDlgItemMessageW(dialog, kKind, CB_INSERTSTRING, (WPARAM)i, (LPARAM)text);
  }
}

int SelectedKindRow(HWND dialog) {
  LRESULT row = SendDlgItemMessageW(dialog, kKind, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives CB_ERR, a negative value, when nothing is selected. Callers must test for
  // -1 before they index the table.
  return row < 0 || row >= kMaxKindRows ? -1 : (int)row;
}

// Turns a kind number into its position: 2500 selects position 13. A kind that is not in the table
// selects position 0.
void SelectKind(HWND dialog, int16_t kind) {
  int position = 0;
  for (int i = 0; BarcodeKindTable[i].nameExport[0] != 0; ++i) {
    if (BarcodeKindTable[i].kind == (uint16_t)kind) position = i;
  }
  SendDlgItemMessageW(dialog, kKind, CB_SETCURSEL, (WPARAM)position, 0);
}

// Shows the numbering values that barcode fonts and TrueType slots have in common. Only the value
// 1 means on or hexadecimal; anything else shows as off or decimal. The ranges set here are the
// ones CheckBarcodeFontLimits reads back for its message.
void ShowSerial(HWND dialog, int16_t range, int16_t mode, int16_t printNum, int16_t increment, int16_t active,
                int16_t ignored) {
  Check(dialog, kSerialOn, range == 1);
  Check(dialog, kSerialOff, range != 1);
  Check(dialog, kModeHex, mode == 1);
  Check(dialog, kModeDec, mode != 1);
  InitNumberField(dialog, kDialogId, kPrintNumSpin, 1, 9999, printNum, kUnitPlain, false);
  InitNumberField(dialog, kDialogId, kIncrementSpin, -9999, 9999, increment, kUnitPlain, false);
  InitNumberField(dialog, kDialogId, kActiveDigitsSpin, 1, 99, active, kUnitPlain, false);
  InitNumberField(dialog, kDialogId, kIgnoredDigitsSpin, 0, 99, ignored, kUnitPlain, false);
  EnableSerialFields(dialog, range == 1);
}

void ShowBarcodeFontRecord(HWND dialog, SheetContext* context, const FontRecord* record) {
  const BarcodeFontFields& b = record->Bar;
  SetDlgItemTextW(dialog, kName, NameText(b.BarFontName).text);
  Check(dialog, kFileFont, b.FontCategory == kFileCategory);
  // The two buttons are set from opposite tests, so exactly one is checked even for a category
  // that is neither constant.
  Check(dialog, kStringFont, b.FontCategory != kFileCategory);
  SelectKind(dialog, b.BarcodeKind);
  ShowSerial(dialog, b.Range, b.Mode, b.PrintNum, b.Incriment, b.ActiveData, b.NegativeData);
}

// Shows the Deco part of the record in the controls that otherwise show the Bar part; the
// file-font button stands for Decorate 1 here.
void ShowTrueTypeSlotFields(HWND dialog, SheetContext* context, const FontRecord* record) {
  const DecorationFontFields& d = record->Deco;
  SetDlgItemTextW(dialog, kName, NameText(d.DecoFontName).text);
  Check(dialog, kFileFont, d.Decorate == 1);
  Check(dialog, kStringFont, d.Decorate != 1);
  ShowSerial(dialog, d.Range, d.Mode, d.PrintNum, d.Incriment, d.ActivateData, d.NegativeData);
}

int16_t SpinPosition(HWND dialog, WORD spin) {
  BOOL failed = FALSE;
  // The ranges set by ShowSerial stay within -9999 to 9999, so the cast to 16 bits loses nothing.
  return (int16_t)SendDlgItemMessageW(dialog, spin, UDM_GETPOS32, 0, (LPARAM)&failed);
}

// Writes the controls to the record's barcode part. OnOk must have put the name in BarFontName
// before, since the last step copies it to RecordName.
void StoreBarcodeFontFields(HWND dialog, SheetContext* context) {
  FontRecord& r = context->editFont;
  BarcodeFontFields& b = r.Bar;
  r.Kind = kFontKindBarcode;
  b.FontCategory = Checked(dialog, kStringFont) ? kStringCategory : kFileCategory;
  // Without a kind list (no library) the font keeps its kind and block.
  int row = SelectedKindRow(dialog);
  // The block belongs to one kind, so it is set to defaults only when the kind differs: a record
  // of kind 100 with row 4 selected becomes kind 500 with a new block. OnDetails stores the kind
  // along with its block, so settings accepted there show no difference here and are kept.
  if (row >= 0 && BarcodeKindTable[row].kind != (uint16_t)b.BarcodeKind) {
    b.BarcodeKind = (int16_t)BarcodeKindTable[row].kind;
    InitBarcodeDefaults(dialog, b.KindBlock, BarcodeKindTable[row].kind, context);
  }
  b.Range = Checked(dialog, kSerialOn) ? 1 : 0;
  b.Mode = Checked(dialog, kModeHex) ? 1 : 0;
  b.PrintNum = SpinPosition(dialog, kPrintNumSpin);
  b.Incriment = SpinPosition(dialog, kIncrementSpin);
  b.ActiveData = SpinPosition(dialog, kActiveDigitsSpin);
  b.NegativeData = SpinPosition(dialog, kIgnoredDigitsSpin);
  memcpy(r.RecordName, b.BarFontName, sizeof r.RecordName);
}

// The name field is disabled in this mode, so the name comes from DecoFontName as it already
// stands in the record.
void StoreTrueTypeFontFields(HWND dialog, SheetContext* context) {
  FontRecord& r = context->editFont;
  DecorationFontFields& d = r.Deco;
  r.Kind = kFontKindTrueType;
  d.Decorate = Checked(dialog, kStringFont) ? 0 : 1;
  d.Range = Checked(dialog, kSerialOn) ? 1 : 0;
  d.Mode = Checked(dialog, kModeHex) ? 1 : 0;
  d.PrintNum = SpinPosition(dialog, kPrintNumSpin);
  d.Incriment = SpinPosition(dialog, kIncrementSpin);
  d.ActivateData = SpinPosition(dialog, kActiveDigitsSpin);
  d.NegativeData = SpinPosition(dialog, kIgnoredDigitsSpin);
  memcpy(r.RecordName, d.DecoFontName, sizeof r.RecordName);
}

// Checks the four number fields in order and stops at the first one out of range, with a message
// and the focus on that field. A false result must keep the dialog open.
bool CheckBarcodeFontLimits(HWND dialog, SheetContext* context) {
  struct Limit {
    WORD edit;
    UINT below;
    UINT above;
  };
  const Limit limits[] = {
      {kPrintNum, 2254, 2255}, {kIncrement, 2256, 2257}, {kActiveDigits, 2258, 2259}, {kIgnoredDigits, 2260, 2261}};
  for (const Limit& l : limits) {
    int which = CheckNumberFieldRange(dialog, kDialogId, l.edit, kUnitPlain);
    if (which == 0) continue;
    int low = 0, high = 0;
    // The bounds come from the spin control itself, so the message names the range that is in
    // force, such as 1 to 9999 for the print number.
    SendDlgItemMessageW(dialog, GetNumberFieldSpin(kDialogId, l.edit), UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
    ShowRangeError(dialog, which, l.edit, l.below, l.above, low, high, kUnitPlain);
    SetFocus(GetDlgItem(dialog, l.edit));
    return false;
  }
  return true;
}

void InitDialog(HWND dialog, SheetContext* context) {
  // Stored before any control is changed, because setting the text of an edit control sends
  // WM_COMMAND back to this dialog at once.
  SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)context);
  WCHAR text[256] = {};
  LoadText(text, kStringNoFocus, 256);
  SetDlgItemTextW(dialog, kHelpLineControl, text);
  context->helpRows = FindHelpTable(kDialogId);
  // While this is set, OnCommand does not validate the number fields on EN_UPDATE, so filling them
  // raises no complaint about half-made values.
  context->pageInitialising = TRUE;
  // 31 characters and the terminator fill the 32-character name fields exactly.
  SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, kNameCharacters, 0);
  UINT title = kTitleNew;
  // The change and TrueType modes show editFont as the caller left it. The remaining branches
  // prepare a new font, either from a copied one or from defaults.
  if (context->fontEditMode == kFontEditChange) {
    title = kTitleChange;
  } else if (context->fontEditMode == kFontEditTrueType) {
    title = kTitleTrueType;
    // A TrueType slot keeps its name and has no barcode kind, and its two font buttons get other
    // captions.
    Enable(dialog, kName, false);
    HideControl(dialog, kKindLabel);
    HideControl(dialog, kKind);
    HideControl(dialog, kDetails);
    LoadText(text, kStringResidentCommand, 256);
    SetDlgItemTextW(dialog, kStringFont, text);
    LoadText(text, kStringImageCommand, 256);
    SetDlgItemTextW(dialog, kFileFont, text);
    PostMessageW(dialog, WM_PAINT, 0, 0);
  } else if (context->barFontReference != 0 && context->barcodeFontCount > 0) {
    // Page 129 copied the selected font: it keeps all but its name.
    memset(context->editFont.RecordName, 0, sizeof context->editFont.RecordName);
    memset(context->editFont.Bar.BarFontName, 0, sizeof context->editFont.Bar.BarFontName);
  } else {
    // Clearing comes first, since the two calls after it set only some of the fields; if the
    // library cannot be loaded, the kind block stays zero.
    memset(&context->editFont, 0, sizeof context->editFont);
    SetBarcodeFontDefaults(&context->editFont);
    InitBarcodeDefaults(dialog, context->editFont.Bar.KindBlock, kDefaultKind, context);
  }
  LoadText(text, title, 256);
  SetWindowTextW(dialog, text);
  // The combo must be filled before the record is shown, because SelectKind can only select a
  // position that exists.
  FillBarcodeKindCombo(dialog, context);
  const WORD spins[] = {kPrintNumSpin, kIncrementSpin, kActiveDigitsSpin, kIgnoredDigitsSpin};
  // A first setup with the range 0 to 999; ShowSerial then sets each field's own range and value.
  for (WORD spin : spins) InitNumberField(dialog, kDialogId, spin, 0, 999, 0, kUnitPlain, true);
  if (context->fontEditMode == kFontEditTrueType) {
    ShowTrueTypeSlotFields(dialog, context, &context->editFont);
  } else {
    ShowBarcodeFontRecord(dialog, context, &context->editFont);
  }
  // This must follow the showing of the record, which enables the number fields whenever Range is
  // 1. With the file-font button checked, numbering stays disabled whatever the record holds.
  if (Checked(dialog, kFileFont)) {
    Enable(dialog, kSerialOn, false);
    Enable(dialog, kSerialOff, false);
    EnableSerialFields(dialog, false);
  }
  context->pageInitialising = FALSE;
}

// Lets the library edit the settings of the selected kind on a copy, so that a cancelled detail
// dialog leaves the record as it was.
void OnDetails(HWND dialog, SheetContext* context) {
  int row = SelectedKindRow(dialog);
  if (row < 0) return;
  const uint16_t kind = BarcodeKindTable[row].kind;
  BarcodeFontFields& b = context->editFont.Bar;
  uint8_t copy[kBarcodeKindBlockSize] = {};
  bool initialiseFirst = true;
  // The stored block is a valid start only for its own kind. For another kind the copy stays zero
  // and the library is asked to initialise it first.
  if (kind == (uint16_t)b.BarcodeKind) {
    memcpy(copy, b.KindBlock, sizeof copy);
    initialiseFirst = false;
  }
  if (ShowBarcodeDetailDialog(dialog, copy, kind, context, initialiseFirst) != 1) return;
  memcpy(b.KindBlock, copy, sizeof copy);
  // Kind and block change together; if the kind stayed behind, StoreBarcodeFontFields would
  // replace the accepted settings with defaults.
  b.BarcodeKind = (int16_t)kind;
}

// Checks the name first, then the numbers, and stores the controls only when both pass. Each
// failure returns without EndDialog, so the user can correct the input.
void OnOk(HWND dialog, SheetContext* context) {
  FontRecord& r = context->editFont;
  WCHAR name[kNameCharacters + 1] = {};
  GetDlgItemTextW(dialog, kName, name, kNameCharacters + 1);
  if (context->fontEditMode != kFontEditTrueType) {
    // Clears the whole field, so no characters of a longer earlier name remain behind the
    // terminator.
    memset(r.Bar.BarFontName, 0, sizeof r.Bar.BarFontName);
    WideCopy(r.Bar.BarFontName, 32, name);
    // A new font has no index of its own yet and passes -1; a changed font passes the index it is
    // edited under.
    int own = context->fontEditMode == kFontEditNew ? -1 : context->fontEditIndex;
    if (!ValidateFontName(dialog, context, name, own, true)) {
      SetFocus(GetDlgItem(dialog, kName));
      return;
    }
  }
  if (!CheckBarcodeFontLimits(dialog, context)) return;
  if (context->fontEditMode == kFontEditTrueType) {
    StoreTrueTypeFontFields(dialog, context);
  } else {
    StoreBarcodeFontFields(dialog, context);
  }
  EndDialog(dialog, IDOK);
}

// Handles notifications of all controls except OK and Cancel. Most cases show the help line; the
// others also enable controls, open the detail dialog or validate digits as they are typed.
void OnCommand(HWND dialog, SheetContext* context, WORD id, WORD code) {
  const bool trueType = context->fontEditMode == kFontEditTrueType;
  auto help = [&] { ShowHelpLine(dialog, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity); };
  switch (id) {
    case kStringFont:
    case kFileFont:
      // For a barcode font these buttons change no other control; only in the TrueType mode do
      // they decide whether numbering is available.
      if (!trueType) {
        help();
        return;
      }
      ShowHelpLine(dialog, kTrueTypeHelp, id, kUnitPlain, context->working.Printer.HeadDensity);
      if (code == BN_CLICKED) {
        bool resident = Checked(dialog, kStringFont);
        Enable(dialog, kSerialOn, resident);
        Enable(dialog, kSerialOff, resident);
        // Returning to the string-font button must not enable the number fields while numbering is
        // switched off, so both conditions count.
        EnableSerialFields(dialog, resident && !Checked(dialog, kSerialOff));
      }
      return;
    case kSerialOn:
    case kSerialOff:
      help();
      if (code == BN_CLICKED) EnableSerialFields(dialog, id == kSerialOn);
      return;
    case kModeHex:
    case kModeDec:
      help();
      return;
    case kName:
      if (code == EN_SETFOCUS) help();
      return;
    case kKind: {
      if (code == CBN_DROPDOWN) help();
      // The selection is read again on each notification of the combo, not only on a change: row
      // 0, a linear kind, enables the numbering buttons, and row 16, the first with linear 0,
      // disables them.
      int row = SelectedKindRow(dialog);
      // Serial numbering is for linear barcodes only.
      if (row >= 0) {
        Enable(dialog, kSerialOn, BarcodeKindTable[row].linear == 1);
        Enable(dialog, kSerialOff, BarcodeKindTable[row].linear == 1);
      }
      return;
    }
    case kDetails:
      help();
      if (code == BN_CLICKED) OnDetails(dialog, context);
      return;
    case kPrintNum:
    case kIncrement:
    case kActiveDigits:
    case kIgnoredDigits:
      if (code == EN_SETFOCUS) help();
      // EN_UPDATE comes with each edit of the text, so the field is checked while the user types;
      // the range is checked only on OK.
      if (code == EN_UPDATE && !context->pageInitialising) ValidateIntegerFieldText(dialog, kDialogId, id);
      return;
    default:
      return;
  }
}

}  // namespace

// The result points into the context's shared modulePath and lasts only until the next path is
// built there, so it must be used at once.
const WCHAR* GetBarcodeLibraryPath(SheetContext* context) {
  WCHAR* path = context->modulePath;
  // Cleared at the start, so each early return below hands back an empty string.
  memset(path, 0, sizeof context->modulePath);
  WCHAR directory[MAX_PATH] = {};
  // Without the printer-driver directory there is no path: the library is
  // never looked for anywhere else.
  if (!GetPrinterItem(context->printer, context->printerName, directory, sizeof directory,
                      kItemDriverVersionDirectory) ||
      directory[0] == 0) {
    return path;
  }
  directory[MAX_PATH - 1] = 0;
  // The backslash and QZBAR.DLL take 10 characters. With MAX_PATH 260, a directory of 249
  // characters still fits with the terminator, and one of 250 gives the empty path instead of a
  // cut one.
  if (WideLength(directory) + 1 + WideLength(kLibraryFile) >= MAX_PATH) return path;
  WideCopy(path, MAX_PATH, directory);
  WideAppend(path, MAX_PATH, WSTR("\\"));
  WideAppend(path, MAX_PATH, kLibraryFile);
  return path;
}

// Sets the plain fields only. The name and KindBlock stay untouched, so the caller has to fill the
// block for the same kind with InitBarcodeDefaults.
void SetBarcodeFontDefaults(FontRecord* record) {
  BarcodeFontFields& b = record->Bar;
  b.FontCategory = kStringCategory;
  b.BarcodeKind = (int16_t)kDefaultKind;
  b.Range = 0;
  b.Mode = 0;
  b.PrintNum = 1;
  b.Incriment = 1;
  b.ActiveData = 1;
  b.NegativeData = 0;
}

// Has the library write its defaults for the kind into the block. If the library, the kind or the
// export is not found, the block keeps its contents, so callers that need a known state must clear
// it before.
void InitBarcodeDefaults(HWND dialog, void* block, uint16_t kind, SheetContext* context) {
  BarcodeParamBlock params = Params(context);
  Library library = LoadBarcodeLibrary(context);
  if (library == nullptr) {
    Box(dialog, WSTR("LoadLibrary Error!!"), WSTR("BARDLL default"));
    return;
  }
  const BarcodeKindRow* row = FindKindRow(kind);
  if (row == nullptr) return;
  auto init = (KindProc)(void*)GetProcAddress(library.get(), row->initExport);
  if (init == nullptr) {
    Box(dialog, WSTR("GetProcAddress Error!!"), WSTR("BARDLL default"));
    return;
  }
  // The export takes the window as a DWORD. Window handles have only 32 significant bits on 64-bit
  // Windows too, so the narrowing keeps the handle.
  init(block, &params, (DWORD)(ULONG_PTR)dialog);
}

// Without initialiseFirst the block must already hold settings of this kind. One load covers both
// the initialising and the dialog.
int ShowBarcodeDetailDialog(HWND dialog, void* block, uint16_t kind, SheetContext* context, bool initialiseFirst) {
  BarcodeParamBlock params = Params(context);
  int result = kDetailCancelled;
  const WCHAR* caption = WSTR("QZ907R ShowDlg");
  Library library = LoadBarcodeLibrary(context);
  if (library == nullptr) {
    Box(dialog, WSTR("LoadLibrary Error!!"), caption);
    return kDetailCancelled;
  }
  const BarcodeKindRow* row = FindKindRow(kind);
  if (row == nullptr) return kDetailCancelled;
  if (initialiseFirst) {
    auto init = (KindProc)(void*)GetProcAddress(library.get(), row->initExport);
    if (init == nullptr) {
      Box(dialog, WSTR("GetProcAddress Error!!"), caption);
      return kDetailCancelled;
    }
    result = init(block, &params, (DWORD)(ULONG_PTR)dialog);
  }
  auto show = (KindProc)(void*)GetProcAddress(library.get(), row->dialogExport);
  if (show == nullptr) {
    Box(dialog, WSTR("GetProcAddress Error!!"), caption);
    return result;
  }
  // The dialog runs inside this call, and the library is freed only after it returns. OnDetails
  // takes 1 as acceptance and any other result as cancelled.
  return show(block, &params, (DWORD)(ULONG_PTR)dialog);
}

INT_PTR CALLBACK BarcodeFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* context = (SheetContext*)lParam;
    // The context arrives as the creation parameter and is checked before anything is read from
    // it; if it is refused, the dialog closes as cancelled.
    if (!IsValidSheetContext(context)) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    InitDialog(dialog, context);
    return TRUE;
  }
  SheetContext* context = SheetDialogContext(dialog);
  // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG has stored the context;
  // they get the default handling.
  if (context == nullptr) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        OnOk(dialog, context);
      } else if (LOWORD(wParam) == IDCANCEL) {
        // Closing does not undo what OnDetails or a refused OK already wrote to editFont, so the
        // record counts as finished only after IDOK.
        EndDialog(dialog, IDCANCEL);
      } else {
        OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      }
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}
