// The extended-processing page: cutting, tear-off and form overlays.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kExtendedPage = {117, false, true, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK ExtendedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kExtendedPage, page, msg, wParam, lParam);
}
