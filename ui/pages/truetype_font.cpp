// The TrueType-font page: the printer's TrueType slots. It writes its own
// values and does not commit.
#include "ui/sheet/pages.h"

namespace {

const PageBehaviour kTrueTypeFontPage = {157, false, false, nullptr, nullptr};

}  // namespace

INT_PTR CALLBACK TrueTypeFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandlePageMessage(kTrueTypeFontPage, page, msg, wParam, lParam);
}
