// The decoration-font dialog (125) and the name check both font dialogs share.
#pragma once

#include "platform/user.h"
#include "ui/sheet/context.h"

INT_PTR CALLBACK DecorationFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The printer's resident fonts: ten rows, each with the defaults of bytes
// 66..231 of a decoration FontRecord.
int CountResidentFonts();
bool GetResidentFontName(int row, WCHAR* buffer);
// The row whose name is the record's resident font; -1 when none is.
int FindResidentFontIndex(const FontRecord* record, int rowCount);
// The defaults of a row over bytes 66..231 of record; a row outside the
// table gives the first row's.
void LoadResidentFontDefaults(SheetContext* context, FontRecord* record, int row);
int GetResidentFontSizeClass(const FontRecord* record, const FontRecord* defaults);
void ApplyResidentFontSizes(FontRecord* record, const FontRecord* defaults, int sizeClass, int density);
void InitDecorationFontRecord(FontRecord* record, const FontRecord* defaults, bool keepSerialDefaults, int density);
void ConvertDecorationFontUnit(FontRecord* record, int from, int to, int dotsPerInch);

// 1 when the name may be used for the font at ownIndex (-1 for a new font)
// of the decoration (barcodeDialog false) or the barcode list; otherwise the
// reason has been shown.
bool ValidateFontName(HWND dialog, SheetContext* context, const WCHAR* name, int ownIndex, bool barcodeDialog);
// Both true when no other font of the list (skipIndex aside, -1: none) has
// the name.
bool IsDecorationFontNameUsed(HWND dialog, const SheetContext* context, const WCHAR* name, int skipIndex);
bool IsBarcodeFontNameUsed(HWND dialog, const SheetContext* context, const WCHAR* name, int skipIndex);
