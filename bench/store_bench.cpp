// The host's per-process costs of the registry store and the job store: the
// store closed and opened again on a root that holds a printer, and one
// three-page job through the spooler, its record rewritten at each step.
#include "platform/host.h"
#include "platform/host_spooler.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "package_driver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char16_t kDriver[] = u"KOVA QZ907R";
const char16_t kPrinter[] = u"QZ907R Label";

// A fresh root with one driver and one printer, removed at the end.
class PrinterRoot {
 public:
  PrinterRoot() {
    char pattern[] = "/tmp/qzhost-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    QzHostSetRoot(dir_.c_str());
    QzHostDriverRecord driver = PackageDriverRecord(kDriver);
    ok_ = QzHostAddPrinterDriver(&driver) && QzHostAddPrinter(kPrinter, kDriver, u"USB001", nullptr);
  }
  ~PrinterRoot() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

// What every process pays for the store: closed as a process ends (its log
// folded into the main file), opened and checked at the first call.
void BM_RegistryOpenStore(benchmark::State& state) {
  PrinterRoot root;
  if (!root.ok()) state.SkipWithError("no printer");
  for (auto _ : state) {
    QzHostSetRoot(root.dir().c_str());  // closes the store; the next call opens it
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      state.SkipWithError("RegOpenKeyExW failed");
      break;
    }
    RegCloseKey(key);
  }
}
BENCHMARK(BM_RegistryOpenStore);

// One job of three pages, written and released, as qzjob spools a label.
void BM_SpoolThreePageJob(benchmark::State& state) {
  PrinterRoot root;
  std::u16string name = kPrinter;
  HANDLE printer = nullptr;
  if (!root.ok() || !OpenPrinterW(name.data(), &printer, nullptr)) state.SkipWithError("no printer");
  std::u16string document = u"label";
  DOC_INFO_1W doc = {document.data(), nullptr, nullptr};
  char bytes[512] = {};
  for (auto _ : state) {
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    for (int page = 0; page < 3 && job != 0; ++page) {
      DWORD written = 0;
      StartPagePrinter(printer);
      WritePrinter(printer, bytes, sizeof bytes, &written);
      EndPagePrinter(printer);
    }
    if (job == 0 || !EndDocPrinter(printer) || !QzHostReleaseJob(job)) {
      state.SkipWithError("the job failed");
      break;
    }
  }
  if (printer != nullptr) ClosePrinter(printer);
}
BENCHMARK(BM_SpoolThreePageJob);

}  // namespace
