// The PDEV: creation from the job's settings, the GDIINFO and DEVINFO answers,
// the palette, reset between documents or pages, and destruction.
#include "graphics/device/pdev.h"

#include "graphics/output/blocks.h"
#include "platform/ddi.h"
#include "graphics/fonts/manager.h"
#include "graphics/output/packets.h"
#include "graphics/device/surface.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/wide.h"
#include "settings/devmode.h"
#include "settings/module.h"
#include "settings/printer_data.h"
#include "settings/tables.h"

#include <cstring>

namespace {

// The 8 x 8 threshold matrix used when the selected halftone row has no pattern.
constexpr uint8_t kFallbackHalftoneMatrix[64] = {
    248, 242, 200, 32, 12,  8,   72,  160, 224, 232, 192, 40,  16,  24,  64,  168, 176, 184, 144, 96,  48, 56,
    104, 136, 92,  84, 116, 132, 220, 212, 156, 124, 12,  8,   76,  164, 248, 242, 204, 36,  20,  28,  68, 172,
    228, 236, 196, 44, 52,  60,  108, 140, 180, 188, 148, 100, 216, 208, 152, 120, 88,  80,  112, 128,
};
constexpr int kFallbackHalftoneType = 3;

// Rows of the halftone table; the setting is outside input, so other values take the default row.
constexpr int kHalftoneRows = 5;
constexpr int kDefaultDitherRow = 2;

constexpr uint32_t kJobDriverFlags = 0x5A;
constexpr uint32_t kJobFontFlags = 3;
constexpr uint32_t kFontFlagDeviceFonts = 0x01;

constexpr ULONG kHalftoneFormat1Bpp = 0;
constexpr ULONG kHalftoneFormat8Bpp = 4;
constexpr FLONG kGraphicsCaps = 0xA0053F;
constexpr FLONG kGraphicsCapsGray = 0x10A0853F;

BOOL IsDitherType(int32_t type) { return type == 1 || type == 2 || type == 3 || type == 4 || type == 10; }

void CopyHalftonePattern(uint8_t* out, int32_t type, const uint8_t* pattern) {
  int size = GetHalftoneTableSize(type);
  if (pattern != nullptr && size > 0 && size <= kHalftonePatternBytes) memcpy(out, pattern, (size_t)size);
}

// Palette and own module are the only things a PDEV holds besides its own block.
void ReleasePdev(PDEV* pdev) {
  if (pdev->hpal != nullptr) {
    EngDeletePalette(pdev->hpal);
    pdev->hpal = nullptr;
  }
  if (pdev->hOwnModule != nullptr) {
    EngFreeModule(pdev->hOwnModule);
    pdev->hOwnModule = nullptr;
  }
  void* block = pdev->Allocation;
  pdev->Signature = 0;
  pdev->TrailingSignature = 0;
  GlobalFree(block);
}

}  // namespace

BOOL IsValidPdev(const PDEV* pdev) {
  if (pdev == nullptr) return FALSE;
  if (pdev->Signature != kPdevSignature || pdev->Size != sizeof(PDEV)) return FALSE;
  // Only now is the block known to reach the trailing signature.
  return pdev->TrailingSignature == kPdevSignature;
}

BOOL InitJobSettings(PDEV* pdev, const DriverSettings* settings) {
  JobSettings* job = &pdev->Job;
  memset(job, 0, sizeof(*job));
  const DriverDevMode& dm = settings->DevMode;
  job->Orientation = dm.Orient;
  job->XResolution = GetResolutionX();
  job->YResolution = GetResolutionY();
  job->AspectXY = GetAspectXY();

  int row = dm.Dither;
  if (row < 0 || row >= kHalftoneRows) row = kDefaultDitherRow;
  const HalftoneRow& halftone = HalftoneTable[row];
  job->HalftoneTypeA = halftone.TypeA;
  CopyHalftonePattern(job->PatternA, halftone.TypeA, halftone.PatternA);
  job->HalftoneTypeB = halftone.TypeB;
  CopyHalftonePattern(job->PatternB, halftone.TypeB, halftone.PatternB);

  job->HTInfo = settings->Printer.HTInfo;
  job->ColorAdjust = dm.ColorAdjust;
  job->CopyCount = (uint32_t)(int32_t)dm.Copies;
  job->OutputCapacity = kOutputCapacity;
  job->SurfaceKind = 1;
  job->ColorMode = 0;
  job->DriverFlags = kJobDriverFlags | (dm.ColorText != 0 ? kDriverFlagGray : 0);
  job->FontFlags = kJobFontFlags;
  job->EncoderBufferSize = kEncoderBufferSize;
  return TRUE;
}

void InitDefaultLogFonts(LOGFONTW* font1, LOGFONTW* font2, LOGFONTW* font3, const DriverSettings* settings) {
  // A 10-point font at the device resolution.
  const LONG height = -((GetResolutionX() * 10 + 71) / 72);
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
  WideCopy(font1->lfFaceName, LF_FACESIZE, WSTR("ＭＳ 明朝"));
  font2->lfCharSet = ANSI_CHARSET;
  font2->lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
  WideCopy(font2->lfFaceName, LF_FACESIZE, WSTR("Helvetica"));
  font3->lfCharSet = ANSI_CHARSET;
  font3->lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
  WideCopy(font3->lfFaceName, LF_FACESIZE, WSTR("Courier"));
}

