// The utility page: the printer's mode and versions, download fonts and test prints.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kUtilityPage = {102, false, true, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kUtilityPage, page, msg, wParam, lParam);
}
