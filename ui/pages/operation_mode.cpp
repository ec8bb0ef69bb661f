// The operation-mode page: speed, colour handling, protocol and one-job-at-a-time printing.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kOperationModePage = {110, false, true, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK OperationModePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kOperationModePage, page, msg, wParam, lParam);
}
