// The sheet callbacks compstui calls with its PROPSHEETUI reasons, what the
// sheet hands back at OK, and the halftone colour-adjustment dialog.
#include "ui/sheet/context.h"

#include "platform/comctl.h"
#include "platform/module.h"
#include "settings/devmode.h"
#include "settings/module.h"
#include "settings/os_version.h"
#include "ui/entry/devmode.h"

#include <cstring>

namespace {

// From Windows XP on (OsVersionCode 104) pages go in as property sheet pages.
constexpr int kOsPropertySheetPages = 104;

// Drives a property sheet through the reasons compstui sends. INIT creates the context, adds its
// pages and leaves the pointer in info->UserData, where the later reasons find it. SET_RESULT
// hands out or stores the working settings when the result is OK, and DESTROY frees the context,
// so no result can be taken after it. The document and device callbacks share this path and differ
// in the header type behind lParamInit.
const WCHAR kEmptyTitle[] = WSTR("");

// Adds the pages in table order and keeps each handle in the slot of the same index;
// CommitSheetResult later needs the one of page 0. A single refused page fails the whole sheet.
bool AddPages(SheetContext* context) {
  for (int i = 0; i < context->pageCount; ++i) {
    const PageDescriptor& page = context->pages[i];
    CompstuiPageSlot& slot = context->slots[i];
    LONG_PTR handle = 0;
    // A custom page with flags 0 takes the compstui branch at version code 103 and becomes a
    // property sheet page at 104; with a flag set it becomes one on either.
    if (page.type == kPageTypeCustom && (page.flags != 0 || GetOsVersionCode() >= kOsPropertySheetPages)) {
      PROPSHEETPAGEW psp = {};
      psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
      psp.dwFlags =
          ((page.flags & kPageHasHelp) ? PSP_HASHELP : 0) | ((page.flags & kPageUsesIcon) ? PSP_USEICONID : 0);
      psp.hInstance = (page.flags & kPageOwnInstance) ? page.instance : GetModuleInstance();
      psp.pszTemplate = MAKEINTRESOURCEW(page.templateId);
      psp.pszIcon = MAKEINTRESOURCEW(page.iconId);
      psp.pfnDlgProc = page.procedure;
      // The page procedure gets this structure at WM_INITDIALOG and can take the context from its
      // lParam.
      psp.lParam = (LPARAM)context;
      HPROPSHEETPAGE created = CreatePropertySheetPageW(&psp);
      if (created != nullptr) {
        handle = context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)created, 0);
        // A page compstui accepted belongs to the sheet; a refused one is still owned here and
        // must be destroyed.
        if (handle == 0) DestroyPropertySheetPage(created);
      }
    } else {
      LONG result = 0;
      handle = context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)&slot.sheetUi,
                                        (LPARAM)&result);
    }
    if (handle == 0) return false;
    slot.handle = (HANDLE)handle;
  }
  return true;
}

// Exactly one of document and device is non-null, as CreateSheetContext demands. The validity
// check also catches a failed creation, because a null context is not valid.
LONG Init(PPROPSHEETUI_INFO info, const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device) {
  SheetContext* context = CreateSheetContext(document, device);
  if (!IsValidSheetContext(context)) return -1;
  context->pfnComPropSheet = info->pfnComPropSheet;
  context->hComPropSheet = info->hComPropSheet;
  if (!AddPages(context)) {
    DestroySheetContext(context);
    return -1;
  }
  // Until this point only this function knows the context, so the failure path above destroys it
  // itself; from here on that is the work of DESTROY.
  info->UserData = (ULONG_PTR)context;
  info->Result = 0;
  return 1;
}

LONG InfoHeader(SheetContext* context, PROPSHEETUI_INFO_HEADER* header, bool deviceSheet) {
  header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  header->pTitle = deviceSheet ? (LPWSTR)MAKEINTRESOURCEW(kCompstuiDeviceTitle) : (LPWSTR)kEmptyTitle;
  header->hInst = GetModuleInstance();
  header->IconID = kCompstuiPrinterIcon;
  return 1;
}

// The public fields are refreshed from the working settings before the copy. The target needs room
// for sizeof(DriverDevMode) bytes.
void CopyDevModeOut(SheetContext* context, DEVMODEW* out) {
  RefreshPublicDevMode(context);
  memcpy(out, &context->working.DevMode, sizeof(DriverDevMode));
}

