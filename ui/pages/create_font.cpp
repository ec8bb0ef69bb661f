// The created-font page: the registered decoration and barcode fonts.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kCreateFontPage = {129, true, true, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK CreateFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kCreateFontPage, page, msg, wParam, lParam);
}
