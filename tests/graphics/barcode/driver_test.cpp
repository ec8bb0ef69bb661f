// Embedded barcodes through the built driver: bitmaps handed to its
// DrvStretchBlt and DrvCopyBits as GDI hands them over, on a page of a real
// document.
#include "driver_fixture.h"
#include "graphics/barcode/barcode.h"
#include "graphics/output/blocks.h"

namespace {

// A bottom-up 1-bit bitmap of the engine over bits whose first bytes carry the header.
struct MarkedBitmap {
  std::vector<uint8_t> bits;
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;

  MarkedBitmap(LONG width, LONG height, int32_t headerHeight) {
    const LONG stride = (width + 31) / 32 * 4;
    bits.assign((size_t)stride * (size_t)height, 0);  // black, if it were ever drawn
    BarcodeKindBlock kind;
    std::memset(&kind, 0, sizeof kind);
    kind.BarcodeID = kBarcodeCode128;
    kind.Unit = 2;
    kind.LinearKind.Expand = 2;
    kind.LinearKind.Height = 50;
    const int32_t sizes[4] = {width, headerHeight, 28, 10};
    std::memcpy(bits.data(), kEmbeddedBarcodeMarker, kEmbeddedMarkerBytes);
    std::memcpy(bits.data() + 24, sizes, sizeof sizes);
    std::memcpy(bits.data() + 40, &kind, 28);
    std::memcpy(bits.data() + 68, "0123456789", 10);
    std::memset(bits.data() + 78, 0, 4);
    hsurf = (HSURF)EngCreateBitmap(SIZEL{width, height}, stride, BMF_1BPP, 0, bits.data());
    if (hsurf != nullptr) so = EngLockSurface(hsurf);
  }
  ~MarkedBitmap() {
    if (so != nullptr) EngUnlockSurface(so);
    if (hsurf != nullptr) EngDeleteSurface(hsurf);
  }
  MarkedBitmap(const MarkedBitmap&) = delete;
  MarkedBitmap& operator=(const MarkedBitmap&) = delete;
};

class EmbeddedDriverTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    if (HasFatalFailure()) return;
    device_ = EnableDevice();
    ASSERT_NE(device_, nullptr);
    std::memset(device_->so->pvBits, 0xFF, device_->so->cjBits);
    const ULONG colors[2] = {0x000000, 0xFFFFFF};
    xlate_ = QzHostCreateXlateFromFormat(BMF_1BPP, 2, colors, device_->pdev()->hpal);
    ASSERT_NE(xlate_, nullptr);
    jobId_ = StartJob(WSTR("Embedded"));
    ASSERT_TRUE(DDI(DrvStartDoc)(device_->so, (LPWSTR)WSTR("Embedded"), jobId_));
    ASSERT_TRUE(DDI(DrvStartPage)(device_->so));
  }
  void TearDown() override {
    if (xlate_ != nullptr) QzHostDeleteXlate(xlate_);
    DriverTest::TearDown();
  }

  BOOL Stretch(MarkedBitmap& source, RECTL dest) {
    RECTL from = {0, 0, source.so->sizlBitmap.cx, source.so->sizlBitmap.cy};
    POINTL origin = {0, 0};
    return DDI(DrvStretchBlt)(device_->so, source.so, nullptr, nullptr, xlate_, nullptr, &origin, &dest, &from, nullptr,
                              COLORONCOLOR);
  }
  BOOL Copy(MarkedBitmap& source, RECTL dest, POINTL from = {0, 0}) {
    return DDI(DrvCopyBits)(device_->so, source.so, nullptr, xlate_, &dest, &from);
  }

  long BlackPixels() const {
    long black = 0;
    const uint8_t* bits = (const uint8_t*)device_->so->pvBits;
    for (ULONG i = 0; i < device_->so->cjBits; ++i) black += __builtin_popcount((uint8_t)~bits[i]);
    return black;
  }

  std::string Finish() {
    EXPECT_TRUE(DDI(DrvSendPage)(device_->so));
    EXPECT_TRUE(DDI(DrvEndDoc)(device_->so, 0));
    return EndJob(jobId_);
  }

  std::string Barcode(int32_t x, int32_t y) {
    ComputeImagePosition(device_->pdev(), &x, &y);
    return "\x1b%0\x1bH" + std::to_string(x + 1) + "\x1bV" + std::to_string(y + 1) +
           "\x1b"
           "BG02050"
           "0123456789";
  }

  static size_t Count(const std::string& stream, const std::string& what) {
    size_t n = 0;
    for (size_t at = stream.find(what); at != std::string::npos; at = stream.find(what, at + 1)) ++n;
    return n;
  }

  Device* device_ = nullptr;
  XLATEOBJ* xlate_ = nullptr;
  DWORD jobId_ = 0;
};

TEST_F(EmbeddedDriverTest, StretchedAndCopiedBarcodeBitmapsPrintAsBarcodes) {
  MarkedBitmap marked(200, 50, 50);
  MarkedBitmap other(200, 50, 50);
  ASSERT_NE(marked.so, nullptr);
  ASSERT_TRUE(Stretch(marked, RECTL{100, 200, 300, 250}));
  // The bitmap that follows is skipped, then detection starts over.
  ASSERT_TRUE(Stretch(other, RECTL{400, 600, 800, 700}));
  ASSERT_TRUE(Copy(marked, RECTL{500, 900, 700, 950}));
  EXPECT_EQ(BlackPixels(), 0);
  const std::string stream = Finish();
  EXPECT_EQ(Count(stream, Barcode(100, 200)), 1u);
  EXPECT_EQ(Count(stream, Barcode(500, 900)), 1u);
  EXPECT_EQ(Count(stream,
                  "\x1b"
                  "BG02050"),
            2u);
}

TEST_F(EmbeddedDriverTest, ACopyThatLeavesNothingStillTakesTheSkip) {
  MarkedBitmap marked(200, 50, 50);
  ASSERT_NE(marked.so, nullptr);
  ASSERT_TRUE(Stretch(marked, RECTL{100, 200, 300, 250}));
  // The source point lies past the bitmap: nothing is drawn, and this call is the skipped one.
  ASSERT_TRUE(Copy(marked, RECTL{400, 600, 600, 650}, POINTL{300, 0}));
  ASSERT_TRUE(Copy(marked, RECTL{500, 900, 700, 950}));
  EXPECT_EQ(BlackPixels(), 0);
  const std::string stream = Finish();
  EXPECT_EQ(Count(stream, Barcode(100, 200)), 1u);
  EXPECT_EQ(Count(stream, Barcode(500, 900)), 1u);
}

TEST_F(EmbeddedDriverTest, BitmapWithAWrongHeaderIsDrawn) {
  MarkedBitmap wrong(200, 50, 51);
  ASSERT_NE(wrong.so, nullptr);
  ASSERT_TRUE(Stretch(wrong, RECTL{100, 200, 300, 250}));
  EXPECT_GT(BlackPixels(), 0);
  EXPECT_EQ(Count(Finish(),
                  "\x1b"
                  "BG02050"),
            0u);
}

}  // namespace
