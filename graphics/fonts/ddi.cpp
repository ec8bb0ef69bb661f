// The device-font phase switch that the PDEV, surface and page functions call,
// and the three font queries of the DDI table.
#include "platform/ddi.h"
#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "graphics/device/surface.h"
#include "platform/kernel.h"

#include <cstring>

// Routes a PDEV's font set-up, tear-down and page-start phases to the font manager it holds in
// pdev->Fonts; other phases succeed without doing anything, while a NULL pdev fails. The three DDI
// queries first check the handle with IsValidPdev and fail with ERROR_INVALID_PARAMETER if it is
// not ours. After that they pass the request on to the font query functions and return their
// result unchanged.
bool ManageDeviceFonts(PDEV* pdev, DriverSettings* settings, int phase) {
  if (pdev == nullptr) return false;
  switch (phase) {
    case kPhaseEnablePdev:
      return EnableDeviceFonts(&pdev->Fonts, pdev, settings);
    case kPhaseDisablePdev:
      return DisableDeviceFonts(&pdev->Fonts);
    case kPhaseStartPage:
      // Every page starts with an empty run store.
      return ClearTextRuns(&pdev->Fonts);
    default:
      return true;
  }
}

PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No identifier is kept for the returned data, so the engine gets 0 for it.
  if (pid != nullptr) *pid = 0;
  return QueryFontMetrics(pdev, iFace);
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pid != nullptr) *pid = 0;
  return QueryFontTreeData(pdev, iMode);
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize) {
  PDEV* pdev = (PDEV*)dhpdev;
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return (LONG)FD_ERROR;
  }
  return QueryGlyphData(pdev, pfo, iMode, hg, pgd, pv, cjSize);
}
