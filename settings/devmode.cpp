// Defaults of the settings record, the public DEVMODE part, and the checks and
// merge of DEVMODEs handed in by the spooler and applications.
#include "settings/devmode.h"
#include "settings/papers.h"
#include "settings/printer_data.h"
#include "settings/tables.h"
#include "settings/text.h"

#include "platform/wide.h"

#include <cstring>

namespace {

// Fills, checks and merges the driver's settings, whose DriverDevMode begins with the public
// DEVMODEW and goes on with the private options. SetDefaultSettings and MergeDevMode change the
// driver's own fields and then call FillPublicDevMode, which rebuilds the public part from them,
// so the public part is a derived copy. DEVMODEs from outside pass DevModeReadableSize before
// their other fields are read, because their size words decide how much of them may be used.
constexpr DWORD kPublicFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                                DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION;
// Pins the advertised set, so adding or dropping a flag fails to compile until this value is
// changed too.
static_assert(kPublicFields == 0x270F);

constexpr WORD kPrivateSize = sizeof(DriverDevMode) - sizeof(DEVMODEW);
// FillPublicDevMode writes kPrivateSize while the checks compare with kDevModeDriverExtra; if the
// two differed, the driver would reject its own records.
static_assert(kPrivateSize == kDevModeDriverExtra);

// The name rule shared by CheckDevMode and IsDevModeForPrinter: both names lose
// a server prefix and a ',' suffix, then the shorter must be a prefix of the
// longer. A missing printer name skips the test.
bool DeviceNameMatches(const DEVMODEW* devmode, LPCWSTR printerName) {
  if (printerName == nullptr) return true;
  // dmDeviceName of a foreign DEVMODE need not be terminated.
  WCHAR device[CCHDEVICENAME + 1] = {};
  // The buffer is zeroed and one character longer than the field, so the copy is terminated even
  // when the name fills the field.
  memcpy(device, devmode->dmDeviceName, sizeof(devmode->dmDeviceName));
  WCHAR given[MAX_PATH];
  WCHAR stored[MAX_PATH];
  // A name that cannot be extracted counts as a match, like a missing one, so it never causes a
  // rejection.
  if (ExtractPrinterName(given, printerName, 0, 2) == nullptr) return true;
  if (ExtractPrinterName(stored, device, 0, 2) == nullptr) return true;
  size_t a = WideLength(given);
  size_t b = WideLength(stored);
  // dmDeviceName holds at most CCHDEVICENAME characters, so a longer printer name can agree only
  // as far as the stored part goes. As a result "Label" also matches "Label 2".
  return WideCompareN(given, stored, a < b ? a : b) == 0;
}

// Reads the last four bytes of the private part. The caller must have checked that dmDriverExtra
// is at least 4. The copy avoids an unaligned read, since a foreign record's sizes can put the
// word at any address.
uint32_t ReadTrailingSignature(const DEVMODEW* devmode) {
  uint32_t word;
  memcpy(&word, reinterpret_cast<const uint8_t*>(devmode) + devmode->dmSize + devmode->dmDriverExtra - 4, sizeof(word));
  return word;
}

// The order matters: both sizes are compared before the cast, because Signature lies at a fixed
// place in DriverDevMode and may be read only from a record of exactly that layout.
bool HasFixedHeader(const DEVMODEW* devmode) {
  return DevModeReadableSize(devmode, kDevModeSizeUnknown) != 0 && devmode->dmSpecVersion == DM_SPECVERSION &&
         devmode->dmDriverVersion == kDriverVersion && devmode->dmSize == sizeof(DEVMODEW) &&
         devmode->dmDriverExtra == kDevModeDriverExtra &&
         reinterpret_cast<const DriverDevMode*>(devmode)->Signature == kDevModeSignature;
}

// A public field is present only when it lies inside the DEVMODE's dmSize.
template <typename T>
bool HasPublicField(const DEVMODEW* devmode, const T* field) {
  // The end of the field counts, not its start: dmOrientation occupies bytes 76 and 77, so dmSize
  // must be at least 78.
  size_t end =
      (size_t)(reinterpret_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(devmode)) + sizeof(T);
  return end <= devmode->dmSize;
}

// Copies field by field so that some values stay behind. Orient, PaperID and Copies come from the
// public fields, which MergeDevMode checks first, and the target keeps its own paper name, Dither,
// ColorAdjust and CompulsorySet. A new private option is not merged until it is added here.
void CopyPrivateOptions(DriverDevMode* to, const DriverDevMode* from) {
  PaperEntry& paper = to->FreePaper;
  const PaperEntry& in = from->FreePaper;
  paper.PaperKind = in.PaperKind;
  paper.PaperKind2 = in.PaperKind2;
  paper.Thickness = in.Thickness;
  paper.Thickness2 = in.Thickness2;
  paper.LabelWidth = in.LabelWidth;
  paper.LabelHeight = in.LabelHeight;
  paper.GapSize = in.GapSize;
  paper.EyeMarkSize = in.EyeMarkSize;
  paper.Unit = in.Unit;
  paper.PrintableLeft = in.PrintableLeft;
  paper.PrintableTop = in.PrintableTop;
  paper.PrintableWidth = in.PrintableWidth;
  paper.PrintableHeight = in.PrintableHeight;

  to->VerticalBase = from->VerticalBase;
  to->VerticalBase2 = from->VerticalBase2;
  to->HorizonBase = from->HorizonBase;
  to->HorizonBase2 = from->HorizonBase2;
  to->Flip = from->Flip;
  to->CutOffset = from->CutOffset;
  to->PeelOffset = from->PeelOffset;
  to->TearOffset = from->TearOffset;
  to->PitchOffset = from->PitchOffset;
  to->Double = from->Double;
  to->Position = from->Position;
  to->PrintMethod = from->PrintMethod;
  to->PrintSpeed = from->PrintSpeed;
  to->PlacementMode = from->PlacementMode;
  to->MoveMode = from->MoveMode;
  to->PaperEnd = from->PaperEnd;
  to->SYNC = from->SYNC;
  to->PRO = from->PRO;
  to->ColorText = from->ColorText;
  to->ControlCut = from->ControlCut;
  to->EndCut = from->EndCut;
  to->CutNum = from->CutNum;
  to->Cutting = from->Cutting;
  to->EndTear = from->EndTear;
  to->Overlay = from->Overlay;
  to->SaveKey = from->SaveKey;
  // Cleared first so that no tail of a longer old comment remains; the limit passed to WideCopy is
  // in characters, not bytes.
  memset(to->SaveComment, 0, sizeof(to->SaveComment));
  WideCopy(to->SaveComment, sizeof(to->SaveComment) / sizeof(WCHAR), from->SaveComment);
  to->CallKey = from->CallKey;
}

}  // namespace

