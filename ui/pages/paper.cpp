// The paper page: the label, its orientation, flip and offsets, and the list
// of registered papers that dialog 114 adds to and edits.
#include "ui/pages/paper.h"

#include "platform/comctl.h"
#include "platform/drawing.h"
#include "settings/devmode.h"
#include "settings/papers.h"
#include "settings/printer_data.h"
#include "settings/tables.h"
#include "settings/text.h"
#include "ui/caps/tables.h"
#include "ui/dialogs/paper_preview.h"
#include "ui/dialogs/paper_registration.h"
#include "ui/fields/number_fields.h"
#include "ui/services/controls.h"
#include "ui/services/help_line.h"
#include "ui/services/messages.h"
#include "ui/sheet/control_table.h"
#include "ui/sheet/pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Lets the user choose a label paper, turn it and shift it by small offsets, with a preview drawn
// from a copy of the selected paper in the context. kPaperControls links most controls to the
// working settings: it fills them when the page is shown and is read back through ReadPaperPage.
// Orientation, flip, paper and print action are also stored at once on a click or selection,
// because the preview and the dialogs depend on them, while an offset edit only announces a
// change. Registered papers are added, edited and deleted here, after which the combo is rebuilt
// and the preview copy renewed. HandlePaperPage receives the messages, and OnCommand sorts the
// control notifications.
constexpr DWORD kPaperPageDialog = 111;

// Control ids of dialog 111.
constexpr WORD kPaperList = 1005;
// The lowest id of the page, as kPrintAction is the highest. HandlePaperPage passes on commands
// from 1000 to 1234 only, so a control with an id outside that range needs the test changed too.
constexpr WORD kPortrait = 1000;
constexpr WORD kLandscape = 1001;
constexpr WORD kTurn = 1048;
constexpr WORD kPrintAction = 1234;
constexpr WORD kPositionCompatible = 1207;
constexpr WORD kNewPaper = 1046;
constexpr WORD kEditPaper = 1049;
constexpr WORD kDeletePaper = 1047;
constexpr WORD kEditFreeSize = 1051;
constexpr WORD kReferenceData = 1177;
constexpr WORD kFeedArrow = 1060;
constexpr WORD kWholeView = 1061;
constexpr WORD kFeedCaption = 1062;
constexpr WORD kPaperCountNote = 1188;
constexpr WORD kFrontVertical = 1099;
constexpr WORD kBackVertical = 1107;
constexpr WORD kFrontHorizontal = 1100;
constexpr WORD kBackHorizontal = 1109;
constexpr WORD kCutOffset = 1194;
constexpr WORD kPeelOffset = 1195;
constexpr WORD kTearOffset = 1196;
constexpr WORD kPitchOffset = 1058;

// Strings.
constexpr UINT kStringPaperCountNote = 2435;
constexpr UINT kStringDeleteQuestion = 2102;
constexpr UINT kStringDeleteCaption = 2103;
constexpr UINT kMessageTooManyPapers = 2200;
constexpr UINT kMessageFixedPaper = 2201;

// Bitmaps: the label's orientation in the preview, the offset illustrations.
constexpr WORD kBitmapPortrait = 155;
constexpr WORD kBitmapLandscape = 156;
constexpr WORD kBitmapPortraitTurned = 157;
constexpr WORD kBitmapLandscapeTurned = 158;
constexpr WORD kBitmapPitchBeforePrinting = 164;

constexpr COLORREF kIllustrationColor = RGB(255, 0, 0);

// Row order matters: the binding and OnCommand both take row 0 as double-sided and row 1 as
// single-sided without looking at this table.
const ChoiceEntry PrintActionTable[] = {
    {4002, kDoubleSided, ""},
    {4000, kSingleSided, ""},
    {0, kChoiceEnd, ""},
};

// Control, maximum, minimum; a zero control id ends the table. 1082 and 1087 have limits here but
// no row in kPaperControls, so IsOffsetField rejects them.
const OffsetLimit kOffsetLimits[] = {
    {1099, 1200, -1200}, {1107, 1200, -1200}, {1100, 1200, -1200}, {1109, 1200, -1200},
    {1194, 99, -99},     {1195, 99, -99},     {1196, 99, -99},     {1058, 99, -99},
    {1082, 9999, 1},     {1087, 99, 0},       {0, 0, 0},
};

