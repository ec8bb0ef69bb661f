// The context's life: its heap, its printer and mode, the working settings,
// the page table, the font lists and the help file path.
#include "ui/sheet/context.h"

#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/font_records.h"
#include "settings/module.h"
#include "settings/os_version.h"
#include "settings/owned.h"
#include "settings/printer_data.h"
#include "ui/entry/devmode.h"
#include "ui/sheet/pages.h"

#include <cstring>

namespace {

// Builds and tears down the record behind one property sheet. CreateSheetContext places it in a
// heap of its own, takes printer, mode and permission from the header given, loads the working
// settings, and then makes the page table, item tables, fonts and page records in that order,
// since later steps read what earlier ones set. DestroySheetContext also copes with a half-built
// context, because the memory starts zeroed and null handles are skipped.
const WCHAR kBackupReadName[] = WSTR("BackupFile Read Name");
const WCHAR kBackupWriteName[] = WSTR("BackupFile Write Name");

// OsVersionCode of Windows 2000.
constexpr int kOsWindows2000 = 103;

// The printer name of a handle (PRINTER_INFO_1 pName), into a MAX_PATH buffer.
void PrinterNameOfHandle(HANDLE printer, WCHAR* out) {
  DWORD needed = 0;
  // The first call only asks for the size: the name lies in the same buffer behind the structure,
  // so sizeof(PRINTER_INFO_1W) would be too small. On failure out is left as it was.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed == 0) return;
  OwnedGlobal<BYTE> buffer((BYTE*)GlobalAlloc(GMEM_FIXED, needed));
  if (buffer == nullptr || !GetPrinterW(printer, 1, buffer.get(), needed, &needed)) return;
  WideCopy(out, MAX_PATH, ((PRINTER_INFO_1W*)buffer.get())->pName);
}

// Windows 2000's printers folder opens document properties from Explorer
// with its DEVMODE both in and out: that is printing preferences.
bool OpenedByExplorerAsPreferences(const DOCUMENTPROPERTYHEADER* header) {
  WCHAR explorer[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryW(explorer, MAX_PATH);
  // A result of MAX_PATH or more is the length needed, meaning the path did not fit.
  if (n == 0 || n >= MAX_PATH) return false;
  WideAppend(explorer, MAX_PATH, WSTR("\\explorer.exe"));
  WCHAR program[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return false;
  // The two DEVMODE pointers are compared as addresses, not by content: input and output must be
  // the same buffer.
  return WideCompareNoCase(explorer, program) == 0 && header->pdmIn == header->pdmOut && header->cbOut == 0;
}

// Undoes the lock AllocateFontArray took and clears both pointers, so a second call does nothing.
void FreeFontArray(FontRecord** records, HGLOBAL* memory) {
  if (*memory != nullptr) {
    GlobalUnlock(*memory);
    GlobalFree(*memory);
  }
  *memory = nullptr;
  *records = nullptr;
}

// Makes room for kFontArrayRecords zeroed records and keeps the block locked until FreeFontArray.
// An array already there is kept, so loading again reuses it.
bool AllocateFontArray(FontRecord** records, HGLOBAL* memory) {
  if (*records != nullptr) return true;
  *memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FontRecord) * kFontArrayRecords);
  if (*memory == nullptr) return false;
  *records = (FontRecord*)GlobalLock(*memory);
  // If the lock fails the block is released too, so the pointer and its handle are either both set
  // or both null.
  if (*records == nullptr) FreeFontArray(records, memory);
  return *records != nullptr;
}

}  // namespace

bool IsValidSheetContext(const SheetContext* context) {
  // The record holds its own address at both ends. A byte-for-byte copy fails too, because its
  // self still points at the original; the size rejects a record of another layout.
  return context != nullptr && context->self == context && context->size == sizeof(SheetContext) &&
         context->selfAtEnd == context;
}

void BuildPageTable(SheetContext* context, LPCWSTR printerName, int uiMode) {
  int count = 0;
  for (const SheetPage& page : SheetPages()) {
    // On the second pass count is 1 and the loop ends, so the first entry of SheetPages is the one
    // the device sheet shows; reordering that list changes it.
    if (uiMode == kUiModePrinter && count == 1) break;  // the device sheet holds the Version page only
    PageDescriptor& d = context->pages[count++];
    d.type = kPageTypeCustom;
    d.procedure = page.procedure;
    d.templateId = page.dialogId;
    d.instance = nullptr;
    d.iconId = 0;
    d.flags = 0;
  }
  context->pageCount = count;
  context->saveOnOk |= kSaveOnOk;
}

