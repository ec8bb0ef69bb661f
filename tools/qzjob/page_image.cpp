// Reads a page surface row by row, top row first whatever the bitmap's row
// order, and the device palette through a translation object, as a driver
// would read it.
#include "page_image.h"

#include "platform/host_gdi.h"

#include <cstring>
#include <vector>

namespace qzjob {
namespace {

bool ReadPalette(HPALETTE hpal, size_t maxEntries, std::vector<uint32_t>& out, std::string& error) {
  XLATEOBJ* xlo = hpal != nullptr ? QzHostCreateXlate(hpal, hpal) : nullptr;
  if (xlo == nullptr) {
    error = "the device palette cannot be read";
    return false;
  }
  ULONG count = XLATEOBJ_cGetPalette(xlo, XO_SRCPALETTE, 0, nullptr);
  std::vector<ULONG> entries(count);
  if (count > 0) count = XLATEOBJ_cGetPalette(xlo, XO_SRCPALETTE, count, entries.data());
  QzHostDeleteXlate(xlo);
  if (count == 0 || count > maxEntries) {
    error = "the device palette has " + std::to_string(count) + " entries";
    return false;
  }
  // Palette entries hold red in the low byte; PNG wants 0x00RRGGBB.
  out.clear();
  for (ULONG i = 0; i < count; ++i) {
    ULONG c = entries[i];
    out.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  }
  return true;
}

}  // namespace

bool PageToPng(const SURFOBJ& page, HPALETTE hpal, PngImage& out, std::string& error) {
  if (page.pvScan0 == nullptr || page.sizlBitmap.cx <= 0 || page.sizlBitmap.cy <= 0) {
    error = "the page surface has no bits";
    return false;
  }
  out = PngImage();
  out.width = (uint32_t)page.sizlBitmap.cx;
  out.height = (uint32_t)page.sizlBitmap.cy;
  switch (page.iBitmapFormat) {
    case BMF_1BPP:
    case BMF_8BPP:
      out.color = PngColor::Indexed;
      out.bitDepth = page.iBitmapFormat == BMF_1BPP ? 1 : 8;
      if (!ReadPalette(hpal, (size_t)1 << out.bitDepth, out.palette, error)) return false;
      break;
    case BMF_24BPP:
      out.color = PngColor::Rgb;
      out.bitDepth = 8;
      break;
    default:
      error = "page surfaces of format " + std::to_string(page.iBitmapFormat) + " are not written";
      return false;
  }
  size_t rowBytes = out.RowBytes();
  size_t stride = (size_t)(page.lDelta < 0 ? -(int64_t)page.lDelta : page.lDelta);
  if (stride < rowBytes) {
    error = "the page surface rows are shorter than its width";
    return false;
  }
  out.rows.resize(rowBytes * out.height);
  const uint8_t* row = static_cast<const uint8_t*>(page.pvScan0);
  for (uint32_t y = 0; y < out.height; ++y, row += page.lDelta) {
    uint8_t* dst = out.rows.data() + (size_t)y * rowBytes;
    std::memcpy(dst, row, rowBytes);
    if (page.iBitmapFormat == BMF_24BPP) {
      for (size_t x = 0; x + 2 < rowBytes; x += 3) std::swap(dst[x], dst[x + 2]);  // BGR to RGB
    }
  }
  // Bits past the width in the last byte of a 1-bit row belong to no pixel.
  if (out.bitDepth == 1 && out.width % 8 != 0) {
    uint8_t keep = (uint8_t)(0xFF << (8 - out.width % 8));
    for (uint32_t y = 0; y < out.height; ++y) out.rows[(size_t)y * rowBytes + rowBytes - 1] &= keep;
  }
  return true;
}

}  // namespace qzjob
