// The decoration-font dialog: a resident printer font with its size,
// expansion, pitch, rotation and decorations and an optional serial number,
// the name check of both font dialogs, and the character preview.
#include "ui/dialogs/decoration_font.h"

#include "platform/comctl.h"
#include "platform/drawing.h"
#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/records.h"
#include "ui/fields/number_fields.h"
#include "ui/fields/units.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"
#include "ui/sheet/pages.h"

#include <cstring>
#include <iterator>

namespace {

// Edits one decoration-font record, context->editFont, in a modal dialog. InitDialog fills the
// controls from that record or from a resident font's defaults; from then on OnCommand writes most
// changes into the record at once, derives sizes from the resident-font table and shows the record
// again. Those refreshes run inside Filling, so that the notices they raise are not taken for user
// input. OnOk checks the name and the number ranges, rereads the controls into the record and only
// then closes with IDOK. Size arrows take a longer way: OnSizeSpin writes a provisional value and
// OnPaint settles it once the arrow has moved. The functions after the unnamed namespace serve the
// resident-font table, unit conversion and name checks.
constexpr WORD kDialogId = 125;

constexpr WORD kName = 1144;
constexpr WORD kResidentFont = 1135;
constexpr WORD kDecorateOn = 1002;
constexpr WORD kDecorateOff = 1003;
constexpr WORD kSize = 1139;
constexpr WORD kExpandX = 1157;
constexpr WORD kExpandXSpin = 1158;
constexpr WORD kExpandY = 1159;
constexpr WORD kExpandYSpin = 1160;
constexpr WORD kSizeX = 1107;
constexpr WORD kSizeXSpin = 1108;
constexpr WORD kSizeY = 1109;
constexpr WORD kSizeYSpin = 1110;
constexpr WORD kUnitMm = 1141;
constexpr WORD kUnitInch = 1142;
constexpr WORD kUnitDot = 1143;
constexpr WORD kPreview = 1180;
constexpr WORD kPitchFixed = 1136;
constexpr WORD kPitchProportional = 1137;
constexpr WORD kRotate0 = 1011;
constexpr WORD kRotate90 = 1009;
constexpr WORD kRotate180 = 1010;
constexpr WORD kRotate270 = 1012;
constexpr WORD kReverseOn = 1013;
constexpr WORD kReverseOff = 1014;
constexpr WORD kSmoothingOn = 1015;
constexpr WORD kSmoothingOff = 1016;
constexpr WORD kBoldOn = 1017;
constexpr WORD kBoldOff = 1018;
constexpr WORD kSerialOn = 1147;
constexpr WORD kSerialOff = 1148;
constexpr WORD kModeHex = 1145;
constexpr WORD kModeDec = 1146;
constexpr WORD kPrintNum = 1149;
constexpr WORD kPrintNumSpin = 1150;
constexpr WORD kIncrement = 1151;
constexpr WORD kIncrementSpin = 1152;
constexpr WORD kActiveDigits = 1153;
constexpr WORD kActiveDigitsSpin = 1154;
constexpr WORD kIgnoredDigits = 1155;
constexpr WORD kIgnoredDigitsSpin = 1156;

// The outline style radios, by OutlineStyle 0..9.
constexpr WORD kOutlineRadios[] = {1019, 1025, 1026, 1020, 1027, 1028, 1022, 1023, 1024, 1021};
// Runs parallel to kRotations: the radio at an index stands for the angle at the same index, so
// both arrays must be changed together. The ids do not rise with the angle, which rules out
// computing one from the other.
constexpr WORD kRotateRadios[] = {kRotate0, kRotate90, kRotate180, kRotate270};
constexpr int16_t kRotations[] = {0, 90, 180, 270};

constexpr UINT kStringNoFocus = 2970;
constexpr UINT kTitleNew = 3002;
constexpr UINT kTitleChange = 3003;
constexpr UINT kStringNoName = 2230;
constexpr UINT kStringReservedName = 2231;
constexpr UINT kStringNameTaken = 2233;
constexpr UINT kStringBadCharacter = 2429;
constexpr UINT kStringNameTooLong = 2428;

// The name fields hold 32 characters, so 31 are left beside the terminator.
constexpr int kNameCharacters = 31;
constexpr int kCp932NameBytes = 32;
constexpr int kMaxExpansion = 12;

// Outline font sizes in dots.
constexpr int16_t kOutlineMinWidth = 27;
constexpr int16_t kOutlineMaxWidth = 550;
constexpr int16_t kOutlineMinHeight = 50;
constexpr int16_t kOutlineMaxHeight = 999;

// Size flags of the Size field and their combo texts and base cells.
struct SizeFlag {
  int16_t flag;
  const WCHAR* text;
  int16_t width;
  int16_t height;
};
// The order matters: FillKanjiSizeCombo adds its texts in this order, and the combo position is
// then used as an index into kKanjiClassFlags. That is why 512 stands before 256 here. The outline
// entry is listed as 50*50, but its cell is 27 by 50, the smallest width and height allowed for
// that font.
const SizeFlag kSizeFlags[] = {
    {1, WSTR("5*9"), 5, 9},        {2, WSTR("17*17"), 17, 17},    {4, WSTR("48*48"), 48, 48},
    {8, WSTR("15*22"), 15, 22},    {16, WSTR("22*33"), 22, 33},   {32, WSTR("20*24"), 20, 24},
    {64, WSTR("30*36"), 30, 36},   {128, WSTR("16*16"), 16, 16},  {512, WSTR("22*22"), 22, 22},
    {256, WSTR("24*24"), 24, 24},  {8192, WSTR("32*32"), 32, 32}, {16384, WSTR("40*40"), 40, 40},
    {1024, WSTR("50*50"), 27, 50}, {2048, WSTR("44*66"), 44, 66}, {4096, WSTR("60*72"), 60, 72},
};
// A sum of five size flags: 128 + 512 + 256 + 8192 + 16384 = 25472. Code compares Size with the
// whole sum to recognise a font with a choice of sizes, so a size added to the kanji fonts must be
// added here, in kSizeFlags and in kKanjiClassFlags.
constexpr int16_t kKanjiSizes = 25472;  // 16x16, 22x22, 24x24, 32x32 and 40x40
constexpr int16_t kOutlineSize = 1024;
// The kanji fonts' size class is the position in their size list.
constexpr int16_t kKanjiClassFlags[] = {128, 512, 256, 8192, 16384};

// ResidentFontTable and the capability columns of ResidentFontDefaults.
struct ResidentFontRow {
  const WCHAR* name;
  int16_t size;
  int16_t sizeX;
  int16_t sizeY;
  int16_t expand;
  int16_t pitch;      // 0: no pitch choice
  int16_t smoothing;  // 0 none, 1 always, 3 from expansion 3 x 3
  int16_t bold;       // 0 none, 5 up to expansion 5 x 5
  int16_t outline;    // -1 a bitmap font, 0 the outline font
};
// The row number is also the position in the resident-font combo, and row 0 is the fallback for an
// unknown or missing choice. Records keep the name and not the row, so a changed name is no longer
// found by FindResidentFontIndex.
const ResidentFontRow kResidentFonts[] = {
    {WSTR("X20"), 1, 5, 9, 1, 0, 0, 0, -1},
    {WSTR("X21"), 2, 17, 17, 1, 1, 0, 0, -1},
    {WSTR("X22"), 256, 24, 24, 1, 1, 0, 0, -1},
    {WSTR("X23"), 4, 48, 48, 1, 1, 3, 0, -1},
    {WSTR("X24"), 4, 48, 48, 1, 1, 3, 0, -1},
    {WSTR("OCR-A"), 16, 22, 33, 1, 0, 0, 0, -1},
    {WSTR("OCR-B"), 64, 30, 36, 1, 0, 0, 0, -1},
    {WSTR("漢字(横書)"), kKanjiSizes, 16, 16, 1, 0, 3, 5, -1},
    {WSTR("漢字(縦書)"), kKanjiSizes, 16, 16, 1, 0, 3, 5, -1},
    {WSTR("ｱｳﾄﾗｲﾝ"), kOutlineSize, 27, 50, 0, 1, 0, 0, 0},
};
constexpr int kResidentFontRows = (int)std::size(kResidentFonts);

// Builds a set of fields in which Pitch, ColorRevolution, Smoothing, Bold and OutlineStyle carry
// what the font can do, not what the user chose. Such a value belongs in a scratch record passed
// as "defaults"; copied into an edited record, a Bold of 5 would be read as neither on nor a known
// setting.
DecorationFontFields ResidentFontDefaults(int row) {
  const ResidentFontRow& r = kResidentFonts[row];
  DecorationFontFields d = {};
  WideCopy(d.ResiFontName, 32, r.name);
  d.Decorate = 1;
  d.Size = r.size;
  d.SizeX = r.sizeX;
  d.SizeY = r.sizeY;
  d.ExpandX = r.expand;
  d.ExpandY = r.expand;
  d.Unit = (int16_t)kUnitDots;
  d.Pitch = r.pitch;
  d.Rotate = 0;
  d.ColorRevolution = 1;
  d.Smoothing = r.smoothing;
  d.Bold = r.bold;
  d.OutlineStyle = r.outline;
  d.Range = 1;
  d.Mode = 0;
  d.PrintNum = 1;
  d.Incriment = 1;
  d.ActivateData = 1;
  d.NegativeData = 0;
  return d;
}
// Pins the layout: two names of 32 two-byte characters take 128 bytes and the nineteen 16-bit
// values take 38, together 166. A field added, widened or padded stops the build here.
static_assert(sizeof(DecorationFontFields) == 166);

// A stored 32-character name field as a text: a field without its
// terminator (from a settings file) is cut at 31 characters.
struct NameText {
  WCHAR text[32];
  explicit NameText(const WCHAR (&field)[32]) {
    memcpy(text, field, sizeof text);
    text[31] = 0;
  }
};

int Density(const SheetContext* context) { return context->working.Printer.HeadDensity; }

// Expects the scratch defaults of the chosen row. The outline font is the one row whose size flag
// is kOutlineSize; the others are bitmap fonts, sized by whole expansions of a base cell.
bool IsBitmapFont(const FontRecord& defaults) { return defaults.Deco.Size != kOutlineSize; }

bool Checked(HWND dialog, WORD id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, WORD id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void Enable(HWND dialog, WORD id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// Walks the ids one by one, so it relies on the controls of a group being numbered without gaps.
// For example kExpandX to kExpandYSpin covers 1157 to 1160, both edits and both arrows.
// Renumbering a control in the dialog can silently drop it from its group or pull in another.
void EnableRange(HWND dialog, WORD first, WORD last, bool on) {
  for (WORD id = first; id <= last; ++id) Enable(dialog, id, on);
}

const SizeFlag* FindSizeFlag(int16_t flag) {
  for (const SizeFlag& s : kSizeFlags) {
    if (s.flag == flag) return &s;
  }
  return nullptr;
}

// With nothing selected CB_GETCURSEL returns a negative value; row 0 is used then, so that callers
// can index the table without a further check.
int SelectedRow(HWND dialog) {
  LRESULT row = SendDlgItemMessageW(dialog, kResidentFont, CB_GETCURSEL, 0, 0);
  return row < 0 || row >= kResidentFontRows ? 0 : (int)row;
}

// No selection counts as class 0. The upper end is not checked here: ApplyResidentFontSizes does
// that where the class is used as an index.
int SelectedSizeClass(HWND dialog) {
  LRESULT s = SendDlgItemMessageW(dialog, kSize, CB_GETCURSEL, 0, 0);
  return s < 0 ? 0 : (int)s;
}

void ShowString(HWND dialog, int id, UINT stringId) {
  WCHAR text[256] = {};
  LoadMessageText(text, stringId, 256);
  SetDlgItemTextW(dialog, id, text);
}

// Runs a change of the dialog's own controls with the field notices ignored.
template <typename F>
void Filling(SheetContext* context, F&& f) {
  // Setting a control's text sends its edit notices before the call returns, and OnCommand drops
  // them while this flag is set. The previous value is restored instead of FALSE, so a nested call
  // does not end the protection of the outer one or of InitDialog.
  BOOL before = context->pageInitialising;
  context->pageInitialising = TRUE;
  f();
  context->pageInitialising = before;
}

// Serves the other fonts too: a single flag such as 16 leaves a single entry. Emptying the combo
// also drops its selection, so the callers select an entry afterwards.
void FillKanjiSizeCombo(HWND dialog, int16_t flags) {
  SendDlgItemMessageW(dialog, kSize, CB_RESETCONTENT, 0, 0);
  for (const SizeFlag& s : kSizeFlags) {
    // Both sides are made unsigned before the test, so that no sign extension can add bits to the
    // mask.
    if ((uint16_t)flags & (uint16_t)s.flag) SendDlgItemMessageW(dialog, kSize, CB_ADDSTRING, 0, (LPARAM)s.text);
  }
}

// Shows the sizes in the record's own unit and brings the arrows into step with the texts. It must
// run while edit notices are ignored, and after the arrow ranges were set, because an up-down
// control pulls a position outside its range to the nearest end.
void ShowDecorationFontSize(HWND dialog, const FontRecord* record) {
  WCHAR text[kNumberTextLength];
  WORD unit = (WORD)record->Deco.Unit;
  SetDlgItemTextW(dialog, kSizeX, FormatLength(record->Deco.SizeX, text, unit));
  SetDlgItemTextW(dialog, kSizeY, FormatLength(record->Deco.SizeY, text, unit));
  SendDlgItemMessageW(dialog, kSizeXSpin, UDM_SETPOS, 0, MAKELPARAM(record->Deco.SizeX, 0));
  SendDlgItemMessageW(dialog, kSizeYSpin, UDM_SETPOS, 0, MAKELPARAM(record->Deco.SizeY, 0));
}

// The text limit is worked out from the range and the unit together, so it has to be set again
// whenever the unit changes.
void SetLengthField(HWND dialog, WORD edit, WORD spin, int minimum, int maximum, int value, WORD unit, bool firstTime) {
  InitSpinControl(dialog, spin, edit, minimum, maximum, value, firstTime);
  SendDlgItemMessageW(dialog, edit, EM_LIMITTEXT, (WPARAM)GetNumberTextLimit(minimum, maximum, unit), 0);
}

// Brings the controls into line with the record: first texts and radio states, then the arrow
// ranges, last what is enabled. The record supplies the current settings, while defaults supplies
// the capabilities of the resident font. Nothing is written to the record, but the texts set here
// raise notices, so callers run it inside Filling or with pageInitialising set.
void UpdateDecorationFontControls(SheetContext* context, HWND dialog, const FontRecord* record,
                                  const FontRecord* defaults, int sizeClass, bool firstTime) {
  const DecorationFontFields& f = record->Deco;
  const DecorationFontFields& d = defaults->Deco;
  const bool bitmap = IsBitmapFont(*defaults);
  SetDlgItemTextW(dialog, kName, NameText(f.DecoFontName).text);
  Check(dialog, kDecorateOn, f.Decorate == 1);
  Check(dialog, kDecorateOff, f.Decorate != 1);
  Check(dialog, kUnitMm, f.Unit == (int16_t)kUnitTenthMm);
  Check(dialog, kUnitInch, f.Unit == (int16_t)kUnitThousandthInch);
  Check(dialog, kUnitDot, f.Unit != (int16_t)kUnitTenthMm && f.Unit != (int16_t)kUnitThousandthInch);
  Check(dialog, kPitchFixed, f.Pitch == 1);
  Check(dialog, kPitchProportional, f.Pitch != 1);
  for (int i = 0; i < 4; ++i) Check(dialog, kRotateRadios[i], f.Rotate == kRotations[i]);
  Check(dialog, kReverseOn, f.ColorRevolution == 1);
  Check(dialog, kReverseOff, f.ColorRevolution != 1);
  Check(dialog, kSmoothingOn, f.Smoothing == 1);
  Check(dialog, kSmoothingOff, f.Smoothing != 1);
  Check(dialog, kBoldOn, f.Bold == 1);
  Check(dialog, kBoldOff, f.Bold != 1);
  for (int i = 0; i < 10; ++i) Check(dialog, kOutlineRadios[i], f.OutlineStyle == i);
  // Bitmap fonts have no outline styles. Because StoreDecorationFontFields takes the first checked
  // radio, this check makes it store style 0 for them.
  if (bitmap) Check(dialog, kOutlineRadios[0], true);
  Check(dialog, kSerialOn, f.Range == 1);
  Check(dialog, kSerialOff, f.Range != 1);
  Check(dialog, kModeHex, f.Mode != 0);
  Check(dialog, kModeDec, f.Mode == 0);

  // Decoration and serial numbering cannot both be off.
  Enable(dialog, kSerialOff, f.Decorate == 1);
  Enable(dialog, kDecorateOff, f.Range == 1);

  InitSpinControl(dialog, kExpandXSpin, kExpandX, 1, kMaxExpansion, f.ExpandX, firstTime);
  InitSpinControl(dialog, kExpandYSpin, kExpandY, 1, kMaxExpansion, f.ExpandY, firstTime);
  const WORD unit = (WORD)f.Unit;
  const int density = Density(context);
  if (bitmap) {
    // For a bitmap font SizeX already contains the expansion, so 144 dots give a range of 1 to
    // 1728. The field is disabled for such a font and its limits are not tested on OK; the range
    // has to contain the value because the size is later read back from the arrow.
    SetLengthField(dialog, kSizeX, kSizeXSpin, 1, kMaxExpansion * f.SizeX, f.SizeX, unit, firstTime);
    SetLengthField(dialog, kSizeY, kSizeYSpin, 1, kMaxExpansion * f.SizeY, f.SizeY, unit, firstTime);
  } else {
    // The outline limits are kept in dots and converted to the unit on display, so the range
    // follows each change of unit.
    SetLengthField(dialog, kSizeX, kSizeXSpin, ConvertLength(kOutlineMinWidth, kUnitDots, unit, density),
                   ConvertLength(kOutlineMaxWidth, kUnitDots, unit, density), f.SizeX, unit, firstTime);
    SetLengthField(dialog, kSizeY, kSizeYSpin, ConvertLength(kOutlineMinHeight, kUnitDots, unit, density),
                   ConvertLength(kOutlineMaxHeight, kUnitDots, unit, density), f.SizeY, unit, firstTime);
  }

  const bool on = f.Decorate == 1;
  Enable(dialog, kSize, on);
  EnableRange(dialog, kUnitMm, kUnitDot, on);
  for (WORD id : kRotateRadios) Enable(dialog, id, on);
  // Without decoration the font's capabilities no longer matter, so the dependent groups are
  // disabled outright and the rules below are skipped. The radio states set above stay visible.
  if (!on) {
    Enable(dialog, kPitchFixed, false);
    Enable(dialog, kPitchProportional, false);
    EnableRange(dialog, kReverseOn, kBoldOff, false);
    for (WORD id : kOutlineRadios) Enable(dialog, id, false);
    EnableRange(dialog, kExpandX, kExpandYSpin, false);
    EnableRange(dialog, kSizeX, kSizeYSpin, false);
    return;
  }
  // A bitmap font is sized by its expansions and the outline font by width and height, so just one
  // of the two groups can be used at a time.
  EnableRange(dialog, kExpandX, kExpandYSpin, bitmap);
  EnableRange(dialog, kSizeX, kSizeYSpin, !bitmap);
  for (WORD id : kOutlineRadios) Enable(dialog, id, !bitmap);
  if (d.Pitch != 0) {
    Enable(dialog, kPitchFixed, true);
    Enable(dialog, kPitchProportional, true);
  } else {
    // The font has one pitch: shown as fixed, the record keeps its value.
    Check(dialog, kPitchFixed, true);
    Check(dialog, kPitchProportional, false);
    Enable(dialog, kPitchFixed, false);
    Enable(dialog, kPitchProportional, false);
  }
  Enable(dialog, kReverseOn, d.ColorRevolution != 0);
  Enable(dialog, kReverseOff, d.ColorRevolution != 0);
  // Code 5 allows bold up to an expansion of 5 in both directions: 5 x 5 still offers it, 6 x 1
  // does not.
  if (d.Bold == 0) {
    Enable(dialog, kBoldOn, false);
    Enable(dialog, kBoldOff, false);
  } else if (d.Bold == 5) {
    bool small = f.ExpandX <= 5 && f.ExpandY <= 5;
    Enable(dialog, kBoldOn, small);
    Enable(dialog, kBoldOff, small);
  }
  // Code 3 needs an expansion of at least 3 in both directions: 3 x 3 offers smoothing, 3 x 2 does
  // not. The kanji rows have smoothing code 3 and bold code 5, so between 3 x 3 and 5 x 5 both
  // choices are open.
  bool smoothing = d.Smoothing == 1 || (d.Smoothing == 3 && f.ExpandX >= 3 && f.ExpandY >= 3);
  Enable(dialog, kSmoothingOn, smoothing);
  Enable(dialog, kSmoothingOff, smoothing);
}

// The number of decimals depends on the record's unit, so Deco.Unit must still be the unit in
// which the text was written. The result is the whole number kept in SizeX or SizeY.
int16_t ParseDecorationFontSize(HWND dialog, const FontRecord* record, WORD edit) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, edit, text, 32);
  return (int16_t)ParseFixedPoint(text, UnitDecimals((WORD)record->Deco.Unit));
}

void RedrawPreview(HWND dialog) { InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, TRUE); }