// Copying to the caller and storing for the printer are separate decisions, and one OK can do
// both, either or neither. With fMode DM_COPY (2) the mask DM_UPDATE | DM_COPY (3) leaves 2, so
// the settings are copied; after Cancel pdmOut stays untouched.
LONG DocumentResult(PPROPSHEETUI_INFO info, SheetContext* context, const SETRESULT_INFO* result) {
  auto* header = (const DOCUMENTPROPERTYHEADER*)info->lParamInit;
  if (header->pdmOut != nullptr && result->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY)) != 0) {
    CopyDevModeOut(context, header->pdmOut);
  }
  // Printing preferences store the printer's settings, for a user who may.
  if (result->Result == CPSUI_OK && context->uiMode == kUiModePreferences && (context->saveOnOk & kSaveOnOk) &&
      context->permission) {
    // Other programs are told only after the store succeeded. A header without a name falls back
    // on the one the context took from the printer handle.
    if (SavePrivateDevMode(&context->working, header->hPrinter, header->pszPrinterName)) {
      BroadcastDevModeChange(header->pszPrinterName != nullptr ? header->pszPrinterName : context->printerName);
    }
  }
  info->Result = (ULONG_PTR)result->Result;
  return 1;
}

LONG DeviceResult(PPROPSHEETUI_INFO info, SheetContext* context, const SETRESULT_INFO* result) {
  auto* header = (const DEVICEPROPERTYHEADER*)info->lParamInit;
  if (result->Result == CPSUI_OK) {
    RefreshPublicDevMode(context);
    // A user without the right to change the printer stores nothing.
    if (context->permission && SavePrivateDevMode(&context->working, header->hPrinter, header->pszPrinterName)) {
      BroadcastDevModeChange(header->pszPrinterName != nullptr ? header->pszPrinterName : context->printerName);
    }
  }
  info->Result = (ULONG_PTR)result->Result;
  return 1;
}

// Returns 1 for a reason handled and -1 for one refused or unknown. INIT is answered before the
// context check because UserData holds no context yet.
LONG SheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam, bool deviceSheet) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    return deviceSheet ? Init(info, nullptr, (const DEVICEPROPERTYHEADER*)info->lParamInit)
                       : Init(info, (const DOCUMENTPROPERTYHEADER*)info->lParamInit, nullptr);
  }
  auto* context = (SheetContext*)info->UserData;
  // A damaged or foreign context is refused by every reason.
  if (!IsValidSheetContext(context)) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (lParam == 0) return -1;
      return InfoHeader(context, (PROPSHEETUI_INFO_HEADER*)lParam, deviceSheet);
    case PROPSHEETUI_REASON_DESTROY:
      DestroySheetContext(context);
      // With UserData cleared, a reason arriving later fails the null test instead of reading the
      // freed heap.
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      if (lParam == 0) return -1;
      return deviceSheet ? DeviceResult(info, context, (const SETRESULT_INFO*)lParam)
                         : DocumentResult(info, context, (const SETRESULT_INFO*)lParam);
    default:
      return -1;
  }
}

}  // namespace

bool RefreshPublicDevMode(SheetContext* context) {
  FillPublicDevMode(&context->working, context->printer, context->printerName);
  return true;
}

// Works only after AddPages has stored the handle of page 0, through which the OK result is set.
// Returns false for a sheet with no pages or whose first page is not a custom one.
bool CommitSheetResult(SheetContext* context) {
  if (context->pageCount < 1 || context->pages[0].type != kPageTypeCustom) return false;
  return context->pfnComPropSheet(context->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)context->slots[0].handle,
                                  CPSUI_OK) != 0;
}

LONG DocumentSheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam) { return SheetCallback(info, lParam, false); }

LONG DeviceSheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam) { return SheetCallback(info, lParam, true); }

// Returns -1 when htui or its entry point cannot be loaded, otherwise the dialog's own result. The
// library is held only for the length of the call.
LONG ShowHalftoneDialog(SheetContext* context, const DEVHTADJDATA* adjustment, bool permitted) {
  HMODULE htui = LoadLibraryW(WSTR("htui"));
  if (htui == nullptr) return -1;
  auto adjust = reinterpret_cast<PFN_HTUI_DEVICECOLORADJUSTMENTW>(
      reinterpret_cast<void*>(GetProcAddress(htui, "HTUI_DeviceColorAdjustmentW")));
  if (adjust == nullptr) {
    FreeLibrary(htui);
    return -1;
  }
  // Flags and pointers are changed in a copy, so the caller's structure keeps its own. The copy is
  // shallow: with permission, what the user adjusts still lands in the caller's pAdjHTInfo block.
  DEVHTADJDATA copy = *adjustment;
  copy.DeviceFlags = 0;  // monochrome, subtractive
  if (!permitted) {
    // Shown only: the adjustable values are the ones displayed.
    copy.pDefHTInfo = adjustment->pAdjHTInfo;
    copy.pAdjHTInfo = nullptr;
  }
  LONG result = adjust(context->printerName, &copy);
  FreeLibrary(htui);
  return result;
}