// Dialog, control, bitmap. The closing row is also the answer for a pair that isn't listed, which
// gets bitmap 160.
const IllustrationRow kIllustrations[] = {
    {111, 1100, 162}, {111, 1109, 162}, {111, 1099, 162}, {111, 1107, 162}, {111, 1194, 163},
    {111, 1195, 163}, {111, 1196, 163}, {111, 1058, 165}, {114, 1053, 134}, {114, 1080, 135},
    {114, 1070, 138}, {114, 1054, 140}, {0, 0, 160},
};

const DriverSettings& Settings(const SheetContext& c) { return c.working; }
int16_t Mecha(const SheetContext& c) { return c.working.Printer.Mecha; }

// Document and advanced sheets show the paper list but can't change it; the position check follows
// the same rule.
bool MayEditPaperList(const SheetContext& c) { return c.uiMode != kUiModeDocument && c.uiMode != kUiModeAdvanced; }

// The page's controls: what each edits and when it is enabled; the paper list
// and the buttons' work are the page's own code below.
const ControlBinding kPaperControls[] = {
    {kPaperList, ControlKind::ComboIndex, 0,
     [](const SheetContext& c) { return PaperIndexFromPaperSize(&Settings(c), Settings(c).DevMode.PaperID); },
     [](SheetContext& c, int i) { c.working.DevMode.PaperID = (int16_t)GetPaperIdByIndex(&c.working, i); }, nullptr},
    {kPortrait, ControlKind::Radio, DMORIENT_PORTRAIT,
     [](const SheetContext& c) { return c.working.DevMode.Orient == DMORIENT_LANDSCAPE ? 0 : 1; },
     [](SheetContext& c, int) { c.working.DevMode.Orient = DMORIENT_PORTRAIT; }, nullptr},
    {kLandscape, ControlKind::Radio, DMORIENT_LANDSCAPE,
     [](const SheetContext& c) { return c.working.DevMode.Orient == DMORIENT_LANDSCAPE ? 2 : 0; },
     [](SheetContext& c, int) { c.working.DevMode.Orient = DMORIENT_LANDSCAPE; }, nullptr},
    {kTurn, ControlKind::Check, 0, [](const SheetContext& c) { return (int)c.working.DevMode.Flip; },
     [](SheetContext& c, int v) { c.working.DevMode.Flip = (int16_t)v; }, nullptr},
    {kPrintAction, ControlKind::ComboIndex, 0,
     [](const SheetContext& c) { return c.working.DevMode.Double == kDoubleSided ? 0 : 1; },
     [](SheetContext& c, int row) { c.working.DevMode.Double = row == 0 ? kDoubleSided : kSingleSided; }, nullptr},
    {kFrontVertical, ControlKind::SpinPosition, 1101,
     [](const SheetContext& c) { return (int)c.working.DevMode.VerticalBase; },
     [](SheetContext& c, int v) { c.working.DevMode.VerticalBase = (int16_t)v; }, nullptr},
    {kBackVertical, ControlKind::SpinPosition, 1108,
     [](const SheetContext& c) { return (int)c.working.DevMode.VerticalBase2; },
     [](SheetContext& c, int v) { c.working.DevMode.VerticalBase2 = (int16_t)v; }, nullptr},
    {kFrontHorizontal, ControlKind::SpinPosition, 1102,
     [](const SheetContext& c) { return (int)c.working.DevMode.HorizonBase; },
     [](SheetContext& c, int v) { c.working.DevMode.HorizonBase = (int16_t)v; }, nullptr},
    {kBackHorizontal, ControlKind::SpinPosition, 1110,
     [](const SheetContext& c) { return (int)c.working.DevMode.HorizonBase2; },
     [](SheetContext& c, int v) { c.working.DevMode.HorizonBase2 = (int16_t)v; }, nullptr},
    {kCutOffset, ControlKind::SpinPosition, 1103,
     [](const SheetContext& c) { return (int)c.working.DevMode.CutOffset; },
     [](SheetContext& c, int v) { c.working.DevMode.CutOffset = (int16_t)v; },
     [](const SheetContext& c) { return Mecha(c) == kMechaCutter || Mecha(c) == kMechaCutWhilePrinting; }},
    {kPeelOffset, ControlKind::SpinPosition, 1104,
     [](const SheetContext& c) { return (int)c.working.DevMode.PeelOffset; },
     [](SheetContext& c, int v) { c.working.DevMode.PeelOffset = (int16_t)v; },
     [](const SheetContext&) { return false; }},
    {kTearOffset, ControlKind::SpinPosition, 1105,
     [](const SheetContext& c) { return (int)c.working.DevMode.TearOffset; },
     [](SheetContext& c, int v) { c.working.DevMode.TearOffset = (int16_t)v; },
     [](const SheetContext& c) { return Mecha(c) == kMechaTearOff; }},
    {kPitchOffset, ControlKind::SpinPosition, 1106,
     [](const SheetContext& c) { return (int)c.working.DevMode.PitchOffset; },
     [](SheetContext& c, int v) { c.working.DevMode.PitchOffset = (int16_t)v; }, nullptr},
    {kPositionCompatible, ControlKind::Check, 0, [](const SheetContext& c) { return (int)c.working.DevMode.Position; },
     [](SheetContext& c, int v) { c.working.DevMode.Position = (int16_t)v; }, MayEditPaperList},
    {kNewPaper, ControlKind::Check, 0, nullptr, nullptr, MayEditPaperList},
    {kEditPaper, ControlKind::Check, 0, nullptr, nullptr, MayEditPaperList},
    {kDeletePaper, ControlKind::Check, 0, nullptr, nullptr, MayEditPaperList},
};

