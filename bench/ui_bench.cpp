// The user-interface driver as an application meets it at start-up, through
// the host spooler into the loaded QZ907R1: DocumentPropertiesW (the size
// query, then DM_OUT_BUFFER) and DeviceCapabilitiesW(DC_PAPERNAMES).
#include "printer_setup.h"

#include "platform/host.h"
#include "platform/module.h"
#include "platform/spool.h"
#include "settings/records.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kPrinter = u"QZ907R Label";

// One host root with the package registered and one printer, for the whole run.
class Machine {
 public:
  // If no directory can be made, root_ stays empty and ok_ stays false, so the benchmarks skip
  // themselves and the destructor has nothing to remove.
  Machine() {
    char pattern[] = "/tmp/qz-ui-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    QzHostSetRoot(root_.c_str());
    ok_ = AddPackagePrinter(kPrinter, kPackageDriver.Name, u"USB001");
  }
  ~Machine() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string root_;
  bool ok_ = false;
};

// The static is built at the first call and destroyed at process exit. Both benchmarks share it,
// so the driver and the printer are set up once, before a timed loop starts.
Machine& TheMachine() {
  static Machine machine;
  return machine;
}

void BM_DocumentProperties(benchmark::State& state) {
  if (!TheMachine().ok()) {
    state.SkipWithError("no printer");
    return;
  }
  // The API takes a non-const name, so it gets a writable copy of the constant.
  std::u16string name = kPrinter;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) {
    state.SkipWithError("OpenPrinterW failed");
    return;
  }
  std::vector<BYTE> devmode;
  for (auto _ : state) {
    // With no output buffer and mode 0 the call returns the bytes needed for the public and the
    // private part together. The buffer must have that size before the second call fills it.
    LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    devmode.resize((size_t)size);
    LONG result = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()),
                                      nullptr, DM_OUT_BUFFER);
    benchmark::DoNotOptimize(result);
  }
  ClosePrinter(printer);
}
BENCHMARK(BM_DocumentProperties);

void BM_DeviceCapabilitiesPaperNames(benchmark::State& state) {
  if (!TheMachine().ok()) {
    state.SkipWithError("no printer");
    return;
  }
  // DC_PAPERNAMES writes 64 characters for each name, so this holds 21 names. The call is given no
  // buffer size: a driver with more papers needs a larger vector here.
  std::vector<WCHAR> names(64 * 21);
  for (auto _ : state) {
    int count = DeviceCapabilitiesW(kPrinter, u"USB001", DC_PAPERNAMES, names.data(), nullptr);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_DeviceCapabilitiesPaperNames);

}  // namespace
