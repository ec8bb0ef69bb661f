// The PNG writer and page images: read back with an independent reader.
#include "page_image.h"
#include "png.h"
#include "png_reader.h"

#include "platform/ddi.h"

#include <gtest/gtest.h>

using namespace qzjob;
using namespace qztools;

namespace {

// Tests the PNG encoder and the conversion of engine surfaces to PNG images. Encoded images go
// through Encode and back through ReadPng, so writer and reader must agree on header, palette and
// rows; malformed images must be refused with a message. The page tests draw into a Surface, which
// owns its engine handles, and compare the rows and palette that PageToPng produces with
// hand-worked bytes.
std::string Encode(const PngImage& image) {
  std::string png, error;
  EXPECT_TRUE(EncodePng(image, png, error)) << error;
  return png;
}

TEST(Png, ChecksumsMatchTheirStandardCheckValues) {
  const std::string nine = "123456789";
  // This value and the Adler-32 one below are published results for these strings, so they do not
  // depend on the reader's own CRC code.
  EXPECT_EQ(Crc32((const uint8_t*)nine.data(), nine.size()), 0xCBF43926u);
  // Continuing a checksum equals taking it at once.
  EXPECT_EQ(Crc32((const uint8_t*)nine.data() + 4, 5, Crc32((const uint8_t*)nine.data(), 4)), 0xCBF43926u);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Adler32((const uint8_t*)wiki.data(), wiki.size()), 0x11E60398u);
}

TEST(Png, ImagesReadBackUnchanged) {
  const struct {
    PngColor color;
    int bitDepth;
    uint32_t width, height;
    std::vector<uint32_t> palette;
  } cases[] = {
      {PngColor::Indexed, 1, 13, 7, {0x000000, 0xFFFFFF}},
      {PngColor::Indexed, 8, 40, 5, {0x102030, 0x405060, 0x708090}},
      {PngColor::Gray, 8, 300, 4, {}},  // rows longer than a deflate match
      {PngColor::Rgb, 8, 17, 6, {}},
  };
  for (const auto& c : cases) {
    PngImage image;
    image.color = c.color;
    image.bitDepth = c.bitDepth;
    image.width = c.width;
    image.height = c.height;
    image.palette = c.palette;
    // Runs, rows that repeat the row above, and bytes that match nothing.
    for (uint32_t y = 0; y < c.height; ++y) {
      for (size_t x = 0; x < image.RowBytes(); ++x) {
        uint8_t v = y % 3 == 1 ? 0xFF : (uint8_t)((x * 37 + y * 11) ^ (x >> 2));
        // Keeps each index within the three palette entries; the 0xFF rows become index 0.
        if (c.color == PngColor::Indexed && c.bitDepth == 8) v %= 3;
        image.rows.push_back(v);
      }
    }
    PngRead r = ReadPng(Encode(image));
    // Stops here on a failed read, since the fields compared below may then be only partly filled.
    ASSERT_EQ(r.error, "") << (int)c.color << "/" << c.bitDepth;
    EXPECT_EQ((std::vector<uint32_t>{r.width, r.height}), (std::vector<uint32_t>{c.width, c.height}));
    EXPECT_EQ(r.bitDepth, c.bitDepth);
    // Compares the enum's number with the colour type byte in the file, so the values of PngColor
    // must match those of the PNG format.
    EXPECT_EQ(r.colorType, (int)c.color);
    EXPECT_EQ(r.palette, c.palette);
    // Compares whole bytes, so the 1-bit case also requires the unused bits at the end of each row
    // to survive.
    EXPECT_EQ(r.rows, image.rows);
  }
}

TEST(Png, AWhitePageIsSmall) {
  PngImage page;
  page.color = PngColor::Indexed;
  page.bitDepth = 1;
  page.width = 1280;
  page.height = 2144;
  page.palette = {0x000000, 0xFFFFFF};
  page.rows.assign(page.RowBytes() * page.height, 0xFF);
  std::string png = Encode(page);
  // 1280 pixels at 1 bit are 160 bytes, times 2144 rows. Stored blocks alone would exceed the
  // limit many times over, so this passes only if the encoder compresses the runs.
  EXPECT_LT(png.size(), 20000u) << "a white page of 343,040 bytes";
  EXPECT_EQ(ReadPng(png).rows, page.rows);
}