// The setting an offset field edits, as the page last showed it.
int StoredOffset(const SheetContext& context, WORD field) {
  // Reads through the binding's getter, so it returns the working setting and not the text now in
  // the field. An unknown id gives 0.
  const ControlBinding* row = FindBinding(field, kPaperControls, std::size(kPaperControls));
  return row != nullptr && row->get != nullptr ? row->get(context) : 0;
}

// A field must be in both tables: 1099 has limits and a binding and passes, 1082 has limits alone
// and doesn't.
bool IsOffsetField(WORD id) {
  for (const OffsetLimit* row = kOffsetLimits; row->controlId != 0; ++row) {
    if (row->controlId == id) return FindBinding(id, kPaperControls, std::size(kPaperControls)) != nullptr;
  }
  return false;
}

// For a spin-position row the value column holds the id of the arrows beside the field, so field
// 1099 gives 1101. An id without a row gives 0.
WORD OffsetSpin(WORD field) {
  const ControlBinding* row = FindBinding(field, kPaperControls, std::size(kPaperControls));
  return row == nullptr ? 0 : (WORD)row->value;
}

void ShowHelp(HWND page, SheetContext* context, WORD id) {
  ShowHelpLine(page, context->helpRows, id, kUnitPlain, context->working.Printer.HeadDensity);
}

// The help line and its rows as a dialog of the page left them.
void ResetHelp(HWND page, SheetContext* context) {
  context->helpRows = FindHelpTable(kPaperPageDialog);
  WCHAR text[256] = {};
  LoadMessageText(text, kHelpLineDefaultString, 256);
  SetDlgItemTextW(page, kHelpLineControl, text);
}

// Flip picks the turned pair of bitmaps and the orientation picks within it: landscape with flip
// gives 158, portrait without it 155.
WORD OrientationBitmapOf(const DriverDevMode& dm) {
  bool landscape = dm.Orient == DMORIENT_LANDSCAPE;
  if (dm.Flip != 0) return landscape ? kBitmapLandscapeTurned : kBitmapPortraitTurned;
  return landscape ? kBitmapLandscape : kBitmapPortrait;
}

// With no row selected this is CB_ERR, which is -1; PaperAt turns that into the free-size paper.
int Selection(HWND page) { return (int)SendDlgItemMessageW(page, kPaperList, CB_GETCURSEL, 0, 0); }

// The registered paper at index, or the free-size paper.
const PaperEntry& PaperAt(const DriverSettings& s, int index) {
  // With five registered papers, indexes 0 to 4 give those papers, while 5 and -1 both give the
  // free-size paper. The kMaxPapers test keeps a count larger than the array from reading past its
  // end.
  if (index >= 0 && index < s.Printer.PaperNum && index < kMaxPapers) return s.Printer.Papers[index];
  return s.DevMode.FreePaper;
}

// Draws at once, whereas InvalidatePreview waits for the next paint, which comes back through
// WM_DRAWITEM to this same function.
void RedrawPreview(HWND page, SheetContext* context) {
  DrawPaperPreview(page, context, &context->editPaper, kPagePreviewControl);
}

void InvalidatePreview(HWND page) { InvalidateRect(GetDlgItem(page, kPagePreviewControl), nullptr, TRUE); }

