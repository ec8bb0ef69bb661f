// Font records: "CreateFont Data", the TrueType slots and download fonts.
#pragma once

#include "platform/base.h"
#include "settings/records.h"

#include <cstdint>

BOOL ReadCreateFontNumber(HANDLE hPrinter, LPCWSTR name, int* count, void* ignored);
BOOL IsCreateFontDataCurrent(HANDLE hPrinter, LPCWSTR name);
BOOL CountRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int* decorationCount, int* barcodeCount);
int LoadRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int decorationCount, int barcodeCount,
                        FontRecord* decorationRecords, FontRecord* barcodeRecords);
BOOL LoadTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, FontRecord slots[2]);
void FillDefaultTrueTypeFonts(FontRecord slots[2]);
void ResetTrueTypeFontOptions(FontRecord* record);
BOOL WriteTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, const FontRecord slots[2]);
BOOL ReadStoredFontCount(HANDLE hPrinter, LPCWSTR name, uint8_t out[6]);
BOOL ReadStoredFontData(HANDLE hPrinter, LPCWSTR name, StoredFontRecord* out, int fontNumber);
int ReadStoredFontCodes(HANDLE hPrinter, LPCWSTR name, StoredFontCode* records, int total, int fontNumber);