// Returns dmSize plus dmDriverExtra when that whole span fits in available, and 0 otherwise. With
// a dmSize of 220 and 100 extra bytes, 300 available bytes give 0 and 320 give 320.
size_t DevModeReadableSize(const DEVMODEW* devmode, size_t available) {
  // The size words themselves must lie inside what the caller has.
  if (devmode == nullptr || available < kDevModeMinimumSize) return 0;
  const size_t total = (size_t)devmode->dmSize + devmode->dmDriverExtra;
  if (devmode->dmSize < kDevModeMinimumSize || total > available) return 0;
  return total;
}

// Returns 0 for a failed query and for an unknown driver name as well as for the first model, so
// row 0 is the fallback and callers can index the table without a check.
int FindModelIndex(HANDLE hPrinter, LPCWSTR printerName) {
  // Room for 33 characters and the terminator.
  WCHAR driver[34];
  if (!GetPrinterItem(hPrinter, printerName, driver, sizeof(driver), kItemDriverName)) return 0;
  // The table ends at a row with an empty name, so that row must stay last.
  for (int i = 0; DriverModelTable[i].Name[0] != 0; ++i) {
    if (WideCompare(driver, DriverModelTable[i].Name) == 0) return i;
  }
  return 0;
}

// Returns 0 on every path, also for null settings, so the result does not tell whether anything
// was filled.
int SetDefaultSettings(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName) {
  if (settings == nullptr) return 0;
  memset(settings, 0, sizeof(*settings));
  const DriverModelRow& model = DriverModelTable[FindModelIndex(hPrinter, printerName)];

  PrinterDataBlock& printer = settings->Printer;
  printer.PaperNum = 1;
  // PaperNum bounds this loop; raising it needs as many rows in DefaultPaperTable and as much room
  // in Papers.
  for (int i = 0; i < printer.PaperNum; ++i) printer.Papers[i] = DefaultPaperTable[i];
  printer.HeadDensity = (int16_t)model.HeadDensity;
  printer.Mecha = 0;
  printer.OverlayNum = 0;
  printer.OverlayKeyMax = (int16_t)model.OverlayKeyMax;
  printer.HTInfo = DefaultHalftoneInfo;

  DriverDevMode& dm = settings->DevMode;
  dm.PaperID = kFirstPaperId;
  // Gets the whole record, so the paper list and PaperID are set before this call. The name in the
  // entry is then replaced by the free-size one.
  GetCurrentPaperEntry(&dm.FreePaper, settings);
  memset(dm.FreePaper.PaperName, 0, sizeof(dm.FreePaper.PaperName));
  WideCopy(dm.FreePaper.PaperName, sizeof(dm.FreePaper.PaperName) / sizeof(WCHAR), FreeSizePaperName);

  dm.Copies = 1;
  dm.Orient = DMORIENT_PORTRAIT;
  dm.CutNum = 1;
  dm.Double = 1;
  dm.SaveKey = 1;
  dm.ColorAdjust = DefaultColorAdjustment;
  dm.PrintSpeed = 2;
  dm.Dither = 2;
  dm.PRO = 2;
  dm.ColorText = 1;
  dm.Reserved464 = 1;
  dm.Position = 1;
  // Every other option, the reserved words and the signature stay zero.

  FillPublicDevMode(settings, hPrinter, printerName);
  return 0;
}

