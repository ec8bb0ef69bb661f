// The driver settings library: defaults, DEVMODE checks and merging, loading
// from the spooler, papers and units, option tables, printer-data access, font
// records, OS version codes and text functions. Built into both driver DLLs.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"
#include "settings/records.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---- Constant tables -------------------------------------------------------

struct DriverModelRow {
  // Holds the model name, 128 bytes with its terminator. The row with an empty name closes
  // DriverModelTable.
  WCHAR Name[64];
  uint16_t HeadDensity;
  uint16_t Reserved1;
  uint16_t OverlayKeyMax;
  uint16_t Reserved2;
};
// 128 bytes of name and four 2-byte fields.
static_assert(sizeof(DriverModelRow) == 136);

// One print resolution. The getters read row 0 of ResolutionTable and compute nothing, so the
// three numbers have to be kept consistent by hand.
struct ResolutionRow {
  WCHAR Name[32];
  int32_t XDpi;
  int32_t YDpi;
  // The dots along the diagonal of a square inch: for 305 by 305 the root of the summed squares is
  // about 431.3, and the table stores 432.
  int32_t AspectXY;
};
static_assert(sizeof(ResolutionRow) == 76);

// Smallest and largest label sizes, width before length in each pair. The single instance is
// filled by position, so reordering the fields would silently swap its limits.
struct LabelSizeLimitsRow {
  int32_t MinWidth;
  int32_t MinLength;
  int32_t MaxWidth;
  int32_t MaxLength;
};

// One option: the stored Value and the Code text GetChoiceCode copies out for it. A table of these
// must end in a row whose Value is kChoiceEnd.
struct ChoiceEntry {
  uint32_t StringId;
  // 16 bits wide, and the lookups narrow their int argument to match before comparing.
  int16_t Value;
  // Up to nine characters and a terminator, so an output buffer of ten bytes holds any code.
  char Code[10];
};
static_assert(sizeof(ChoiceEntry) == 16);

// The same idea with the display text stored in the row instead of a string id, which makes a row
// 128 + 2 + 10 = 140 bytes.
struct NamedChoiceEntry {
  WCHAR Name[64];
  int16_t Value;
  char Code[10];
};
static_assert(sizeof(NamedChoiceEntry) == 140);

// Two patterns, each with a type number. A row stores no pattern length, so the type has to suit
// the array it points to. The arrays are constants in tables.cpp and are never freed through a
// row.
struct HalftoneRow {
  const uint8_t* PatternA;
  int32_t TypeA;
  const uint8_t* PatternB;
  int32_t TypeB;
};

// Marks the end of a choice table. No real option may use this value, because a search stops there
// and would not see the rows after it.
constexpr int16_t kChoiceEnd = -9999;

// Declared without a size, so code that includes this header cannot take its sizeof and must stop
// at the closing row.
extern const DriverModelRow DriverModelTable[];
// Has a single row and no closing one; do not loop over it.
extern const ResolutionRow ResolutionTable[];
extern const LabelSizeLimitsRow LabelSizeLimits;
extern const PaperEntry DefaultPaperTable[];
extern const WCHAR FreeSizePaperName[];
extern const COLORADJUSTMENT DefaultColorAdjustment;
extern const DEVHTINFO DefaultHalftoneInfo;
// The size is part of the declaration, and the last row has null patterns.
extern const HalftoneRow HalftoneTable[5];
extern const ChoiceEntry SpeedTable[];
extern const ChoiceEntry DarknessLevelTable[];
extern const NamedChoiceEntry DarknessRangeTable[];
extern const WCHAR* const TrueTypeDefaultTable[2];

// ---- Settings record -------------------------------------------------------

int SetDefaultSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
void FillPublicDevMode(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
void MergeDevMode(DriverSettings* settings, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName);
DWORD CheckDevMode(const DEVMODEW* devmode, LPCWSTR printerName);
BOOL IsDevModeForPrinter(const DEVMODEW* devmode, LPCWSTR printerName);
BOOL IsDevModeValid(const DEVMODEW* devmode);
BOOL LoadDriverSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName);
BOOL GetDriverSettings(DriverSettings* out, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName);
int FindModelIndex(HANDLE hPrinter, LPCWSTR printerName);
int GetResolutionX();
int GetResolutionY();
int GetAspectXY();
WORD GetDriverVersion();

// ---- Papers and units -------------------------------------------------------

struct PaperSize {
  // 32-bit, wider than the 16-bit sizes in PaperEntry.
  int32_t Width;
  int32_t Height;
};

int GetPaperCount(const DriverSettings* settings);
int PaperIndexFromPaperSize(const DriverSettings* settings, int paperId);
void GetPaperSize(const DriverSettings* settings, int index, PaperSize* out);
void GetCurrentPaperEntry(PaperEntry* out, const DriverSettings* settings);
void ConvertPaperUnits(PaperEntry* entry, const DriverSettings* settings, int targetUnit);

// ---- Option tables ----------------------------------------------------------

int FindChoice(const ChoiceEntry* table, int value);
// Leaves out untouched for a negative value or a null table, so set it beforehand. A value the
// table lacks gives the code of the first row.
void GetChoiceCode(const ChoiceEntry* table, int value, char* out);
// Takes no table: it searches DarknessRangeTable.
int FindNamedChoice(int value);
void GetNamedChoiceCode(const void* ignored, int value, char* out);
int GetPrivateDevModeChunkSize();

