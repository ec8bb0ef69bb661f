// The built-in "compstui.dll": CommonPropertySheetUIW drives a caller's
// PFNPROPSHEETUI through INIT, GET_INFO_HEADER, SET_RESULT and DESTROY and
// hosts the pages it adds (PROPSHEETPAGEW pages, and COMPROPSHEETUI pages
// built from their DLGPAGE records) in one property sheet.
#include "user/user_internal.h"

#include "platform/compstui.h"
#include "platform/host_modules.h"
#include "platform/host.h"
#include "platform/kernel.h"

#include <cstring>

namespace qzhost::user {
namespace {

// One CommonPropertySheetUIW call: the caller's callback and its info.
struct SheetCall {
  PFNPROPSHEETUI callback = nullptr;
  PROPSHEETUI_INFO info = {};
  HWND sheet = nullptr;
  std::vector<HANDLE> pages;                           // the handles handed back for added pages
  std::vector<std::unique_ptr<PROPSHEETPAGEW>> built;  // pages made from DLGPAGEs
};

constexpr uintptr_t kPageTag = 0x5000;

SheetCall* FromHandle(HANDLE h) {
  // hComPropSheet is the call record itself; it lives on the caller's stack
  // frame of CommonPropertySheetUIW, so it is valid exactly while the sheet is.
  return (SheetCall*)h;
}

std::vector<SheetCall*>& LiveCalls() {
  static auto* calls = new std::vector<SheetCall*>();
  return *calls;
}

bool IsLive(SheetCall* call) {
  for (SheetCall* c : LiveCalls()) {
    if (c == call) return true;
  }
  return false;
}

LONG_PTR AddPage(SheetCall* call, HPROPSHEETPAGE page) {
  if (page == nullptr || !AddSheetPage(call->sheet, page)) return 0;
  HANDLE handle = (HANDLE)(kPageTag + call->pages.size() + 1);
  call->pages.push_back(handle);
  return (LONG_PTR)handle;
}

// A compstui page of the older kind: its DLGPAGE records become pages of
// the sheet, each with the caller's UserData as the page's lParam.
LONG_PTR AddComPropSheetUi(SheetCall* call, const COMPROPSHEETUI* cps, LONG* result) {
  LONG error = 0;
  if (cps == nullptr || cps->cbSize != sizeof(COMPROPSHEETUI)) {
    error = ERR_CPSUI_INVALID_PDATA;
  } else if (cps->hInstCaller == nullptr) {
    error = ERR_CPSUI_NULL_HINST;
  } else if (cps->pOptItem == nullptr || cps->cOptItem == 0) {
    error = ERR_CPSUI_NULL_POPTITEM;
  } else if (cps->pDlgPage == nullptr || cps->cDlgPage == 0) {
    error = ERR_CPSUI_INVALID_PDLGPAGE;
  }
  for (WORD i = 0; error == 0 && i < cps->cOptItem; ++i) {
    if (cps->pOptItem[i].cbSize != sizeof(OPTITEM)) error = ERR_CPSUI_INVALID_OPTITEM_CBSIZE;
  }
  for (WORD i = 0; error == 0 && i < cps->cDlgPage; ++i) {
    if (cps->pDlgPage[i].cbSize != sizeof(DLGPAGE)) error = ERR_CPSUI_INVALID_DLGPAGE_CBSIZE;
  }
  if (error != 0) {
    if (result != nullptr) *result = error;
    return 0;
  }
  LONG_PTR first = 0;
  for (WORD i = 0; i < cps->cDlgPage; ++i) {
    const DLGPAGE& dp = cps->pDlgPage[i];
    PROPSHEETPAGEW psp = {};
    psp.dwSize = sizeof(PROPSHEETPAGEW);
    psp.hInstance = cps->hInstCaller;
    psp.pszTemplate = MAKEINTRESOURCEW(dp.DlgTemplateID);
    psp.pfnDlgProc = dp.DlgProc;
    psp.lParam = (LPARAM)cps->UserData;
    LONG_PTR handle = AddPage(call, CreatePropertySheetPageW(&psp));
    if (handle == 0) {
      if (result != nullptr) *result = ERR_CPSUI_CREATEPROPPAGE_FAILED;
      return 0;
    }
    if (first == 0) first = handle;
  }
  if (result != nullptr) *result = cps->cDlgPage;
  return first;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  SheetCall* call = FromHandle(hComPropSheet);
  if (!IsLive(call)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      return AddPage(call, (HPROPSHEETPAGE)lParam1);
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return AddPage(call, CreatePropertySheetPageW((const PROPSHEETPAGEW*)lParam1));
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
      return AddComPropSheetUi(call, (const COMPROPSHEETUI*)lParam1, (LONG*)lParam2);
    case CPSFUNC_GET_PAGECOUNT:
      return (LONG_PTR)call->pages.size();
    case CPSFUNC_SET_RESULT: {
      // The owner of the page hears the result through its own callback.
      bool known = false;
      for (HANDLE h : call->pages) known = known || h == (HANDLE)lParam1;
      if (!known) return 0;
      SETRESULT_INFO sr = {};
      sr.cbSize = sizeof(SETRESULT_INFO);
      sr.hSetResult = (HANDLE)lParam1;
      sr.Result = (LRESULT)lParam2;
      call->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      call->callback(&call->info, (LPARAM)&sr);
      return 1;
    }
    default:
      QzHostNotImplemented("CommonPropertySheetUIW function");
      return 0;
  }
}

void* Resolve(const char* name) {
  if (strcmp(name, "CommonPropertySheetUIW") == 0) return (void*)CommonPropertySheetUIW;
  return nullptr;
}

struct RegisterCompstui {
  RegisterCompstui() { QzHostRegisterBuiltinModule(u"compstui.dll", Resolve); }
} registerCompstui;

std::u16string SheetTitle(const PROPSHEETUI_INFO_HEADER& header) {
  std::u16string title;
  if (header.pTitle != nullptr && !IS_INTRESOURCE(header.pTitle)) {
    title = header.pTitle;
  } else if (header.pTitle != nullptr) {
    // A compstui string by id: the host has no text for it, so the id stands in.
    std::string id = "#" + std::to_string((unsigned)(ULONG_PTR)header.pTitle);
    title.assign(id.begin(), id.end());
  }
  if (header.Flags & PSUIHDRF_PROPTITLE) title += title.empty() ? u"Properties" : u" Properties";
  return title;
}

}  // namespace
}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                              LPDWORD pResult) {
  if (pfnPropSheetUI == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  SheetCall call;
  call.callback = pfnPropSheetUI;
  call.info.cbSize = sizeof(PROPSHEETUI_INFO);
  call.info.Version = PROPSHEETUI_INFO_VERSION;
  call.info.hComPropSheet = (HANDLE)&call;
  call.info.pfnComPropSheet = ComPropSheet;
  call.info.lParamInit = lParam;
  call.sheet = CreateSheet(hWndOwner, u"", false);
  if (call.sheet == nullptr) return ERR_CPSUI_ALLOCMEM_FAILED;
  LiveCalls().push_back(&call);
  auto finish = [&](LONG result) {
    LiveCalls().erase(std::remove(LiveCalls().begin(), LiveCalls().end(), &call), LiveCalls().end());
    if (IsWindow(call.sheet)) DestroyWindow(call.sheet);
    return result;
  };

  call.info.Reason = PROPSHEETUI_REASON_INIT;
  if (pfnPropSheetUI(&call.info, lParam) <= 0) return finish(ERR_CPSUI_GETLASTERROR);

  PROPSHEETUI_INFO_HEADER header = {};
  header.cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
  header.hWndParent = hWndOwner;
  call.info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  LONG headerResult = pfnPropSheetUI(&call.info, (LPARAM)&header);
  LONG result = ERR_CPSUI_NO_PROPSHEETPAGE;
  if (headerResult > 0 && !call.pages.empty()) {
    SetWindowTextW(call.sheet, SheetTitle(header).c_str());
    if (header.Flags & PSUIHDRF_NOAPPLYNOW) {
      if (HWND apply = GetDlgItem(call.sheet, 0x3021)) ShowWindow(apply, SW_HIDE);
    }
    bool ok = RunSheet(call.sheet);
    call.sheet = nullptr;
    result = ok ? CPSUI_OK : CPSUI_CANCEL;
  }
  call.info.Reason = PROPSHEETUI_REASON_DESTROY;
  pfnPropSheetUI(&call.info, result == CPSUI_OK ? 1 : 0);
  if (pResult != nullptr && result >= 0) *pResult = (DWORD)call.info.Result;
  return finish(result);
}

}  // extern "C"
