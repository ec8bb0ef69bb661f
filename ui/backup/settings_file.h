// The settings backup file: all settings of a printer saved into a code page
// 932 INI file and loaded back into a sheet's working settings.
#pragma once

#include "platform/user.h"
#include "settings/records.h"
#include "ui/backup/engine.h"
#include "ui/sheet/context.h"

#include <cstdint>
#include <string>
#include <vector>

// "FileVersion" of the files this driver writes and reads.
constexpr char kSettingsFileVersion[] = "0003";
// The last driver version whose files store "PRO" in the older numbering.
constexpr int kProtocolRemapBelowMajor = 9;

// Message ids of the settings file and its dialog.
constexpr DWORD kMsgEnterFileName = 2398;
constexpr DWORD kMsgSaveFailed = 2401;
constexpr DWORD kMsgSaved = 2402;
constexpr DWORD kMsgNotThisPrinter = 2403;
constexpr DWORD kMsgLoaded = 2404;
constexpr DWORD kMsgLoadFailed = 2405;
constexpr DWORD kMsgWrongFileVersion = 2413;
constexpr DWORD kMsgResolutionChecks = 2431;
constexpr DWORD kMsgLoadQuestion = 2432;
constexpr DWORD kMsgModelChecks = 2434;
constexpr DWORD kMsgOtherResolution = 2438;
constexpr DWORD kMsgOtherModel = 2439;
constexpr DWORD kMsgFontNamesMayRepeat = 2440;
constexpr DWORD kMsgBadFileName = 2441;
constexpr DWORD kMsgHeadDensityDiffers = 2500;

// What a load writes outside the working settings, held back until the
// whole file has been read so that a failed load leaves everything as it was.
using WideName = std::basic_string<WCHAR>;

struct PendingPrinterData {
  WideName name;
  DWORD type;
  std::vector<BYTE> bytes;
};

struct SettingsFileLoad {
  std::vector<PendingPrinterData> printerData;
  bool setSync = false;
  DWORD syncPrint = 0;
  bool setProtocol = false;
  DWORD protocol = 0;
  int16_t decorationCount = 0;
  std::vector<FontRecord> decorationFonts;
  int16_t barcodeCount = 0;
  std::vector<FontRecord> barcodeFonts;
  FontRecord trueTypeFonts[2];
};

BOOL SaveOrLoadSettingsFile(HWND window, const WCHAR* path, SheetContext* context, int mode);
BOOL RunSettingsFile(HWND window, const WCHAR* path, SheetContext* context, int mode);

// The sections; mode is kSettingsFileSave or kSettingsFileLoad.
bool AccessVersionSection(char* driverName, char* driverVersion, char* fileVersion, int mode);
bool CheckSettingsFileVersion(SheetContext* context);
bool CheckSettingsFileDevice(HWND window, SheetContext* context);
bool AccessDriverSection(DriverSettings* settings, int mode);
bool AccessHalftoneSection(DriverSettings* settings, int mode);
bool AccessPaperSections(PaperEntry* entries, int16_t* count, int mode);
bool AccessPaperEntry(PaperEntry* entry, int mode, int index);
bool AccessDownloadFontSection(HWND window, SheetContext* context, SettingsFileLoad* load, int mode);
bool AccessSyncSection(SheetContext* context, SettingsFileLoad* load, int mode);
bool AccessProtocolSection(SheetContext* context, SettingsFileLoad* load, int mode);

// The font sections (font_sections.cpp).
bool AccessDecorationFontSections(FontRecord* fonts, int16_t* count, int mode);
bool AccessDecorationFontEntry(FontRecord* record, int mode, int index, bool trueType);
bool AccessTrueTypeFontSections(FontRecord* slots, int count, int mode);
bool AccessBarcodeFontSections(FontRecord* fonts, int16_t* count, int mode);
bool AccessBarcodeFontEntry(FontRecord* record, int mode, int index);
bool AccessBarcodeKindKeys(uint8_t* block, int kind);
void AccessGuideBarcodeKeys(uint8_t* block);   // 100, 300, 400
void AccessLinearBarcodeKeys(uint8_t* block);  // 200, 600, 700, 2200, 2300
void AccessUcc128Keys(uint8_t* block);         // 800
void AccessRatioBarcodeKeys(uint8_t* block);   // 500, 900, 1000, 1100, 1200
void AccessPostalBarcodeKeys(uint8_t* block);  // 1300
void AccessQrKeys(uint8_t* block);             // 1400, 1500, 1600
void AccessPdf417Keys(uint8_t* block);         // 1700
void AccessMatrixKeys(uint8_t* block);         // 1800
void AccessMaxiCodeKeys(uint8_t* block);       // 1900
void AccessEccKeys(uint8_t* block);            // 2000
void AccessMicroPdf417Keys(uint8_t* block);    // 2100
void AccessRssKeys(uint8_t* block);            // 2500
void AccessSqrKeys(uint8_t* block);            // 2700

// Values a load takes from a file are brought into the ranges the drivers
// rely on.
void ClampLoadedSettings(DriverSettings* settings);
void ClampLoadedFont(FontRecord* record);

// May this user change the printer-wide "PRO" and "SyncPrint" (permission.cpp).
bool MayChangePrinterWideSettings(const SheetContext* context);
