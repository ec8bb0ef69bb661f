// DrvEscape: the escapes an application may send to the printer driver.
#include "platform/ddi.h"
#include "graphics/output/packets.h"
#include "graphics/device/pdev.h"
#include "platform/kernel.h"

#include <cstring>

namespace {

// The leading WORD of a PASSTHROUGH block is a count the driver does not use.
constexpr ULONG kPassThroughCountBytes = 2;

bool IsSupportedEscape(ULONG escape) {
  return escape == QUERYESCSUPPORT || escape == SETCOPYCOUNT || escape == PASSTHROUGH;
}

}  // namespace

ULONG SetCopyCount(PDEV* pdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
  if (pvIn != nullptr && cjIn >= sizeof(uint32_t)) {
    uint32_t count;
    memcpy(&count, pvIn, sizeof(count));
    pdev->Job.CopyCount = count;
    pdev->CopyCount = (int32_t)count;
  }
  if (pvOut != nullptr && cjOut >= sizeof(uint32_t)) {
    uint32_t count = pdev->Job.CopyCount;
    memcpy(pvOut, &count, sizeof(count));
  }
  return 1;
}

ULONG WritePassThroughData(PDEV* pdev, ULONG cjIn, const void* pvIn) {
  // A block that does not even hold its count, or that is larger than the
  // escape buffer, is refused whole: a cut block would leave a broken command
  // in the printer's stream.
  if (pvIn == nullptr || cjIn < kPassThroughCountBytes || cjIn > kPassThroughBufferSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The command buffer lives with the surface; before it there is nowhere to send to.
  if (pdev->WorkBuffers[kWorkOutput] == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  AppendOutput(pdev, (const uint8_t*)pvIn + kPassThroughCountBytes, cjIn - kPassThroughCountBytes);
  return 1;
}

ULONG QueryTechnology(PDEV* pdev) { return 0; }

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      if (pvIn == nullptr || cjIn < sizeof(uint16_t)) return 0;
      uint16_t asked;
      memcpy(&asked, pvIn, sizeof(asked));
      return IsSupportedEscape(asked) ? 1 : 0;
    }
    case SETCOPYCOUNT:
      return SetCopyCount(pdev, cjIn, pvIn, cjOut, pvOut);
    case PASSTHROUGH:
      return WritePassThroughData(pdev, cjIn, pvIn);
    case GETTECHNOLOGY:
      return QueryTechnology(pdev);
    default:
      return 0;
  }
}
