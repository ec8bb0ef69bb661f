// The barcode-font dialog (127): a barcode font, or the options of a TrueType
// slot, with the barcode dialog library that owns each kind's settings.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

#include <cstdint>

INT_PTR CALLBACK BarcodeFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// What Init<K> and ShowDlg<K> of the library get: the head's resolution.
struct BarcodeParamBlock {
  uint16_t ResolutionX;
  uint16_t ResolutionY;
  uint16_t Reserved[2];
};
static_assert(sizeof(BarcodeParamBlock) == 8);

// One kind of the library: its three exports (GetBarName<K>, Init<K>,
// ShowDlg<K>), its kind number and whether it is a linear barcode.
struct BarcodeKindRow {
  const char* nameExport;
  const char* initExport;
  const char* dialogExport;
  uint16_t kind;
  uint16_t linear;
  uint16_t reserved;
};
extern const BarcodeKindRow BarcodeKindTable[];

// The library's path in the context's module path buffer; empty when the
// printer-driver directory cannot be read.
const WCHAR* GetBarcodeLibraryPath(SheetContext* context);
void SetBarcodeFontDefaults(FontRecord* record);
void InitBarcodeDefaults(HWND dialog, void* block, uint16_t kind, SheetContext* context);
// The library dialog's result: 1 accepted; 2 when the library, the kind or an
// export is missing.
int ShowBarcodeDetailDialog(HWND dialog, void* block, uint16_t kind, SheetContext* context, bool initialiseFirst);
