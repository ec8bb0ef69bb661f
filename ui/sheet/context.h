// The property-sheet context: one record per sheet (document or device),
// made at the sheet's INIT and destroyed at its DESTROY, that every page and
// dialog finds through its window and edits the working settings in.
#pragma once

#include "platform/compstui.h"
#include "platform/ddiui.h"
#include "platform/user.h"
#include "settings/records.h"

#include <cstdint>

// Which sheet a context serves.
enum UiMode : int32_t {
  kUiModeDocument = 0,     // application document properties
  kUiModeAdvanced = 1,     // advanced document properties
  kUiModePreferences = 2,  // printing preferences (user defaults)
  kUiModePrinter = 3,      // printer properties (the device sheet)
};

constexpr int kMaxSheetPages = 20;
constexpr uint64_t kPageTypeCustom = 5;  // a page with its own dialog procedure

// PageDescriptor flags.
constexpr DWORD kPageHasHelp = 1;      // PSP_HASHELP
constexpr DWORD kPageUsesIcon = 2;     // PSP_USEICONID
constexpr DWORD kPageOwnInstance = 4;  // the page's own instance handle

struct PageDescriptor {
  uint64_t type;
  DLGPROC procedure;
  WORD templateId;
  HINSTANCE instance;
  WORD iconId;
  DWORD flags;
};

// The compstui records of one page, used when it goes in as a compstui page.
struct CompstuiPageSlot {
  HANDLE handle;
  COMPROPSHEETUI sheetUi;
  DLGPAGE dlgPage;
};

// SheetBuildError codes.
constexpr DWORD kBuildOk = 0;
constexpr DWORD kBuildItemTableFull = 1;
constexpr DWORD kBuildTypeTableFull = 2;
constexpr DWORD kBuildParamTableFull = 3;
constexpr DWORD kBuildTextTableFull = 4;
constexpr DWORD kBuildHalftoneTableFull = 5;
constexpr DWORD kBuildCheckBoxTableFull = 6;
constexpr DWORD kBuildPushTableFull = 7;
constexpr DWORD kBuildParamCountOpen = 8;
constexpr DWORD kBuildItemMissing = 9;
constexpr DWORD kBuildFinished = 256;

// The tables of the item builder, in one heap: OPTITEM, OPTTYPE, OPTPARAM,
// text, halftone set-up, EXTCHKBOX and EXTPUSH, each with its capacity, its
// use and its attempt counter.
enum ItemTable { kItemTable, kTypeTable, kParamTable, kTextTable, kHalftoneTable, kCheckBoxTable, kPushTable, kTables };

struct ItemTables {
  DWORD capacity[kTables];
  DWORD used[kTables];
  DWORD attempts[kTables];
  DWORD pendingParams;
  DWORD firstItemOfPage;
  OPTITEM* items;
  OPTTYPE* types;
  OPTPARAM* params;
  WCHAR* texts;  // text entries of kTextEntryLength characters
  BYTE* halftoneSetup;
  EXTCHKBOX* checkBoxes;
  EXTPUSH* pushButtons;
};
constexpr DWORD kTextEntryLength = 260;
constexpr DWORD kHalftoneSetupSize = 32;

struct HelpLineRow;

// The label preview of the paper page and the paper registration dialog,
// rebuilt at each drawing: lengths in pixels of the preview control.
struct PreviewGeometry {
  RECT client;
  POINT centre;
  int32_t labelWidth, labelHeight;
  int32_t printableLeft, printableTop, printableWidth, printableHeight;
  int32_t gap, eyeMark;
  RECT centreSquare;  // relative to the printable area's top-left corner
  float scale;        // pixels per stored length unit
  WORD unit;
};

// One label of the roll as the preview draws it.
struct PreviewLabelFrame {
  RECT label;
  RECT printable;
  RECT square;
  int32_t eyeMark;
};

constexpr int kPreviewFrames = 16;
struct PreviewLabelList {
  PreviewLabelFrame frames[kPreviewFrames];
  int16_t count;
};