// Clears and rewrites the whole public part, so anything a caller stored in dm is lost; a change
// has to go into the driver's own fields first. Without a printer name dmDeviceName stays empty.
void FillPublicDevMode(DriverSettings* settings, HANDLE hPrinter, LPCWSTR printerName) {
  if (settings == nullptr) return;
  DriverDevMode& driver = settings->DevMode;
  DEVMODEW& dm = driver.dm;
  memset(&dm, 0, sizeof(dm));

  if (printerName != nullptr) {
    WCHAR name[MAX_PATH];
    if (ExtractPrinterName(name, printerName, 0, 1) != nullptr) WideCopy(dm.dmDeviceName, CCHDEVICENAME, name);
  }

  PaperSize size = {};
  GetPaperSize(settings, PaperIndexFromPaperSize(settings, driver.PaperID), &size);

  dm.dmSpecVersion = DM_SPECVERSION;
  // Has to equal kDriverVersion, or CheckDevMode and IsDevModeValid would turn down the records
  // filled here.
  dm.dmDriverVersion = GetDriverVersion();
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = kPrivateSize;
  dm.dmFields = kPublicFields;
  dm.dmOrientation = driver.Orient;
  dm.dmPaperSize = driver.PaperID;
  // Free-size paper takes its dimensions from the record's own FreePaper; other papers use the
  // size looked up above.
  if (driver.PaperID == kFreeSizePaperId) {
    dm.dmPaperLength = driver.FreePaper.LabelHeight;
    dm.dmPaperWidth = driver.FreePaper.LabelWidth;
  } else {
    dm.dmPaperLength = (short)size.Height;
    dm.dmPaperWidth = (short)size.Width;
  }
  dm.dmScale = 100;
  dm.dmCopies = driver.Copies;
  dm.dmDefaultSource = DMBIN_USER;
  dm.dmPrintQuality = (short)GetResolutionX();
  // Colour, duplex, TrueType option, collation and scale are given fixed values but are not
  // announced in dmFields.
  dm.dmColor = DMCOLOR_MONOCHROME;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmYResolution = (short)GetResolutionY();
  dm.dmTTOption = DMTT_BITMAP;
  dm.dmCollate = 0;
}

