// One whole one-page job through the GDI front end and the real driver, in
// process: device set-up, the page with its logo, the spooled output.
#include "job_file.h"
#include "job_run.h"

#include "platform/host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

const char kLabelJob[] =
    "document \"Bench label\"\n"
    "page\n"
    "bitmap \"logo.bmp\" 40 40\n"
    "bitmap \"logo.bmp\" 40 200 232 296\n"
    "endpage\n"
    "end\n";

// Plays a job again and again on one host root (the first run installs the
// driver and creates the printer, outside the timing).
void RunRepeatedly(benchmark::State& state, const qzjob::JobFile& job) {
  char pattern[] = "/tmp/qzjob-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::string root = pattern;
  QzHostSetRoot(root.c_str());
  qzjob::RunOptions options;
  options.driverPath = QZ_BENCH_DRIVER;
  qzjob::RunResult result;
  // The first run installs the driver and creates the printer.
  if (!qzjob::RunJob(job, options, result)) {
    state.SkipWithError(result.failure.c_str());
    return;
  }
  options.driverPath.clear();
  for (auto _ : state) {
    if (!qzjob::RunJob(job, options, result)) {
      state.SkipWithError(result.failure.c_str());
      break;
    }
    benchmark::DoNotOptimize(result.jobIds.data());
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

void BM_OnePageJob(benchmark::State& state) {
  qzjob::JobFile job;
  qzjob::JobError error;
  if (!qzjob::ParseJobText(kLabelJob, QZ_EXAMPLES_DIR, job, error)) {
    state.SkipWithError(error.message.c_str());
    return;
  }
  RunRepeatedly(state, job);
}
BENCHMARK(BM_OnePageJob)->Unit(benchmark::kMillisecond);

// The shipping label of the examples: logo, device-font text, a barcode, a QR
// code and a gray box on a 1280 x 2144 page.
void BM_ShippingLabelJob(benchmark::State& state) {
  qzjob::JobFile job;
  qzjob::JobError error;
  if (!qzjob::ParseJobFile(QZ_EXAMPLES_DIR "/shipping-label.job", job, error)) {
    state.SkipWithError(error.message.c_str());
    return;
  }
  RunRepeatedly(state, job);
}
BENCHMARK(BM_ShippingLabelJob)->Unit(benchmark::kMillisecond);

}  // namespace
