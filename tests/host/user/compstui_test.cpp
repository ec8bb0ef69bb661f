// The built-in compstui: the PFNPROPSHEETUI protocol, the pages it hosts on
// both paths, and the PSN_ notifications for the user's OK, Apply and Cancel.
#include "user_fixture.h"

#include "platform/compstui.h"

namespace {

std::vector<std::string>& Log() { return DialogLog(); }

// Holds the switches a test sets before it runs the sheet and what the callbacks record while it
// is up. The COMPROPSHEETUI and the arrays it points to are members, so they stay valid after the
// INIT callback that fills them has returned.
struct Callbacks {
  HMODULE module = nullptr;
  bool useComPropSheetUi = false;
  bool failInit = false;
  WORD headerFlags = PSUIHDRF_PROPTITLE;
  bool refuseLeavingEmptyName = false;
  std::vector<HANDLE> pages;
  PROPSHEETUI_INFO* info = nullptr;
  COMPROPSHEETUI cps = {};
  DLGPAGE dlgPages[2] = {};
  OPTITEM items[2] = {};
  LONG addResult = 0;
};

// The page and sheet procedures are plain C callbacks, so they reach their shared state through
// this single static, which `SetUp` resets for each test.
Callbacks& Cb() {
  static Callbacks cb;
  return cb;
}

std::string NotifyName(UINT code) {
  if (code == PSN_SETACTIVE) return "SETACTIVE";
  if (code == PSN_KILLACTIVE) return "KILLACTIVE";
  if (code == PSN_APPLY) return "APPLY";
  if (code == PSN_RESET) return "RESET";
  if (code == PSN_QUERYCANCEL) return "QUERYCANCEL";
  // Any other code is logged as a number, so an unexpected notification shows up in the log
  // comparisons.
  return std::to_string(code);
}

// A page: logs its notifications, reports a
// change, and commits through compstui at PSN_APPLY.
INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The first page's template is the one with the check box.
  std::string page = GetDlgItem(hwnd, IDC_ENABLE) != nullptr ? "p1" : "p2";
  switch (msg) {
    case WM_INITDIALOG: {
      // At WM_INITDIALOG, `lParam` points to the page's PROPSHEETPAGEW. The `lParam` inside it
      // shows which path made the page: 1000 plus the template id for pages added directly, or the
      // caller's `UserData` for the other path.
      const PROPSHEETPAGEW* psp = (const PROPSHEETPAGEW*)lParam;
      SetWindowLongPtrW(hwnd, DWLP_USER, (LONG_PTR)psp);
      Log().push_back(page + " INIT " + std::to_string((long long)psp->lParam));
      return TRUE;
    }
    case WM_COMMAND:
      // Tells the sheet that this page has changed, which is what makes its Apply button active.
      if (HIWORD(wParam) == EN_CHANGE) SendMessageW(GetParent(hwnd), PSM_CHANGED, (WPARAM)hwnd, 0);
      return TRUE;
    case WM_NOTIFY: {
      // For PSN_APPLY the notification's own `lParam` is nonzero when the user pressed OK and zero
      // for Apply, hence " ok" and " now" in the log.
      const PSHNOTIFY* n = (const PSHNOTIFY*)lParam;
      Log().push_back(page + " " + NotifyName(n->hdr.code) +
                      (n->hdr.code == PSN_APPLY ? (n->lParam ? " ok" : " now") : ""));
      if (n->hdr.code == PSN_KILLACTIVE && Cb().refuseLeavingEmptyName &&
          GetWindowTextLengthW(GetDlgItem(hwnd, IDC_NAME)) == 0) {
        // A message result of TRUE for PSN_KILLACTIVE keeps the page active. It has to return
        // here, because the code below would overwrite the result with PSNRET_NOERROR.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      // Only the first page commits, so each OK or Apply gives one SET_RESULT. `pfnComPropSheet`
      // calls back into `SheetCallback` before it returns, which puts that entry between the APPLY
      // entries of the two pages.
      if (n->hdr.code == PSN_APPLY && page == "p1") {
        Cb().info->pfnComPropSheet(Cb().info->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)Cb().pages[0], CPSUI_OK);
      }
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LONG CALLBACK SheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam) {
  Callbacks& cb = Cb();
  // Saved so that `PageProc` can call `pfnComPropSheet` later.
  cb.info = info;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      Log().push_back("INIT " + std::to_string(info->cbSize) + " " + std::to_string((long long)info->lParamInit));
      if (cb.failInit) return -1;
      if (cb.useComPropSheetUi) {
        for (int i = 0; i < 2; ++i) {
          cb.dlgPages[i] = {};
          cb.dlgPages[i].cbSize = sizeof(DLGPAGE);
          cb.dlgPages[i].DlgProc = PageProc;
          // Relies on the two template ids being consecutive.
          cb.dlgPages[i].DlgTemplateID = (WORD)(IDD_PAGE_ONE + i);
          cb.items[i] = {};
          cb.items[i].cbSize = sizeof(OPTITEM);
          cb.items[i].Level = 1;
          cb.items[i].Flags = OPTIF_CALLBACK;
          cb.items[i].DMPubID = (BYTE)(100 + i);
        }
        cb.cps = {};
        cb.cps.cbSize = sizeof(COMPROPSHEETUI);
        cb.cps.hInstCaller = cb.module;
        cb.cps.UserData = 4321;
        cb.cps.pOptItem = cb.items;
        cb.cps.cOptItem = 2;
        cb.cps.pDlgPage = cb.dlgPages;
        cb.cps.cDlgPage = 2;
        // `addResult` receives the number of pages added on success and an error code on failure.
        // The call returns one handle for the whole group, so `pages` has a single entry on this
        // path.
        LONG_PTR h = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)&cb.cps,
                                           (LPARAM)&cb.addResult);
        if (h == 0) return -1;
        cb.pages.push_back((HANDLE)h);
      } else {
        for (WORD id : {IDD_PAGE_ONE, IDD_PAGE_TWO}) {
          PROPSHEETPAGEW psp = {};
          psp.dwSize = sizeof psp;
          psp.hInstance = cb.module;
          psp.pszTemplate = MAKEINTRESOURCEW(id);
          psp.pfnDlgProc = PageProc;
          psp.lParam = 1000 + id;
          HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
          // The handle kept is the one compstui returns, not the HPROPSHEETPAGE, because
          // SET_RESULT names the page by it.
          LONG_PTR h = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)page, 0);
          if (h == 0) return -1;
          cb.pages.push_back((HANDLE)h);
        }
      }
      // `UserData` comes back in the DESTROY entry as 77. The zero `Result` is what the caller
      // receives when nothing is committed before a cancel.
      info->UserData = 77;
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      PROPSHEETUI_INFO_HEADER* header = (PROPSHEETUI_INFO_HEADER*)lParam;
      Log().push_back("GET_INFO_HEADER " + std::to_string(header->cbSize));
      header->Flags = cb.headerFlags;
      // PSUIHDRF_PROPTITLE makes the sheet add to this text, giving "KOVA QZ907R Properties" as
      // the window title.
      header->pTitle = (LPWSTR)u"KOVA QZ907R";
      header->hInst = cb.module;
      header->IconID = 64062;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const SETRESULT_INFO* sr = (const SETRESULT_INFO*)lParam;
      Log().push_back("SET_RESULT " + std::to_string(sr->cbSize) + " " + std::to_string((long long)sr->Result) +
                      (sr->hSetResult == cb.pages[0] ? " page0" : " other"));
      // What is stored here is what `run_` hands to its caller through the result pointer.
      info->Result = (ULONG_PTR)sr->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      Log().push_back("DESTROY " + std::to_string(info->UserData));
      return 1;
    default:
      return -1;
  }
}

class CompstuiTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The static outlives each test, so switches and page handles from the last one have to be
    // cleared before the callbacks run again.
    Cb() = Callbacks();
    Cb().module = module_;
    compstui_ = LoadLibraryW(u"compstui.dll");
    ASSERT_NE(compstui_, nullptr);
    // Going through `void (*)()` keeps the compiler from warning about a cast between unlike
    // function types.
    run_ = (PFN_CommonPropertySheetUIW)(void (*)())GetProcAddress(compstui_, "CommonPropertySheetUIW");
    ASSERT_NE(run_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(compstui_);
    UserTest::TearDown();
  }
  HMODULE compstui_ = nullptr;
  PFN_CommonPropertySheetUIW run_ = nullptr;
};

}  // namespace

TEST_F(CompstuiTest, OkAppliesEveryCreatedPageAndHandsBackTheResult) {
  // The actor plays the user while the sheet is up; `run_` returns once the sheet has closed.
  qzhost::UiSetActor([](HWND sheet) {
    EXPECT_EQ(qzhost::UiSheetPageCount(sheet), 2);
    EXPECT_EQ(qzhost::UiSheetPage(sheet, 1), nullptr);  // pages are made when first shown
    ASSERT_TRUE(qzhost::UiSheetSelect(sheet, 1));
    ASSERT_TRUE(qzhost::UiType(GetDlgItem(qzhost::UiSheetPage(sheet, 1), IDC_NAME), u"X20"));
    ASSERT_TRUE(qzhost::UiSheetPress(sheet, PSBTN_OK));
  });
  DWORD result = 0xdeadbeef;
  EXPECT_EQ(run_(nullptr, SheetCallback, 555, &result), CPSUI_OK);
  EXPECT_EQ(result, (DWORD)CPSUI_OK);
  // Moving to the second page deactivates the first before the second is created. OK then asks
  // only the active page whether it may be left, and afterwards sends APPLY to both pages in page
  // order.
  EXPECT_EQ(Log(), (std::vector<std::string>{"INIT 48 555", "GET_INFO_HEADER 40", "p1 INIT 1101", "p1 SETACTIVE",
                                             "p1 KILLACTIVE", "p2 INIT 1102", "p2 SETACTIVE", "p2 KILLACTIVE",
                                             "p1 APPLY ok", "SET_RESULT 24 1 page0", "p2 APPLY ok", "DESTROY 77"}));
  ASSERT_GE(qzhost::UiEvents().size(), 1u);
  EXPECT_EQ(qzhost::UiEvents().front().kind, "Sheet");
  EXPECT_EQ(qzhost::UiEvents().front().text, u"KOVA QZ907R Properties");
}