// Returns true whatever happens; a failure shows as counts of 0. The counts are raised only after
// the records have been read, so they do not cover unfilled entries.
bool LoadContextFontLists(SheetContext* context) {
  context->decorationFontCount = 0;
  context->barcodeFontCount = 0;
  int decoration = 0, barcode = 0;
  if (CountRegisteredFonts(context->printer, context->printerName, &decoration, &barcode)) {
    AllocateFontArray(&context->decorationFonts, &context->decorationFontMemory);
    AllocateFontArray(&context->barcodeFonts, &context->barcodeFontMemory);
    if ((decoration != 0 || barcode != 0) && context->decorationFonts != nullptr && context->barcodeFonts != nullptr) {
      if (decoration <= kFontArrayRecords && barcode <= kFontArrayRecords) {
        if (LoadRegisteredFonts(context->printer, context->printerName, decoration, barcode, context->decorationFonts,
                                context->barcodeFonts) >= 0) {
          context->decorationFontCount = (int16_t)decoration;
          context->barcodeFontCount = (int16_t)barcode;
        }
      } else {
        // Each list holds 70: the kinds lie mixed in the stored value, so all
        // of it is read and the first 70 of each kind kept; the page says
        // how many stayed out.
        OwnedGlobal<FontRecord> decorations = AllocOwnedGlobal<FontRecord>(sizeof(FontRecord) * (decoration + 1));
        OwnedGlobal<FontRecord> barcodes = AllocOwnedGlobal<FontRecord>(sizeof(FontRecord) * (barcode + 1));
        if (decorations != nullptr && barcodes != nullptr &&
            LoadRegisteredFonts(context->printer, context->printerName, decoration, barcode, decorations.get(),
                                barcodes.get()) > 0) {
          int keptDecorations = decoration < kFontArrayRecords ? decoration : kFontArrayRecords;
          int keptBarcodes = barcode < kFontArrayRecords ? barcode : kFontArrayRecords;
          memcpy(context->decorationFonts, decorations.get(), sizeof(FontRecord) * keptDecorations);
          memcpy(context->barcodeFonts, barcodes.get(), sizeof(FontRecord) * keptBarcodes);
          context->decorationFontCount = (int16_t)keptDecorations;
          context->barcodeFontCount = (int16_t)keptBarcodes;
          // With 75 decoration and 20 barcode fonts, 70 and 20 are kept, and 75 - 70 + 20 - 20
          // adds 5.
          context->fontsLeftOut += decoration - keptDecorations + barcode - keptBarcodes;
        }
      }
    }
  }
  DWORD needed = 0;
  // A name that cannot be read becomes empty, so one from an earlier load does not linger.
  if (!ReadPrinterData(context->printer, context->printerName, kBackupReadName, context->backupReadName, MAX_PATH,
                       &needed)) {
    memset(context->backupReadName, 0, sizeof context->backupReadName);
  }
  if (!ReadPrinterData(context->printer, context->printerName, kBackupWriteName, context->backupWriteName, MAX_PATH,
                       &needed)) {
    memset(context->backupWriteName, 0, sizeof context->backupWriteName);
  }
  // A stored name is used as a text: it always ends in a terminator.
  context->backupReadName[MAX_PATH - 1] = 0;
  context->backupWriteName[MAX_PATH - 1] = 0;
  return true;
}

bool LoadContextTrueTypeFonts(SheetContext* context) {
  return LoadTrueTypeFontSlots(context->printer, context->printerName, context->trueTypeFonts) != FALSE;
}

// Loading and freeing pass the same mode test, so uiMode must not change between the two events.
// In the advanced and printer modes both do nothing and the lists stay null.
void HandleContextFontEvent(SheetContext* context, LPCWSTR printerName, int uiMode, int event) {
  if (uiMode != kUiModeDocument && uiMode != kUiModePreferences) return;
  if (event == kFontEventLoad) {
    LoadContextFontLists(context);
    LoadContextTrueTypeFonts(context);
  } else if (event == kFontEventFree) {
    FreeFontArray(&context->decorationFonts, &context->decorationFontMemory);
    FreeFontArray(&context->barcodeFonts, &context->barcodeFontMemory);
  }
}

// Returns true even without a stored path, so a missing help file does not stop the sheet;
// helpFile then keeps its earlier value, empty at creation.
bool ResolveHelpFilePath(SheetContext* context) {
  WCHAR path[MAX_PATH] = {};
  if (GetPrinterItem(context->printer, context->printerName, path, sizeof path, kItemHelpFile)) {
    path[MAX_PATH - 1] = 0;
    WideCopy(context->helpFile, MAX_PATH, path);
  }
  return true;
}

