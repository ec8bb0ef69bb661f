// The settings backup file: the version, driver, device, halftone and paper
// sections, the download fonts, the sync-print and protocol choices, and the
// run of one save or load. A load writes nothing outside the working
// settings until the whole file has been read and checked.
#include "ui/backup/settings_file.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/papers.h"
#include "settings/printer_data.h"
#include "settings/font_records.h"
#include "settings/tables.h"
#include "settings/text.h"
#include "ui/backup/dialog.h"
#include "ui/entry/devmode.h"
#include "ui/services/controls.h"
#include "ui/services/messages.h"
#include "ui/services/text.h"

#include <cstddef>
#include <cstring>

namespace {

// Carries one settings backup in either direction, the same Access functions writing or reading by
// mode. SaveOrLoadSettingsFile checks the name, keeps a copy of the working settings and calls
// RunSettingsFile, which takes the sections in a fixed order. A load fills context->working
// directly but gathers fonts, printer data and registry values in a SettingsFileLoad, which
// CommitLoad puts in place at the end. If the run fails, the kept copy goes back. The engine's
// file, direction and section are shared state, so a section function selects its section before
// using a key, and again after calling another one.
static_assert(offsetof(DriverDevMode, SYNC) == offsetof(DriverDevMode, ColorAdjust) + sizeof(COLORADJUSTMENT),
              "the last ColorAdjust key carries SYNC in its high half");

const WCHAR kVersionSectionName[] = WSTR("ﾊﾞｰｼﾞｮﾝ情報");
const WCHAR kDriverSectionName[] = WSTR("ﾄﾞﾗｲﾊﾞ情報");
const WCHAR kFreePaperSectionName[] = WSTR("ﾌﾘｰｻｲｽﾞ用紙");
const WCHAR kDeviceSectionName[] = WSTR("ﾃﾞﾊﾞｲｽ情報");
const WCHAR kHalftoneSectionName[] = WSTR("ﾊｰﾌﾄｰﾝ情報");
const WCHAR kPaperCountSectionName[] = WSTR("用紙登録数");
const WCHAR kDownloadFontSectionName[] = WSTR("ダウンロードフォント");
const WCHAR kSyncSectionName[] = WSTR("同期印刷");
const WCHAR kProtocolSectionName[] = WSTR("Protocol");
const WCHAR kBackupWriteValue[] = WSTR("BackupFile Write Name");
const WCHAR kBackupReadValue[] = WSTR("BackupFile Read Name");
const WCHAR kPrinterDriverDataKey[] =
    WSTR("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData");
const WCHAR kStoredFontNumberValue[] = WSTR("FONT_NUM");

// The access the printer's PrinterDriverData key is opened with for the two values.
constexpr REGSAM kPrinterKeyAccess =
    STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;

// The font count is the 16-bit number at bytes 2 and 3 of these six.
constexpr int kStoredFontCountBytes = 6;
constexpr int kStoredFontDataBytes = (int)sizeof(StoredFontRecord);
constexpr int kStoredFontChunkBytes = kStoredFontCodesPerChunk * (int)sizeof(StoredFontCode);
// The graphics driver offers at most 0xFFF faces and reads at most 32,767 chunks of a font.
constexpr int kMaxStoredFonts = 0xFFF;
// The largest positive 16-bit signed value; the save and the load both refuse a font above it.
constexpr int kMaxStoredFontChunks = 0x7FFF;

// One 32-bit field of a record, through a copy of its bytes.
bool LongField(const char* key, void* field) {
  // The field may be a 16-bit member with its neighbour, or stand at an address not aligned for 32
  // bits, so its four bytes are copied out and back rather than accessed through a cast pointer.
  int32_t value;
  memcpy(&value, field, sizeof value);
  const bool done = IniLong(key, &value);
  memcpy(field, &value, sizeof value);
  return done;
}

// The engine takes three int32_t in a row, so x, y and Y pass through an array in that order,
// which is also their order in the key's value.
bool TripleField(const char* key, CIECHROMA* chroma) {
  int32_t values[3] = {chroma->x, chroma->y, chroma->Y};
  const bool done = IniLongTriple(key, values);
  chroma->x = values[0];
  chroma->y = values[1];
  chroma->Y = values[2];
  return done;
}

// A whole printer-data value; empty when it does not exist.
std::vector<BYTE> ReadWholeValue(HANDLE printer, const WCHAR* name) {
  DWORD type = 0, needed = 0;
  // The first call has no buffer and asks only for the size; the second fetches that many bytes. A
  // value that grew in between makes the second call fail, and the caller gets an empty vector.
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
  if ((rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) || needed == 0) return {};
  std::vector<BYTE> bytes(needed);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, bytes.data(), needed, &needed) != ERROR_SUCCESS) {
    return {};
  }
  // The second call reports the length it really delivered, which may be smaller than the buffer.
  bytes.resize(needed);
  return bytes;
}

// Builds a value name such as FONT3_CODE07 from "FONT%d_CODE%02d", 3 and 7. Formats with one
// number simply ignore the chunk argument. The characters are widened one by one, which is right
// only for ASCII names like these.
WideName FontValueName(const char* format, int font, int chunk) {
  char text[48];
  FormatStringNA(text, sizeof text, format, font, chunk);
  return WideName(text, text + strlen(text));
}

// Creates the printer's key if it is not there yet. Failures end it quietly, so a caller cannot
// tell whether the value was written.
void SetRegistryDword(const WCHAR* printerName, const WCHAR* value, DWORD data) {
  // The fixed part of the path has 66 characters, so this leaves 273 for the printer name besides
  // the terminator.
  WCHAR path[MAX_PATH + 80];
  if (FormatStringNW(path, std::size(path), kPrinterDriverDataKey, printerName) < 0) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, kPrinterKeyAccess, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
}

// A REG_DWORD under the printer's PrinterDriverData key, or the fallback.
DWORD ReadRegistryDword(const WCHAR* printerName, const WCHAR* value, DWORD fallback) {
  WCHAR path[MAX_PATH + 80];
  if (FormatStringNW(path, std::size(path), kPrinterDriverDataKey, printerName) < 0) return fallback;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD data = 0, size = sizeof data, type = 0;
  const LSTATUS rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  // A value of another type or length counts as absent and gives the fallback.
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data ? data : fallback;
}

