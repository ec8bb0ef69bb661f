// Bitmaps that carry an embedded barcode, as DrvStretchBlt and DrvCopyBits
// hand them to the detection: the header checks, the barcode point inside the
// destination rectangle and the one-shot skip of the following bitmap.
#include "barcode_fixture.h"

#include <cstring>

namespace {

// A 1-bit bitmap whose first bytes (the last scan line when bottom-up) carry a header.
struct Bitmap {
  std::vector<uint8_t> bits;
  SURFOBJ surface{};
};

struct Header {
  int32_t width = 200;
  int32_t height = 50;
  int32_t recordBytes = 28;
  int32_t dataBytes = 10;
  int16_t x = 0;
  int16_t y = 0;
  uint16_t rotate = 0;
};

Bitmap MarkedBitmap(int width, int height, const Header& h, bool bottomUp = true) {
  Bitmap b;
  const int stride = (width + 31) / 32 * 4;
  b.bits.assign((size_t)stride * (size_t)height, 0);
  std::string header(kEmbeddedBarcodeMarker, kEmbeddedMarkerBytes);
  header.append(reinterpret_cast<const char*>(&h.width), 4);
  header.append(reinterpret_cast<const char*>(&h.height), 4);
  header.append(reinterpret_cast<const char*>(&h.recordBytes), 4);
  header.append(reinterpret_cast<const char*>(&h.dataBytes), 4);
  // A CODE128 record as far as its fields reach: Expand 2, 50 dots high.
  BarcodeKindBlock kind;
  std::memset(&kind, 0, sizeof kind);
  kind.BarcodeID = kBarcodeCode128;
  kind.Rotate = h.rotate;
  kind.Unit = 2;
  kind.LinearKind.Expand = 2;
  kind.LinearKind.Height = 50;
  if (h.recordBytes >= 0 && h.recordBytes <= (int)sizeof kind) {
    header.append(reinterpret_cast<const char*>(&kind), (size_t)h.recordBytes);
  }
  if (h.dataBytes >= 0 && h.dataBytes < 100) header += std::string("0123456789").substr(0, (size_t)h.dataBytes);
  header.append(reinterpret_cast<const char*>(&h.x), 2);
  header.append(reinterpret_cast<const char*>(&h.y), 2);
  std::memcpy(b.bits.data(), header.data(), std::min(header.size(), b.bits.size()));

  b.surface.sizlBitmap.cx = width;
  b.surface.sizlBitmap.cy = height;
  b.surface.cjBits = (ULONG)b.bits.size();
  b.surface.pvBits = b.bits.data();
  b.surface.pvScan0 = bottomUp ? b.bits.data() + (size_t)stride * (size_t)(height - 1) : b.bits.data();
  b.surface.lDelta = bottomUp ? -stride : stride;
  b.surface.iBitmapFormat = BMF_1BPP;
  b.surface.iType = STYPE_BITMAP;
  return b;
}

class EmbeddedBarcodeTest : public BarcodeTest {
 protected:
  void SetUp() override {
    BarcodeTest::SetUp();
    target_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  }

  BOOL Detect(Bitmap* bitmap) {
    return DetectEmbeddedBarcode(&target_, bitmap != nullptr ? &bitmap->surface : nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &rect_);
  }

  SURFOBJ target_{};
  RECTL rect_ = {100, 200, 300, 250};
};

TEST_F(EmbeddedBarcodeTest, BarcodeReplacesTheBitmapAndTheNextCallIsSkipped) {
  Bitmap bitmap = MarkedBitmap(200, 50, Header{});
  EXPECT_TRUE(Detect(&bitmap));
  EXPECT_EQ(pdev_->EmbeddedBarcodeShot, 1);
  const std::string barcode = Position(100, 200) + esc("BG02050") + "0123456789";
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', barcode)));

  // The call that follows is taken whatever it brings, once.
  EXPECT_TRUE(Detect(nullptr));
  EXPECT_EQ(pdev_->EmbeddedBarcodeShot, 0);
  Bitmap plain = MarkedBitmap(200, 50, Header{});
  plain.bits[0] = 'X';
  EXPECT_FALSE(Detect(&plain));
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', barcode)));
}

TEST_F(EmbeddedBarcodeTest, BarcodePointTurnsWithTheRecord) {
  struct Case {
    uint16_t rotate;
    int32_t x, y;
    char digit;
  } cases[] = {{0, 105, 207, '0'}, {1, 107, 245, '1'}, {2, 295, 243, '2'}, {3, 293, 205, '3'}};
  for (const Case& c : cases) {
    Restart();
    target_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    Header h;
    h.x = 5;
    h.y = 7;
    h.rotate = c.rotate;
    Bitmap bitmap = MarkedBitmap(200, 50, h);
    EXPECT_TRUE(Detect(&bitmap)) << c.rotate;
    EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(c.x, c.y, c.digit) + esc("BG02050") + "0123456789")))
        << c.rotate;
  }
}

TEST_F(EmbeddedBarcodeTest, BitmapsThatFailATestAreDrawn) {
  struct Case {
    const char* name;
    int width, height;
    Header header;
    bool bottomUp;
  } cases[] = {
      {"header height 51", 200, 50, {200, 51}, true},
      {"header width 199", 200, 50, {199, 50}, true},
      {"top-down bitmap", 200, 50, {}, false},
      {"negative record size", 200, 50, {200, 50, -1, 10}, true},
      {"negative data size", 200, 50, {200, 50, 28, -10}, true},
      {"record and data past the bits", 200, 50, {200, 50, 28, 1400 - 44 - 28 + 1}, true},
      {"sizes that overflow 32 bits", 200, 50, {200, 50, 0x7FFFFFFF, 0x7FFFFFFF}, true},
      {"no room for the sizes", 320, 1, {320, 1, 0, 0}, true},
  };
  for (const Case& c : cases) {
    Restart();
    target_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    Bitmap bitmap = MarkedBitmap(c.width, c.height, c.header, c.bottomUp);
    EXPECT_FALSE(Detect(&bitmap)) << c.name;
    EXPECT_EQ(pdev_->EmbeddedBarcodeShot, 0) << c.name;
    EXPECT_EQ(Sent(), "") << c.name;
  }
}

TEST_F(EmbeddedBarcodeTest, HeaderMayFillTheBitsExactly) {
  // 1,400 bytes of bits: 44 header bytes, the record and the rest data.
  Header h;
  h.recordBytes = 0;
  h.dataBytes = 1400 - 44;
  Bitmap bitmap = MarkedBitmap(200, 50, h);
  std::memset(bitmap.bits.data() + 40, 'd', (size_t)h.dataBytes);
  std::memset(bitmap.bits.data() + 40 + h.dataBytes, 0, 4);
  EXPECT_TRUE(Detect(&bitmap));
  // A record of no bytes has kind 0: the position and the data as they stand.
  EXPECT_EQ(Sent(), packet('0', Position(100, 200) + std::string((size_t)h.dataBytes, 'd')));
}

}  // namespace
