// Documents and pages: the order in which the job and page blocks, the text
// and the page image leave the driver.
#include "graphics/output/blocks.h"
#include "platform/ddi.h"
#include "graphics/output/encoder.h"
#include "graphics/fonts/manager.h"
#include "graphics/output/packets.h"
#include "graphics/device/surface.h"
#include "platform/kernel.h"
#include "platform/wide.h"
#include "settings/os_version.h"
#include "settings/printer_data.h"

#include <iterator>

namespace {

constexpr int kOsWindows2000 = 103;

// GDI hands in the surface it made from our bitmap; the encoder may read it
// only when it has exactly the geometry the band was laid out with.
bool SurfaceMatchesBand(const PDEV* pdev, const SURFOBJ* pso) {
  const BandBitmap& bitmap = pdev->Bitmap;
  return pso->pvScan0 != nullptr && pso->iType == STYPE_BITMAP && pso->sizlBitmap.cx == bitmap.Width &&
         pso->sizlBitmap.cy == bitmap.Height && pso->lDelta == bitmap.BytesPerRow;
}

void StartBand(PDEV* pdev, SURFOBJ* pso, int32_t band) {
  pdev->CurrentBand = band;
  pdev->BandOriginX = pdev->BandTable[band].X;
  pdev->BandOriginY = pdev->BandTable[band].Y;
  EraseBandSurface(pso);
}

}  // namespace

void EraseBandSurface(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev) || pdev->BandCount < 1) return;
  const BandRecord& band = pdev->BandTable[pdev->CurrentBand];
  RECTL rect = {0, 0, band.BytesPerRow * 8, band.Height};
  if (pdev->Job.ColorMode == kColorMode8Bpp) rect.right = band.BytesPerRow;
  EngEraseSurface(pso, &rect, pdev->Job.ColorMode == kColorMode8Bpp ? 255 : 1);
}

bool IsNonRasterBand(PDEV* pdev) {
  if (!IsValidPdev(pdev)) return false;
  if (pdev->Job.SurfaceKind == kSurfaceKindDevice) return true;
  if (pdev->BandCount < 1) return false;
  const uint32_t flags = pdev->BandTable[pdev->CurrentBand].Flags;
  return !(flags & kBandRaster) || (flags & kBandSkipFlags) != 0;
}

void FinishBand(PDEV* pdev, SURFOBJ* pso) {
  if (pdev->Job.SurfaceKind != kSurfaceKindBitmap || pdev->BandCount < 1 || pso == nullptr) return;
  const uint32_t flags = pdev->BandTable[pdev->CurrentBand].Flags;
  if (!(flags & kBandRaster) || (flags & kBandSkipFlags) != 0) return;
  if (!SurfaceMatchesBand(pdev, pso)) return;
  pdev->Bitmap.Bits = (uint8_t*)pso->pvScan0;
  EmitBand(pdev);
}

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pwszDocName != nullptr && pwszDocName[0] != 0)
    WideCopy(pdev->DocumentName, std::size(pdev->DocumentName), pwszDocName);
  if (dwJobId != 0) pdev->JobId = (int32_t)dwJobId;
  if (dwJobId != 0 && GetOsVersionCode() == kOsWindows2000) {
    // That system hands the driver a shortened name; the job keeps the full one.
    WCHAR jobName[MAX_PATH];
    if (GetJobDocumentName(pdev->hPrinter, nullptr, dwJobId, jobName))
      WideCopy(pdev->DocumentName, std::size(pdev->DocumentName), jobName);
  }
  FlushOutput(pdev);
  return TRUE;
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ClearPendingPacket(pdev);
  pdev->DocumentPages += 1;
  pdev->CutCounter += 1;
  UpdatePaperState(pdev, &pdev->Settings, kPhaseStartPage);
  if (pdev->DeviceFontsOn) ManageDeviceFonts(pdev, &pdev->Settings, kPhaseStartPage);
  if (pdev->DocumentPages == 1) {
    SendJobStart(pdev);
    pdev->Status |= kStatusJobStarted;
  }
  SendPageStart(pdev);
  pdev->Status |= kStatusPageOpen;
  if (pdev->BandCount >= 1) StartBand(pdev, pso, 0);
  return TRUE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FinishBand(pdev, pso);
  EraseBandSurface(pso);
  if (pdev->DeviceFontsOn) FlushOutput(pdev);
  SendPageEnd(pdev);
  pdev->Status &= ~kStatusPageOpen;
  // A failed write silences the rest of the document but does not fail the page.
  FlushOutput(pdev);
  return TRUE;
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->Status & kStatusJobStarted) {
    SendJobEnd(pdev);
    pdev->Status &= ~kStatusJobStarted;
  }
  FlushOutput(pdev);
  pdev->DocumentPages = 0;
  pdev->CutCounter = 0;
  pdev->Status = 0;
  UpdatePaperState(pdev, &pdev->Settings, kPhaseEndDoc);
  if (pdev->DeviceFontsOn) ManageDeviceFonts(pdev, &pdev->Settings, kPhaseEndDoc);
  return TRUE;
}

// The surface is never marked for banding, so GDI does not call these two; they
// walk the band table all the same, and the page leaves at DrvSendPage.
BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev) || pptl == nullptr || pdev->BandCount < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  StartBand(pdev, pso, 0);
  pptl->x = pdev->BandOriginX;
  pptl->y = pdev->BandOriginY;
  return TRUE;
}

BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev) || pptl == nullptr || pdev->BandCount < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int32_t next = pdev->CurrentBand + 1;
  if (next >= pdev->BandCount) {
    // x = -1 tells GDI that the page has no more bands.
    pptl->x = -1;
    pptl->y = 0;
    return TRUE;
  }
  StartBand(pdev, pso, next);
  pptl->x = pdev->BandOriginX;
  pptl->y = pdev->BandOriginY;
  return TRUE;
}
