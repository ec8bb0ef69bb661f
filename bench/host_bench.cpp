// The host's hot paths: a whole 1280 x 2144 page of 1 bit copied, a 24-bit
// page translated to 1 bit, a 24-bit picture halftoned onto the page, and
// 4 KB of text through code page 932. The transfers run through the row path
// and, for comparison, the per-pixel reference path (argument 0).
#include "platform/ddi.h"
#include "platform/host_gdi.h"
#include "platform/kernel.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr LONG kPageWidth = 1280;
constexpr LONG kPageHeight = 2144;

// An engine bitmap of the page's size with a pattern of runs in its rows.
class PageBitmap {
 public:
  explicit PageBitmap(ULONG format) {
    hsurf_ = (HSURF)EngCreateBitmap(SIZEL{kPageWidth, kPageHeight}, 0, format, BMF_TOPDOWN, nullptr);
    so_ = EngLockSurface(hsurf_);
    uint8_t* bits = (uint8_t*)so_->pvBits;
    for (ULONG i = 0; i < so_->cjBits; ++i) bits[i] = (uint8_t)((i / 97) % 3 == 0 ? 0x00 : (i % 7 == 0 ? 0x5A : 0xFF));
  }
  ~PageBitmap() {
    EngUnlockSurface(so_);
    EngDeleteSurface(hsurf_);
  }
  SURFOBJ* so() const { return so_; }

 private:
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

void SetPath(benchmark::State& state) {
  QzHostSetRowBlits(state.range(0) != 0 ? TRUE : FALSE);
  state.SetLabel(state.range(0) != 0 ? "rows" : "per pixel");
}

// The whole page, and the same page moved by 3 dots (a shift inside bytes).
void BM_PageBlit1To1(benchmark::State& state) {
  SetPath(state);
  PageBitmap src(BMF_1BPP), dst(BMF_1BPP);
  LONG offset = (LONG)state.range(1);
  RECTL dest = {offset, 0, kPageWidth, kPageHeight};
  POINTL from = {0, 0};
  for (auto _ : state) {
    if (!EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &dest, &from)) state.SkipWithError("EngCopyBits");
    benchmark::ClobberMemory();
  }
  QzHostSetRowBlits(TRUE);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)dst.so()->cjBits);
}
BENCHMARK(BM_PageBlit1To1)->ArgsProduct({{1, 0}, {0, 3}})->Unit(benchmark::kMicrosecond);

// The translation of 24-bit BGR colours to the page's two colours.
struct BgrToMono {
  BgrToMono() {
    ULONG mono[2] = {0x000000, 0xFFFFFF};
    srcPal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    dstPal = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
    xlo = QzHostCreateXlate(srcPal, dstPal);
  }
  ~BgrToMono() {
    QzHostDeleteXlate(xlo);
    EngDeletePalette(srcPal);
    EngDeletePalette(dstPal);
  }
  HPALETTE srcPal, dstPal;
  XLATEOBJ* xlo;
};

void BM_Page24To1(benchmark::State& state) {
  SetPath(state);
  PageBitmap src(BMF_24BPP), dst(BMF_1BPP);
  BgrToMono xlate;
  XLATEOBJ* xlo = xlate.xlo;
  RECTL dest = {0, 0, kPageWidth, kPageHeight};
  POINTL from = {0, 0};
  for (auto _ : state) {
    if (!EngCopyBits(dst.so(), src.so(), nullptr, xlo, &dest, &from)) state.SkipWithError("EngCopyBits");
    benchmark::ClobberMemory();
  }
  QzHostSetRowBlits(TRUE);
}
BENCHMARK(BM_Page24To1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A 24-bit picture of a quarter of the page halftoned onto the whole 1-bit
// page, with a colour adjustment, as the driver sends photos.
void BM_PageHalftone(benchmark::State& state) {
  SetPath(state);
  PageBitmap src(BMF_24BPP), dst(BMF_1BPP);
  BgrToMono xlate;
  XLATEOBJ* xlo = xlate.xlo;
  COLORADJUSTMENT ca{};
  ca.caSize = sizeof(ca);
  ca.caReferenceWhite = 10000;
  ca.caContrast = 20;
  RECTL dest = {0, 0, kPageWidth, kPageHeight};
  RECTL from = {0, 0, kPageWidth / 2, kPageHeight / 2};
  POINTL origin = {0, 0};
  for (auto _ : state) {
    if (!EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, xlo, &ca, &origin, &dest, &from, nullptr, HALFTONE)) {
      state.SkipWithError("EngStretchBlt");
    }
    benchmark::ClobberMemory();
  }
  QzHostSetRowBlits(TRUE);
}
BENCHMARK(BM_PageHalftone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 4 KB of label text in code page 932: kanji, kana, half-width kana, ASCII.
std::string Text932() {
  const std::u16string piece = u"東京都港区芝浦1-2-3 ｶﾅ 配送ラベル Parcel 4901234567894\r\n";
  std::u16string wide;
  while (wide.size() * 2 < 4096) wide += piece;
  int n = WideCharToMultiByte(932, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
  std::string bytes((size_t)n, '\0');
  WideCharToMultiByte(932, 0, wide.data(), (int)wide.size(), bytes.data(), n, nullptr, nullptr);
  bytes.resize(4096);
  return bytes;
}

void BM_CodePage932ToWide(benchmark::State& state) {
  const std::string text = Text932();
  std::vector<WCHAR> out(text.size());
  for (auto _ : state) {
    int n = MultiByteToWideChar(932, 0, text.data(), (int)text.size(), out.data(), (int)out.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_CodePage932ToWide)->Unit(benchmark::kMicrosecond);

void BM_CodePageWideTo932(benchmark::State& state) {
  const std::string text = Text932();
  std::vector<WCHAR> wide(text.size());
  int count = MultiByteToWideChar(932, 0, text.data(), (int)text.size(), wide.data(), (int)wide.size());
  std::vector<char> out(text.size() + 8);
  for (auto _ : state) {
    int n = WideCharToMultiByte(932, 0, wide.data(), count, out.data(), (int)out.size(), nullptr, nullptr);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_CodePageWideTo932)->Unit(benchmark::kMicrosecond);

}  // namespace
