// Module entry of QZ907R: the DDI function table GDI asks for, the driver
// information query and the DLL entry point.
#include "platform/ddi.h"
#include "graphics/device/pdev.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "settings/module.h"

#include <cstring>

namespace {

#define QZ_DRVFN(name) \
  { INDEX_##name, (PFN)name }

// Every entry has its own signature; the table holds them all as the generic
// PFN, and GDI calls each with the signature of its index.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"

// In the order GDI is given it; each index names the DDI function, and the
// comment the file that holds its body.
// clang-format off
const DRVFN kDriverFunctions[] = {
    QZ_DRVFN(DrvDisableDriver),         // entry.cpp
    QZ_DRVFN(DrvEnablePDEV),            // device/pdev.cpp
    QZ_DRVFN(DrvResetPDEV),             // device/pdev.cpp
    QZ_DRVFN(DrvCompletePDEV),          // device/pdev.cpp
    QZ_DRVFN(DrvDisablePDEV),           // device/pdev.cpp
    QZ_DRVFN(DrvEnableSurface),         // device/surface.cpp
    QZ_DRVFN(DrvDisableSurface),        // device/surface.cpp
    QZ_DRVFN(DrvBitBlt),                // drawing/hooks.cpp
    QZ_DRVFN(DrvStretchBlt),            // drawing/hooks.cpp
    QZ_DRVFN(DrvCopyBits),              // drawing/hooks.cpp
    QZ_DRVFN(DrvDitherColor),           // drawing/dither.cpp
    QZ_DRVFN(DrvAlphaBlend),            // drawing/hooks.cpp
    QZ_DRVFN(DrvGradientFill),          // drawing/hooks.cpp
    QZ_DRVFN(DrvPlgBlt),                // drawing/hooks.cpp
    QZ_DRVFN(DrvStretchBltROP),         // drawing/hooks.cpp
    QZ_DRVFN(DrvTransparentBlt),        // drawing/hooks.cpp
    QZ_DRVFN(DrvSynchronize),           // entry.cpp
    QZ_DRVFN(DrvSynchronizeSurface),    // entry.cpp
    QZ_DRVFN(DrvTextOut),               // drawing/hooks.cpp
    QZ_DRVFN(DrvGetGlyphMode),          // entry.cpp
    QZ_DRVFN(DrvRealizeBrush),          // drawing/dither.cpp
    QZ_DRVFN(DrvPaint),                 // drawing/hooks.cpp
    QZ_DRVFN(DrvFillPath),              // drawing/hooks.cpp
    QZ_DRVFN(DrvStrokeAndFillPath),     // drawing/hooks.cpp
    QZ_DRVFN(DrvLineTo),                // drawing/hooks.cpp
    QZ_DRVFN(DrvStrokePath),            // drawing/hooks.cpp
    QZ_DRVFN(DrvStartDoc),              // device/pageflow.cpp
    QZ_DRVFN(DrvStartPage),             // device/pageflow.cpp
    QZ_DRVFN(DrvSendPage),              // device/pageflow.cpp
    QZ_DRVFN(DrvEndDoc),                // device/pageflow.cpp
    QZ_DRVFN(DrvStartBanding),          // device/pageflow.cpp
    QZ_DRVFN(DrvNextBand),              // device/pageflow.cpp
    QZ_DRVFN(DrvQueryFont),             // fonts/ddi.cpp
    QZ_DRVFN(DrvQueryFontTree),         // fonts/ddi.cpp
    QZ_DRVFN(DrvQueryFontData),         // fonts/ddi.cpp
    QZ_DRVFN(DrvEscape),                // device/escape.cpp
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
