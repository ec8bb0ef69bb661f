// Bitmaps that carry a barcode: an application hands the driver a bottom-up
// bitmap whose bits begin with a marker, a barcode record and its data, and
// the driver prints that barcode at the bitmap's place instead of the bitmap.
#include "graphics/barcode/barcode.h"

#include <cstring>

namespace {

int32_t ReadInt32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

int16_t ReadInt16(const uint8_t* at) {
  int16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

bool DetectEmbeddedBarcode(SURFOBJ* pso, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest) {
  PDEV* pdev = PdevFromSurface(pso);
  if (!IsValidPdev(pdev)) return false;
  // The bitmap that follows a detected one belongs to it and is not drawn.
  if (pdev->EmbeddedBarcodeShot) {
    pdev->EmbeddedBarcodeShot = 0;
    return true;
  }
  if ((pdev->Job.FontFlags & kFontFlagEmbeddedBarcode) == 0) return false;
  if (psoSrc == nullptr || psoSrc->pvBits == nullptr || prclDest == nullptr) return false;

  // Only a bottom-up bitmap (negative stride) has room for a header at the start of its bits.
  int64_t available = -(int64_t)psoSrc->lDelta * (int64_t)psoSrc->sizlBitmap.cy;
  if (psoSrc->cjBits != 0 && available > (int64_t)psoSrc->cjBits) available = psoSrc->cjBits;
  if (available <= kEmbeddedMarkerBytes) return false;
  const uint8_t* bits = static_cast<const uint8_t*>(psoSrc->pvBits);
  if (std::memcmp(bits, kEmbeddedBarcodeMarker, kEmbeddedMarkerBytes) != 0 || available <= kEmbeddedHeaderBytes) {
    return false;
  }

  const int32_t width = ReadInt32(bits + 24);
  const int32_t height = ReadInt32(bits + 28);
  const int32_t recordBytes = ReadInt32(bits + 32);
  const int32_t dataBytes = ReadInt32(bits + 36);
  if (recordBytes < 0 || dataBytes < 0) return false;
  if (kEmbeddedHeaderBytes + 4 + (int64_t)recordBytes + (int64_t)dataBytes > available) return false;
  if (width != psoSrc->sizlBitmap.cx || height != psoSrc->sizlBitmap.cy) return false;

  const uint8_t* record = bits + kEmbeddedHeaderBytes;
  const uint8_t* data = record + recordBytes;
  const int16_t x = ReadInt16(data + dataBytes);
  const int16_t y = ReadInt16(data + dataBytes + 2);

  // The record reaches only as far as its kind's fields; the rest of the block is zero.
  BarcodeKindBlock kind;
  std::memset(&kind, 0, sizeof kind);
  std::memcpy(&kind, record, recordBytes < (int32_t)sizeof kind ? (size_t)recordBytes : sizeof kind);

  PlaceEmbeddedBarcode(pdev, &kind, prclDest->left, prclDest->top, prclDest->right - prclDest->left,
                       prclDest->bottom - prclDest->top, x, y, (uint32_t)dataBytes, data);
  pdev->EmbeddedBarcodeShot = 1;
  return true;
}

void PlaceEmbeddedBarcode(PDEV* pdev, const BarcodeKindBlock* kind, int32_t left, int32_t top, int32_t width,
                          int32_t height, int32_t x, int32_t y, uint32_t dataLength, const uint8_t* data) {
  // The offsets turn with the barcode inside the destination rectangle.
  int32_t px = left + x;
  int32_t py = top + y;
  switch (kind->Rotate) {
    case 1:
      px = left + y;
      py = top + height - x;
      break;
    case 2:
      px = left + width - x;
      py = top + height - y;
      break;
    case 3:
      px = left + width - y;
      py = top + x;
      break;
    default:
      break;
  }
  BuildBarcodeCommand(pdev, kind, px, py, dataLength, data, nullptr, kBarcodeDataInline);
}