// ---- Printer data and spooler queries ------------------------------------------

// GetPrinterItem selectors.
constexpr int kItemDriverName = 0;
// These numbers repeat the ones in printer_data.h and must stay equal to them, since
// GetPrinterItem switches on the value.
constexpr int kItemDriverVersionDirectory = 1;
constexpr int kItemDriverDirectory = 2;
constexpr int kItemDriverVersionDirectory3 = 3;
constexpr int kItemPrintProcessor = 4;
constexpr int kItemDevMode = 10;
constexpr int kItemDriverName11 = 11;
constexpr int kItemPortName = 12;
constexpr int kItemAttributes2 = 13;
constexpr int kItemPrinterName = 14;
// This and the next selector read the attributes through printer info levels 4 and 5, while
// kItemAttributes2 uses level 2.
constexpr int kItemAttributes4 = 20;
constexpr int kItemAttributes5 = 30;
constexpr int kItemDriverVersionDirectory100 = 100;
constexpr int kItemHelpFile = 110;
constexpr int kItemDataFile = 111;

// needed may be null. Otherwise it receives the reported byte count even when the read fails.
BOOL ReadPrinterData(HANDLE hPrinter, LPCWSTR ignored, LPCWSTR valueName, void* buffer, DWORD size, DWORD* needed);
BOOL SetPrinterDataBinary(HANDLE hPrinter, LPCWSTR ignored, LPCWSTR valueName, DWORD type, const void* data,
                          DWORD size);
// size is in bytes for text items too. The buffer is zeroed first, so whatever it held is lost
// even when the call returns false.
BOOL GetPrinterItem(HANDLE hPrinter, LPCWSTR ignored, void* buffer, DWORD size, int selector);
// The size of this and the next function counts bytes, not characters.
BOOL GetDriverDirectory(WCHAR* buffer, DWORD size);
BOOL GetDriverVersionDirectory(WCHAR* buffer, DWORD size);
// out must hold MAX_PATH characters, as there is no parameter to say otherwise.
BOOL GetJobDocumentName(HANDLE hPrinter, LPCWSTR ignored, DWORD jobId, WCHAR* out);

// ---- Operating system ---------------------------------------------------------

int VerifyOsVersionCode();
int GetOsVersionCode();

// ---- Text functions -----------------------------------------------------------

int FormatStringA(char* buffer, const char* format, ...);
// No capacity is passed here, so text whose length is not known beforehand belongs in
// FormatStringNW.
int FormatStringW(WCHAR* buffer, const WCHAR* format, ...);
// Bounded forms: capacity counts characters including the terminator; the
// output is always terminated and -1 is returned when it was cut.
int FormatStringNA(char* buffer, size_t capacity, const char* format, ...);
int FormatStringNW(WCHAR* buffer, size_t capacity, const WCHAR* format, ...);
// A va_list handed to a function that reads from it cannot be used again; the caller takes a
// va_copy if it needs a second pass.
int FormatStringVA(char* buffer, size_t capacity, const char* format, va_list args);
int FormatStringVW(WCHAR* buffer, size_t capacity, const WCHAR* format, va_list args);
int ParseInt(const char* text);
int WideToMultiByteText(const WCHAR* wide, int wideLength, char* out, int outSize, UINT codePage);
int MultiByteToWideName(const char* text, int ignored, WCHAR* out, int ignored2, UINT codePage);
WCHAR* ExtractPrinterName(WCHAR* out, const WCHAR* name, int ignored, int mode);

// ---- Module -------------------------------------------------------------------

void SetModuleInstance(HMODULE hModule);
HMODULE GetModuleInstance();
void CreateDriverLock();
void DeleteDriverLock();

// ---- Font records -------------------------------------------------------------

BOOL ReadCreateFontNumber(HANDLE hPrinter, LPCWSTR name, int* count, void* ignored);
BOOL IsCreateFontDataCurrent(HANDLE hPrinter, LPCWSTR name);
BOOL CountRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int* decorationCount, int* barcodeCount);
int LoadRegisteredFonts(HANDLE hPrinter, LPCWSTR name, int decorationCount, int barcodeCount,
                        FontRecord* decorationRecords, FontRecord* barcodeRecords);
// The [2] in the parameter is only a hint, since C++ passes a pointer; the caller must really
// supply two records.
BOOL LoadTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, FontRecord slots[2]);
void FillDefaultTrueTypeFonts(FontRecord slots[2]);
void ResetTrueTypeFontOptions(FontRecord* record);
BOOL WriteTrueTypeFontSlots(HANDLE hPrinter, LPCWSTR name, const FontRecord slots[2]);
// Here too the bound is not enforced, so pass an array of at least six bytes.
BOOL ReadStoredFontCount(HANDLE hPrinter, LPCWSTR name, uint8_t out[6]);
BOOL ReadStoredFontData(HANDLE hPrinter, LPCWSTR name, StoredFontRecord* out, int d);
int ReadStoredFontCodes(HANDLE hPrinter, LPCWSTR name, StoredFontCode* records, int total, int d);