// Gathers all mismatches instead of stopping at the first, so a caller can tell, for example,
// another printer's record from one of another driver version. Zero means that every test passed.
DWORD CheckDevMode(const DEVMODEW* devmode, LPCWSTR printerName) {
  // A record too short for its own header fails every test.
  if (DevModeReadableSize(devmode, kDevModeSizeUnknown) == 0) return kDevModeAllBad;
  DWORD mask = 0;
  if (devmode->dmSpecVersion != DM_SPECVERSION) mask |= kDevModeBadSpecVersion;
  if (devmode->dmDriverVersion != kDriverVersion) mask |= kDevModeBadDriverVersion;
  if (devmode->dmSize != sizeof(DEVMODEW)) mask |= kDevModeBadSize;
  if (devmode->dmDriverExtra != kDevModeDriverExtra) mask |= kDevModeBadDriverExtra;
  // The length test must come first: with fewer than 4 extra bytes the read would reach back into
  // the public part.
  if (devmode->dmDriverExtra < 4 || ReadTrailingSignature(devmode) != kDevModeSignature) mask |= kDevModeBadSignature;
  if (!DeviceNameMatches(devmode, printerName)) mask |= kDevModeOtherPrinter;
  return mask;
}

BOOL IsDevModeValid(const DEVMODEW* devmode) { return devmode != nullptr && HasFixedHeader(devmode); }

BOOL IsDevModeForPrinter(const DEVMODEW* devmode, LPCWSTR printerName) {
  // Validity is tested first because the name comparison reads dmDeviceName and needs a non-null
  // record.
  return IsDevModeValid(devmode) && DeviceNameMatches(devmode, printerName);
}

// Takes a public field only when its flag is set and it lies within dmSize; a refused value leaves
// the current one in place. Input that is null or too short changes nothing, not even the public
// part.
void MergeDevMode(DriverSettings* settings, const DEVMODEW* input, HANDLE hPrinter, LPCWSTR printerName) {
  // A record too short for its own header is no input at all.
  if (settings == nullptr || DevModeReadableSize(input, kDevModeSizeUnknown) == 0) return;
  DriverDevMode& driver = settings->DevMode;
  const DWORD fields = input->dmFields;

  if ((fields & DM_ORIENTATION) != 0 && HasPublicField(input, &input->dmOrientation)) {
    if (input->dmOrientation == DMORIENT_PORTRAIT || input->dmOrientation == DMORIENT_LANDSCAPE)
      driver.Orient = input->dmOrientation;
  }
  if ((fields & DM_PAPERSIZE) != 0 && HasPublicField(input, &input->dmPaperSize)) {
    // Only paper ids found in these settings are taken. The input's dmPaperLength and dmPaperWidth
    // are not read.
    if (PaperIndexFromPaperSize(settings, input->dmPaperSize) != -1) driver.PaperID = input->dmPaperSize;
  }
  if ((fields & DM_COPIES) != 0 && HasPublicField(input, &input->dmCopies)) {
    // Zero and negative counts become 1; there is no upper limit here.
    driver.Copies = input->dmCopies < 1 ? 1 : input->dmCopies;
  }
  // The private part is read at DriverDevMode's own offsets, so dmSize must match exactly, while a
  // longer private part is accepted and its surplus ignored. A nonzero CompulsorySet keeps the
  // current private options but does not stop the public fields above.
  if (driver.CompulsorySet == 0 && input->dmSize == sizeof(DEVMODEW) && input->dmDriverExtra >= kPrivateSize) {
    CopyPrivateOptions(&driver, reinterpret_cast<const DriverDevMode*>(input));
  }

  // Comes last so that the public part shows the merged values, including a FreePaper size just
  // copied.
  FillPublicDevMode(settings, hPrinter, printerName);
}
