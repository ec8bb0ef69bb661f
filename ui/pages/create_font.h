// The registered fonts as printer data: "CreateFont Number", "CreateFont
// Data" and "Barcode Truetype Font". Every page stores them at Apply.
#pragma once

#include "platform/base.h"
#include "settings/records.h"

#include <cstdint>

// At most 70 records in all, the decoration fonts first: the barcode fonts
// fill what is left. False when no buffer could be had and fonts were given.
bool SaveCreateFontData(HANDLE printer, LPCWSTR printerName, int16_t decorationCount, int16_t barcodeCount,
                        const FontRecord* decorationFonts, const FontRecord* barcodeFonts);
// Mode 1 writes the count; other modes read it (0 when missing or not 6 bytes).
int AccessCreateFontNumber(HANDLE printer, LPCWSTR printerName, int count, int mode);
void SaveBarcodeTrueTypeFonts(HANDLE printer, LPCWSTR printerName, const FontRecord records[12]);

constexpr int kAccessWrite = 1;
