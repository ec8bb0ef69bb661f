// The item builder: the compstui item tables of a context, each page's one
// OPTITEM, its COMPROPSHEETUI and DLGPAGE, and the report of a build error.
#include "ui/sheet/context.h"

#include "platform/kernel.h"
#include "settings/module.h"
#include "settings/text.h"

#include <cstring>

namespace {

// Counts an addition and checks the table's room; records the error when full.
bool Reserve(SheetContext* context, ItemTable table, DWORD fullError) {
  // After the first error each further addition is refused, so the tables stay as they were when
  // it happened.
  if (context->buildError != kBuildOk) return false;
  ItemTables& t = context->items;
  // Counted before the check, so the refused addition is included: with a capacity of 2 the third
  // one leaves attempts at 3 and used at 2. The caller advances used itself.
  ++t.attempts[table];
  if (t.used[table] >= t.capacity[table]) {
    SetBuildStatus(context, fullError);
    return false;
  }
  return true;
}

// Stands in where a string pointer must not be NULL. Some uses cast the const away, so nobody may
// write through those pointers.
const WCHAR kEmptyText[] = WSTR("");

}  // namespace

void SetBuildStatus(SheetContext* context, DWORD code) {
  // The first code stays until AllocItemTables resets it; later ones are dropped, so the report
  // names the original cause.
  if (context->buildError == kBuildOk) context->buildError = code;
}

// Needs pages and pageCount to be set. All tables are cut from one zeroed block on a private heap,
// so they never move and pointers to their entries stay valid as long as the heap does.
bool AllocItemTables(SheetContext* context) {
  ItemTables& t = context->items;
  memset(&t, 0, sizeof t);
  DWORD customPages = 0;
  // Three custom pages give room for three items, types and params. The other tables keep the 0
  // from the memset and get no space in the block.
  for (int i = 0; i < context->pageCount; ++i) customPages += context->pages[i].type == kPageTypeCustom ? 1 : 0;
  t.capacity[kItemTable] = customPages;
  t.capacity[kTypeTable] = customPages;
  t.capacity[kParamTable] = customPages;
  // The order must be that of the ItemTable indexes and of the tables array below, since one loop
  // index serves all three.
  const size_t sizes[kTables] = {
      sizeof(OPTITEM),    sizeof(OPTTYPE),   sizeof(OPTPARAM), kTextEntryLength * sizeof(WCHAR),
      kHalftoneSetupSize, sizeof(EXTCHKBOX), sizeof(EXTPUSH)};
  size_t total = 0;
  for (int i = 0; i < kTables; ++i) total += sizes[i] * t.capacity[i];
  // A maximum size of 0 makes the heap growable. Without custom pages the total is 0, and one byte
  // is requested instead.
  context->itemHeap = HeapCreate(0, total == 0 ? 1 : total, 0);
  if (context->itemHeap == nullptr) return false;
  BYTE* base = (BYTE*)HeapAlloc(context->itemHeap, HEAP_ZERO_MEMORY, total == 0 ? 1 : total);
  if (base == nullptr) return false;
  BYTE* at = base;
  void** tables[kTables] = {(void**)&t.items,         (void**)&t.types,      (void**)&t.params,     (void**)&t.texts,
                            (void**)&t.halftoneSetup, (void**)&t.checkBoxes, (void**)&t.pushButtons};
  for (int i = 0; i < kTables; ++i) {
    *tables[i] = at;
    // A table with capacity 0 does not move the position, so it shares its address with the next
    // one. Its capacity, not its pointer, tells that it has no room.
    at += sizes[i] * t.capacity[i];
  }
  context->buildError = kBuildOk;
  return true;
}

// Only looks ahead: used does not change, so repeated calls give the same slot until something is
// appended. A full table gives NULL without recording an error.
OPTITEM* GetNextOptItemSlot(SheetContext* context) {
  ItemTables& t = context->items;
  return t.used[kItemTable] < t.capacity[kItemTable] ? &t.items[t.used[kItemTable]] : nullptr;
}

EXTCHKBOX* GetNextExtChkBoxSlot(SheetContext* context) {
  ItemTables& t = context->items;
  return t.used[kCheckBoxTable] < t.capacity[kCheckBoxTable] ? &t.checkBoxes[t.used[kCheckBoxTable]] : nullptr;
}

EXTPUSH* GetNextExtPushSlot(SheetContext* context) {
  ItemTables& t = context->items;
  return t.used[kPushTable] < t.capacity[kPushTable] ? &t.pushButtons[t.used[kPushTable]] : nullptr;
}