BOOL GetOwnModulePath(WCHAR* out) {
  out[0] = 0;
  DWORD length = GetModuleFileNameW(GetModuleInstance(), out, MAX_PATH);
  // A path cut to the buffer is no path to load.
  if (length == 0 || length >= MAX_PATH) {
    out[0] = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL CreateGrayPalette(PDEV* pdev) {
  if (pdev->Job.ColorMode == 1) {
    pdev->PaletteCount = 256;
    for (int i = 0; i < 256; ++i) pdev->Palette[i] = (ULONG)i * 0x010101u;
  } else {
    pdev->PaletteCount = 2;
    pdev->Palette[0] = 0x000000;
    pdev->Palette[1] = 0xFFFFFF;
  }
  pdev->hpal = EngCreatePalette(PAL_INDEXED, (ULONG)pdev->PaletteCount, pdev->Palette, 0, 0, 0);
  return pdev->hpal != nullptr;
}

BOOL InitPdev(PDEV* pdev, const DriverSettings* settings, HANDLE hPrinter, HDEV hdev, const WCHAR* printerName) {
  WideCopy(pdev->PrinterName, 260, printerName);
  ComputePaperRects(pdev);
  InitBandConfig(pdev);
  InitDefaultLogFonts(&pdev->DefaultFont, &pdev->AnsiVarFont, &pdev->AnsiFixFont, settings);

  pdev->DeviceFontCount = 0;
  pdev->hPrinter = hPrinter;
  pdev->hdev = hdev;
  pdev->hpal = nullptr;
  pdev->hsurf = nullptr;
  pdev->hOwnModule = nullptr;

  if (pdev->Job.DriverFlags & kDriverFlagOwnModule) {
    WCHAR path[MAX_PATH];
    if (!GetOwnModulePath(path)) return FALSE;
    pdev->hOwnModule = EngLoadModule(path);
    if (pdev->hOwnModule == nullptr) return FALSE;
  }
  if (!CreateGrayPalette(pdev)) return FALSE;

  pdev->OrientationCopy = pdev->Job.Orientation;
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
  pdev->Aspect = pdev->Job.AspectXY;
  pdev->CopyCount = (int32_t)pdev->Job.CopyCount;
  for (int i = 0; i < kWorkBufferCount; ++i) {
    pdev->WorkBuffers[i] = nullptr;
    pdev->WorkSizes[i] = 0;
  }

  if (pdev->Job.HalftoneTypeA != 0) {
    pdev->DitherTypeA = pdev->Job.HalftoneTypeA;
    memcpy(pdev->DitherPatternA, pdev->Job.PatternA, sizeof(pdev->DitherPatternA));
  } else {
    pdev->DitherTypeA = kFallbackHalftoneType;
    memset(pdev->DitherPatternA, 0, sizeof(pdev->DitherPatternA));
    memcpy(pdev->DitherPatternA, kFallbackHalftoneMatrix, sizeof(kFallbackHalftoneMatrix));
  }
  if (pdev->Job.HalftoneTypeB != 0) {
    pdev->DitherTypeB = pdev->Job.HalftoneTypeB;
    memcpy(pdev->DitherPatternB, pdev->Job.PatternB, sizeof(pdev->DitherPatternB));
    pdev->DitherHTInfo = pdev->Job.HTInfo;
    pdev->DitherColorAdjust = pdev->Job.ColorAdjust;
  } else {
    pdev->DitherTypeB = kFallbackHalftoneType;
    memset(pdev->DitherPatternB, 0, sizeof(pdev->DitherPatternB));
    memcpy(pdev->DitherPatternB, kFallbackHalftoneMatrix, sizeof(kFallbackHalftoneMatrix));
    pdev->DitherHTInfo = DefaultHalftoneInfo;
    pdev->DitherHTInfo.ColorInfo.Cyan.Y = 0;
    pdev->DitherColorAdjust = DefaultColorAdjustment;
  }

  pdev->DeviceFontsOn = (pdev->Job.FontFlags & kFontFlagDeviceFonts) ? 1 : 0;
  return TRUE;
}

void FillGdiInfo(void* buffer, ULONG size, const PDEV* pdev) {
  if (buffer == nullptr || size == 0) return;
  GDIINFO info;
  memset(&info, 0, sizeof(info));
  const bool portrait = pdev->Job.Orientation == DMORIENT_PORTRAIT;
  const ULONG x = (ULONG)(portrait ? pdev->XDpi : pdev->YDpi);
  const ULONG y = (ULONG)(portrait ? pdev->YDpi : pdev->XDpi);
  const bool gray8 = pdev->Job.ColorMode == 1;

  info.ulVersion = 0x400;
  info.ulTechnology = DT_RASPRINTER;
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
  info.denStyleStep = x / 50;
  info.ptlPhysOffset.x = pdev->Paper.PrintableLeft;
  info.ptlPhysOffset.y = pdev->Paper.PrintableTop;
  info.szlPhysSize.cx = pdev->Paper.PageWidth;
  info.szlPhysSize.cy = pdev->Paper.PageHeight;
  info.ulNumPalReg = (ULONG)pdev->PaletteCount;
  info.ciDevice = pdev->DitherHTInfo.ColorInfo;
  info.ulDevicePelsDPI = pdev->DitherHTInfo.DevPelsDPI;
  info.ulPrimaryOrder = 0;
  info.ulHTPatternSize = pdev->DitherHTInfo.HTPatternSize;
  info.ulHTOutputFormat = gray8 ? kHalftoneFormat8Bpp : kHalftoneFormat1Bpp;
  info.flHTFlags = 2;

  memset(buffer, 0, size);
  memcpy(buffer, &info, size < sizeof(info) ? size : sizeof(info));
}

void FillDevInfo(void* buffer, ULONG size, const PDEV* pdev) {
  if (buffer == nullptr || size == 0) return;
  DEVINFO info;
  memset(&info, 0, sizeof(info));
  const bool gray8 = pdev->Job.ColorMode == 1;
  info.flGraphicsCaps = (pdev->Job.DriverFlags & kDriverFlagGray) ? kGraphicsCapsGray : kGraphicsCaps;
  info.lfDefaultFont = pdev->DefaultFont;
  info.lfAnsiVarFont = pdev->AnsiVarFont;
  info.lfAnsiFixFont = pdev->AnsiFixFont;
  info.cFonts = (ULONG)pdev->DeviceFontCount;
  info.iDitherFormat = gray8 ? BMF_8BPP : BMF_1BPP;
  if (IsDitherType(pdev->Job.HalftoneTypeA)) {
    info.cxDither = gray8 ? 1 : 32;
    info.cyDither = gray8 ? 1 : 16;
  }
  info.hpalDefault = pdev->hpal;
  info.flGraphicsCaps2 = 0;

  memset(buffer, 0, size);
  memcpy(buffer, &info, size < sizeof(info) ? size : sizeof(info));
}

void ClearPatternHandles(HSURF* phsurf, ULONG cPat) {
  if (phsurf == nullptr) return;
  for (ULONG i = 0; i < cPat; ++i) phsurf[i] = nullptr;
}

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver) {
  WCHAR printerName[261];
  if (!GetPrinterItem(hDriver, nullptr, printerName, 260 * sizeof(WCHAR), kItemPrinterName)) return nullptr;
  printerName[260] = 0;

  PDEV* pdev = (PDEV*)GlobalAlloc(GPTR, sizeof(PDEV));
  if (pdev == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pdev->Allocation = pdev;
  if (!GetDriverSettings(&pdev->Settings, pdm, hDriver, printerName)) {
    GlobalFree(pdev);
    return nullptr;
  }
  pdev->Size = sizeof(PDEV);
  pdev->Signature = kPdevSignature;
  pdev->TrailingSignature = kPdevSignature;
  pdev->SettingsPtr = &pdev->Settings;

  if (!InitJobSettings(pdev, &pdev->Settings) || !InitPdev(pdev, &pdev->Settings, hDriver, hdev, printerName) ||
      !UpdatePaperState(pdev, &pdev->Settings, kPhaseEnablePdev)) {
    ReleasePdev(pdev);
    return nullptr;
  }
  if (pdev->DeviceFontsOn) {
    if (!ManageDeviceFonts(pdev, &pdev->Settings, kPhaseEnablePdev)) {
      ReleasePdev(pdev);
      return nullptr;
    }
    pdev->DeviceFontCount = (int32_t)pdev->Fonts.FaceCount;
  }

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
  pdev->hdev = hdev;
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  PDEV* oldPdev = (PDEV*)dhpdevOld;
  PDEV* newPdev = (PDEV*)dhpdevNew;
  if (!IsValidPdev(oldPdev) || !IsValidPdev(newPdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (oldPdev->Status & kStatusPageOpen) {
    if (oldPdev->DeviceFontsOn) FlushOutput(oldPdev);
    SendPageEnd(oldPdev);
    oldPdev->Status = (oldPdev->Status & ~kStatusPageOpen) | kStatusPageEnded;
  }
  if (oldPdev->Status & kStatusJobStarted) {
    CloseJobPacket(oldPdev);
    oldPdev->Status &= ~kStatusJobStarted;
  }
  FlushOutput(oldPdev);

  newPdev->CutCounter = oldPdev->CutCounter;
  if (oldPdev->DocumentName[0] != 0) WideCopy(newPdev->DocumentName, 260, oldPdev->DocumentName);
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
  UpdatePaperState(pdev, &pdev->Settings, kPhaseDisablePdev);
  if (pdev->DeviceFontsOn) ManageDeviceFonts(pdev, &pdev->Settings, kPhaseDisablePdev);
  ReleasePdev(pdev);
}