// Folds a protocol number to the three values the registry holds: 0 and 1 stay, anything else,
// negative numbers included, becomes 2.
DWORD ProtocolRegistryValue(int16_t pro) { return pro == 0 ? 0 : pro == 1 ? 1 : 2; }

// A file of ours holds code page 932 text (or UTF-16 with its mark, which
// the profile functions read too); anything else is not read at all.
bool IsSettingsFileText(const char* path) {
  // Sharing for reading alone makes the open fail while another program has the file open for
  // writing, and the file is then refused.
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<char> bytes;
  char chunk[4096];
  DWORD got = 0;
  bool ok = true;
  // The end of the file is a successful read of no bytes; a failed read also ends the loop but
  // leaves ok false, so the two can be told apart below.
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  CloseHandle(file);
  if (!ok) return false;
  // FF FE is the UTF-16 little-endian byte order mark. Such text must not reach the code page
  // check, which would judge its bytes as code page 932.
  if (bytes.size() >= 2 && (BYTE)bytes[0] == 0xFF && (BYTE)bytes[1] == 0xFE) return true;
  // Needs its own answer because MultiByteToWideChar fails for a length of zero. An empty file
  // passes here and is left to the version section test.
  if (bytes.empty()) return true;
  // The conversion below takes the length as an int.
  if (bytes.size() > 0x7FFFFFFF) return false;
  // With no output buffer the call just counts; MB_ERR_INVALID_CHARS makes it return 0 at the
  // first byte sequence that is not valid in the code page.
  return MultiByteToWideChar(kCodePageShiftJis, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), nullptr, 0) > 0;
}

