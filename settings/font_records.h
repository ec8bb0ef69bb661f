// Font records: "CreateFont Data", the TrueType slots and download fonts.
#pragma once

#include "platform/base.h"
#include "settings/records.h"

#include <cstdint>

// Reads the font records in a printer's stored data and writes back the TrueType slots.
// CountRegisteredFonts comes before LoadRegisteredFonts, because it checks the stored version and
// gives the array sizes. ReadCreateFontNumber, ReadStoredFontCount and ReadStoredFontData return
// true even when nothing was read, so their output has to be examined instead.
bool ReadCreateFontNumber(HANDLE hPrinter, LPCWSTR name, int* count, void* ignored);
bool IsCreateFontDataCurrent(HANDLE hPrinter, LPCWSTR name);
bool CountRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int* decorationCount, int* barcodeCount);
int LoadRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int decorationCount, int barcodeCount,
                        FontRecord* decorationRecords, FontRecord* barcodeRecords);
bool LoadTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, FontRecord slots[2]);
void FillDefaultTrueTypeFonts(FontRecord slots[2]);
void ResetTrueTypeFontOptions(FontRecord* record);
bool WriteTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, const FontRecord slots[2]);
bool ReadStoredFontCount(HANDLE hPrinter, LPCWSTR name, uint8_t out[6]);
bool ReadStoredFontData(HANDLE hPrinter, LPCWSTR name, StoredFontRecord* out, int fontNumber);
int ReadStoredFontCodes(HANDLE hPrinter, LPCWSTR name, StoredFontCode* records, int total, int fontNumber);