// Refreshes the index and the paper copy together, since the preview is drawn from the copy.
// Anything that changes the list or its selection has to call this, or set both itself, before
// drawing.
void TakeSelectedPaper(HWND page, SheetContext* context) {
  int i = Selection(page);
  context->selectedPaperIndex = (int16_t)i;
  context->editPaper = PaperAt(context->working, i);
}

void FillPaperPage(HWND page, SheetContext* context) {
  ClearPreviewRecords(context);
  // Zero means that no offset field has the focus.
  context->focusedLengthField = 0;
  ResetHelp(page, context);
  FillPaperCombo(page, &context->working);
  HWND action = GetDlgItem(page, kPrintAction);
  // The template may lack this combo, so its filling is skipped when the control isn't there.
  if (action != nullptr) {
    SendMessageW(action, CB_RESETCONTENT, 0, 0);
    for (const ChoiceEntry* row = PrintActionTable; row->Value != kChoiceEnd; ++row) {
      WCHAR text[128] = {};
      LoadMessageText(text, row->StringId, 128);
      SendMessageW(action, CB_ADDSTRING, 0, (LPARAM)text);
    }
  }
  // Both combos must have their rows by now, because a row can only be selected once it exists.
  FillControls(page, kPaperPageDialog, *context, kPaperControls);
  context->orientationBitmap = OrientationBitmapOf(context->working.DevMode);
  TakeSelectedPaper(page, context);
  InvalidatePreview(page);
  WCHAR format[128] = {};
  LoadMessageText(format, kStringPaperCountNote, 128);
  WCHAR note[160];
  // The loaded string is itself the format and receives the largest number of papers.
  FormatStringNW(note, 160, format, kMaxPapers);
  SetDlgItemTextW(page, kPaperCountNote, note);
  LockControlsWithoutPermission(page, context, kPaperPageDialog);
  // A locked field's arrows would change it all the same.
  for (const ControlBinding& row : kPaperControls) {
    // Looks at the state the windows really have after filling and locking, so it covers fields
    // disabled by their own condition as well as by the lock. It has to stay behind both steps.
    if (row.kind == ControlKind::SpinPosition && !IsWindowEnabled(GetDlgItem(page, row.id))) {
      EnableWindow(GetDlgItem(page, row.value), FALSE);
    }
  }
}

void ReadPaperPage(HWND page, SheetContext* context) {
  // The older English template lacks some controls; their settings stay.
  ControlBinding present[std::size(kPaperControls)];
  // Rows whose control exists are packed at the front of the array, and count limits the reading
  // to them. If 3 of the rows lack a control, the last 3 places stay unused.
  size_t count = 0;
  for (const ControlBinding& row : kPaperControls) {
    if (GetDlgItem(page, row.id) != nullptr) present[count++] = row;
  }
  ReadControls(page, kPaperPageDialog, *context, present, count);
  // Must follow the reading, so that it works from the settings the controls have just delivered.
  FillPublicDevMode(&context->working, context->printer, context->printerName);
}

