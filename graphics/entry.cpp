// Module entry of QZ907R: the DDI function table GDI asks for, the driver
// information query and the DLL entry point.
#include "platform/ddi.h"
#include "graphics/pdev.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "settings/settings.h"

#include <cstring>

namespace {

#define QZ_DRVFN(name) \
  { INDEX_##name, (PFN)name }

// Every entry has its own signature; the table holds them all as the generic
// PFN, and GDI calls each with the signature of its index.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"

// In the order GDI is given it; each index names the DDI function.
// clang-format off
const DRVFN kDriverFunctions[] = {
    QZ_DRVFN(DrvDisableDriver),
    QZ_DRVFN(DrvEnablePDEV),
    QZ_DRVFN(DrvResetPDEV),
    QZ_DRVFN(DrvCompletePDEV),
    QZ_DRVFN(DrvDisablePDEV),
    QZ_DRVFN(DrvEnableSurface),
    QZ_DRVFN(DrvDisableSurface),
    QZ_DRVFN(DrvBitBlt),
    QZ_DRVFN(DrvStretchBlt),
    QZ_DRVFN(DrvCopyBits),
    QZ_DRVFN(DrvDitherColor),
    QZ_DRVFN(DrvAlphaBlend),
    QZ_DRVFN(DrvGradientFill),
    QZ_DRVFN(DrvPlgBlt),
    QZ_DRVFN(DrvStretchBltROP),
    QZ_DRVFN(DrvTransparentBlt),
    QZ_DRVFN(DrvSynchronize),
    QZ_DRVFN(DrvSynchronizeSurface),
    QZ_DRVFN(DrvTextOut),
    QZ_DRVFN(DrvGetGlyphMode),
    QZ_DRVFN(DrvRealizeBrush),
    QZ_DRVFN(DrvPaint),
    QZ_DRVFN(DrvFillPath),
    QZ_DRVFN(DrvStrokeAndFillPath),
    QZ_DRVFN(DrvLineTo),
    QZ_DRVFN(DrvStrokePath),
    QZ_DRVFN(DrvStartDoc),
    QZ_DRVFN(DrvStartPage),
    QZ_DRVFN(DrvSendPage),
    QZ_DRVFN(DrvEndDoc),
    QZ_DRVFN(DrvStartBanding),
    QZ_DRVFN(DrvNextBand),
    QZ_DRVFN(DrvQueryFont),
    QZ_DRVFN(DrvQueryFontTree),
    QZ_DRVFN(DrvQueryFontData),
    QZ_DRVFN(DrvEscape),
};
// clang-format on

#pragma GCC diagnostic pop
#undef QZ_DRVFN

constexpr ULONG kDriverFunctionCount = sizeof(kDriverFunctions) / sizeof(kDriverFunctions[0]);
static_assert(kDriverFunctionCount == 36);

// The graphics driver runs in user mode (DRVQUERY_USERMODE).
constexpr DWORD kQueryUserMode = 1;

}  // namespace

extern "C" {

QZ_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < kDriverEngineVersion || cj < sizeof(DRVENABLEDATA) || pded == nullptr) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = kDriverEngineVersion;
  pded->c = kDriverFunctionCount;
  pded->pdrvfn = (DRVFN*)kDriverFunctions;
  return TRUE;
}

QZ_EXPORT VOID APIENTRY DrvDisableDriver(VOID) {}

// Nothing is drawn behind GDI's back, so there is nothing to wait for.
VOID APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl) {}

VOID APIENTRY DrvSynchronizeSurface(SURFOBJ* pso, RECTL* prcl, FLONG fl) {}

// GDI may hand DrvTextOut glyph bitmaps (1 = FO_GLYPHBITS).
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) { return 1; }

QZ_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != kQueryUserMode || pcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbNeeded = sizeof(DWORD);
  if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD userMode = 1;
  memcpy(pBuffer, &userMode, sizeof(userMode));
  return TRUE;
}

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetModuleInstance(hModule);
    CreateDriverLock();
  } else if (reason == DLL_PROCESS_DETACH) {
    DeleteDriverLock();
  }
  return TRUE;
}

}  // extern "C"