struct SheetContext {
  SheetContext* self;
  DWORD size;
  int32_t pageCount;
  PageDescriptor pages[kMaxSheetPages];
  DWORD saveOnOk;  // bit 0: store "Private DevMode" at OK
  HANDLE printer;
  WCHAR printerName[MAX_PATH];
  WCHAR helpFile[MAX_PATH];
  DWORD permission;
  DWORD documentMode;
  int32_t uiMode;
  DriverSettings* settings;
  DWORD buildError;
  HANDLE heap;
  HANDLE itemHeap;
  DriverSettings working;
  CompstuiPageSlot slots[kMaxSheetPages];
  PFNCOMPROPSHEET pfnComPropSheet;
  HANDLE hComPropSheet;
  ItemTables items;
  // The state of the pages and dialogs, filled in by their own code.
  BOOL pageInitialising;  // set while a page or dialog fills its controls
  int16_t decorationFontCount;
  FontRecord* decorationFonts;
  HGLOBAL decorationFontMemory;
  int16_t barcodeFontCount;
  FontRecord* barcodeFonts;
  HGLOBAL barcodeFontMemory;
  char backupReadName[MAX_PATH];
  char backupWriteName[MAX_PATH];
  const HelpLineRow* helpRows;
  int32_t testPattern;
  WCHAR modulePath[MAX_PATH];
  FontRecord barcodeTrueTypeFonts[12];
  FontRecord trueTypeFonts[2];
  // The font pages and their dialogs: the record a dialog edits, what it is
  // for, the two reference check boxes, the font dialogs' own field state,
  // and how many stored fonts the 70-font limit kept out of the lists.
  FontRecord editFont;
  uint16_t fontEditMode;  // kFontEditNew, kFontEditChange, kFontEditTrueType
  int16_t fontEditIndex;  // list position of the font changed; -1 for a new one
  uint16_t decoFontReference;
  uint16_t barFontReference;
  BOOL fontFieldTextBySelf;  // the dialog writes a size field's text itself
  BOOL fontSpinRefreshPending;
  DWORD fontPendingSpin;
  DWORD fontPendingEdit;
  int32_t fontsLeftOut;
  // One OK or Apply commits once, whichever page hears PSN_APPLY first.
  BOOL committedThisApply;
  // The paper page and its dialogs (registration 114, reference paper 121).
  int16_t paperEditMode;        // kPaperEditNew, kPaperEditRegistered, kPaperEditFreeSize
  int16_t referencePaperIndex;  // -1: none picked
  int16_t selectedPaperIndex;   // the paper list's selection; the paper count is the free-size paper
  PaperEntry editPaper;         // what the preview shows and dialog 114 edits
  int16_t paperLimits[16];      // minimum and maximum of each length in editPaper's unit
  WORD useReferenceData;
  WORD orientationBitmap;
  WORD illustrationBitmap;
  WORD previewShown;
  PreviewGeometry previewGeometry;
  PreviewLabelList previewLabels;
  // Guards of the dialogs with length fields and up-down controls.
  WORD spinRefreshPending;
  WORD pendingSpinField;
  WORD focusedLengthField;
  // The settings backup file's remembered names, whole (the char fields above
  // hold only their first 260 bytes), read from printer data when dialog 153
  // first opens.
  WCHAR backupReadPath[MAX_PATH];
  WCHAR backupWritePath[MAX_PATH];
  BOOL backupPathsLoaded;
  SheetContext* selfAtEnd;
};

// The saved-at-OK bit of saveOnOk.
constexpr DWORD kSaveOnOk = 1;
constexpr int kFontArrayRecords = 70;

// paperEditMode: what dialog 114 edits.
constexpr int16_t kPaperEditNew = 0;
constexpr int16_t kPaperEditRegistered = 1;
constexpr int16_t kPaperEditFreeSize = 2;
// What a font dialog is opened for (fontEditMode).
constexpr uint16_t kFontEditNew = 0;
constexpr uint16_t kFontEditChange = 1;
constexpr uint16_t kFontEditTrueType = 3;

SheetContext* CreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device);
void DestroySheetContext(SheetContext* context);
bool IsValidSheetContext(const SheetContext* context);
void BuildPageTable(SheetContext* context, LPCWSTR printerName, int uiMode);
void HandleContextFontEvent(SheetContext* context, LPCWSTR printerName, int uiMode, int event);
bool LoadContextFontLists(SheetContext* context);
bool LoadContextTrueTypeFonts(SheetContext* context);
bool ResolveHelpFilePath(SheetContext* context);

// Font events of a context.
constexpr int kFontEventLoad = 41;
constexpr int kFontEventFree = 42;

// The item builder over the item-table heap; every step does nothing once an
// error is recorded (the first error wins).
bool AllocItemTables(SheetContext* context);
OPTITEM* GetNextOptItemSlot(SheetContext* context);
EXTCHKBOX* GetNextExtChkBoxSlot(SheetContext* context);
EXTPUSH* GetNextExtPushSlot(SheetContext* context);
struct OptItemTemplate {
  BYTE level;
  LPWSTR name;
  DWORD helpIndex;
  DWORD extension;  // 0 none, 1 a check box, 2 a push button
};
void FillOptItem(OPTITEM* item, const OptItemTemplate& from);
OPTITEM* AppendOptItem(SheetContext* context, const OPTITEM& item);
LPWSTR AddItemText(SheetContext* context, LPCWSTR text);
EXTCHKBOX* AddExtChkBox(SheetContext* context, OPTITEM* item);
EXTPUSH* AddExtPush(SheetContext* context, OPTITEM* item);
OPTITEM* FindOptItemByPage(SheetContext* context, BYTE dmPubId);
bool FinishPageItem(SheetContext* context, BYTE dmPubId);
void SetBuildStatus(SheetContext* context, DWORD code);
OPTITEM* AddOptItem(SheetContext* context, const OptItemTemplate& from, BYTE dmPubId);
void AddPageItem(SheetContext* context, BYTE dmPubId);
bool BuildPageSheetInfo(SheetContext* context, int pageIndex);
bool ReportBuildError(SheetContext* context);

// What the sheet hands back and tells.
bool RefreshPublicDevMode(SheetContext* context);
bool CommitSheetResult(SheetContext* context);
bool NotifySheetChanged(HWND page);
bool NotifySheetChangedNoPage(HWND window);
INT_PTR RunModalDialog(HINSTANCE instance, HWND parent, WORD dialogId, DLGPROC procedure, LPARAM lParam);
void SetDialogContext(HWND window, int index, LONG_PTR value);
LONG_PTR GetDialogContext(HWND window);
LONG ShowHalftoneDialog(SheetContext* context, const DEVHTADJDATA* adjustment, bool permitted);

// The sheet callbacks behind DrvDocumentPropertySheets and DrvDevicePropertySheets.
LONG DocumentSheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam);
LONG DeviceSheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam);

// compstui's own string and icon ids the sheet names.
constexpr WORD kCompstuiPageItemName = 64734;
constexpr WORD kCompstuiDeviceTitle = 64717;
constexpr WORD kCompstuiPrinterIcon = 64062;
constexpr LONG_PTR kPageItemSel = 64000;
