// A stand-in user-interface driver with one page of every kind of control the
// script statements reach: an edit, a combo box, a check box, a button that
// asks in a message box, one that opens a file dialog, one that opens a modal
// dialog (which refuses OK while its edit is empty), an owner-drawn picture
// and a disabled button. OK stores the controls as printer data and hands
// back a DEVMODE with the combo's choice as its copies.
#include "platform/comctl.h"
#include "platform/commdlg.h"
#include "platform/compstui.h"
#include "platform/ddiui.h"
#include "platform/drawing.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/user.h"
#include "settings/records.h"

#include <cstring>
#include <string>

namespace {

// Set by DllMain on process attach. Page template 200 and dialog 201 are loaded from this module,
// so it has to be set before a sheet opens.
HMODULE g_module = nullptr;

// State of one sheet at a time, shared by the two property-sheet entry points, Callback and
// PageProc. An entry point replaces it on INIT, Callback adds the sheet's function and handles,
// and PageProc leaves the copies here for Callback's SET_RESULT step.
struct Sheet {
  HANDLE printer = nullptr;
  // Stays null for a device property sheet, which is how Callback knows that there is no DEVMODE
  // to hand back.
  DOCUMENTPROPERTYHEADER* document = nullptr;
  PFNCOMPROPSHEET call = nullptr;
  HANDLE sheet = nullptr;
  LONG_PTR page = 0;
  DWORD copies = 1;
};
Sheet g_sheet;

// Clears the whole structure first, so everything not set below is zero, the private part
// included. The target must have room for a full DriverDevMode, not just a DEVMODEW.
void FillDevMode(DriverDevMode* dm, DWORD copies) {
  std::memset(dm, 0, sizeof *dm);
  dm->dm.dmSpecVersion = 0x401;
  dm->dm.dmSize = sizeof(DEVMODEW);
  // Counts just the bytes after the public part, so dmSize plus dmDriverExtra gives the size of
  // DriverDevMode.
  dm->dm.dmDriverExtra = sizeof(DriverDevMode) - sizeof(DEVMODEW);
  dm->dm.dmFields = DM_COPIES;
  dm->dm.dmCopies = (short)copies;
  dm->Signature = kDevModeSignature;
}

// The size is in bytes and, for a REG_SZ, includes the terminating null. The name is copied
// because SetPrinterDataW takes a pointer to non-const characters.
void Store(const char16_t* name, DWORD type, const void* data, DWORD size) {
  std::u16string n = name;
  SetPrinterDataW(g_sheet.printer, n.data(), type, (LPBYTE)data, size);
}

INT_PTR CALLBACK MoreProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // The page window arrives with WM_INITDIALOG alone, so it is kept in the dialog for the later
    // OK, which writes to the page.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, 2001, text, 64);
    // Returning without EndDialog keeps the dialog open, so a user has to answer the box and then
    // type or cancel.
    if (text[0] == 0) {
      MessageBoxW(dialog, u"Type something first.", u"More", MB_OK | MB_ICONEXCLAMATION);
      return TRUE;
    }
    SetDlgItemTextW((HWND)GetWindowLongPtrW(dialog, DWLP_USER), 1006, text);
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageW(page, 1002, CB_ADDSTRING, 0, (LPARAM)u"One");
      SendDlgItemMessageW(page, 1002, CB_ADDSTRING, 0, (LPARAM)u"Two");
      SendDlgItemMessageW(page, 1002, CB_ADDSTRING, 0, (LPARAM)u"Three");
      // Without a selection CB_GETCURSEL gives CB_ERR, which is -1, and the copies computed on
      // apply would be 0 instead of 1 to 3.
      SendDlgItemMessageW(page, 1002, CB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_DRAWITEM: {
      auto* dis = (const DRAWITEMSTRUCT*)lParam;
      RECT left = dis->rcItem;
      // A picture from x 0 to 80 is filled from 0 to 40; the right half keeps its background.
      left.right = (left.left + left.right) / 2;
      HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
      FillRect(dis->hDC, &left, black);
      DeleteObject(black);
      return TRUE;
    }
    case WM_COMMAND:
      // Edits and combo boxes send WM_COMMAND for their own changes too, so the notification code
      // is checked along with the control's number.
      if (LOWORD(wParam) == 1004 && HIWORD(wParam) == BN_CLICKED) {
        int answer = MessageBoxW(page, u"Keep the change?", u"Stand-in", MB_YESNO | MB_ICONQUESTION);
        SetDlgItemTextW(page, 1006, answer == IDYES ? u"kept" : u"dropped");
      } else if (LOWORD(wParam) == 1005 && HIWORD(wParam) == BN_CLICKED) {
        // The buffer goes both ways: it proposes this name to the file dialog and receives the
        // chosen path.
        WCHAR file[260] = u"label.qzs";
        OPENFILENAMEW ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = page;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.lpstrTitle = u"Read settings";
        ofn.Flags = OFN_FILEMUSTEXIST;
        SetDlgItemTextW(page, 1006, GetOpenFileNameW(&ofn) ? file : u"no file");
      } else if (LOWORD(wParam) == 1007 && HIWORD(wParam) == BN_CLICKED) {
        // The page is passed twice: as the owner, disabled while the dialog is up, and as the
        // parameter MoreProc keeps for writing the text back.
        INT_PTR r = DialogBoxParamW(g_module, MAKEINTRESOURCEW(201), page, MoreProc, (LPARAM)page);
        // After OK, MoreProc has already written its text to 1006, so that is left alone. A dialog
        // that could not be created returns -1 and counts as cancelled too.
        if (r != IDOK) SetDlgItemTextW(page, 1006, u"more cancelled");
      }
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = (const NMHDR*)lParam;
      if (hdr->code == PSN_APPLY) {
        WCHAR text[64] = {};
        GetDlgItemTextW(page, 1001, text, 64);
        // "abc" is stored as (3 + 1) * 2 = 8 bytes, with its null.
        Store(u"Stand-in Text", REG_SZ, text, (DWORD)((std::u16string(text).size() + 1) * sizeof(WCHAR)));
        DWORD size = (DWORD)SendDlgItemMessageW(page, 1002, CB_GETCURSEL, 0, 0);
        Store(u"Stand-in Size", REG_DWORD, &size, sizeof size);
        DWORD cut = (DWORD)SendDlgItemMessageW(page, 1003, BM_GETCHECK, 0, 0);
        Store(u"Stand-in Cut", REG_DWORD, &cut, sizeof cut);
        // The index counts from 0, so picking "Three" (2) gives three copies. This must come
        // before the call below, which leads to Callback filling the DEVMODE from it.
        g_sheet.copies = size + 1;
        g_sheet.call(g_sheet.sheet, CPSFUNC_SET_RESULT, g_sheet.page, CPSUI_OK);
        // A dialog procedure answers a notification through DWLP_MSGRESULT; the TRUE returned next
        // only says that the answer is there.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Serves both kinds of sheet once the entry point has set up g_sheet. A positive return means
// success and -1 means failure, as when the page could not be added.
LONG Callback(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_sheet.call = info->pfnComPropSheet;
      g_sheet.sheet = info->hComPropSheet;
      PROPSHEETPAGEW psp = {};
      psp.dwSize = sizeof psp;
      psp.hInstance = g_module;
      psp.pszTemplate = MAKEINTRESOURCEW(200);
      psp.pfnDlgProc = PageProc;
      HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
      g_sheet.page = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)page, 0);
      // Cancel is the result until SET_RESULT replaces it, so a sheet closed without an apply
      // reports a cancel.
      info->Result = CPSUI_CANCEL;
      return g_sheet.page != 0 ? 1 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = (PROPSHEETUI_INFO_HEADER*)lParam;
      header->Flags = PSUIHDRF_PROPTITLE;
      header->pTitle = (LPWSTR)u"Stand-in";
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = (SETRESULT_INFO*)lParam;
      if (result->Result == CPSUI_OK && g_sheet.document != nullptr && g_sheet.document->pdmOut != nullptr) {
        FillDevMode((DriverDevMode*)g_sheet.document->pdmOut, g_sheet.copies);
      }
      info->Result = result->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

extern "C" {

QZ_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = (HMODULE)instance;
  return TRUE;
}

// With no info this is the call without a user interface: it answers with the size needed, or
// fills the output with one copy when a mode and a buffer are given.
QZ_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (info == nullptr) {
    auto* header = (DOCUMENTPROPERTYHEADER*)lParam;
    header->cbOut = sizeof(DriverDevMode);
    if (header->fMode == 0 || header->pdmOut == nullptr) return sizeof(DriverDevMode);
    FillDevMode((DriverDevMode*)header->pdmOut, 1);
    return 1;
  }
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    // A fresh Sheet drops what the last one left, such as copies of 3. It has to happen before
    // Callback stores the function and handles of the new sheet.
    g_sheet = Sheet();
    g_sheet.document = (DOCUMENTPROPERTYHEADER*)info->lParamInit;
    g_sheet.printer = g_sheet.document->hPrinter;
  }
  return Callback(info, lParam);
}

QZ_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (info == nullptr) return -1;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    g_sheet = Sheet();
    g_sheet.printer = ((DEVICEPROPERTYHEADER*)info->lParamInit)->hPrinter;
  }
  return Callback(info, lParam);
}

QZ_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM) { return TRUE; }

}  // extern "C"