void FillOptItem(OPTITEM* item, const OptItemTemplate& from) {
  // Clears what the template does not supply, such as Sel, DMPubID and pOptType; callers set those
  // afterwards.
  memset(item, 0, sizeof *item);
  item->cbSize = sizeof(OPTITEM);
  item->Level = from.level;
  item->DlgPageIdx = 0;
  item->Flags = OPTIF_CALLBACK;
  // Only the pointer is kept, so the name must outlive the item.
  item->pName = from.name;
  item->HelpIndex = from.helpIndex;
}

OPTITEM* AppendOptItem(SheetContext* context, const OPTITEM& item) {
  if (context->buildError != kBuildOk) return nullptr;
  // An item may not follow while parameters are still pending. This is checked before Reserve, so
  // the refused item is not counted as an attempt.
  if (context->items.pendingParams != 0) {
    SetBuildStatus(context, kBuildParamCountOpen);
    return nullptr;
  }
  if (!Reserve(context, kItemTable, kBuildItemTableFull)) return nullptr;
  OPTITEM* slot = &context->items.items[context->items.used[kItemTable]++];
  *slot = item;
  return slot;
}

// Returns a pointer into the text table, or NULL when an error is on record or the table is full.
// A NULL text still takes an entry, holding an empty string.
LPWSTR AddItemText(SheetContext* context, LPCWSTR text) {
  // A string id of compstui or of the module travels unchanged.
  if (text != nullptr && IS_INTRESOURCE(text)) return (LPWSTR)text;
  if (text == nullptr) text = kEmptyText;
  if (!Reserve(context, kTextTable, kBuildTextTableFull)) return nullptr;
  // Entries have a fixed length, so entry 2 starts at 2 * kTextEntryLength.
  WCHAR* slot = &context->items.texts[context->items.used[kTextTable]++ * kTextEntryLength];
  size_t n = 0;
  // The n + 1 keeps the last character free for the terminator; longer text is cut without an
  // error.
  while (n + 1 < kTextEntryLength && text[n] != 0) {
    slot[n] = text[n];
    ++n;
  }
  slot[n] = 0;
  return slot;
}

EXTCHKBOX* AddExtChkBox(SheetContext* context, OPTITEM* item) {
  if (!Reserve(context, kCheckBoxTable, kBuildCheckBoxTableFull)) return nullptr;
  EXTCHKBOX* box = &context->items.checkBoxes[context->items.used[kCheckBoxTable]++];
  memset(box, 0, sizeof *box);
  box->cbSize = sizeof(EXTCHKBOX);
  // Without an item the box is still taken from the table, and the caller has to link it.
  if (item != nullptr) item->pExtChkBox = box;
  return box;
}

EXTPUSH* AddExtPush(SheetContext* context, OPTITEM* item) {
  if (!Reserve(context, kPushTable, kBuildPushTableFull)) return nullptr;
  EXTPUSH* push = &context->items.pushButtons[context->items.used[kPushTable]++];
  memset(push, 0, sizeof *push);
  push->cbSize = sizeof(EXTPUSH);
  if (item != nullptr) {
    item->pExtPush = push;
    // OPTITEM keeps pExtChkBox and pExtPush in one union; this flag tells compstui that it holds
    // an EXTPUSH. An item can therefore have only one of the two.
    item->Flags |= OPTIF_EXT_IS_EXTPUSH;
  }
  return push;
}

OPTITEM* FindOptItemByPage(SheetContext* context, BYTE dmPubId) {
  for (DWORD i = 0; i < context->items.used[kItemTable]; ++i) {
    if (context->items.items[i].DMPubID == dmPubId) return &context->items.items[i];
  }
  return nullptr;
}

// Run it after AddPageItem with the same id: it looks the item up again and settles its selection.
bool FinishPageItem(SheetContext* context, BYTE dmPubId) {
  if (context->buildError != kBuildOk) return false;
  OPTITEM* item = FindOptItemByPage(context, dmPubId);
  if (item == nullptr) {
    SetBuildStatus(context, kBuildItemMissing);
    return false;
  }
  // In an edit box item Sel shares its storage with the text pointer pSel, so zeroing it would
  // lose the text. An item without a type gets 0, which replaces the kPageItemSel from
  // AddPageItem.
  if (item->pOptType == nullptr || item->pOptType->Type != TVOT_EDITBOX) item->Sel = 0;
  return true;
}

