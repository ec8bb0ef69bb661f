// EncodeBandImage over a whole default page (1280 x 2144 pixels, 160 bytes per
// row): blank, a barcode-like pattern, and all black.
#include "graphics/output/encoder.h"
#include "graphics/device/pdev.h"
#include "graphics/device/surface.h"
#include "platform/kernel.h"
#include "settings/devmode.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 2144;
constexpr int kStride = kWidth / 8;

enum class Page { Blank, Barcode, Black };

class EncoderPage {
 public:
  explicit EncoderPage(Page page) : bits_((size_t)kStride * kHeight, 0) {
    std::unique_ptr<DriverSettings> settings(new DriverSettings());
    SetDefaultSettings(settings.get(), nullptr, nullptr);
    pdev_.reset(CreatePdev(*settings, nullptr, nullptr, WSTR(""), PdevExtent::BlockOnly));
    if (pdev_ == nullptr) return;
    ok_ = AllocateWorkBuffers(pdev_.get()) && AllocateExtraBuffers(pdev_.get());
    // The spooler is not what is measured: a failed-write state makes the
    // writer drop the finished packets, everything before that still runs.
    pdev_->Status = kStatusWriteError;
    pdev_->PacketType = 'P';
    Fill(page);
    pdev_->Bitmap = BandBitmap{kColorMode1Bpp, bits_.data(), kWidth, kHeight, kStride};
  }
  ~EncoderPage() {
    if (pdev_ == nullptr) return;
    FreeWorkBuffers(pdev_.get());
    FreeExtraBuffers(pdev_.get());
  }
  bool ok() const { return pdev_ != nullptr && ok_; }
  PDEV* pdev() { return pdev_.get(); }

 private:
  void Fill(Page page) {
    if (page == Page::Black) std::memset(bits_.data(), 0xFF, bits_.size());
    if (page != Page::Barcode) return;
    // Bars of mixed widths across the label, with quiet rows above and below.
    static const uint8_t bars[] = {0xFF, 0x00, 0xF3, 0x0C, 0xFF, 0xC0, 0x3F, 0x00, 0xE7};
    for (int y = 100; y < kHeight - 100; ++y) {
      for (int x = 2; x < kStride - 2; ++x) bits_[(size_t)y * kStride + x] = bars[x % sizeof bars];
    }
  }

  PdevPtr pdev_;
  bool ok_ = false;
  std::vector<uint8_t> bits_;
};

void EncodePage(benchmark::State& state, Page page) {
  EncoderPage fixture(page);
  if (!fixture.ok()) {
    state.SkipWithError("no PDEV");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeBandImage(fixture.pdev()));
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)kStride * kHeight);
}

}  // namespace

BENCHMARK_CAPTURE(EncodePage, blank, Page::Blank)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EncodePage, barcode, Page::Barcode)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EncodePage, black, Page::Black)->Unit(benchmark::kMicrosecond);
