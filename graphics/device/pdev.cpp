// The PDEV: creation from the job's settings, the GDIINFO and DEVINFO answers,
// the palette, reset between documents or pages, and destruction.
#include "graphics/device/pdev.h"

#include "graphics/output/blocks.h"
#include "platform/ddi.h"
#include "graphics/fonts/manager.h"
#include "graphics/output/packets.h"
#include "graphics/device/surface.h"
#include "graphics/drawing/dither.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/module.h"
#include "settings/printer_data.h"
#include "settings/tables.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace {

// The 8 x 8 threshold matrix used when the selected halftone row has no pattern.
constexpr uint8_t kFallbackHalftoneMatrix[64] = {
    248, 242, 200, 32, 12,  8,   72,  160, 224, 232, 192, 40,  16,  24,  64,  168, 176, 184, 144, 96,  48, 56,
    104, 136, 92,  84, 116, 132, 220, 212, 156, 124, 12,  8,   76,  164, 248, 242, 204, 36,  20,  28,  68, 172,
    228, 236, 196, 44, 52,  60,  108, 140, 180, 188, 148, 100, 216, 208, 152, 120, 88,  80,  112, 128,
};
constexpr int kFallbackHalftoneType = kHalftoneMatrix8;

// Rows of the halftone table; the setting is outside input, so other values take the default row.
constexpr int kHalftoneRows = 5;
// A row index, so it must stay below kHalftoneRows.
constexpr int kDefaultDitherRow = 2;

// These bits come to 0x5A; InitJobSettings adds kDriverFlagGray for colour text, which gives 0x5B.
// kDriverFlagOwnModule is the bit that makes LoadPdevResources load the driver's module.
constexpr uint32_t kJobDriverFlags =
    kDriverFlagPackets | kDriverFlagOwnModule | kDriverFlagHookOption | kDriverFlagKeepColorAdjust;
// kFontFlagDeviceFonts ends up in DeviceFontsOn, which gates the ManageDeviceFonts calls and the
// extra flush before a page end.
constexpr uint32_t kJobFontFlags = kFontFlagDeviceFonts | kFontFlagEmbeddedBarcode;

constexpr FLONG kGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                                GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_OPAQUERECT | GCAPS_MONO_DITHER |
                                GCAPS_DITHERONREALIZE | GCAPS_FORCEDITHER;
// Gray rendering of colour also lets the engine draw text and opaque fills with arbitrary brushes.
constexpr FLONG kGraphicsCapsGray = kGraphicsCaps | GCAPS_ARBRUSHOPAQUE | GCAPS_ARBRUSHTEXT;
// Pins the exact bits reported to GDI, so an edit to either list that changes them stops the
// build.
static_assert(kGraphicsCaps == 0xA0053F && kGraphicsCapsGray == 0x10A0853F);

// The GDIINFO version this driver fills in.
constexpr ULONG kGdiInfoVersion = 0x400;

// Copies nothing when the pattern is missing or its size does not fit the kHalftonePatternBytes
// array; the destination then keeps what it held, which is zeros after the memset in
// InitJobSettings.
void CopyHalftonePattern(uint8_t* out, int32_t type, const uint8_t* pattern) {
  int size = GetHalftoneTableSize(type);
  if (pattern != nullptr && size > 0 && size <= kHalftonePatternBytes) memcpy(out, pattern, (size_t)size);
}

}  // namespace

bool IsValidPdev(const PDEV* pdev) {
  if (pdev == nullptr) return false;
  // The size must match before the last field is read: a smaller block would put TrailingSignature
  // beyond its end.
  if (pdev->Signature != kPdevSignature || pdev->Size != sizeof(PDEV)) return false;
  // Only now is the block known to reach the trailing signature.
  return pdev->TrailingSignature == kPdevSignature;
}