OPTITEM* AddOptItem(SheetContext* context, const OptItemTemplate& from, BYTE dmPubId) {
  OPTITEM item;
  FillOptItem(&item, from);
  item.DMPubID = dmPubId;
  OPTITEM* added = AppendOptItem(context, item);
  if (added == nullptr) return nullptr;
  // A failed extension shows only in buildError; the item itself stays in the table and is
  // returned.
  if (from.extension == 1) AddExtChkBox(context, added);
  if (from.extension == 2) AddExtPush(context, added);
  return added;
}

void AddPageItem(SheetContext* context, BYTE dmPubId) {
  OptItemTemplate page = {1, (LPWSTR)MAKEINTRESOURCEW(kCompstuiPageItemName), 0, 0};
  OPTITEM* item = AddOptItem(context, page, dmPubId);
  if (item != nullptr) item->Sel = kPageItemSel;
}

// Call it once a page's items are in and before those of the next page, because it claims
// everything added since the previous call.
bool BuildPageSheetInfo(SheetContext* context, int pageIndex) {
  CompstuiPageSlot& slot = context->slots[pageIndex];
  const PageDescriptor& page = context->pages[pageIndex];
  memset(&slot.dlgPage, 0, sizeof slot.dlgPage);
  slot.dlgPage.cbSize = sizeof(DLGPAGE);
  slot.dlgPage.DlgProc = page.procedure;
  slot.dlgPage.DlgTemplateID = page.templateId;
  ItemTables& t = context->items;
  memset(&slot.sheetUi, 0, sizeof slot.sheetUi);
  slot.sheetUi.cbSize = sizeof(COMPROPSHEETUI);
  // Without this flag compstui shows the page's items as read-only.
  slot.sheetUi.Flags = context->permission ? CPSUIF_UPDATE_PERMISSION : 0;
  slot.sheetUi.hInstCaller = GetModuleInstance();
  slot.sheetUi.pCallerName = (LPWSTR)kEmptyText;
  slot.sheetUi.UserData = (ULONG_PTR)context;
  slot.sheetUi.pHelpFile = context->helpFile;
  slot.sheetUi.pOptItem = t.items != nullptr ? &t.items[t.firstItemOfPage] : nullptr;
  slot.sheetUi.cOptItem = (WORD)(t.used[kItemTable] - t.firstItemOfPage);
  slot.sheetUi.pDlgPage = &slot.dlgPage;
  slot.sheetUi.cDlgPage = 1;
  slot.sheetUi.pOptItemName = (LPWSTR)kEmptyText;
  slot.sheetUi.CallerVersion = kDriverVersion;
  // Starts the next page's range. With one item a page, the first call covers item 0 and moves
  // this to 1; the second then points at item 1 and again counts 1.
  t.firstItemOfPage = t.used[kItemTable];
  return true;
}

bool ReportBuildError(SheetContext* context) {
  DWORD code = context->buildError;
  if (code == kBuildOk || code == kBuildFinished) return true;
  // Indexed by the error code itself, so the overflow codes must run from 1 in table order; entry
  // 0 is only a filler.
  static const WCHAR* const kOverflow[] = {
      nullptr,
      WSTR("ItemTable OverFlow!!\n( %d )"),
      WSTR("TypeTable OverFlow!!\n( %d )"),
      WSTR("ParamTable OverFlow!!\n( %d )"),
      WSTR("TextTable OverFlow!!\n( %d )"),
      WSTR("HTSetupTable OverFlow!!\n( %d )"),
      WSTR("ExtCheckBoxTable OverFlow!!\n( %d )"),
      WSTR("ExtPushButtonTable OverFlow!!\n( %d )"),
  };
  WCHAR text[128];
  if (code >= kBuildItemTableFull && code <= kBuildPushTableFull) {
    // The code less one is the table's index. An item table with room for 2 reports 3 when the
    // third item is refused.
    FormatStringNW(text, 128, kOverflow[code], (int)context->items.attempts[code - 1]);
  } else if (code == kBuildParamCountOpen) {
    FormatStringNW(text, 128, WSTR("NotEqual AddParam!!\n"));
  } else if (code == kBuildItemMissing) {
    FormatStringNW(text, 128, WSTR("Invalid Parameter!!\n"));
  } else {
    FormatStringNW(text, 128, WSTR("Internal Error!!\n( %d )"), (int)code);
  }
  MessageBeep(0);
  MessageBoxW(nullptr, text, WSTR("TreeViewMakeError"), MB_ICONHAND | MB_SETFOREGROUND);
  return false;
}
