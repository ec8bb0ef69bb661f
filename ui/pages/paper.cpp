// The paper page: the label, its orientation, flip and offsets.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kPaperPage = {111, false, true, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK PaperPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kPaperPage, page, msg, wParam, lParam);
}