// Turns the stored settings into the values the later steps read, so CreatePdev runs it before
// InitPdevState, which takes resolution, copies, halftones and font flags from Job. It has no
// failing path.
bool InitJobSettings(PDEV* pdev, const DriverSettings* settings) {
  JobSettings* job = &pdev->Job;
  memset(job, 0, sizeof(*job));
  const DriverDevMode& dm = settings->DevMode;
  job->Orientation = dm.Orient;
  job->XResolution = GetResolutionX();
  job->YResolution = GetResolutionY();
  job->AspectXY = GetAspectXY();

  int row = dm.Dither;
  // HalftoneTable is indexed with this value, so the range check has to come first: a setting of 7
  // or -1 becomes row 2.
  if (row < 0 || row >= kHalftoneRows) row = kDefaultDitherRow;
  const HalftoneRow& halftone = HalftoneTable[row];
  job->HalftoneTypeA = halftone.TypeA;
  CopyHalftonePattern(job->PatternA, halftone.TypeA, halftone.PatternA);
  job->HalftoneTypeB = halftone.TypeB;
  CopyHalftonePattern(job->PatternB, halftone.TypeB, halftone.PatternB);

  job->HTInfo = settings->Printer.HTInfo;
  job->ColorAdjust = dm.ColorAdjust;
  // Passing through int32_t keeps the signed value intact when InitPdevState casts CopyCount back
  // to int32_t.
  job->CopyCount = (uint32_t)(int32_t)dm.Copies;
  job->OutputCapacity = kOutputCapacity;
  job->SurfaceKind = kSurfaceKindBitmap;
  // This mode leads to the two-entry palette in CreateGrayPalette, one bit per pixel in
  // FillGdiInfo and BMF_1BPP in FillDevInfo; all three test the same field and have to agree.
  job->ColorMode = kColorMode1Bpp;
  // The gray flag makes FillDevInfo report kGraphicsCapsGray instead of kGraphicsCaps.
  job->DriverFlags = kJobDriverFlags | (dm.ColorText != 0 ? kDriverFlagGray : 0);
  job->FontFlags = kJobFontFlags;
  job->EncoderBufferSize = kEncoderBufferSize;
  return true;
}

// Fills the three fonts that FillDevInfo later hands to GDI. They share height, weight and
// quality, and differ in character set, family and face name.
void InitDefaultLogFonts(LOGFONTW* font1, LOGFONTW* font2, LOGFONTW* font3, const DriverSettings* settings) {
  // A 10-point font at the device resolution.
  const LONG height = -((GetResolutionX() * 10 + 71) / 72);
  // A point is 1/72 inch, and adding 71 rounds the division up: at 300 dpi, 3071 / 72 gives 42, so
  // the height is -42. The negative sign asks for a character height rather than a cell height.
  LOGFONTW* fonts[3] = {font1, font2, font3};
  for (LOGFONTW* font : fonts) {
    memset(font, 0, sizeof(*font));
    font->lfHeight = height;
    font->lfWeight = FW_NORMAL;
    font->lfOutPrecision = OUT_CHARACTER_PRECIS;
    font->lfClipPrecision = CLIP_CHARACTER_PRECIS;
    font->lfQuality = DEFAULT_QUALITY;
  }
  font1->lfCharSet = SHIFTJIS_CHARSET;
  font1->lfPitchAndFamily = FF_ROMAN | FIXED_PITCH;
  WideCopy(font1->lfFaceName, std::size(font1->lfFaceName), WSTR("ＭＳ 明朝"));
  font2->lfCharSet = ANSI_CHARSET;
  font2->lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
  WideCopy(font2->lfFaceName, std::size(font2->lfFaceName), WSTR("Helvetica"));
  font3->lfCharSet = ANSI_CHARSET;
  font3->lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
  WideCopy(font3->lfFaceName, std::size(font3->lfFaceName), WSTR("Courier"));
}