TEST_F(CompstuiTest, CancelResetsThePagesAndLeavesTheResult) {
  DWORD result = 0xdeadbeef;
  EXPECT_EQ(run_(nullptr, SheetCallback, 0, &result), CPSUI_CANCEL);  // no actor: closed as with Esc
  // The starting value is replaced by the 0 that INIT put in `info->Result`.
  EXPECT_EQ(result, 0u);
  // The second page was never shown and so never created, and it gets no RESET.
  EXPECT_EQ(Log(), (std::vector<std::string>{"INIT 48 0", "GET_INFO_HEADER 40", "p1 INIT 1101", "p1 SETACTIVE",
                                             "p1 QUERYCANCEL", "p1 RESET", "DESTROY 77"}));
}

TEST_F(CompstuiTest, APageThatRefusesToBeLeftKeepsTheUserAndTheSheetOpen) {
  Cb().refuseLeavingEmptyName = true;
  qzhost::UiSetActor([](HWND sheet) {
    EXPECT_FALSE(qzhost::UiSheetSelect(sheet, 1));
    EXPECT_EQ(qzhost::UiSheetCurrentPage(sheet), 0);
    qzhost::UiSheetPress(sheet, PSBTN_OK);
    EXPECT_TRUE(IsWindowVisible(sheet));  // OK did not close it either
    // Filling in the name lifts the refusal and also sends the change message that enables Apply.
    qzhost::UiType(GetDlgItem(qzhost::UiSheetPage(sheet, 0), IDC_NAME), u"ok");
    // The change made Apply active; Apply commits and reactivates the page.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 0x3021)));
    ASSERT_TRUE(qzhost::UiSheetPress(sheet, PSBTN_APPLYNOW));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, 0x3021)));
    ASSERT_TRUE(qzhost::UiSheetSelect(sheet, 1));
  });
  DWORD result = 0;
  EXPECT_EQ(run_(nullptr, SheetCallback, 0, &result), CPSUI_CANCEL);
  EXPECT_EQ(result, (DWORD)CPSUI_OK);  // Apply went through before the cancel
  // Skips the four opening entries, INIT to the first SETACTIVE. Of the KILLACTIVE entries at the
  // start of the rest, the first two are the refused page change and the refused OK, and the third
  // is the Apply that went through.
  std::vector<std::string> tail(Log().begin() + 4, Log().end());
  EXPECT_EQ(tail, (std::vector<std::string>{"p1 KILLACTIVE", "p1 KILLACTIVE", "p1 KILLACTIVE", "p1 APPLY now",
                                            "SET_RESULT 24 1 page0", "p1 SETACTIVE", "p1 KILLACTIVE", "p2 INIT 1102",
                                            "p2 SETACTIVE", "p2 QUERYCANCEL", "p1 RESET", "p2 RESET", "DESTROY 77"}));
}

