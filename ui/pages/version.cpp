// The version page: what is installed.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kVersionPage = {145, false, true, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK VersionPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kVersionPage, page, msg, wParam, lParam);
}