// The path as the profile functions get it: code page 932, and a bare name in
// the system directory. The backslash test is made on the UTF-16 name, where
// no trail byte of a double-byte character can look like one.
bool SettingsFilePath(const WCHAR* path, char* out, size_t size) {
  // The zero fill also supplies the terminator, since the copy below brings only the bytes of the
  // name. The caller's buffer must hold MAX_PATH bytes.
  memset(out, 0, size);
  const size_t length = WideLength(path);
  // A character the code page lacks would be replaced in the conversion, and the result would name
  // a different file.
  if (length == 0 || !IsCp932Encodable(path, (int)length)) return false;
  char name[MAX_PATH] = {};
  const int bytes = WideCharToMultiByte(kCodePageShiftJis, 0, path, (int)length, name, MAX_PATH - 1, nullptr, nullptr);
  // A name of 258 bytes is the longest that passes: 259 would fill the offered room and is
  // refused.
  if (bytes <= 0 || bytes >= MAX_PATH - 1) return false;
  // In code page 932 the character 表 is the bytes 95 5C, and 5C alone is a backslash; a test on
  // the converted name would take it for a directory separator.
  if (WideFind(path, '\\') != nullptr) {
    memcpy(out, name, (size_t)bytes);
    return true;
  }
  char directory[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(directory, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  // The system directory, the backslash and the name together must still stay below MAX_PATH.
  return FormatStringNA(out, size, "%s\\%s", directory, name) >= 0 && strlen(out) < MAX_PATH;
}

// Gives the load a full-size copy of the sheet's lists to read into, so fields that a font entry
// does not reach hold the sheet's values. Both vectors get kFontArrayRecords blank records even
// when the sheet has no list; a save then uses those blanks in place of the missing list.
void CopyFontLists(const SheetContext* context, SettingsFileLoad* load) {
  load->decorationFonts.assign(kFontArrayRecords, FontRecord{});
  load->barcodeFonts.assign(kFontArrayRecords, FontRecord{});
  if (context->decorationFonts != nullptr) {
    memcpy(load->decorationFonts.data(), context->decorationFonts, kFontArrayRecords * sizeof(FontRecord));
    load->decorationCount = context->decorationFontCount;
  }
  if (context->barcodeFonts != nullptr) {
    memcpy(load->barcodeFonts.data(), context->barcodeFonts, kFontArrayRecords * sizeof(FontRecord));
    load->barcodeCount = context->barcodeFontCount;
  }
  memcpy(load->trueTypeFonts, context->trueTypeFonts, sizeof load->trueTypeFonts);
}

// Everything the load read, put in place at once.
void CommitLoad(SheetContext* context, SettingsFileLoad* load) {
  // A sheet without a list has nowhere to put the fonts, so what was read for it is dropped.
  if (context->decorationFonts != nullptr) {
    memcpy(context->decorationFonts, load->decorationFonts.data(), kFontArrayRecords * sizeof(FontRecord));
    context->decorationFontCount = load->decorationCount;
  }
  if (context->barcodeFonts != nullptr) {
    memcpy(context->barcodeFonts, load->barcodeFonts.data(), kFontArrayRecords * sizeof(FontRecord));
    context->barcodeFontCount = load->barcodeCount;
  }
  memcpy(context->trueTypeFonts, load->trueTypeFonts, sizeof load->trueTypeFonts);
  // Values go out in the order they were collected: the font count first, then for a font its
  // chunk count, its chunks and its data record.
  for (const PendingPrinterData& value : load->printerData) {
    SetPrinterDataValue(context->printer, value.name.c_str(), value.type, value.bytes.data(),
                        (DWORD)value.bytes.size());
  }
  // The two flags are set in the sync and protocol sections after the permission test; without
  // them the registry values stay as they are.
  if (load->setSync) SetRegistryDword(context->printerName, WSTR("SyncPrint"), load->syncPrint);
  if (load->setProtocol) SetRegistryDword(context->printerName, WSTR("PRO"), load->protocol);
}

// Blanks the records past the loaded count, which still hold the sheet's former fonts. With five
// fonts before and two in the file, records 2, 3 and 4 would otherwise go back to the sheet.
void ZeroFontsBehind(std::vector<FontRecord>* fonts, int16_t count) {
  for (int i = count < 0 ? 0 : count; i < kFontArrayRecords; ++i) (*fonts)[(size_t)i] = FontRecord{};
}

int16_t Clamp16(int16_t value, int low, int high) { return (int16_t)(value < low ? low : value > high ? high : value); }

// Terminates the name and resets an unknown unit to tenths of a millimetre; the sizes are left
// alone.
void ClampPaper(PaperEntry* paper) {
  paper->PaperName[std::size(paper->PaperName) - 1] = 0;
  if (paper->Unit < kUnitTenthMm || paper->Unit > kUnitDots) paper->Unit = kUnitTenthMm;
}

}  // namespace

// Handles the three keys even if one fails, because each call stands on the left of the && with
// the result so far. The buffers must have the sizes given here: 8, 8 and 128 bytes.
bool AccessVersionSection(char* driverName, char* driverVersion, char* fileVersion, int mode) {
  SetIniSection(kVersionSectionName);
  SetIniDirection(mode);
  bool done = IniString("FileVersion", fileVersion, 8);
  done = IniString("DriverVersion", driverVersion, 8) && done;
  return IniString("DriverName", driverName, 128) && done;
}

// Only FileVersion decides. The driver's name and version are read along with it but not compared,
// so a backup of another driver version with the same file format passes.
bool CheckSettingsFileVersion(SheetContext*) {
  char name[128] = {}, driverVersion[8] = {}, fileVersion[8] = {};
  AccessVersionSection(name, driverVersion, fileVersion, kSettingsFileLoad);
  return strcmp(fileVersion, kSettingsFileVersion) == 0;
}

// Compares the file's resolution and model with the working settings and asks the user about a
// difference. Cancelling either question gives false, which ends the load before the driver, paper
// and font sections are read.
bool CheckSettingsFileDevice(HWND window, SheetContext* context) {
  PrinterDataBlock& printer = context->working.Printer;
  SetIniSection(kDeviceSectionName);
  SetIniDirection(kSettingsFileLoad);
  int16_t density = -1, mecha = -1;
  // As a 16-bit value 65,535 is -1, so a missing key is compared like a stored -1.
  if (!IniShort("HeadDensity", &density)) density = (int16_t)65535;
  if (!IniShort("Mecha", &mecha)) mecha = (int16_t)65535;
  if (mecha == -1) {
    MessageBoxW(window, WSTR("Mecha = -1"), WSTR(""), MB_OK);
    MessageBoxW(window, WSTR("DPI = -1"), WSTR(""), MB_OK);
  }
  WCHAR title[128] = {};
  if (window != nullptr) GetWindowTextW(window, title, (int)std::size(title));
  WCHAR first[256], second[256], text[512];
  if (density != printer.HeadDensity) {
    // Two cases differ here: the file may agree with the resolution GetResolutionX reports while
    // the working settings do not, or it may come from another resolution. They get different
    // messages, and only the first corrects HeadDensity.
    const bool headDensity = density == GetResolutionX();
    LoadMessageText(first, headDensity ? kMsgHeadDensityDiffers : kMsgOtherResolution, (int)std::size(first));
    LoadMessageText(second, kMsgLoadQuestion, (int)std::size(second));
    FormatStringNW(text, std::size(text), WSTR("%s%s"), first, second);
    if (MessageBoxW(window, text, title, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    // The one place where a load changes HeadDensity; the file's own number is not copied by
    // AccessDriverSection.
    if (headDensity) printer.HeadDensity = (int16_t)GetResolutionX();
    ShowMessageById(window, kMsgResolutionChecks, MB_ICONEXCLAMATION);
  }
  if (mecha != printer.Mecha) {
    LoadMessageText(first, kMsgOtherModel, (int)std::size(first));
    LoadMessageText(second, kMsgLoadQuestion, (int)std::size(second));
    FormatStringNW(text, std::size(text), WSTR("%s%s"), first, second);
    if (MessageBoxW(window, text, title, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    ShowMessageById(window, kMsgModelChecks, MB_ICONEXCLAMATION);
  }
  return true;
}

// A negative index selects the free paper's section, others a numbered one: 3 gives PAPER03. The
// result is true only if all the keys succeeded, but both callers go on without it, so an
// incomplete paper does not end the run.
bool AccessPaperEntry(PaperEntry* entry, int mode, int index) {
  WCHAR section[16];
  if (index < 0) {
    WideCopy(section, std::size(section), kFreePaperSectionName);
  } else {
    FormatStringNW(section, std::size(section), WSTR("PAPER%02d"), index);
  }
  SetIniSection(section);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) IniDeleteSection();
  // From here on the call stands before "&& done" so that it runs even after an earlier key
  // failed; the other way round, the first failure would skip the rest.
  bool done = IniWideString("PaperName", entry->PaperName, (int)std::size(entry->PaperName));
  done = IniShort("PaperKind", &entry->PaperKind) && done;
  done = IniShort("PaperKind2", &entry->PaperKind2) && done;
  done = IniShort("Thickness", &entry->Thickness) && done;
  done = IniShort("Thickness2", &entry->Thickness2) && done;
  // A 0 is not kept: once the key has been handled, the entry holds 3 instead.
  if (entry->Thickness2 == 0) entry->Thickness2 = 3;
  done = IniShort("LabelWidth", &entry->LabelWidth) && done;
  done = IniShort("LabelHeight", &entry->LabelHeight) && done;
  done = IniShort("GapSize", &entry->GapSize) && done;
  done = IniShort("EyeMarkSize", &entry->EyeMarkSize) && done;
  done = IniShort("Unit", &entry->Unit) && done;
  done = IniShort("PrintableLeft", &entry->PrintableLeft) && done;
  done = IniShort("PrintableTop", &entry->PrintableTop) && done;
  done = IniShort("PrintableWidth", &entry->PrintableWidth) && done;
  done = IniShort("PrintableHeight", &entry->PrintableHeight) && done;
  return IniShort("UserDef", &entry->UserDef) && done;
}

// Handles the driver keys and with them the free paper, device and halftone sections. The keys in
// the two tables must succeed, otherwise the whole run fails; SaveOrLoadSettingsFile then puts the
// former settings back if it was a load.
bool AccessDriverSection(DriverSettings* settings, int mode) {
  DriverDevMode& dm = settings->DevMode;
  SetIniSection(kDriverSectionName);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) IniDeleteSection();
  int16_t* const required[] = {&dm.PaperID,      &dm.Copies,      &dm.VerticalBase, &dm.VerticalBase2, &dm.HorizonBase,
                               &dm.HorizonBase2, &dm.Orient,      &dm.Flip,         &dm.CutOffset,     &dm.PeelOffset,
                               &dm.TearOffset,   &dm.PitchOffset, &dm.ControlCut,   &dm.EndCut,        &dm.CutNum,
                               &dm.Cutting,      &dm.Overlay,     &dm.SaveKey};
  // Paired with the pointers above by position alone: a field added or moved in one table needs
  // the same change in the other, or values land under the wrong key.
  const char* const requiredKeys[] = {"PaperID",      "Copies",      "VerticalBase", "VerticalBase2", "HorizonBase",
                                      "HorizonBase2", "Orient",      "Flip",         "CutOffset",     "PeelOffset",
                                      "TearOffset",   "PitchOffset", "ControlCut",   "EndCut",        "CutNum",
                                      "Cutting",      "Overlay",     "SaveKey"};
  for (size_t i = 0; i < std::size(required); ++i) {
    if (!IniShort(requiredKeys[i], required[i])) return false;
  }
  // The result is left unused because a read without text counts as failed, and an empty comment
  // must not refuse the file.
  IniWideString("SaveComment", dm.SaveComment, (int)std::size(dm.SaveComment));
  int16_t* const later[] = {&dm.CallKey, &dm.PrintMethod, &dm.PrintSpeed, &dm.MoveMode, &dm.PaperEnd,
                            &dm.EndTear, &dm.Dither,      &dm.ColorText,  &dm.Double};
  const char* const laterKeys[] = {"CallKey", "PrintMethod", "PrintSpeed", "MoveMode", "PaperEnd",
                                   "EndTear", "Dither",      "ColorText",  "Double"};
  for (size_t i = 0; i < std::size(later); ++i) {
    if (!IniShort(laterKeys[i], later[i])) return false;
  }
  // A file may lack this key or Position; a load then takes 0 here and 1 there, while on a save a
  // failed write still ends the run.
  if (!IniShort("CompulsorySet", &dm.CompulsorySet)) {
    if (mode == kSettingsFileSave) return false;
    dm.CompulsorySet = 0;
  }
  if (!IniShort("Position", &dm.Position)) {
    if (mode == kSettingsFileSave) return false;
    dm.Position = 1;
  }
  // This changes the engine's current section, so no more driver keys may follow it without
  // selecting the driver section again.
  AccessPaperEntry(&dm.FreePaper, mode, -1);

  // HeadDensity and OverlayNum are written for the reader's information;
  // a load takes neither (HeadDensity changes only through the device check).
  SetIniSection(kDeviceSectionName);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) {
    IniDeleteSection();
    IniShort("HeadDensity", &settings->Printer.HeadDensity);
    IniShort("OverlayNum", &settings->Printer.OverlayNum);
  }
  // Outside the branch above, so a load takes the model from the file; by then
  // CheckSettingsFileDevice has had the user accept a difference.
  IniShort("Mecha", &settings->Printer.Mecha);
  AccessHalftoneSection(settings, mode);
  return true;
}

// Ignores the results of its keys and returns true, so missing halftone values do not refuse a
// file. It must run before RunSettingsFile restores SYNC, because its last key overwrites that
// field on a load.
bool AccessHalftoneSection(DriverSettings* settings, int mode) {
  DEVHTINFO& ht = settings->Printer.HTInfo;
  COLORINFO& ci = ht.ColorInfo;
  SetIniSection(kHalftoneSectionName);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) IniDeleteSection();
  LongField("HTInfo.HalfToneFlags", &ht.HTFlags);
  LongField("HTInfo.HalfTonePatternSize", &ht.HTPatternSize);
  LongField("HTInfo.DevPelsDPI", &ht.DevPelsDPI);
  TripleField("HTInfo.ColorInfo.Red", &ci.Red);
  TripleField("HTInfo.ColorInfo.Green", &ci.Green);
  TripleField("HTInfo.ColorInfo.Blue", &ci.Blue);
  TripleField("HTInfo.ColorInfo.Cyan", &ci.Cyan);
  TripleField("HTInfo.ColorInfo.Magenta", &ci.Magenta);
  TripleField("HTInfo.ColorInfo.Yellow", &ci.Yellow);
  TripleField("HTInfo.ColorInfo.AlignmentWhite", &ci.AlignmentWhite);
  LongField("HTInfo.ColorInfo.RedGamma", &ci.RedGamma);
  LongField("HTInfo.ColorInfo.GreenGamma", &ci.GreenGamma);
  LongField("HTInfo.ColorInfo.BlueGamma", &ci.BlueGamma);
  LongField("HTInfo.ColorInfo.MagentaInCyanDye", &ci.MagentaInCyanDye);
  LongField("HTInfo.ColorInfo.YellowInCyanDye", &ci.YellowInCyanDye);
  LongField("HTInfo.ColorInfo.CyanInMagentaDye", &ci.CyanInMagentaDye);
  LongField("HTInfo.ColorInfo.YellowInMagentaDye", &ci.YellowInMagentaDye);
  LongField("HTInfo.ColorInfo.CyanInYellowDye", &ci.CyanInYellowDye);
  LongField("HTInfo.ColorInfo.MagentaInYellowDye", &ci.MagentaInYellowDye);
  // Each key is a 32-bit value at its 16-bit member: the member and the one
  // behind it (for the last key the SYNC word). Files of every version hold
  // this form, so it stays.
  static const char* const kColorAdjustKeys[] = {
      "ColorAdjust.Size",       "ColorAdjust.Flags",      "ColorAdjust.IlluminantIndex", "ColorAdjust.RedGamma",
      "ColorAdjust.GreenGamma", "ColorAdjust.BlueGamma",  "ColorAdjust.ReferenceBlack",  "ColorAdjust.ReferenceWhite",
      "ColorAdjust.Contrast",   "ColorAdjust.Brightness", "ColorAdjust.Colorfulness",    "ColorAdjust.RedGreenTint"};
  BYTE* base = reinterpret_cast<BYTE*>(&settings->DevMode) + offsetof(DriverDevMode, ColorAdjust);
  // Keys step by two bytes but carry four. With Size 24 and Flags 1 the first value is 1 * 65536 +
  // 24 = 65,560. Going upward matters on a load: each key overwrites the high half of the one
  // before, so a member ends up with the low half of its own key. The last key starts at byte 22
  // and covers 22 to 25, two bytes past the 24 of COLORADJUSTMENT.
  for (size_t i = 0; i < std::size(kColorAdjustKeys); ++i) LongField(kColorAdjustKeys[i], base + 2 * i);
  return true;
}

// Handles the number of papers and then one section per paper. On load the count is brought to
// 1..kMaxPapers before it is used as the loop bound.
bool AccessPaperSections(PaperEntry* entries, int16_t* count, int mode) {
  SetIniSection(kPaperCountSectionName);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) IniDeleteSection();
  // Kept because a load overwrites *count, and the test below needs to know whether paper 0 held
  // anything before.
  const int16_t before = *count;
  IniShort("PaperNum", count);
  if (mode == kSettingsFileLoad && *count < 1) {
    // The driver always has its fixed default paper as paper 0.
    *count = 1;
    if (before < 1) entries[0] = DefaultPaperTable[0];
  }
  // Applies in both directions, since entries has room for kMaxPapers records.
  if (*count > kMaxPapers) *count = kMaxPapers;
  for (int i = 0; i < *count; ++i) AccessPaperEntry(&entries[i], mode, i);
  return true;
}