// Keeps edit text, arrow position and record field in step for one size field. Gaining focus shows
// the field again, losing it reads the text and writes it back in normal form, and a change is
// either typing or the dialog's own write from OnSizeSpin. Values out of range are accepted here
// and refused by CheckDecorationFontLimits on OK.
void OnDecorationSizeEdit(HWND dialog, UINT notification, WORD edit, WORD spin, FontRecord* record, int16_t* field,
                          SheetContext* context) {
  WCHAR text[kNumberTextLength];
  const WORD unit = (WORD)record->Deco.Unit;
  switch (notification) {
    case EN_SETFOCUS:
      Filling(context, [&] { SetDlgItemTextW(dialog, edit, FormatLength(*field, text, unit)); });
      SendDlgItemMessageW(dialog, spin, UDM_SETPOS, 0, MAKELPARAM(*field, 0));
      PostMessageW(dialog, WM_PAINT, 0, 0);
      break;
    case EN_KILLFOCUS:
      *field = ParseDecorationFontSize(dialog, record, edit);
      Filling(context, [&] { SetDlgItemTextW(dialog, edit, FormatLength(*field, text, unit)); });
      SendDlgItemMessageW(dialog, spin, UDM_SETPOS, 0, MAKELPARAM(*field, 0));
      PostMessageW(dialog, WM_PAINT, 0, 0);
      break;
    case EN_CHANGE:
      // fontFieldTextBySelf tells typing from a text set by OnSizeSpin. Typed text is parsed into
      // the field and moves the arrow along.
      if (!context->fontFieldTextBySelf) {
        *field = ParseDecorationFontSize(dialog, record, edit);
        SendDlgItemMessageW(dialog, spin, UDM_SETPOS, 0, MAKELPARAM(*field, 0));
      } else {
        // The text came from an arrow click, and the arrow itself has not moved yet. Parsing now
        // and setting the position would interfere with that move, so the pair of controls is
        // noted and a posted WM_PAINT lets OnPaint read the final position afterwards.
        context->fontSpinRefreshPending = TRUE;
        context->fontPendingSpin = spin;
        context->fontPendingEdit = edit;
        PostMessageW(dialog, WM_PAINT, 0, 0);
      }
      break;
    default:
      break;
  }
}

