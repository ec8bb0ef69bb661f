// The host's comctl32 part: property sheet pages made from PROPSHEETPAGEW
// records (the record is copied, as Windows copies it), and the common
// controls' initialisation.
#include "user/user_internal.h"

#include "platform/host.h"
#include "platform/kernel.h"

#include <cstring>
#include <map>

namespace qzhost::user {
namespace {

struct PageHandle {
  std::vector<BYTE> record;  // dwSize bytes of the caller's PROPSHEETPAGEW
};

std::map<uintptr_t, std::unique_ptr<PageHandle>>& Pages() {
  static auto* pages = new std::map<uintptr_t, std::unique_ptr<PageHandle>>();
  return *pages;
}

// The smallest record Windows accepts (the first layout) and a sane ceiling
// for the caller's data that may follow it.
constexpr DWORD kSmallestPage = 40;
constexpr DWORD kLargestPage = 4096;

}  // namespace

const PROPSHEETPAGEW* PageRecord(HPROPSHEETPAGE page) {
  auto it = Pages().find((uintptr_t)page);
  return it == Pages().end() ? nullptr : (const PROPSHEETPAGEW*)it->second->record.data();
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API void WINAPI InitCommonControls() {}

QZHOST_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

QZHOST_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer) {
  const PROPSHEETPAGEW* psp = constPropSheetPagePointer;
  if (psp == nullptr || psp->dwSize < kSmallestPage || psp->dwSize > kLargestPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (psp->dwFlags & PSP_DLGINDIRECT) {
    // In-memory templates are not used by this package.
    QzHostNotImplemented("CreatePropertySheetPageW(PSP_DLGINDIRECT)");
    return nullptr;
  }
  auto page = std::make_unique<PageHandle>();
  // Room for the whole current layout, so fields a short record lacks read 0.
  page->record.assign(std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  memcpy(page->record.data(), psp, psp->dwSize);
  PROPSHEETPAGEW* copy = (PROPSHEETPAGEW*)page->record.data();
  if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback != nullptr) {
    copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
  }
  HPROPSHEETPAGE handle = (HPROPSHEETPAGE)page.get();
  Pages()[(uintptr_t)handle] = std::move(page);
  return handle;
}

QZHOST_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage) {
  auto it = Pages().find((uintptr_t)hPSPage);
  if (it == Pages().end()) return FALSE;
  PROPSHEETPAGEW* copy = (PROPSHEETPAGEW*)it->second->record.data();
  if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback != nullptr) {
    copy->pfnCallback(nullptr, PSPCB_RELEASE, copy);
  }
  Pages().erase(it);
  return TRUE;
}

}  // extern "C"