// Moves the printer's stored fonts to or from the file. A save reads printer data and writes keys
// at once; a load checks the values and appends them to load->printerData, so the printer is
// untouched until CommitLoad. Fonts and chunks are numbered from 1. Any value that does not fit
// the limits fails the run.
bool AccessDownloadFontSection(HWND, SheetContext* context, SettingsFileLoad* load, int mode) {
  SetIniSection(kDownloadFontSectionName);
  SetIniDirection(mode);
  char key[48];
  if (mode == kSettingsFileSave) {
    IniDeleteSection();
    uint8_t number[kStoredFontCountBytes];
    ReadStoredFontCount(context->printer, context->printerName, number);
    uint16_t count;
    memcpy(&count, number + 2, sizeof count);
    // With no fonts the section stays deleted, and a later load takes that as a reason to leave
    // the printer's fonts alone.
    if (count == 0) return true;
    int size = kStoredFontCountBytes;
    if (!IniHexBytes("FONT_NUM", number, &size)) return false;
    for (int d = 1; d <= count; ++d) {
      std::vector<BYTE> codeNumber = ReadWholeValue(context->printer, FontValueName("FONT%d_CODE_NUM", d, 0).c_str());
      // One byte (as older loads restored it) or the 16-bit count.
      uint16_t chunks = 0;
      // Copies at most two bytes over a zeroed number: a single byte 05 gives 5, two bytes 2C 01
      // give 300, and a missing value gives 0 chunks.
      memcpy(&chunks, codeNumber.data(), codeNumber.size() < 2 ? codeNumber.size() : 2);
      if (chunks > kMaxStoredFontChunks) return false;
      FormatStringNA(key, sizeof key, "FONT%d_CODE_NUM", d);
      char text[16];
      // Two digits are the minimum, not the limit: 5 becomes "05" and 300 becomes "12c". With at
      // most 32,767 chunks there are no more than four digits, which is what the load accepts.
      FormatStringNA(text, sizeof text, "%02x", (unsigned)chunks);
      if (!IniWriteText(key, text)) return false;
      for (int c = 1; c <= chunks; ++c) {
        std::vector<BYTE> codes = ReadWholeValue(context->printer, FontValueName("FONT%d_CODE%02d", d, c).c_str());
        // The graphics driver reads 4,000 codes a chunk: a larger value is no chunk of a font.
        if ((int)codes.size() > kStoredFontChunkBytes) return false;
        // A chunk larger than one value of the file can carry goes in parts.
        int part = 1;
        size_t at = 0;
        // The test stands at the end so that an empty chunk still writes its first key.
        do {
          if (part == 1) {
            FormatStringNA(key, sizeof key, "FONT%d_CODE%02d", d, c);
          } else {
            FormatStringNA(key, sizeof key, "FONT%d_CODE%02d_%d", d, c, part);
          }
          // A chunk of 5,000 bytes goes out as 2,047, 2,047 and 906 bytes, under FONT1_CODE01,
          // FONT1_CODE01_2 and FONT1_CODE01_3 for the first chunk of font 1.
          int n = (int)(codes.size() - at) > kIniHexBytes ? kIniHexBytes : (int)(codes.size() - at);
          if (!IniHexBytes(key, codes.data() + at, &n)) return false;
          at += (size_t)n;
          ++part;
        } while (at < codes.size());
      }
      std::vector<BYTE> data = ReadWholeValue(context->printer, FontValueName("FONT%d_DATA", d, 0).c_str());
      // The data record has no continuation keys, so it must fit in one value.
      if ((int)data.size() > kIniHexBytes) return false;
      int n = (int)data.size();
      FormatStringNA(key, sizeof key, "FONT%d_DATA", d);
      if (!IniHexBytes(key, data.data(), &n)) return false;
    }
    return true;
  }

  // Load: without the section the printer's download fonts stay as they are.
  BYTE number[kStoredFontCountBytes + 1];
  int size = (int)sizeof number;
  // Two cases end here: no value means nothing to restore and the load goes on, while digits of a
  // wrong form refuse it.
  if (!IniHexBytes("FONT_NUM", number, &size)) return !IniMalformed();
  uint16_t count;
  memcpy(&count, number + 2, sizeof count);
  if (size != kStoredFontCountBytes || count > kMaxStoredFonts) return false;
  load->printerData.push_back({kStoredFontNumberValue, REG_BINARY, std::vector<BYTE>(number, number + size)});
  // One buffer serves all the chunks in turn; total, reset for a chunk, tells how much of it is
  // valid.
  std::vector<BYTE> codes(kStoredFontChunkBytes);
  for (int d = 1; d <= count; ++d) {
    FormatStringNA(key, sizeof key, "FONT%d_CODE_NUM", d);
    char text[kIniNumberChars + 2];
    // Unlike FONT_NUM this key is required: once the count announces a font, its chunk count must
    // be there.
    if (!IniReadText(key, text, sizeof text)) return false;
    // The count as the 16-bit value the graphics driver reads.
    const size_t digits = strlen(text);
    // Four hexadecimal digits are the most a 16-bit number needs, and the limit also keeps the sum
    // below from overflowing.
    if (digits > 4) return false;
    uint32_t chunks = 0;
    for (size_t i = 0; i < digits; ++i) {
      const int v = (text[i] >= '0' && text[i] <= '9')   ? text[i] - '0'
                    : (text[i] >= 'a' && text[i] <= 'f') ? text[i] - 'a' + 10
                    : (text[i] >= 'A' && text[i] <= 'F') ? text[i] - 'A' + 10
                                                         : -1;
      if (v < 0) return false;
      // "12c" runs through 1, then 1 * 16 + 2 = 18, then 18 * 16 + 12 = 300.
      chunks = chunks * 16 + (uint32_t)v;
    }
    if (chunks > kMaxStoredFontChunks) return false;
    // Restored as two bytes even if the printer held just one when the file was saved; the save
    // accepts either form.
    const uint16_t chunks16 = (uint16_t)chunks;
    load->printerData.push_back({FontValueName("FONT%d_CODE_NUM", d, 0), REG_BINARY,
                                 std::vector<BYTE>((const BYTE*)&chunks16, (const BYTE*)&chunks16 + 2)});
    for (int c = 1; c <= (int)chunks; ++c) {
      size_t total = 0;
      // Joins the parts of one chunk until a part is missing or shorter than a full one. A chunk
      // of exactly 2,047 bytes has a full first part, so the loop looks for a second, finds none
      // and stops with the right total.
      for (int part = 1;; ++part) {
        if (part == 1) {
          FormatStringNA(key, sizeof key, "FONT%d_CODE%02d", d, c);
        } else {
          FormatStringNA(key, sizeof key, "FONT%d_CODE%02d_%d", d, c, part);
        }
        BYTE piece[kIniHexBytes];
        // Set again for every part, because IniHexBytes replaces the room with the decoded length.
        int n = (int)sizeof piece;
        const bool found = IniHexBytes(key, piece, &n);
        if (!found) {
          // A chunk the printer did not have comes back empty, as it went out.
          if (IniMalformed()) return false;
          break;
        }
        // Tested before the copy: codes has the size of one whole chunk, and further parts could
        // run past its end.
        if (total + (size_t)n > codes.size()) return false;
        memcpy(codes.data() + total, piece, (size_t)n);
        total += (size_t)n;
        // Only a full part can have a continuation.
        if (n < kIniHexBytes) break;
      }
      // A chunk must consist of whole codes. An empty one passes and is restored with no bytes.
      if (total % sizeof(StoredFontCode) != 0) return false;
      load->printerData.push_back({FontValueName("FONT%d_CODE%02d", d, c), REG_BINARY,
                                   std::vector<BYTE>(codes.begin(), codes.begin() + (long)total)});
    }
    FormatStringNA(key, sizeof key, "FONT%d_DATA", d);
    // One byte more than a record, so that an overlong value fails the exact length test.
    BYTE data[kStoredFontDataBytes + 1];
    int n = (int)sizeof data;
    if (!IniHexBytes(key, data, &n) || n != kStoredFontDataBytes) return false;
    StoredFontRecord record;
    memcpy(&record, data, sizeof record);
    // The codes the record claims must fit in the chunks the file brings.
    if (record.CodeCount > chunks * (uint32_t)kStoredFontCodesPerChunk) return false;
    load->printerData.push_back({FontValueName("FONT%d_DATA", d, 0), REG_BINARY, std::vector<BYTE>(data, data + n)});
  }
  return true;
}