TEST(Png, RefusesImagesThatDoNotAddUp) {
  // The byte count and palette size are given separately from the dimensions, so that a case can
  // make them disagree.
  auto image = [](PngColor color, int depth, uint32_t w, uint32_t h, size_t rowsBytes, size_t paletteSize) {
    PngImage i;
    i.color = color;
    i.bitDepth = depth;
    i.width = w;
    i.height = h;
    i.rows.assign(rowsBytes, 0);
    i.palette.assign(paletteSize, 0);
    return i;
  };
  // Each case breaks one rule and keeps the rest consistent: RGB at 1 bit has the 3 bytes that 8
  // pixels of 3 samples need, while the short gray image has 7 bytes where 4 * 2 need 8.
  const struct {
    PngImage image;
    const char* why;
  } cases[] = {
      {image(PngColor::Gray, 8, 0, 1, 0, 0), "no width"},
      {image(PngColor::Rgb, 1, 8, 1, 3, 0), "RGB at 1 bit"},
      {image(PngColor::Gray, 4, 2, 1, 1, 0), "4 bits"},
      {image(PngColor::Gray, 8, 4, 2, 7, 0), "rows one byte short"},
      {image(PngColor::Indexed, 1, 8, 1, 1, 0), "no palette"},
      {image(PngColor::Indexed, 1, 8, 1, 1, 3), "3 entries at 1 bit"},
  };
  for (const auto& c : cases) {
    std::string png, error;
    EXPECT_FALSE(EncodePng(c.image, png, error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

// An engine bitmap and palette, freed at the end of the test.
struct Surface {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  HPALETTE hpal = nullptr;
  // A failed creation leaves so or hpal null instead of reporting it, so tests assert on them
  // before use. With no colors, hpal stays null.
  Surface(LONG w, LONG h, ULONG format, FLONG fl, std::vector<ULONG> colors) {
    SIZEL size = {w, h};
    hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format, fl, nullptr));
    so = hsurf != nullptr ? EngLockSurface(hsurf) : nullptr;
    if (!colors.empty()) hpal = EngCreatePalette(PAL_INDEXED, (ULONG)colors.size(), colors.data(), 0, 0, 0);
  }
  ~Surface() {
    // The surface has to be unlocked before its handle is deleted.
    if (so != nullptr) EngUnlockSurface(so);
    if (hsurf != nullptr) EngDeleteSurface(hsurf);
    if (hpal != nullptr) EngDeletePalette(hpal);
  }
  // pvScan0 is the top scan line and lDelta is negative in a bottom-up bitmap, so y counts from
  // the top in either layout.
  uint8_t* Row(LONG y) { return static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta; }
};

TEST(PageImage, TakesRowsTopFirstWithTheDevicePalette) {
  // Bottom-up, index 0 white and 1 black (palette entries hold red in the low
  // byte): the PNG must still start with the top row and carry the palette.
  Surface s(13, 3, BMF_1BPP, 0, {0xFFFFFF, 0x0000FF});
  ASSERT_NE(s.so, nullptr);
  ASSERT_NE(s.hpal, nullptr);
  s.Row(0)[0] = 0x80;  // top-left pixel
  s.Row(2)[1] = 0xFF;  // bottom row, pixels 8..15: 13..15 lie past the width
  PngImage png;
  std::string error;
  ASSERT_TRUE(PageToPng(*s.so, s.hpal, png, error)) << error;
  EXPECT_EQ(png.color, PngColor::Indexed);
  EXPECT_EQ(png.bitDepth, 1);
  // Entry 1 changes from 0x0000FF to 0xFF0000 because the PNG side keeps red in the high byte.
  EXPECT_EQ(png.palette, (std::vector<uint32_t>{0xFFFFFF, 0xFF0000}));
  // 13 pixels need 2 bytes, times 3 rows; the engine's padding of scan lines to 4 bytes must be
  // dropped.
  ASSERT_EQ(png.rows.size(), 6u);
  // The last byte covers pixels 8..15, of which 8..12 are in the image, so 0xFF is cut to 0xF8.
  // The zeros rely on the new bitmap starting out cleared.
  EXPECT_EQ((std::vector<uint8_t>(png.rows.begin(), png.rows.end())),
            (std::vector<uint8_t>{0x80, 0x00, 0x00, 0x00, 0x00, 0xF8}));
}

TEST(PageImage, TurnsBgrIntoRgbAndRefusesOtherFormats) {
  Surface rgb(2, 1, BMF_24BPP, BMF_TOPDOWN, {});
  ASSERT_NE(rgb.so, nullptr);
  const uint8_t bgr[6] = {0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C};
  std::copy(bgr, bgr + 6, rgb.Row(0));
  PngImage png;
  std::string error;
  // A 24-bit page carries its colors in the pixels, so a null palette is accepted here.
  ASSERT_TRUE(PageToPng(*rgb.so, nullptr, png, error)) << error;
  EXPECT_EQ(png.color, PngColor::Rgb);
  // Red and blue swap within each pixel, and the 2 bytes that pad the 6-byte scan line to 8 are
  // left out.
  EXPECT_EQ(png.rows, (std::vector<uint8_t>{0x03, 0x02, 0x01, 0x0C, 0x0B, 0x0A}));

  Surface wide(2, 1, BMF_16BPP, BMF_TOPDOWN, {});
  ASSERT_NE(wide.so, nullptr);
  EXPECT_FALSE(PageToPng(*wide.so, nullptr, png, error));
  EXPECT_NE(error.find("format"), std::string::npos) << error;
  Surface mono(8, 1, BMF_1BPP, BMF_TOPDOWN, {});
  EXPECT_FALSE(PageToPng(*mono.so, nullptr, png, error)) << "a 1-bit page needs its palette";
}

}  // namespace