// One red dotted line (or a cross) over the preview for the offset field.
void DrawOffsetIllustration(HWND page, SheetContext* context, WORD field) {
  // Draws straight onto the control, on top of what is there, and nothing records the line; the
  // next repaint of the preview removes it.
  HWND control = GetDlgItem(page, kPagePreviewControl);
  if (control == nullptr) return;
  RECT client = {};
  GetClientRect(control, &client);
  const LONG w = client.right, h = client.bottom, cx = w / 2, cy = h / 2;
  const PreviewGeometry& g = context->previewGeometry;
  // Takes the number now in the field, not the stored setting, so the line shows a value that
  // hasn't been read into the settings yet.
  auto text = [&](WORD id) { return (int)GetNumberFieldValue(page, kPaperPageDialog, id, kUnitPlain); };
  auto scaled = [&](int value) { return (LONG)ScaleToPixels(g.scale, value); };
  LONG x = 0, y = 0;
  bool cross = false;
  if (field == kPitchOffset) {
    // The line starts half a gap above the centre when PlacementMode is set and half a gap below
    // it otherwise. With a height of 200 and a gap of 20 that is 90 or 110, before the scaled
    // offset is added.
    y = (context->working.DevMode.PlacementMode != 0 ? cy - g.gap / 2 : cy + g.gap / 2) + scaled(text(field));
  } else if (field == kFrontVertical || field == kFrontHorizontal || field == kBackVertical ||
             field == kBackHorizontal) {
    // Either field of a side draws the cross from both of that side's offsets, so the horizontal
    // and the vertical field give the same picture.
    bool front = field == kFrontVertical || field == kFrontHorizontal;
    // Starts from the label's left edge: a control 300 wide with a label of 100 gives 150 - 50 =
    // 100, then the scaled offset moves it.
    x = cx - g.labelWidth / 2 + scaled(text(front ? kFrontHorizontal : kBackHorizontal));
    y = cy + g.gap / 2 + scaled(text(front ? kFrontVertical : kBackVertical));
    cross = true;
  } else {
    // The remaining offsets are measured from the middle of the preview.
    y = cy + scaled(text(field));
  }
  // An offset that leads outside the picture is shown at its edge instead of vanishing.
  x = std::clamp<LONG>(x, 0, w);
  y = std::clamp<LONG>(y, 0, h);
  HDC dc = GetDC(control);
  if (dc == nullptr) return;
  // The dotted style works only with a pen one unit wide; a thicker one would come out solid.
  HPEN pen = CreatePen(PS_DOT, 1, kIllustrationColor);
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, (int)x, (int)y, nullptr);
  // Without a cross x is still 0, so the line spans the full width; with one it runs from the
  // corner to the right edge.
  LineTo(dc, (int)w, (int)y);
  if (cross) {
    MoveToEx(dc, (int)x, (int)y, nullptr);
    // Runs down from the corner for as far as the label's height below the centre, but not past
    // the bottom of the control.
    LineTo(dc, (int)x, (int)std::min<LONG>(cy + g.labelHeight, h));
  }
  // The old pen goes back first, because a pen still selected into a device context can't be
  // deleted.
  SelectObject(dc, previous);
  DeleteObject(pen);
  ReleaseDC(control, dc);
}

void DrawWholeView(HWND page, SheetContext* context) {
  // Starts from a fresh preview, since the lines below are laid over it and would otherwise add to
  // earlier ones.
  RedrawPreview(page, context);
  for (WORD field : {kFrontHorizontal, kFrontVertical, kBackHorizontal, kBackVertical, kPitchOffset}) {
    DrawOffsetIllustration(page, context, field);
  }
  // Cut and tear offsets exclude each other by mechanism, so one line is drawn: the cut position
  // for either cutter type, the tear position for everything else.
  bool cutter = Mecha(*context) == kMechaCutter || Mecha(*context) == kMechaCutWhilePrinting;
  DrawOffsetIllustration(page, context, cutter ? kCutOffset : kTearOffset);
}