// On load a user without permission gets true and no change: the section is skipped, the file is
// not refused. For others the value becomes 0 or 1 in the working settings and is noted for the
// registry, which CommitLoad writes.
bool AccessSyncSection(SheetContext* context, SettingsFileLoad* load, int mode) {
  DriverDevMode& dm = context->working.DevMode;
  SetIniSection(kSyncSectionName);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) {
    IniDeleteSection();
    return IniHexByte("SYNC", &dm.SYNC);
  }
  if (!MayChangePrinterWideSettings(context)) return true;
  int16_t sync = 0;
  IniHexByte("SYNC", &sync);
  dm.SYNC = sync != 0 ? 1 : 0;
  load->setSync = true;
  load->syncPrint = dm.SYNC != 0 ? 1 : 0;
  return true;
}

// Handles the protocol like the sync choice, but a load also has to know the numbering in use,
// which it takes from the driver version stored in the same file.
bool AccessProtocolSection(SheetContext* context, SettingsFileLoad* load, int mode) {
  DriverDevMode& dm = context->working.DevMode;
  SetIniSection(kProtocolSectionName);
  SetIniDirection(mode);
  if (mode == kSettingsFileSave) {
    IniDeleteSection();
    return IniHexByte("PRO", &dm.PRO);
  }
  if (!MayChangePrinterWideSettings(context)) return true;
  int16_t value = 0;
  IniHexByte("PRO", &value);
  // Files of drivers before 9.00 number the protocols the other way round.
  char version[8] = {};
  // Leaves the protocol section, so PRO has to be read before this point.
  SetIniSection(kVersionSectionName);
  const size_t length = IniString("DriverVersion", version, 7) ? strlen(version) : 0;
  bool current = false;
  if (length >= 2) {
    char major[3] = {version[0], version[1], 0};
    // The version is saved as two hexadecimal digits for the major number and two decimal ones for
    // the minor: "0905" has the major text "09", which parses to 9. A missing or shorter version
    // counts as old.
    current = ParseHexByte(major) >= kProtocolRemapBelowMajor;
  }
  int16_t pro;
  if (current) {
    pro = value;
  } else {
    // In an old file 1 becomes 0 and 2 becomes 1, while 0 becomes the default protocol.
    pro = value == 0 ? kStatusProtocolDefault : value == 1 ? 0 : 1;
  }
  dm.PRO = (int16_t)ProtocolRegistryValue(pro);
  load->setProtocol = true;
  load->protocol = ProtocolRegistryValue(pro);
  return true;
}