// The buffer must hold MAX_PATH characters. On failure it is left as an empty string.
bool GetOwnModulePath(WCHAR* out) {
  out[0] = 0;
  DWORD length = GetModuleFileNameW(GetModuleInstance(), out, MAX_PATH);
  // A path cut to the buffer is no path to load.
  if (length == 0 || length >= MAX_PATH) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Needs Job.ColorMode to be set. PaletteCount is also what FillGdiInfo reports as the number of
// colours, so it has to match the entries filled in here.
bool CreateGrayPalette(PDEV* pdev) {
  if (pdev->Job.ColorMode == kColorMode8Bpp) {
    pdev->PaletteCount = 256;
    // Repeats the index in all three colour bytes: entry 128 becomes 0x808080 and entry 255
    // becomes white, the index EraseBandSurface fills with in this mode.
    for (int i = 0; i < 256; ++i) pdev->Palette[i] = (ULONG)i * 0x010101u;
  } else {
    pdev->PaletteCount = 2;
    pdev->Palette[0] = 0x000000;
    // Index 1 is white, so a set bit is blank paper; EraseBandSurface relies on this when it
    // erases a 1-bit band with 1.
    pdev->Palette[1] = 0xFFFFFF;
  }
  pdev->hpal = EngCreatePalette(PAL_INDEXED, (ULONG)pdev->PaletteCount, pdev->Palette, 0, 0, 0);
  return pdev->hpal != nullptr;
}

namespace {

// Everything of InitPdev that stays inside the PDEV block.
void InitPdevState(PDEV* pdev, const DriverSettings* settings, HANDLE hPrinter, HDEV hdev, const WCHAR* printerName) {
  // Nothing in this function reports failure or takes a resource that needs releasing, which is
  // why a BlockOnly PDEV can be built from it alone.
  WideCopy(pdev->PrinterName, std::size(pdev->PrinterName), printerName);
  ComputePaperRects(pdev);
  InitBandConfig(pdev);
  InitDefaultLogFonts(&pdev->DefaultFont, &pdev->AnsiVarFont, &pdev->AnsiFixFont, settings);

  pdev->DeviceFontCount = 0;
  pdev->hPrinter = hPrinter;
  pdev->hdev = hdev;
  // The handles start out null so that DestroyPdev releases only what LoadPdevResources really
  // obtained.
  pdev->hpal = nullptr;
  pdev->hsurf = nullptr;
  pdev->hOwnModule = nullptr;

  // A count of zero makes the first DrvStartPage on this PDEV send the job start block, also after
  // a DrvResetPDEV in the middle of a document.
  pdev->DocumentPages = 0;
  pdev->CutCounter = 0;
  memset(pdev->BandTable, 0, sizeof(pdev->BandTable));
  pdev->BandCount = 0;
  pdev->CurrentBand = 0;
  pdev->BandOriginX = 0;
  pdev->BandOriginY = 0;
  pdev->Status = 0;
  pdev->OutputFill = 0;
  pdev->XDpi = pdev->Job.XResolution;
  pdev->YDpi = pdev->Job.YResolution;
  pdev->CopyCount = (int32_t)pdev->Job.CopyCount;
  for (size_t i = 0; i < std::size(pdev->WorkBuffers); ++i) {
    pdev->WorkBuffers[i] = nullptr;
    pdev->WorkSizes[i] = 0;
  }

  // Type 0 means the chosen row has no pattern. The fallback matrix fills only the first 64 of
  // 1024 bytes, so the rest is cleared first.
  if (pdev->Job.HalftoneTypeA != 0) {
    pdev->DitherTypeA = pdev->Job.HalftoneTypeA;
    memcpy(pdev->DitherPatternA, pdev->Job.PatternA, sizeof(pdev->DitherPatternA));
  } else {
    pdev->DitherTypeA = kFallbackHalftoneType;
    memset(pdev->DitherPatternA, 0, sizeof(pdev->DitherPatternA));
    memcpy(pdev->DitherPatternA, kFallbackHalftoneMatrix, sizeof(kFallbackHalftoneMatrix));
  }
  // Pattern B decides more than its own bytes: the halftone info and colour adjustment come from
  // the job only together with a job pattern, otherwise the defaults are used with the fallback
  // matrix.
  if (pdev->Job.HalftoneTypeB != 0) {
    memcpy(pdev->DitherPatternB, pdev->Job.PatternB, sizeof(pdev->DitherPatternB));
    pdev->DitherHTInfo = pdev->Job.HTInfo;
    pdev->DitherColorAdjust = pdev->Job.ColorAdjust;
  } else {
    memset(pdev->DitherPatternB, 0, sizeof(pdev->DitherPatternB));
    memcpy(pdev->DitherPatternB, kFallbackHalftoneMatrix, sizeof(kFallbackHalftoneMatrix));
    pdev->DitherHTInfo = DefaultHalftoneInfo;
    // Changes only this PDEV's copy; DefaultHalftoneInfo stays as it is for other PDEVs.
    pdev->DitherHTInfo.ColorInfo.Cyan.Y = 0;
    pdev->DitherColorAdjust = DefaultColorAdjustment;
  }

  pdev->DeviceFontsOn = (pdev->Job.FontFlags & kFontFlagDeviceFonts) ? 1 : 0;
}

// What InitPdev takes from outside the block: the driver's own module (for the
// glyph-set resource) and the palette.
bool LoadPdevResources(PDEV* pdev) {
  // A module loaded here stays in hOwnModule even if the palette then fails; CreatePdev answers
  // the failure with DestroyPdev, which frees it.
  if (pdev->Job.DriverFlags & kDriverFlagOwnModule) {
    WCHAR path[MAX_PATH];
    if (!GetOwnModulePath(path)) return false;
    pdev->hOwnModule = EngLoadModule(path);
    if (pdev->hOwnModule == nullptr) return false;
  }
  return CreateGrayPalette(pdev);
}

}  // namespace

// State comes first: it nulls the handles, so running it after the resources were loaded would
// lose them.
bool InitPdev(PDEV* pdev, const DriverSettings* settings, HANDLE hPrinter, HDEV hdev, const WCHAR* printerName) {
  InitPdevState(pdev, settings, hPrinter, hdev, printerName);
  return LoadPdevResources(pdev);
}

// Builds the whole GDIINFO locally and then copies as much as the caller's buffer takes. It reads
// the paper rectangles, palette count and halftone info, so the PDEV must be complete.
void FillGdiInfo(void* buffer, ULONG size, const PDEV* pdev) {
  if (buffer == nullptr || size == 0) return;
  GDIINFO info;
  memset(&info, 0, sizeof(info));
  const bool portrait = pdev->Job.Orientation == DMORIENT_PORTRAIT;
  // The two resolutions change places in landscape, because GDI's horizontal axis then runs along
  // the other axis of the device.
  const ULONG x = (ULONG)(portrait ? pdev->XDpi : pdev->YDpi);
  const ULONG y = (ULONG)(portrait ? pdev->YDpi : pdev->XDpi);
  const bool gray8 = pdev->Job.ColorMode == kColorMode8Bpp;

  info.ulVersion = kGdiInfoVersion;
  info.ulTechnology = DT_RASPRINTER;
  // The paper sizes are in tenths of a millimetre and GDI wants whole ones; the division drops the
  // rest, so 1045 becomes 104.
  info.ulHorzSize = (ULONG)(pdev->Paper.PrintableWidthMm10 / 10);
  info.ulVertSize = (ULONG)(pdev->Paper.PrintableHeightMm10 / 10);
  info.ulHorzRes = (ULONG)pdev->Paper.PrintableWidth;
  info.ulVertRes = (ULONG)pdev->Paper.PrintableHeight;
  info.cBitsPixel = gray8 ? 8 : 1;
  info.cPlanes = 1;
  info.ulNumColors = (ULONG)pdev->PaletteCount;
  info.flRaster = 0;
  info.ulLogPixelsX = x;
  info.ulLogPixelsY = y;
  info.flTextCaps = 0;
  info.ulAspectX = x;
  info.ulAspectY = y;
  info.ulAspectXY = 432;
  info.xStyleStep = 1;
  info.yStyleStep = 1;
  // Scales the style unit with the resolution: at 300 dpi it is 6 pixels, about 1/50 inch.
  info.denStyleStep = x / 50;
  info.ptlPhysOffset.x = pdev->Paper.PrintableLeft;
  info.ptlPhysOffset.y = pdev->Paper.PrintableTop;
  info.szlPhysSize.cx = pdev->Paper.PageWidth;
  info.szlPhysSize.cy = pdev->Paper.PageHeight;
  info.ulNumPalReg = (ULONG)pdev->PaletteCount;
  info.ciDevice = pdev->DitherHTInfo.ColorInfo;
  info.ulDevicePelsDPI = pdev->DitherHTInfo.DevPelsDPI;
  info.ulPrimaryOrder = PRIMARY_ORDER_ABC;
  info.ulHTPatternSize = pdev->DitherHTInfo.HTPatternSize;
  info.ulHTOutputFormat = gray8 ? HT_FORMAT_8BPP : HT_FORMAT_1BPP;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;

  // A larger buffer gets zeros after the structure, and a smaller one gets only the leading bytes,
  // so a caller with a different structure size is never written past its end.
  memset(buffer, 0, size);
  memcpy(buffer, &info, size < sizeof(info) ? size : sizeof(info));
}

// Works like FillGdiInfo, but also hands out the palette handle and the device font count, so both
// must be settled before the call.
void FillDevInfo(void* buffer, ULONG size, const PDEV* pdev) {
  if (buffer == nullptr || size == 0) return;
  DEVINFO info;
  memset(&info, 0, sizeof(info));
  const bool gray8 = pdev->Job.ColorMode == kColorMode8Bpp;
  info.flGraphicsCaps = (pdev->Job.DriverFlags & kDriverFlagGray) ? kGraphicsCapsGray : kGraphicsCaps;
  info.lfDefaultFont = pdev->DefaultFont;
  info.lfAnsiVarFont = pdev->AnsiVarFont;
  info.lfAnsiFixFont = pdev->AnsiFixFont;
  info.cFonts = (ULONG)pdev->DeviceFontCount;
  info.iDitherFormat = gray8 ? BMF_8BPP : BMF_1BPP;
  // For an unknown dither type both sizes stay 0 from the memset.
  if (IsKnownDitherType(pdev->Job.HalftoneTypeA)) {
    info.cxDither = gray8 ? 1 : 32;
    info.cyDither = gray8 ? 1 : 16;
  }
  info.hpalDefault = pdev->hpal;
  info.flGraphicsCaps2 = 0;

  memset(buffer, 0, size);
  memcpy(buffer, &info, size < sizeof(info) ? size : sizeof(info));
}

// The driver supplies no hatch pattern surfaces of its own, so each of the cPat slots is set to
// null.
void ClearPatternHandles(HSURF* phsurf, ULONG cPat) {
  if (phsurf == nullptr) return;
  for (ULONG i = 0; i < cPat; ++i) phsurf[i] = nullptr;
}

// Builds a PDEV in dependent steps; the first failure skips the rest and ends in DestroyPdev.
// BlockOnly leaves out the module, palette and device fonts but still updates the paper state.
PDEV* CreatePdev(const DriverSettings& settings, HANDLE hPrinter, HDEV hdev, const WCHAR* printerName,
                 PdevExtent extent) {
  PDEV* pdev = (PDEV*)GlobalAlloc(GPTR, sizeof(PDEV));
  if (pdev == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The block keeps its own copy, and the later steps are given that copy, so the caller may free
  // its settings after this call.
  pdev->Settings = settings;
  pdev->Size = sizeof(PDEV);
  pdev->Signature = kPdevSignature;
  pdev->TrailingSignature = kPdevSignature;

  bool created = InitJobSettings(pdev, &pdev->Settings);
  if (created) {
    if (extent == PdevExtent::Device) {
      created = InitPdev(pdev, &pdev->Settings, hPrinter, hdev, printerName);
    } else {
      InitPdevState(pdev, &pdev->Settings, hPrinter, hdev, printerName);
    }
  }
  created = created && UpdatePaperState(pdev, &pdev->Settings, kPhaseEnablePdev);
  if (created && extent == PdevExtent::Device && pdev->DeviceFontsOn) {
    created = ManageDeviceFonts(pdev, &pdev->Settings, kPhaseEnablePdev);
    // InitPdevState set this count to 0; it has to be filled in here, before FillDevInfo reports
    // it as cFonts.
    pdev->DeviceFontCount = (int32_t)pdev->Fonts.FaceCount;
  }
  if (!created) {
    DestroyPdev(pdev);
    return nullptr;
  }
  return pdev;
}

// Accepts null and a partly built PDEV, since each handle is tested before it is released. It does
// not check the signatures; DrvDisablePDEV does that before it calls.
void DestroyPdev(PDEV* pdev) {
  if (pdev == nullptr) return;
  // Palette and own module are the only things a PDEV holds besides its own block.
  if (pdev->hpal != nullptr) {
    EngDeletePalette(pdev->hpal);
    pdev->hpal = nullptr;
  }
  if (pdev->hOwnModule != nullptr) {
    EngFreeModule(pdev->hOwnModule);
    pdev->hOwnModule = nullptr;
  }
  // Clearing both signatures removes the marks IsValidPdev looks for before the memory is given
  // back.
  pdev->Signature = 0;
  pdev->TrailingSignature = 0;
  GlobalFree(pdev);
}

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver) {
  WCHAR printerName[kPrinterNameChars + 1];
  // The size is passed in bytes and leaves out the array's last character, which is then set to
  // zero, so even a name of 260 characters ends properly.
  if (!GetPrinterItem(hDriver, nullptr, printerName, kPrinterNameChars * sizeof(WCHAR), kItemPrinterName)) {
    return nullptr;
  }
  printerName[kPrinterNameChars] = 0;

  // The settings are read into a zero-filled block, as into a fresh PDEV.
  std::unique_ptr<DriverSettings> settings(new (std::nothrow) DriverSettings());
  if (settings == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!GetDriverSettings(settings.get(), pdm, hDriver, printerName)) return nullptr;
  // CreatePdev copies the settings, so the temporary block can go when this function returns.
  PDEV* pdev = CreatePdev(*settings, hDriver, hdev, printerName, PdevExtent::Device);
  if (pdev == nullptr) return nullptr;

  // Both answers are filled only now because they report results of CreatePdev, such as the
  // palette, paper size and font count.
  FillGdiInfo(pdevcaps, cjCaps, pdev);
  FillDevInfo(pdi, cjDevInfo, pdev);
  ClearPatternHandles(phsurfPatterns, cPat);
  return (DHPDEV)pdev;
}

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // Replaces the handle that DrvEnablePDEV stored.
  pdev->hdev = hdev;
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEV* oldPdev = (PDEV*)dhpdevOld;
  PDEV* newPdev = (PDEV*)dhpdevNew;
  // Both are checked before anything is sent, so a bad new handle leaves the old job untouched.
  if (!IsValidPdev(oldPdev) || !IsValidPdev(newPdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The page has to be closed before the job, as in the normal flow. Text already buffered for
  // device fonts is flushed ahead of the page end block, as DrvSendPage does.
  if (oldPdev->Status & kStatusPageOpen) {
    if (oldPdev->DeviceFontsOn) FlushOutput(oldPdev);
    SendPageEnd(oldPdev);
    oldPdev->Status &= ~kStatusPageOpen;
  }
  if (oldPdev->Status & kStatusJobStarted) {
    CloseJobPacket(oldPdev);
    oldPdev->Status &= ~kStatusJobStarted;
  }
  // Flushed here because the new PDEV has its own output buffer and takes over none of the old
  // one's bytes.
  FlushOutput(oldPdev);

  // The cut counter goes on across the reset, while DocumentPages is not carried over and lets the
  // new PDEV open its own job.
  newPdev->CutCounter = oldPdev->CutCounter;
  if (oldPdev->DocumentName[0] != 0)
    WideCopy(newPdev->DocumentName, std::size(newPdev->DocumentName), oldPdev->DocumentName);
  // An id of 0 means none was recorded, so it does not overwrite what the new PDEV has.
  if (oldPdev->JobId != 0) newPdev->JobId = oldPdev->JobId;
  return TRUE;
}

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // GDI disables the surface first; a surface still held here would otherwise leak.
  if (pdev->hsurf != nullptr || pdev->WorkBlock != nullptr || pdev->EncoderBuffer != nullptr) {
    DestroySurfaceResources(pdev);
  }
  // Paper state and fonts are wound down while the PDEV still exists, since both calls work on it
  // and its settings; DestroyPdev must stay last.
  UpdatePaperState(pdev, &pdev->Settings, kPhaseDisablePdev);
  if (pdev->DeviceFontsOn) ManageDeviceFonts(pdev, &pdev->Settings, kPhaseDisablePdev);
  DestroyPdev(pdev);
}