// Scratch defaults of the row chosen in the resident-font list.
FontRecord CurrentDefaults(HWND dialog, SheetContext* context) {
  FontRecord scratch = {};
  LoadResidentFontDefaults(context, &scratch, SelectedRow(dialog));
  return scratch;
}

// Shows the record again after the font, size, expansion, decoration or serial choice changed. The
// scratch record must hold the defaults of the row now selected, or the wrong controls would be
// enabled.
void RefreshAfterSizeChange(HWND dialog, SheetContext* context, const FontRecord& scratch) {
  Filling(context, [&] {
    UpdateDecorationFontControls(context, dialog, &context->editFont, &scratch, SelectedSizeClass(dialog), false);
    // Comes second because the call before it sets the ranges; the other way round, a position
    // could be cut to the old range.
    ShowDecorationFontSize(dialog, &context->editFont);
  });
  RedrawPreview(dialog);
}

// Tests the fields one after another and stops at the first one out of range, after showing its
// message and moving the focus there. A bitmap font is tested by its expansions, the outline font
// by its sizes. The serial fields are tested for both, even with serial numbering off.
bool CheckDecorationFontLimits(HWND dialog, SheetContext* context, WORD unit, bool bitmap) {
  struct Limit {
    WORD edit;
    UINT below;
    UINT above;
    bool inUnit;
  };
  const Limit outline[] = {{kSizeX, 2250, 2251, true}, {kSizeY, 2252, 2253, true}};
  const Limit expansions[] = {{kExpandX, 2246, 2247, false}, {kExpandY, 2248, 2249, false}};
  const Limit serial[] = {{kPrintNum, 2254, 2255, false},
                          {kIncrement, 2256, 2257, false},
                          {kActiveDigits, 2258, 2259, false},
                          {kIgnoredDigits, 2260, 2261, false}};
  auto test = [&](const Limit& l) {
    WORD fieldUnit = l.inUnit ? unit : kUnitPlain;
    int which = CheckNumberFieldRange(dialog, kDialogId, l.edit, fieldUnit);
    if (which == 0) return true;
    int low = 0, high = 0;
    // The limits for the message are read from the arrow, so they match the range set by
    // UpdateDecorationFontControls, already in the unit on display.
    SendDlgItemMessageW(dialog, GetNumberFieldSpin(kDialogId, l.edit), UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
    ShowRangeError(dialog, which, l.edit, l.below, l.above, low, high, fieldUnit);
    SetFocus(GetDlgItem(dialog, l.edit));
    return false;
  };
  // Both arrays must have the same length. Only then does the conditional yield an array that the
  // loop can walk; with different lengths it would decay to a pointer and not compile.
  for (const Limit& l : bitmap ? expansions : outline) {
    if (!test(l)) return false;
  }
  for (const Limit& l : serial) {
    if (!test(l)) return false;
  }
  return true;
}

// The 32-bit query returns the whole signed position, so a negative increment such as -9999
// arrives intact. The error flag is not evaluated; range errors are expected to have been caught
// by CheckDecorationFontLimits.
int16_t SpinPosition(HWND dialog, WORD spin) {
  BOOL failed = FALSE;
  return (int16_t)SendDlgItemMessageW(dialog, spin, UDM_GETPOS32, 0, (LPARAM)&failed);
}

// Rebuilds the record from the controls and is meant to run after the name and range checks of
// OnOk, since it checks nothing itself. Size is not written here: the record keeps the flag last
// set by ApplyResidentFontSizes.
void StoreDecorationFontFields(HWND dialog, SheetContext* context, FontRecord* record) {
  DecorationFontFields& f = record->Deco;
  WCHAR name[kNameCharacters + 1] = {};
  GetDlgItemTextW(dialog, kName, name, kNameCharacters + 1);
  // The name is kept twice, as the record's name and as the font's name. Both fields are cleared
  // first so that no rest of a longer earlier name remains behind the terminator.
  memset(record->RecordName, 0, sizeof record->RecordName);
  memset(f.DecoFontName, 0, sizeof f.DecoFontName);
  WideCopy(record->RecordName, 32, name);
  WideCopy(f.DecoFontName, 32, name);
  record->Kind = kFontKindDecoration;
  memset(f.ResiFontName, 0, sizeof f.ResiFontName);
  GetResidentFontName(SelectedRow(dialog), f.ResiFontName);
  f.Decorate = Checked(dialog, kDecorateOn) ? 1 : 0;
  f.Unit = Checked(dialog, kUnitMm)     ? (int16_t)kUnitTenthMm
           : Checked(dialog, kUnitInch) ? (int16_t)kUnitThousandthInch
                                        : (int16_t)kUnitDots;
  f.Pitch = Checked(dialog, kPitchFixed) ? 1 : 2;
  f.Rotate = Checked(dialog, kRotate0) ? 0 : Checked(dialog, kRotate90) ? 90 : Checked(dialog, kRotate180) ? 180 : 270;
  f.ColorRevolution = Checked(dialog, kReverseOn) ? 1 : 0;
  f.Smoothing = Checked(dialog, kSmoothingOn) ? 1 : 0;
  f.Bold = Checked(dialog, kBoldOn) ? 1 : 0;
  f.Range = Checked(dialog, kSerialOn) ? 1 : 0;
  f.Mode = Checked(dialog, kModeDec) ? 0 : 1;
  // Style 9 is the fallback, which is why the loop tests just 0 to 8: if none of those is checked,
  // 9 stays.
  f.OutlineStyle = 9;
  for (int i = 0; i < 9; ++i) {
    if (Checked(dialog, kOutlineRadios[i])) {
      f.OutlineStyle = (int16_t)i;
      break;
    }
  }
  f.SizeX = SpinPosition(dialog, kSizeXSpin);
  f.SizeY = SpinPosition(dialog, kSizeYSpin);
  f.ExpandX = SpinPosition(dialog, kExpandXSpin);
  f.ExpandY = SpinPosition(dialog, kExpandYSpin);
  f.PrintNum = SpinPosition(dialog, kPrintNumSpin);
  f.Incriment = SpinPosition(dialog, kIncrementSpin);
  f.ActivateData = SpinPosition(dialog, kActiveDigitsSpin);
  f.NegativeData = SpinPosition(dialog, kIgnoredDigitsSpin);
}

// Not part of UpdateDecorationFontControls, so it has to be called separately wherever Range is
// set or changed.
void EnableSerialDetails(HWND dialog, bool on) {
  Enable(dialog, kModeHex, on);
  Enable(dialog, kModeDec, on);
  EnableRange(dialog, kPrintNum, kIgnoredDigitsSpin, on);
}

// Draws the letters i and j at the size now in the edit fields, read together with the unit radios
// and converted to dots, one dot to a pixel. The first font has just a height and is measured to
// learn its natural width; the second is created with the width scaled to the requested
// proportion.
void DrawDecorationFontPreview(HWND dialog, SheetContext* context) {
  HWND control = GetDlgItem(dialog, kPreview);
  if (control == nullptr) return;
  HDC dc = GetDC(control);
  if (dc == nullptr) return;
  RECT client = {};
  GetClientRect(control, &client);
  int oldMode = SetMapMode(dc, MM_TEXT);
  WORD unit = Checked(dialog, kUnitMm) ? kUnitTenthMm : Checked(dialog, kUnitInch) ? kUnitThousandthInch : kUnitDots;
  const int density = Density(context);
  int w = ConvertLength((SHORT)GetNumberFieldValue(dialog, kDialogId, kSizeX, unit), unit, kUnitDots, density);
  int h = ConvertLength((SHORT)GetNumberFieldValue(dialog, kDialogId, kSizeY, unit), unit, kUnitDots, density);
  const WCHAR* face = WSTR("ＭＳ ゴシック");
  HFONT fontA = CreateFontW(h, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, face);
  HGDIOBJ oldFont = SelectObject(dc, fontA);
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  // Scales the average width by width over height, multiplying first to keep precision. With an
  // average of 25 at height 50 and a requested width of 27 this gives 25 * 27 / 50 = 13. Height 0
  // would divide by zero, and a width of 0 would make CreateFontW choose its own, so the result is
  // at least 1.
  int a = h == 0 ? 1 : tm.tmAveCharWidth * w / h;
  if (a < 1) a = 1;
  HFONT fontB = CreateFontW(h, a, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, face);
  SelectObject(dc, fontB);
  SIZE extent = {};
  GetTextExtentPoint32W(dc, WSTR("ij"), 2, &extent);
  int clientHeight = client.bottom - client.top;
  int y = clientHeight > extent.cy ? (clientHeight - extent.cy) / 2 : 0;
  int x0 = (client.right > extent.cx ? client.right : extent.cx) / 2;
  SetBkColor(dc, RGB(20, 20, 20));
  SetTextColor(dc, RGB(255, 255, 0));
  SIZE wi = {}, wj = {};
  GetTextExtentPoint32W(dc, WSTR("i"), 1, &wi);
  GetTextExtentPoint32W(dc, WSTR("j"), 1, &wj);
  // Positions are relative to the middle line x0: with fixed pitch the cell of i ends there and
  // the cell of j begins there.
  int xi = -wi.cx;
  int xj = 0;
  if (Checked(dialog, kPitchProportional)) {
    // The letters stay in the fixed font; the proportional one is created just to measure its
    // narrower cells, and each letter is centred in such a cell. With fixed cells 20 wide and
    // proportional ones 8 wide, i starts at 10 - 4 - 20 = -14 and j at 4 - 10 = -6, so their
    // centres lie 8 apart instead of 20.
    TEXTMETRICW tb = {};
    GetTextMetricsW(dc, &tb);
    HFONT proportional = CreateFontW(tb.tmHeight, tb.tmAveCharWidth, 0, 0, tb.tmWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                     0, VARIABLE_PITCH, WSTR("ＭＳ Ｐゴシック"));
    SelectObject(dc, proportional);
    SIZE pi = {}, pj = {};
    GetTextExtentPoint32W(dc, WSTR("i"), 1, &pi);
    GetTextExtentPoint32W(dc, WSTR("j"), 1, &pj);
    // A font must not be deleted while it is selected into a device context, so the drawing font
    // goes back in first.
    SelectObject(dc, fontB);
    DeleteObject(proportional);
    xi = wi.cx / 2 - pi.cx / 2 - wi.cx;
    xj = pj.cx / 2 - wj.cx / 2;
  }
  // This call also fills the whole control with the background colour, so it has to come before
  // the second letter.
  ExtTextOutW(dc, x0 + xi, y, ETO_OPAQUE | ETO_CLIPPED, &client, WSTR("i"), 1, nullptr);
  // With proportional pitch the cells of the two letters overlap; an opaque background for j would
  // cut into i.
  int oldBack = SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, x0 + xj, y, ETO_CLIPPED, &client, WSTR("j"), 1, nullptr);
  SetBkMode(dc, oldBack);
  SelectObject(dc, oldFont);
  SetMapMode(dc, oldMode);
  DeleteObject(fontA);
  DeleteObject(fontB);
  ReleaseDC(control, dc);
}