TEST_F(CompstuiTest, WithoutApplyNowTheButtonIsNotThere) {
  Cb().headerFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  qzhost::UiSetActor([](HWND sheet) {
    // The page is changed first, so the missing button cannot be put down to there being nothing
    // to apply.
    qzhost::UiType(GetDlgItem(qzhost::UiSheetPage(sheet, 0), IDC_NAME), u"x");
    EXPECT_FALSE(qzhost::UiSheetPress(sheet, PSBTN_APPLYNOW));
    EXPECT_TRUE(qzhost::UiSheetPress(sheet, PSBTN_OK));
  });
  DWORD result = 0;
  EXPECT_EQ(run_(nullptr, SheetCallback, 0, &result), CPSUI_OK);
}

TEST_F(CompstuiTest, ComPropSheetUiPagesComeFromTheirDlgPages) {
  Cb().useComPropSheetUi = true;
  qzhost::UiSetActor([](HWND sheet) {
    ASSERT_TRUE(qzhost::UiSheetSelect(sheet, 1));
    qzhost::UiSheetPress(sheet, PSBTN_OK);
  });
  DWORD result = 0;
  EXPECT_EQ(run_(nullptr, SheetCallback, 0, &result), CPSUI_OK);
  EXPECT_EQ(Cb().addResult, 2);
  // The caller's UserData is each page's lParam.
  EXPECT_EQ(Log()[2], "p1 INIT 4321");
  // Index 5 follows INIT, GET_INFO_HEADER and the first page's INIT, SETACTIVE and KILLACTIVE.
  EXPECT_EQ(Log()[5], "p2 INIT 4321");
}

TEST_F(CompstuiTest, BrokenRecordsAndAFailedInitShowNoSheet) {
  struct Case {
    WORD dlgPageSize;
    WORD optItemSize;
    LONG error;
  };
  // Each row gives one structure a wrong size and leaves the other correct, so the error names the
  // one at fault.
  for (const Case& c : {Case{39, sizeof(OPTITEM), ERR_CPSUI_INVALID_DLGPAGE_CBSIZE},
                        Case{sizeof(DLGPAGE), 80, ERR_CPSUI_INVALID_OPTITEM_CBSIZE}}) {
    COMPROPSHEETUI cps = {};
    DLGPAGE page = {};
    OPTITEM item = {};
    page.cbSize = c.dlgPageSize;
    item.cbSize = c.optItemSize;
    cps.cbSize = sizeof cps;
    cps.hInstCaller = module_;
    cps.pOptItem = &item;
    cps.cOptItem = 1;
    cps.pDlgPage = &page;
    cps.cDlgPage = 1;
    // The callback must convert to a plain function pointer, so the lambda cannot capture and
    // reaches these through statics. They are set on every pass because they keep their values
    // between passes.
    static LONG s_added;
    static COMPROPSHEETUI* s_cps;
    s_cps = &cps;
    s_added = 0;
    auto callback = [](PPROPSHEETUI_INFO info, LPARAM) -> LONG {
      if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)s_cps, (LPARAM)&s_added)
                 ? 1
                 : -1;
    };
    DWORD result = 0xdeadbeef;
    // A failed add makes INIT return -1, so the run ends with a negative code and the caller's
    // result is never written.
    EXPECT_LT(run_(nullptr, callback, 0, &result), 0);
    EXPECT_EQ(s_added, c.error);
    EXPECT_EQ(result, 0xdeadbeefu);
  }
  // Here INIT itself fails before it adds any page, which gives the general error instead of a
  // record error.
  Cb().failInit = true;
  DWORD result = 0xdeadbeef;
  EXPECT_EQ(run_(nullptr, SheetCallback, 0, &result), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(result, 0xdeadbeefu);
  EXPECT_EQ(Log(), (std::vector<std::string>{"INIT 48 0"}));  // no DESTROY after a failed INIT
  EXPECT_EQ(qzhost::UiEvents().size(), 0u);
}