// Brings the numbers a file may hold into the ranges the driver uses. It runs after the last
// section has been read and before CommitLoad, so values from the file and values kept from before
// are treated alike.
void ClampLoadedSettings(DriverSettings* settings) {
  DriverDevMode& dm = settings->DevMode;
  PrinterDataBlock& printer = settings->Printer;
  // Comes first because the PaperID test below depends on the corrected number.
  printer.PaperNum = Clamp16(printer.PaperNum, 1, kMaxPapers);
  for (int i = 0; i < kMaxPapers; ++i) ClampPaper(&printer.Papers[i]);
  ClampPaper(&dm.FreePaper);
  // With three papers the valid numbers are kFirstPaperId to kFirstPaperId + 2, besides the free
  // size; anything else selects the first paper.
  if (dm.PaperID != kFreeSizePaperId &&
      (dm.PaperID < kFirstPaperId || dm.PaperID >= kFirstPaperId + printer.PaperNum)) {
    dm.PaperID = kFirstPaperId;
  }
  if (dm.Copies < 1) dm.Copies = 1;
  if (dm.Orient != DMORIENT_PORTRAIT && dm.Orient != DMORIENT_LANDSCAPE) dm.Orient = DMORIENT_PORTRAIT;
  dm.VerticalBase = Clamp16(dm.VerticalBase, -1200, 1200);
  dm.VerticalBase2 = Clamp16(dm.VerticalBase2, -1200, 1200);
  dm.HorizonBase = Clamp16(dm.HorizonBase, -1200, 1200);
  dm.HorizonBase2 = Clamp16(dm.HorizonBase2, -1200, 1200);
  dm.CutOffset = Clamp16(dm.CutOffset, -99, 99);
  dm.PeelOffset = Clamp16(dm.PeelOffset, -99, 99);
  dm.TearOffset = Clamp16(dm.TearOffset, -99, 99);
  dm.PitchOffset = Clamp16(dm.PitchOffset, -99, 99);
  dm.CutNum = Clamp16(dm.CutNum, 0, 9999);
  dm.SaveKey = Clamp16(dm.SaveKey, 0, 99);
  dm.CallKey = Clamp16(dm.CallKey, 0, 99);
  dm.Overlay = Clamp16(dm.Overlay, kOverlayNone, kOverlayStore);
  // Held to the rows of HalftoneTable, so the limit follows the table when it grows.
  dm.Dither = Clamp16(dm.Dither, 0, (int)std::size(HalftoneTable) - 1);
  bool knownSpeed = false;
  // Speeds are not a range but the rows of a table closed by kChoiceEnd; a speed found in no row
  // becomes the printer's own setting.
  for (const ChoiceEntry* row = SpeedTable; row->Value != kChoiceEnd; ++row) knownSpeed |= row->Value == dm.PrintSpeed;
  if (!knownSpeed) dm.PrintSpeed = kSpeedPrinterSetting;
  dm.SaveComment[std::size(dm.SaveComment) - 1] = 0;
  // The structure's size is a constant of the code, so whatever the file gave under
  // ColorAdjust.Size is replaced.
  dm.ColorAdjust.caSize = sizeof(COLORADJUSTMENT);
  printer.Mecha = Clamp16(printer.Mecha, kMechaContinuous, kMechaCutWhilePrinting);
}