// The stored argument is the setting before this edit; it serves both to detect a real change and
// as the value to return to.
void OnOffsetFieldEdit(HWND page, SheetContext* context, WORD field, UINT notification, int stored) {
  // Filling the page sets the field texts and so raises these notifications too; they must not
  // count as the user's edits.
  if (context->pageInitialising) return;
  switch (notification) {
    case EN_SETFOCUS: {
      context->focusedLengthField = field;
      WORD bitmap = FindIllustration(kPaperPageDialog, field);
      // The table lists 165 for the pitch offset; with PlacementMode 0 the picture is 164 instead.
      if (field == kPitchOffset && context->working.DevMode.PlacementMode == 0) bitmap = kBitmapPitchBeforePrinting;
      DrawBitmapInControl(page, bitmap, kPagePreviewControl);
      ShowHelp(page, context, field);
      break;
    }
    case EN_KILLFOCUS:
      context->focusedLengthField = 0;
      break;
    case EN_UPDATE: {
      if (!ValidateIntegerFieldText(page, kPaperPageDialog, field)) break;
      int value = (int)GetNumberFieldValue(page, kPaperPageDialog, field, kUnitPlain);
      // Besides skipping unchanged values, this ends the round started below: putting the stored
      // text back raises EN_UPDATE again, and that time the value equals stored.
      if (value == stored) break;
      int low = 0, high = 0;
      // The limits come from the arrows' own range and not from kOffsetLimits.
      SendDlgItemMessageW(page, OffsetSpin(field), UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
      // An up-down control may have its range set the wrong way round, with the lower bound above
      // the upper, so the two are sorted before comparing.
      if (value >= std::min(low, high) && value <= std::max(low, high)) {
        // Only announces the change. The number itself reaches the settings in ReadPaperPage.
        NotifySheetChanged(page);
      } else {
        WCHAR text[kNumberTextLength];
        // With a range of -99 to 99 and a stored 20, typing 150 brings the field straight back to
        // 20.
        SetDlgItemTextW(page, field, FormatLength((SHORT)stored, text, kUnitPlain));
      }
      break;
    }
    default:
      break;
  }
}

// Dialog 114 for the mode; true when it ended with OK.
bool RunRegistration(HWND page, SheetContext* context) { return RunPaperRegistration(page, context) == IDOK; }

void OnNewPaper(HWND page, SheetContext* context) {
  // The registration dialog gets nothing but the page and the context, so the mode has to be in
  // the context before it runs.
  context->paperEditMode = kPaperEditNew;
  if (context->working.Printer.PaperNum >= kMaxPapers) {
    ShowMessageById(page, kMessageTooManyPapers, MB_ICONEXCLAMATION);
    return;
  }
  ClearPreviewRecords(context);
  if (RunRegistration(page, context)) {
    // The list has changed, so the combo is rebuilt first; the selection read by TakeSelectedPaper
    // is the one this call sets.
    FillPaperCombo(page, &context->working);
    TakeSelectedPaper(page, context);
    context->focusedLengthField = 0;
    RedrawPreview(page, context);
    NotifySheetChanged(page);
  } else {
    // After a cancel the copy is taken from the list again, so the preview doesn't keep what was
    // entered in the dialog.
    TakeSelectedPaper(page, context);
  }
  ResetHelp(page, context);
}

void OnEditPaper(HWND page, SheetContext* context) {
  context->paperEditMode = kPaperEditRegistered;
  ClearPreviewRecords(context);
  int i = Selection(page);
  context->selectedPaperIndex = (int16_t)i;
  // Rows past the registered papers, and no selection at all, fall to the else branch and edit the
  // free-size paper.
  if (i >= 0 && i < context->working.Printer.PaperNum) {
    // The dialog starts from a copy of the entry, not from the entry itself.
    context->editPaper = context->working.Printer.Papers[i];
    if (RunRegistration(page, context)) {
      // The name may have been edited, and the combo holds its own copy of the text.
      FillPaperCombo(page, &context->working);
      TakeSelectedPaper(page, context);
      RedrawPreview(page, context);
      NotifySheetChanged(page);
    }
  } else {
    // The same mode as the free-size button uses, since the selected row stands for that paper.
    context->paperEditMode = kPaperEditFreeSize;
    if (RunRegistration(page, context)) {
      context->editPaper = context->working.DevMode.FreePaper;
      RedrawPreview(page, context);
      NotifySheetChanged(page);
    }
  }
  ResetHelp(page, context);
}

void OnDeletePaper(HWND page, SheetContext* context) {
  DriverSettings& s = context->working;
  int i = Selection(page);
  // Only a paper with UserDef set can go, and never the last one left. The free-size row has an
  // index of at least PaperNum and is therefore refused as well.
  bool deletable =
      i >= 0 && i < s.Printer.PaperNum && i < kMaxPapers && s.Printer.Papers[i].UserDef != 0 && s.Printer.PaperNum > 1;
  if (!deletable) {
    ShowMessageById(page, kMessageFixedPaper, MB_ICONEXCLAMATION);
    return;
  }
  WCHAR name[kPaperNameChars] = {};
  GetPaperName(&s, i, name);
  WCHAR question[128] = {}, caption[80] = {};
  LoadMessageText(question, kStringDeleteQuestion, 128);
  LoadMessageText(caption, kStringDeleteCaption, 80);
  // Holds the longest name and the longest question together: each source buffer already counts
  // its own terminator, and the result needs just one.
  WCHAR text[kPaperNameChars + 128];
  FormatStringNW(text, kPaperNameChars + 128, WSTR("%s%s"), name, question);
  // Nothing has been altered up to here, so leaving on any answer but OK needs no undoing.
  if (MessageBoxW(page, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  DeleteRegisteredPaper(&s, i);
  // Deleting moves the later papers down one row, so the old combo rows no longer match the list.
  FillPaperCombo(page, &s);
  context->selectedPaperIndex = (int16_t)Selection(page);
  context->editPaper = PaperAt(s, i);
  context->focusedLengthField = 0;
  InvalidatePreview(page);
  NotifySheetChanged(page);
}

void OnEditFreeSize(HWND page, SheetContext* context) {
  context->paperEditMode = kPaperEditFreeSize;
  // Drops the measurements left from the last preview before the dialog uses the same context.
  context->previewGeometry = {};
  if (RunRegistration(page, context)) {
    // Even after editing the free size, the preview goes back to whichever paper is selected in
    // the list.
    TakeSelectedPaper(page, context);
    ClearPreviewRecords(context);
    context->focusedLengthField = 0;
    InvalidatePreview(page);
    NotifySheetChanged(page);
  }
  ResetHelp(page, context);
}

// Returns true for the controls it knows even when the notification needs no work; false hands the
// command to the common handling.
bool OnCommand(HWND page, SheetContext* context, WORD id, UINT code) {
  // Tested before the switch because edit fields send other notification codes than buttons and
  // combos; OnOffsetFieldEdit sorts those itself.
  if (IsOffsetField(id)) {
    OnOffsetFieldEdit(page, context, id, code, StoredOffset(*context, id));
    return true;
  }
  bool clicked = code == BN_CLICKED;
  switch (id) {
    case kPortrait:
    case kLandscape:
    case kTurn:
      if (!clicked) return true;
      if (id == kTurn) {
        // Stored right away instead of on leaving the page, as the orientation bitmap just below
        // is worked out from the working settings.
        context->working.DevMode.Flip = IsDlgButtonChecked(page, kTurn) == BST_CHECKED ? 1 : 0;
      } else {
        context->working.DevMode.Orient = id == kPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
      }
      NotifySheetChanged(page);
      // Has to be set before the redraw, which would otherwise show the previous orientation.
      context->orientationBitmap = OrientationBitmapOf(context->working.DevMode);
      ShowHelp(page, context, id);
      RedrawPreview(page, context);
      return true;
    case kPaperList:
      if (code == CBN_SETFOCUS) ShowHelp(page, context, id);
      if (code != CBN_SELCHANGE || context->pageInitialising) return true;
      // The settings keep the paper's id and not its row, so the choice survives a change in the
      // list's order.
      context->working.DevMode.PaperID = (int16_t)GetPaperIdByIndex(&context->working, Selection(page));
      TakeSelectedPaper(page, context);
      RedrawPreview(page, context);
      NotifySheetChanged(page);
      return true;
    case kPrintAction:
      if (code == CBN_SETFOCUS) ShowHelp(page, context, id);
      if (code != CBN_SELCHANGE || context->pageInitialising) return true;
      // Row 0 is double-sided and anything else single-sided, matching the print action's binding.
      context->working.DevMode.Double =
          SendDlgItemMessageW(page, kPrintAction, CB_GETCURSEL, 0, 0) != 0 ? kSingleSided : kDoubleSided;
      NotifySheetChanged(page);
      return true;
    case kNewPaper:
    case kEditPaper:
    case kDeletePaper:
    case kEditFreeSize:
      if (!clicked) return true;
      // Shown before the work starts, because the registration handlers put the default help text
      // back when their dialog closes.
      ShowHelp(page, context, id);
      if (id == kNewPaper) OnNewPaper(page, context);
      if (id == kEditPaper) OnEditPaper(page, context);
      if (id == kDeletePaper) OnDeletePaper(page, context);
      if (id == kEditFreeSize) OnEditFreeSize(page, context);
      return true;
    case kReferenceData:
      if (!clicked) return true;
      // Kept in the context and not in the working settings, so it raises no change notice.
      context->useReferenceData = IsDlgButtonChecked(page, kReferenceData) == BST_CHECKED ? 1 : 0;
      ShowHelp(page, context, id);
      return true;
    case kPositionCompatible:
      if (!clicked) return true;
      // The check's state isn't stored here; ReadPaperPage picks it up through the binding.
      NotifySheetChanged(page);
      ShowHelp(page, context, id);
      return true;
    case kWholeView:
      if (!clicked) return true;
      ShowHelp(page, context, id);
      DrawWholeView(page, context);
      return true;
    default:
      return false;
  }
}

// Writes the caption downwards, one character at a time: the four tops lie 2, 18, 34 and 50 pixels
// below the top of the item.
void DrawFeedDirectionCaption(const DRAWITEMSTRUCT* item) {
  FillRect(item->hDC, &item->rcItem, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SetTextColor(item->hDC, RGB(0, 0, 0));
  SetBkColor(item->hDC, RGB(255, 255, 255));
  // The previous mode is kept because the device context belongs to the sender of the message and
  // must go back as it came.
  int previous = SetBkMode(item->hDC, OPAQUE);
  static const WCHAR kCaption[] = WSTR("搬送方向");
  for (int k = 0; k < 4; ++k) {
    TextOutW(item->hDC, item->rcItem.left + 2, item->rcItem.top + 2 + 16 * k, &kCaption[k], 1);
  }
  SetBkMode(item->hDC, previous);
}

bool HandlePaperPage(HWND page, SheetContext* context, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  switch (msg) {
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      // Commands outside the page's id range are left to the common handling.
      if (id < kPortrait || id > kPrintAction) return false;
      *result = FALSE;
      return OnCommand(page, context, id, HIWORD(wParam));
    }
    case WM_NOTIFY: {
      const NMHDR* hdr = (const NMHDR*)lParam;
      // Sent before the arrows change the position, so the sheet is marked as changed without the
      // new number being known yet.
      if (hdr->code != UDN_DELTAPOS) return false;
      for (const ControlBinding& row : kPaperControls) {
        // The notification carries the id of the arrows, which is the value column of the row and
        // not its field id.
        if (row.kind == ControlKind::SpinPosition && (UINT_PTR)row.value == hdr->idFrom) NotifySheetChanged(page);
      }
      // A dialog procedure returns its real answer to a notification through this slot; zero lets
      // the position change go ahead, nonzero would stop it.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      *result = FALSE;
      return true;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
      // The three owner-drawn controls are told apart by id; any other item is refused so that the
      // common handling can have it.
      if (item->CtlID == kFeedArrow) {
        DrawBitmapInControl(page, kFeedArrowBitmap, kFeedArrow);
      } else if (item->CtlID == kFeedCaption) {
        DrawFeedDirectionCaption(item);
      } else if (item->CtlID == kPagePreviewControl) {
        RedrawPreview(page, context);
      } else {
        return false;
      }
      *result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

const PageBehaviour kPaperPage = {111, false, true, FillPaperPage, ReadPaperPage, nullptr, HandlePaperPage};

}  // namespace

const OffsetLimit* OffsetLimitTable() { return kOffsetLimits; }
const IllustrationRow* IllustrationTable() { return kIllustrations; }

// Control 1087 gives 99 and 0. For an unlisted control the result is false and both outputs keep
// their values, so callers must test it before using them.
bool GetOffsetFieldLimits(WORD control, int* maximum, int* minimum) {
  for (const OffsetLimit* row = kOffsetLimits; row->controlId != 0; ++row) {
    if (row->controlId != control) continue;
    *maximum = row->maximum;
    *minimum = row->minimum;
    return true;
  }
  return false;
}

// Both ids have to match, as in dialog 114 with control 1080, which gives 135. When nothing
// matches, the loop stops on the closing row, and the return then yields its bitmap 160 without a
// separate case.
WORD FindIllustration(DWORD dialogId, DWORD controlId) {
  const IllustrationRow* row = kIllustrations;
  for (; row->controlId != 0; ++row) {
    if (row->dialogId == dialogId && row->controlId == controlId) break;
  }
  return (WORD)row->bitmapId;
}

// Rebuilds the list from the settings and selects the row of the current PaperID. Rows are added
// in index order, so a row number can be used directly with PaperAt and GetPaperIdByIndex.
void FillPaperCombo(HWND page, const DriverSettings* settings) {
  HWND list = GetDlgItem(page, kPaperList);
  if (list == nullptr) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // One more than the registered papers can number, to leave room for the free-size row.
  int count = std::min(GetPaperCount(settings), kMaxPapers + 1);
  for (int i = 0; i < count; ++i) {
    WCHAR name[kPaperNameChars] = {};
    GetPaperName(settings, i, name);
    SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)name);
  }
  SendMessageW(list, CB_SETCURSEL, (WPARAM)PaperIndexFromPaperSize(settings, settings->DevMode.PaperID), 0);
}

// Checks the index against the array's size and not against PaperNum, so the caller must pass the
// index of a registered paper, as OnDeletePaper does.
void DeleteRegisteredPaper(DriverSettings* settings, int index) {
  PrinterDataBlock& p = settings->Printer;
  if (index < 0 || index >= kMaxPapers) return;
  // Closes the gap by moving each later entry down: A, B, C, D without index 1 becomes A, C, D.
  // The last place is then cleared, as it would otherwise keep a second copy of its entry.
  for (int i = index; i + 1 < kMaxPapers; ++i) p.Papers[i] = p.Papers[i + 1];
  p.Papers[kMaxPapers - 1] = {};
  // A count that is already 0 stays there instead of turning negative.
  if (p.PaperNum > 0) p.PaperNum = (int16_t)(p.PaperNum - 1);
}

INT_PTR CALLBACK PaperPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kPaperPage, page, msg, wParam, lParam);
}