void DestroySheetContext(SheetContext* context) {
  if (context == nullptr) return;
  // The font arrays are global memory outside the context's heap, so they must go while the
  // context can still be read.
  HandleContextFontEvent(context, context->printerName, context->uiMode, kFontEventFree);
  if (context->itemHeap != nullptr) HeapDestroy(context->itemHeap);
  // Taken into a local because the field itself disappears with the heap.
  HANDLE heap = context->heap;
  // The context lives in its own heap: destroying the heap frees it.
  context->self = nullptr;
  context->selfAtEnd = nullptr;
  HeapDestroy(heap);
}

SheetContext* CreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device) {
  // Refuses both headers as well as neither: the two null tests must differ.
  if ((document == nullptr) == (device == nullptr)) return nullptr;
  HANDLE heap = HeapCreate(0, sizeof(SheetContext), 0);
  if (heap == nullptr) return nullptr;
  auto* context = (SheetContext*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SheetContext));
  if (context == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  memset(context, 0, sizeof *context);
  context->self = context;
  context->selfAtEnd = context;
  context->size = sizeof(SheetContext);
  context->heap = heap;

  const DEVMODEW* input = nullptr;
  DWORD flags = DMS_COPY_SETTINGS;
  if (document != nullptr) {
    context->printer = document->hPrinter;
    if (document->pszPrinterName != nullptr) {
      WideCopy(context->printerName, MAX_PATH, document->pszPrinterName);
    } else {
      PrinterNameOfHandle(document->hPrinter, context->printerName);
    }
    // DM_ADVANCED is tested first, so a request with both bits set opens as advanced, not as
    // preferences.
    context->uiMode = (document->fMode & DM_ADVANCED)       ? kUiModeAdvanced
                      : (document->fMode & DM_USER_DEFAULT) ? kUiModePreferences
                                                            : kUiModeDocument;
    // The distinction matters at OK: only the preferences mode makes DocumentResult store the
    // settings for the printer.
    if (GetOsVersionCode() == kOsWindows2000 && context->uiMode == kUiModeDocument &&
        OpenedByExplorerAsPreferences(document)) {
      context->uiMode = kUiModePreferences;
    }
    context->permission = (document->fMode & DM_NOPERMISSION) == 0 ? 1 : 0;
    context->documentMode = document->fMode;
    if (document->pdmIn != nullptr) {
      input = document->pdmIn;
      // DM_MODIFY goes along only when there is an input DEVMODE to merge.
      flags = DM_MODIFY | DMS_COPY_SETTINGS;
    }
  } else {
    context->printer = device->hPrinter;
    if (device->pszPrinterName != nullptr) {
      WideCopy(context->printerName, MAX_PATH, device->pszPrinterName);
    } else {
      PrinterNameOfHandle(device->hPrinter, context->printerName);
    }
    context->uiMode = kUiModePrinter;
    context->documentMode = 0;
    context->permission = (device->Flags & DPS_NOPERMISSION) == 0 ? 1 : 0;
  }

  bool ok = ProcessDevModeRequest(&context->working, input, context->printer, context->printerName, flags) != 0;
  // Points into the context itself, so it is valid exactly as long as the context and is not freed
  // separately.
  context->settings = &context->working;
  if (ok) {
    BuildPageTable(context, context->printerName, context->uiMode);
    if (context->pageCount > kMaxSheetPages) context->pageCount = kMaxSheetPages;
    ok = AllocItemTables(context);
  }
  if (ok) {
    HandleContextFontEvent(context, context->printerName, context->uiMode, kFontEventLoad);
    ResolveHelpFilePath(context);
    for (int i = 0; ok && i < context->pageCount; ++i) {
      // Pages get the ids 100 + index: page 0 has 100, and the last of 20 pages has 119, which
      // still fits a BYTE.
      if (context->pages[i].type == kPageTypeCustom) AddPageItem(context, (BYTE)(100 + i));
      // The first step that returns false ends the loop, and a false ReportBuildError skips
      // BuildPageSheetInfo for that page.
      ok = ReportBuildError(context) && BuildPageSheetInfo(context, i);
    }
  }
  // Every failure after the context is set up ends here, so fonts, item heap and context are
  // released in one place.
  if (!ok) {
    DestroySheetContext(context);
    return nullptr;
  }
  context->buildError = kBuildFinished;
  return context;
}
