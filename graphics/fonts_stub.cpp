// Device fonts: the driver offers no device faces yet, so the font queries
// find nothing and the PDEV phases have no font state to build or release.
#include "graphics/ddi_entries.h"
#include "graphics/font_manager.h"
#include "graphics/pdev.h"
#include "platform/kernel.h"

namespace {

constexpr LONG kFontDataError = (LONG)0xFFFFFFFF;

}  // namespace

BOOL ManageDeviceFonts(PDEV* pdev, DriverSettings* settings, int phase) {
  pdev->Fonts.FaceCount = 0;
  return TRUE;
}

PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  if (!IsValidPdev((PDEV*)dhpdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pid != nullptr) *pid = 0;
  return nullptr;
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (!IsValidPdev((PDEV*)dhpdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pid != nullptr) *pid = 0;
  return nullptr;
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize) {
  if (!IsValidPdev((PDEV*)dhpdev)) SetLastError(ERROR_INVALID_PARAMETER);
  return kFontDataError;
}