// Runs the sections in their fixed order and stops at the first one that fails. It may leave
// context->working half loaded when it returns FALSE; the caller must hold a copy and put it back.
BOOL RunSettingsFile(HWND window, const WCHAR* path, SheetContext* context, int mode) {
  char file[MAX_PATH];
  if (path == nullptr || !SettingsFilePath(path, file, sizeof file)) return FALSE;
  SetIniFile(file);
  SetIniDirection(mode);
  // The mark belongs to the engine, not to one file, so a mark left by an earlier load would
  // refuse this one.
  ClearIniMalformed();
  DriverSettings& working = context->working;
  const bool save = mode == kSettingsFileSave;
  SettingsFileLoad load;
  CopyFontLists(context, &load);
  // SYNC shares its bytes with the last colour-adjustment key; only the sync
  // section, and only for a user who may change it, decides it.
  const int16_t syncBefore = working.DevMode.SYNC;

  if (!save) {
    // The text check comes first, so a file that fails it is not searched for the version section;
    // either failure gives the same message.
    if (!IsSettingsFileText(file) || !HasVersionSection(file)) {
      ShowMessageById(window, kMsgNotThisPrinter, MB_ICONHAND);
      return FALSE;
    }
    if (!CheckSettingsFileVersion(context)) {
      ShowMessageById(window, kMsgWrongFileVersion, MB_ICONEXCLAMATION);
      return FALSE;
    }
    // Cancelling needs no further message, as the user has just answered the question.
    if (!CheckSettingsFileDevice(window, context)) return FALSE;
  } else {
    // SYNC and PRO are only copies the operation-mode page takes when it is
    // shown; the printer's values are the registry's, read as that page reads them.
    working.DevMode.SYNC = ReadRegistryDword(context->printerName, WSTR("SyncPrint"), 0) != 0 ? 1 : 0;
    working.DevMode.PRO = (int16_t)ProtocolRegistryValue(
        (int16_t)ReadRegistryDword(context->printerName, WSTR("PRO"), kStatusProtocolDefault));
    char name[128] = {}, driverVersion[8] = {}, fileVersion[8] = {};
    WideToMultiByteText(context->printerName, -1, name, (int)sizeof name, kCodePageShiftJis);
    const WORD version = GetDriverVersion();
    // The high byte is printed in hexadecimal and the low one in decimal, so 0x0905 becomes
    // "0905".
    FormatStringNA(driverVersion, sizeof driverVersion, "%02x%02d", (unsigned)(version >> 8), (int)(version & 0xFF));
    // The size includes the terminator, so the version text must fit the eight bytes of the buffer
    // with it.
    memcpy(fileVersion, kSettingsFileVersion, sizeof kSettingsFileVersion);
    AccessVersionSection(name, driverVersion, fileVersion, mode);
  }

  if (!AccessDriverSection(&working, mode)) return FALSE;
  if (!AccessPaperSections(working.Printer.Papers, &working.Printer.PaperNum, mode)) return FALSE;
  // Entries past the count would otherwise keep papers from before the load. This also runs on a
  // save, where it clears the unused entries of the working settings.
  for (int i = working.Printer.PaperNum; i < kMaxPapers; ++i) working.Printer.Papers[i] = PaperEntry{};

  // Saving writes the sheet's lists; a load reads into copies that replace
  // them only when the whole file has been read.
  int16_t decorationCount = context->decorationFonts != nullptr ? context->decorationFontCount : 0;
  int16_t barcodeCount = context->barcodeFonts != nullptr ? context->barcodeFontCount : 0;
  FontRecord* decorationFonts = save ? context->decorationFonts : load.decorationFonts.data();
  FontRecord* barcodeFonts = save ? context->barcodeFonts : load.barcodeFonts.data();
  // A sheet without a list is saved from the blank copies with a count of 0, so its count section
  // is still written.
  if (save && decorationFonts == nullptr) decorationFonts = load.decorationFonts.data();
  if (save && barcodeFonts == nullptr) barcodeFonts = load.barcodeFonts.data();
  if (!AccessDecorationFontSections(decorationFonts, &decorationCount, mode)) return FALSE;
  if (!AccessBarcodeFontSections(barcodeFonts, &barcodeCount, mode)) return FALSE;
  if (!save) {
    load.decorationCount = decorationCount;
    load.barcodeCount = barcodeCount;
    ZeroFontsBehind(&load.decorationFonts, decorationCount);
    ZeroFontsBehind(&load.barcodeFonts, barcodeCount);
    if (decorationCount > 0 || barcodeCount > 0) ShowMessageById(window, kMsgFontNamesMayRepeat, MB_ICONEXCLAMATION);
  }

  if (!AccessDownloadFontSection(window, context, &load, mode)) return FALSE;
  // Must stand between the driver section, whose last colour key has overwritten SYNC, and the
  // sync section, which returns early for a user without permission and would leave the
  // overwritten value.
  if (!save) working.DevMode.SYNC = syncBefore;
  if (!AccessSyncSection(context, &load, mode)) return FALSE;
  if (!AccessProtocolSection(context, &load, mode)) return FALSE;
  if (!AccessTrueTypeFontSections(save ? context->trueTypeFonts : load.trueTypeFonts, 2, mode)) return FALSE;
  if (save) return TRUE;

  // Many keys above are handled without looking at their result, so the shared mark is what
  // catches a value of a wrong form among them. It is tested before anything leaves the working
  // settings.
  if (IniMalformed()) return FALSE;
  ClampLoadedSettings(&working);
  for (int i = 0; i < kFontArrayRecords; ++i) {
    ClampLoadedFont(&load.decorationFonts[(size_t)i]);
    ClampLoadedFont(&load.barcodeFonts[(size_t)i]);
  }
  ClampLoadedFont(&load.trueTypeFonts[0]);
  ClampLoadedFont(&load.trueTypeFonts[1]);
  CommitLoad(context, &load);
  return TRUE;
}