// Prepares the dialog in a fixed order: context and help, combo entries, the record to edit, then
// the controls. pageInitialising stays set throughout the filling, so the notices raised by it do
// not write back into the record.
void InitDialog(HWND dialog, SheetContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)context);
  ShowString(dialog, kHelpLineControl, kStringNoFocus);
  context->helpRows = FindHelpTable(kDialogId);
  context->pageInitialising = TRUE;
  for (int i = 0; i < kResidentFontRows; ++i) {
    SendDlgItemMessageW(dialog, kResidentFont, CB_INSERTSTRING, (WPARAM)i, (LPARAM)kResidentFonts[i].name);
  }
  SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, kNameCharacters, 0);
  FontRecord& edit = context->editFont;
  FontRecord scratch = {};
  int sizeClass = 0;
  const int density = Density(context);
  // The record in editFont is used when a font is being changed, or when a new font starts from an
  // existing one as its model. Otherwise the record is built from row 0.
  bool fromRecord =
      context->fontEditMode == kFontEditChange ||
      (context->fontEditMode == kFontEditNew && context->decoFontReference != 0 && context->decorationFontCount > 0);
  UINT title = context->fontEditMode == kFontEditChange ? kTitleChange : kTitleNew;
  if (fromRecord) {
    // A resident font the table does not know is shown as the first row.
    int row = FindResidentFontIndex(&edit, kResidentFontRows);
    if (row < 0) row = 0;
    LoadResidentFontDefaults(context, &scratch, row);
    SendDlgItemMessageW(dialog, kResidentFont, CB_SETCURSEL, (WPARAM)row, 0);
    FillKanjiSizeCombo(dialog, scratch.Deco.Size);
    sizeClass = GetResidentFontSizeClass(&edit, &scratch);
    SendDlgItemMessageW(dialog, kSize, CB_SETCURSEL, (WPARAM)sizeClass, 0);
    if (context->fontEditMode == kFontEditChange) {
      // A bitmap font's size follows from its cell and expansions and is computed afresh. The
      // outline font's size is a free choice of the user, so the stored values are left alone.
      if (IsBitmapFont(scratch)) ApplyResidentFontSizes(&edit, &scratch, sizeClass, density);
    } else {
      // A new font takes the settings of its model but not the name, which has to be unique.
      memset(edit.RecordName, 0, sizeof edit.RecordName);
      memset(edit.Deco.DecoFontName, 0, sizeof edit.Deco.DecoFontName);
    }
  } else {
    LoadResidentFontDefaults(context, &scratch, 0);
    InitDecorationFontRecord(&edit, &scratch, true, density);
    // InitDecorationFontRecord leaves Range untouched, so serial numbering is switched off here
    // for a fresh font.
    edit.Deco.Range = 0;
    SendDlgItemMessageW(dialog, kResidentFont, CB_SETCURSEL, 0, 0);
    FillKanjiSizeCombo(dialog, scratch.Deco.Size);
    SendDlgItemMessageW(dialog, kSize, CB_SETCURSEL, 0, 0);
    ApplyResidentFontSizes(&edit, &scratch, 0, density);
  }
  WCHAR text[128] = {};
  LoadMessageText(text, title, 128);
  SetWindowTextW(dialog, text);
  UpdateDecorationFontControls(context, dialog, &edit, &scratch, sizeClass, true);
  InitSpinControl(dialog, kPrintNumSpin, kPrintNum, 1, 9999, edit.Deco.PrintNum, true);
  // The increment may be negative, which is why its text limit below is 5 characters, enough for
  // "-9999", while the number of copies before it needs 4.
  InitSpinControl(dialog, kIncrementSpin, kIncrement, -9999, 9999, edit.Deco.Incriment, true);
  InitSpinControl(dialog, kActiveDigitsSpin, kActiveDigits, 1, 99, edit.Deco.ActivateData, true);
  InitSpinControl(dialog, kIgnoredDigitsSpin, kIgnoredDigits, 0, 99, edit.Deco.NegativeData, true);
  SendDlgItemMessageW(dialog, kPrintNum, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageW(dialog, kIncrement, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessageW(dialog, kActiveDigits, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessageW(dialog, kIgnoredDigits, EM_LIMITTEXT, 2, 0);
  EnableSerialDetails(dialog, edit.Deco.Range == 1);
  ShowDecorationFontSize(dialog, &edit);
  context->pageInitialising = FALSE;
  // The context outlives the dialog, and the filling above may have touched these flags, so both
  // start cleared: a leftover pending refresh would make the first paint overwrite a size field.
  context->fontFieldTextBySelf = FALSE;
  context->fontSpinRefreshPending = FALSE;
}

// Maps a radio to the first id of its group, which serves as the group's key; 0 means it belongs
// to neither the rotation nor the outline group.
WORD RadioValueGroup(WORD id) {
  for (WORD r : kRotateRadios) {
    if (r == id) return kRotate0;
  }
  for (WORD r : kOutlineRadios) {
    if (r == id) return kOutlineRadios[0];
  }
  return 0;
}

// Handles the control notices. Edits and choices go into context->editFont at once, before OK is
// pressed. Groups with follow-up work are handled in the switch; the plain radios are left to the
// tests after it.
void OnCommand(HWND dialog, SheetContext* context, WORD id, WORD code) {
  FontRecord& edit = context->editFont;
  DecorationFontFields& f = edit.Deco;
  const int density = Density(context);
  ShowHelpLine(dialog, context->helpRows, id, (WORD)f.Unit, density);
  const bool filling = context->pageInitialising != FALSE;
  switch (id) {
    case kName:
      if (code == EN_UPDATE && !filling) {
        WCHAR name[kNameCharacters + 1] = {};
        GetDlgItemTextW(dialog, kName, name, kNameCharacters + 1);
        memset(f.DecoFontName, 0, sizeof f.DecoFontName);
        WideCopy(f.DecoFontName, 32, name);
      }
      return;
    case kResidentFont:
      if (code == CBN_SELCHANGE) {
        FontRecord scratch = CurrentDefaults(dialog, context);
        // A new resident font resets size, unit, pitch and style to its defaults. Passing false
        // keeps the serial settings the user has already entered.
        InitDecorationFontRecord(&edit, &scratch, false, density);
        Filling(context, [&] {
          FillKanjiSizeCombo(dialog, scratch.Deco.Size);
          SendDlgItemMessageW(dialog, kSize, CB_SETCURSEL, 0, 0);
        });
        RefreshAfterSizeChange(dialog, context, scratch);
      }
      return;
    case kSize:
      if (code == CBN_SELCHANGE) {
        FontRecord scratch = CurrentDefaults(dialog, context);
        ApplyResidentFontSizes(&edit, &scratch, SelectedSizeClass(dialog), density);
        RefreshAfterSizeChange(dialog, context, scratch);
      }
      return;
    case kExpandX:
    case kExpandY:
      if (code == EN_UPDATE && !filling) {
        WCHAR text[16] = {};
        GetDlgItemTextW(dialog, id, text, 16);
        (id == kExpandX ? f.ExpandX : f.ExpandY) = (int16_t)WideToInt(text);
        // The size of a bitmap font is the cell times the expansion, so typing 3 for a 48 x 48
        // font turns that side into 144 dots. The refresh rewrites the field being typed in;
        // Filling keeps that from coming back here as another update.
        FontRecord scratch = CurrentDefaults(dialog, context);
        ApplyResidentFontSizes(&edit, &scratch, SelectedSizeClass(dialog), density);
        RefreshAfterSizeChange(dialog, context, scratch);
      }
      return;
    case kSizeX:
    case kSizeY:
      if (!filling) {
        OnDecorationSizeEdit(dialog, code, id, id == kSizeX ? kSizeXSpin : kSizeYSpin, &edit,
                             id == kSizeX ? &f.SizeX : &f.SizeY, context);
        RedrawPreview(dialog);
      }
      return;
    case kUnitMm:
    case kUnitInch:
    case kUnitDot: {
      if (code != BN_CLICKED) return;
      int16_t unit = Checked(dialog, kUnitMm)     ? (int16_t)kUnitTenthMm
                     : Checked(dialog, kUnitInch) ? (int16_t)kUnitThousandthInch
                                                  : (int16_t)kUnitDots;
      if (unit == f.Unit) return;
      WORD old = (WORD)f.Unit;
      // The conversion needs the old unit, so it runs before Unit is overwritten, and the ranges
      // and texts are rebuilt after that.
      ConvertDecorationFontUnit(&edit, old, unit, density);
      f.Unit = unit;
      FontRecord scratch = CurrentDefaults(dialog, context);
      Filling(context, [&] {
        UpdateDecorationFontControls(context, dialog, &edit, &scratch, SelectedSizeClass(dialog), false);
        ShowDecorationFontSize(dialog, &edit);
      });
      return;
    }
    case kPitchFixed:
    case kPitchProportional:
      if (code == BN_CLICKED) {
        f.Pitch = Checked(dialog, kPitchFixed) ? 1 : 2;
        RedrawPreview(dialog);
      }
      return;
    case kDecorateOn:
    case kDecorateOff:
      if (code != BN_CLICKED) return;
      // Switching decoration off is accepted only while serial numbering is on. Otherwise the
      // record keeps 1, and the refresh below puts the radios back to match it.
      if (Checked(dialog, kDecorateOn)) {
        f.Decorate = 1;
      } else if (f.Range == 1) {
        f.Decorate = 0;
      }
      {
        FontRecord scratch = CurrentDefaults(dialog, context);
        RefreshAfterSizeChange(dialog, context, scratch);
      }
      return;
    case kSerialOn:
    case kSerialOff:
      if (code != BN_CLICKED) return;
      // The counterpart of the decoration rule: serial numbering can be switched off only while
      // decoration is on, so a record edited here keeps at least one of the two.
      if (Checked(dialog, kSerialOn)) {
        f.Range = 1;
      } else if (f.Decorate == 1) {
        f.Range = 0;
      }
      {
        FontRecord scratch = CurrentDefaults(dialog, context);
        RefreshAfterSizeChange(dialog, context, scratch);
        EnableSerialDetails(dialog, f.Range == 1);
      }
      return;
    case kPrintNum:
    case kIncrement:
    case kActiveDigits:
    case kIgnoredDigits:
      // Just the text is checked while typing; the numbers reach the record through the arrow
      // positions when OK is pressed.
      if (code == EN_UPDATE && !filling) ValidateIntegerFieldText(dialog, kDialogId, id);
      return;
    default:
      break;
  }
  if (code != BN_CLICKED) return;
  if (RadioValueGroup(id) == kRotate0) {
    for (int i = 0; i < 4; ++i) {
      if (Checked(dialog, kRotateRadios[i])) f.Rotate = kRotations[i];
    }
  } else if (RadioValueGroup(id) == kOutlineRadios[0]) {
    for (int i = 0; i < 10; ++i) {
      if (Checked(dialog, kOutlineRadios[i])) f.OutlineStyle = (int16_t)i;
    }
  } else if (id == kReverseOn || id == kReverseOff) {
    f.ColorRevolution = Checked(dialog, kReverseOn) ? 1 : 0;
  } else if (id == kSmoothingOn || id == kSmoothingOff) {
    f.Smoothing = Checked(dialog, kSmoothingOn) ? 1 : 0;
  } else if (id == kBoldOn || id == kBoldOff) {
    f.Bold = Checked(dialog, kBoldOn) ? 1 : 0;
  } else if (id == kModeHex || id == kModeDec) {
    f.Mode = Checked(dialog, kModeHex) ? 1 : 0;
  }
}

// Closes the dialog only after the name and the ranges have passed; until then a failure leaves it
// open with the focus on the field concerned. The controls are stored last, so a refused OK does
// not run the store.
void OnOk(HWND dialog, SheetContext* context) {
  WCHAR name[kNameCharacters + 1] = {};
  GetDlgItemTextW(dialog, kName, name, kNameCharacters + 1);
  // When a font is changed, its own entry is left out of the search for duplicates, or keeping the
  // name would be refused. For a new font -1 matches no entry.
  int own = context->fontEditMode == kFontEditChange ? context->fontEditIndex : -1;
  if (!ValidateFontName(dialog, context, name, own, false)) {
    SetFocus(GetDlgItem(dialog, kName));
    return;
  }
  FontRecord scratch = CurrentDefaults(dialog, context);
  if (!CheckDecorationFontLimits(dialog, context, (WORD)context->editFont.Deco.Unit, IsBitmapFont(scratch))) return;
  StoreDecorationFontFields(dialog, context, &context->editFont);
  EndDialog(dialog, IDOK);
}

// Up-down arrows of the size fields: the value follows the arrow, also at the
// ends of the range, through the refresh at the next paint.
bool OnSizeSpin(HWND dialog, SheetContext* context, const NMUPDOWN* nm) {
  WORD spin = (WORD)nm->hdr.idFrom;
  if (spin != kSizeXSpin && spin != kSizeYSpin) return false;
  int16_t& field = spin == kSizeXSpin ? context->editFont.Deco.SizeX : context->editFont.Deco.SizeY;
  // The notice arrives before the control moves, with the old position and the step: 100 and 1
  // give 101. At the upper end of 550 dots this gives 551 for a moment, until OnPaint reads the
  // position the arrow really took.
  field = (int16_t)(nm->iPos + nm->iDelta);
  WCHAR text[kNumberTextLength];
  // SetDlgItemTextW raises EN_CHANGE before it returns. The flag sends that notice to the branch
  // that schedules the refresh, and must be cleared straight afterwards so that typing is parsed
  // again.
  context->fontFieldTextBySelf = TRUE;
  SetDlgItemTextW(dialog, spin == kSizeXSpin ? kSizeX : kSizeY,
                  FormatLength(field, text, (WORD)context->editFont.Deco.Unit));
  context->fontFieldTextBySelf = FALSE;
  return true;
}

// Second half of an arrow click: by now the arrow has moved, so its position replaces the
// provisional value in the record and the text. Paints without a pending refresh change nothing.
void OnPaint(HWND dialog, SheetContext* context) {
  if (!context->fontSpinRefreshPending) return;
  int16_t& field = context->fontPendingSpin == kSizeXSpin ? context->editFont.Deco.SizeX : context->editFont.Deco.SizeY;
  field = SpinPosition(dialog, (WORD)context->fontPendingSpin);
  WCHAR text[kNumberTextLength];
  // The write has to be hidden from OnCommand, or its change notice would reach
  // OnDecorationSizeEdit again.
  Filling(context, [&] {
    SetDlgItemTextW(dialog, (int)context->fontPendingEdit,
                    FormatLength(field, text, (WORD)context->editFont.Deco.Unit));
  });
  context->fontSpinRefreshPending = FALSE;
  RedrawPreview(dialog);
}

const WCHAR kReservedPrefix[] = WSTR("KOVA ");

struct FamilySearch {
  const WCHAR* name;
  bool found;
};

// Returning 0 ends the enumeration at the first match, 1 asks for the next family.
int CALLBACK MatchFamily(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lParam) {
  auto* search = (FamilySearch*)lParam;
  if (WideCompare(lf->lfFaceName, search->name) == 0) {
    search->found = true;
    return 0;
  }
  return 1;
}

bool IsInstalledFamily(HWND dialog, const WCHAR* name) {
  // A null family name makes GDI report one font of each installed family, which is enough to
  // compare names.
  FamilySearch search = {name, false};
  HDC dc = GetDC(dialog);
  EnumFontFamiliesW(dc, nullptr, MatchFamily, (LPARAM)&search);
  if (dc != nullptr) ReleaseDC(dialog, dc);
  return search.found;
}

}  // namespace

int CountResidentFonts() { return kResidentFontRows; }

// The buffer must have room for 32 characters. A row outside the table yields an empty string and
// false.
bool GetResidentFontName(int row, WCHAR* buffer) {
  if (buffer == nullptr) return false;
  if (row < 0 || row >= kResidentFontRows) {
    buffer[0] = 0;
    return false;
  }
  WideCopy(buffer, kNameCharacters + 1, kResidentFonts[row].name);
  return true;
}

// Finds the table row by the stored name. A result of -1 means that no row matches, and the caller
// picks the fallback: InitDialog takes row 0.
int FindResidentFontIndex(const FontRecord* record, int rowCount) {
  if (record == nullptr) return -1;
  if (rowCount > kResidentFontRows) rowCount = kResidentFontRows;
  // One character longer than the field and zeroed, so a stored name that fills all 32 characters
  // still ends in a terminator.
  WCHAR name[33] = {};
  memcpy(name, record->Deco.ResiFontName, sizeof record->Deco.ResiFontName);
  for (int row = 0; row < rowCount; ++row) {
    if (WideCompare(name, kResidentFonts[row].name) == 0) return row;
  }
  return -1;
}

// Replaces just the Deco part, with the capability codes described at ResidentFontDefaults. A row
// outside the table gives the defaults of row 0.
void LoadResidentFontDefaults(SheetContext* context, FontRecord* record, int row) {
  if (row < 0 || row >= kResidentFontRows) row = 0;
  record->Deco = ResidentFontDefaults(row);
}

// Turns the stored size flag back into a combo position: 256 gives 2. Fonts with a single size,
// and flags that are not kanji sizes, give 0.
int GetResidentFontSizeClass(const FontRecord* record, const FontRecord* defaults) {
  if (defaults->Deco.Size != kKanjiSizes) return 0;
  for (int i = 0; i < (int)std::size(kKanjiClassFlags); ++i) {
    if (record->Deco.Size == kKanjiClassFlags[i]) return i;
  }
  return 0;
}

// Sets the size flag and computes the size as cell times expansion, then converts it to the
// record's unit. Kanji class 2 with expansion 3 gives 24 * 3 = 72 dots, which at 300 dots per inch
// is stored as 61 tenths of a millimetre. A flag without a table entry leaves the record as it
// was.
void ApplyResidentFontSizes(FontRecord* record, const FontRecord* defaults, int sizeClass, int density) {
  int16_t flag = defaults->Deco.Size;
  if (flag == kKanjiSizes) {
    if (sizeClass < 0 || sizeClass >= (int)std::size(kKanjiClassFlags)) sizeClass = 0;
    flag = kKanjiClassFlags[sizeClass];
  }
  const SizeFlag* size = FindSizeFlag(flag);
  if (size == nullptr) return;
  DecorationFontFields& f = record->Deco;
  f.Size = flag;
  // The outline font has no expansions: its cell is its smallest size.
  int16_t ex = flag == kOutlineSize && f.ExpandX < 1 ? 1 : f.ExpandX;
  int16_t ey = flag == kOutlineSize && f.ExpandY < 1 ? 1 : f.ExpandY;
  f.SizeX = (int16_t)(ex * size->width);
  f.SizeY = (int16_t)(ey * size->height);
  // The products above are in dots whatever unit the record has, so the conversion always starts
  // from dots.
  ConvertDecorationFontUnit(record, kUnitDots, f.Unit, density);
}

// Resets a record to a resident font. The font's own name and Range are not touched, and the
// serial settings are replaced only when keepSerialDefaults is true.
void InitDecorationFontRecord(FontRecord* record, const FontRecord* defaults, bool keepSerialDefaults, int density) {
  DecorationFontFields& f = record->Deco;
  const DecorationFontFields& d = defaults->Deco;
  memset(f.ResiFontName, 0, sizeof f.ResiFontName);
  WideCopy(f.ResiFontName, kNameCharacters + 1, d.ResiFontName);
  f.Decorate = 1;
  // The lasting result of this call is the size flag, set to the first size the font offers. The
  // dimensions it computes from the old expansions and unit are replaced below.
  ApplyResidentFontSizes(record, defaults, 0, density);
  // Pitch, reverse, smoothing, bold and outline style get plain starting values, because the same
  // fields in defaults hold capability codes and must not be copied.
  f.Pitch = 1;
  f.ColorRevolution = 0;
  f.Smoothing = 0;
  f.Bold = 0;
  f.OutlineStyle = 0;
  // The default sizes are in dots, so the unit has to be set to dots along with them.
  f.Unit = (int16_t)kUnitDots;
  f.SizeX = d.SizeX;
  f.SizeY = d.SizeY;
  f.ExpandX = d.ExpandX;
  f.ExpandY = d.ExpandY;
  f.Rotate = d.Rotate;
  if (keepSerialDefaults) {
    f.Mode = d.Mode;
    f.PrintNum = d.PrintNum;
    f.Incriment = d.Incriment;
    f.ActivateData = d.ActivateData;
    f.NegativeData = d.NegativeData;
  }
}

// Converts both sizes; d is the density in dots per inch, with 254 tenths of a millimetre or 1000
// thousandths to the inch. Adding half the divisor rounds positive values to the nearest. Going
// there and back can lose a dot: at 600 dots per inch 27 dots become 11 tenths, and those become
// 26 dots. A density of 0 or less leaves the sizes unchanged, which also keeps the divisions by d
// valid.
void ConvertDecorationFontUnit(FontRecord* record, int from, int to, int d) {
  if (from == to || d <= 0) return;
  auto convert = [&](int v) -> int16_t {
    if (from == kUnitTenthMm && to == kUnitThousandthInch) return (int16_t)((v * 1000 + 127) / 254);
    if (from == kUnitTenthMm && to == kUnitDots) return (int16_t)((v * d + 127) / 254);
    if (from == kUnitThousandthInch && to == kUnitTenthMm) return (int16_t)((v * 254 + 500) / 1000);
    if (from == kUnitThousandthInch && to == kUnitDots) {
      // Inches and dots are converted by way of tenths of a millimetre, in both directions, so the
      // value is rounded twice.
      int m = (int16_t)((v * 254 + 500) / 1000);
      return (int16_t)((m * d + 127) / 254);
    }
    if (from == kUnitDots && to == kUnitTenthMm) return (int16_t)((v * 254 + d / 2) / d);
    if (from == kUnitDots && to == kUnitThousandthInch) {
      int m = (int16_t)((v * 254 + d / 2) / d);
      return (int16_t)((m * 1000 + 127) / 254);
    }
    return (int16_t)v;
  };
  record->Deco.SizeX = convert(record->Deco.SizeX);
  record->Deco.SizeY = convert(record->Deco.SizeY);
}

// Returns true when the name is free and false when another decoration font has it. The entry at
// skipIndex is not compared; -1 compares the whole list, and a missing list counts as free.
bool IsDecorationFontNameUsed(HWND dialog, const SheetContext* context, const WCHAR* name, int skipIndex) {
  for (int i = 0; context->decorationFonts != nullptr && i < context->decorationFontCount; ++i) {
    if (i == skipIndex) continue;
    WCHAR stored[33] = {};
    memcpy(stored, context->decorationFonts[i].Deco.DecoFontName, 32 * sizeof(WCHAR));
    if (WideCompare(stored, name) == 0) return false;
  }
  return true;
}

// The same test for the barcode fonts, with the same sense of the result: true means that the name
// is free.
bool IsBarcodeFontNameUsed(HWND dialog, const SheetContext* context, const WCHAR* name, int skipIndex) {
  for (int i = 0; context->barcodeFonts != nullptr && i < context->barcodeFontCount; ++i) {
    if (i == skipIndex) continue;
    WCHAR stored[33] = {};
    memcpy(stored, context->barcodeFonts[i].Bar.BarFontName, 32 * sizeof(WCHAR));
    if (WideCompare(stored, name) == 0) return false;
  }
  return true;
}

// Accepts or refuses a name for either font dialog, with a message for the first rule broken.
// Names must be unique across both font lists, but ownIndex counts in the list of the calling
// dialog only, so the other list is searched with -1.
bool ValidateFontName(HWND dialog, SheetContext* context, const WCHAR* name, int ownIndex, bool barcodeDialog) {
  auto refuse = [&](UINT message) {
    ShowMessageById(dialog, message, MB_ICONEXCLAMATION);
    return false;
  };
  if (!HasVisibleText(name)) return refuse(kStringNoName);
  // The names formed from the reserved prefix and a resident font's name are refused in both
  // dialogs.
  for (int row = 0; row < kResidentFontRows; ++row) {
    WCHAR reserved[64] = {};
    WideCopy(reserved, 64, kReservedPrefix);
    WideAppend(reserved, 64, kResidentFonts[row].name);
    if (WideCompare(name, reserved) == 0) return refuse(kStringReservedName);
  }
  if (!barcodeDialog && IsInstalledFamily(dialog, name)) return refuse(kStringReservedName);
  if (!IsDecorationFontNameUsed(dialog, context, name, barcodeDialog ? -1 : ownIndex)) return refuse(kStringNameTaken);
  int length = (int)WideLength(name);
  // Tested before the bytes are counted, because the conversion would replace a character missing
  // from the code page and still return a length.
  if (!IsCp932Encodable(name, length)) return refuse(kStringBadCharacter);
  // With no output buffer the call just returns the byte count, without a terminator since the
  // length is given. Fifteen full-width characters take 30 bytes and pass; sixteen take 32 and are
  // refused, although the field could hold 31 characters.
  int bytes = WideCharToMultiByte(932, 0, name, length, nullptr, 0, nullptr, nullptr);
  if (bytes >= kCp932NameBytes) return refuse(kStringNameTooLong);
  if (!IsBarcodeFontNameUsed(dialog, context, name, barcodeDialog ? ownIndex : -1)) return refuse(kStringNameTaken);
  return true;
}

// Dispatches the dialog's messages. An unusable context closes the dialog as cancelled before any
// control is filled.
INT_PTR CALLBACK DecorationFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* context = (SheetContext*)lParam;
    if (!IsValidSheetContext(context)) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    InitDialog(dialog, context);
    return TRUE;
  }
  // Windows sends some messages before WM_INITDIALOG, when no context has been stored yet; they
  // get the default handling.
  SheetContext* context = SheetDialogContext(dialog);
  if (context == nullptr) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        OnOk(dialog, context);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      } else {
        OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam));
      }
      return TRUE;
    case WM_NOTIFY:
      // The arrow still moves: the refresh at the next paint follows it.
      if (((const NMHDR*)lParam)->code == UDN_DELTAPOS) OnSizeSpin(dialog, context, (const NMUPDOWN*)lParam);
      return FALSE;
    case WM_PAINT:
      OnPaint(dialog, context);
      // FALSE leaves the painting itself to the default handling, which also validates the window;
      // otherwise WM_PAINT would keep coming.
      return FALSE;
    case WM_DRAWITEM:
      if (wParam == kPreview) {
        DrawDecorationFontPreview(dialog, context);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}
