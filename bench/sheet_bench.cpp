// Printing preferences opened headless as the printers folder opens them,
// every page created and initialised, then OK.
#include "platform/comctl.h"
#include "platform/compstui.h"
#include "platform/ddiui.h"
#include "platform/host.h"
#include "platform/host_user.h"
#include "platform/spool.h"
#include "printer_setup.h"
#include "settings/records.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Runs as the actor while the sheet is open. Each page is selected by its index first, and OK
// comes last because it ends the sheet that the loop still needs.
void VisitEveryPageThenOk(HWND sheet) {
  for (int i = 0; i < qzhost::UiSheetPageCount(sheet); ++i) qzhost::UiSheetSelect(sheet, i);
  qzhost::UiSheetPress(sheet, PSBTN_OK);
}

void BM_PrintingPreferencesOk(benchmark::State& state) {
  char pattern[] = "/tmp/qz-sheet-bench-XXXXXX";
  const char* root = mkdtemp(pattern);
  QzHostSetRoot(root);
  std::u16string name = u"QZ907R Label";
  if (!AddPackagePrinter(name.c_str(), kPackageDriver.Name, u"USB001")) {
    state.SkipWithError("printer not created");
    return;
  }
  // The printer is opened once, outside the timing, and the handle serves every round.
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  OpenPrinterW(name.data(), &printer, &all);
  DriverDevMode out = {};
  for (auto _ : state) {
    // The responder's record is cleared each round so it does not grow.
    qzhost::UiReset();
    // The actor has to be in place before the call below, which opens the sheet and returns only
    // when something has closed it.
    qzhost::UiSetActor(VisitEveryPageThenOk);
    // DM_PROMPT asks for the sheet and DM_COPY for the resulting settings in out. The return value
    // tells which button ended the sheet, so IDOK proves that the actor reached its last step.
    LONG result =
        DocumentPropertiesW(nullptr, printer, name.data(), &out.dm, nullptr, DM_PROMPT | DM_COPY | DM_USER_DEFAULT);
    if (result != IDOK) state.SkipWithError("the sheet did not end with OK");
  }
  ClosePrinter(printer);
  qzhost::UiReset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_PrintingPreferencesOk)->Unit(benchmark::kMillisecond);

}  // namespace