// The entry point for both directions. It checks the name, runs the file under the wait cursor
// and, after success, stores the path as the printer's last written or last read backup. A failed
// load leaves the working settings as they were on entry.
BOOL SaveOrLoadSettingsFile(HWND window, const WCHAR* path, SheetContext* context, int mode) {
  const bool save = mode == kSettingsFileSave;
  // Allocated before anything else happens, since without the copy a failed load could not be
  // undone.
  OwnedGlobal<DriverSettings> kept = AllocateBlock<DriverSettings>();
  if (kept == nullptr) return FALSE;
  memcpy(kept.get(), &context->working, sizeof(DriverSettings));
  if (path == nullptr || !HasVisibleText(path)) {
    ShowMessageById(window, kMsgEnterFileName, MB_ICONEXCLAMATION);
    return FALSE;
  }
  WCHAR title[64];
  if (!GetSettingsFileTitle(window, path, title, (int)std::size(title))) return FALSE;
  const size_t length = WideLength(path);
  // The last four characters, taken only if there are that many. The comparison knows two
  // spellings, so ".Ini" is refused.
  const WCHAR* extension = length >= 4 ? path + length - 4 : nullptr;
  if (extension == nullptr ||
      (WideCompare(extension, WSTR(".ini")) != 0 && WideCompare(extension, WSTR(".INI")) != 0)) {
    ShowMessageById(window, kMsgBadFileName, MB_ICONEXCLAMATION);
    return FALSE;
  }
  SetWaitCursor(true);
  if (!RunSettingsFile(window, path, context, mode)) {
    // Only a load needs this: its sections are read straight into the working settings, and a
    // failure may come after several of them.
    if (!save) memcpy(&context->working, kept.get(), sizeof(DriverSettings));
    SetWaitCursor(false);
    return FALSE;
  }
  // The whole path and its terminator; short names keep the 260 bytes of older versions.
  std::vector<BYTE> name(MAX_PATH, 0);
  // A path of 100 characters needs 202 bytes and stays in the 260-byte value; one of 200
  // characters needs 402, and the value grows to that.
  const size_t bytes = (length + 1) * sizeof(WCHAR);
  if (bytes > name.size()) name.resize(bytes, 0);
  // Copies without the terminator, which the zero-filled vector already holds behind the last
  // character.
  memcpy(name.data(), path, length * sizeof(WCHAR));
  SetPrinterDataValue(context->printer, save ? kBackupWriteValue : kBackupReadValue, REG_BINARY, name.data(),
                      (DWORD)name.size());
  SetWaitCursor(false);
  return TRUE;
}
