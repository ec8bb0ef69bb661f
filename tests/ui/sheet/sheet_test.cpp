// The sheets as a user opens them: the pages by mode and Windows version, the
// header compstui shows, what OK, Apply and Cancel store, and the context's
// checks and build-error reports.
#include "ui_fixture.h"

#include "platform/comctl.h"
#include "platform/compstui.h"
#include "platform/host_user.h"
#include "platform/user.h"
#include "ui/sheet/context.h"

#include <string>

namespace {

using qzhost::UiEvents;

// What a user saw of the open sheet before pressing a button.
struct SheetSeen {
  int pages = 0;
  std::vector<std::u16string> captions;
  std::u16string title;
  // Starts as true, so a sheet that was never visited fails the check that Apply is hidden.
  bool applyVisible = true;
};

std::u16string TextOf(HWND w) {
  WCHAR buffer[128] = {};
  GetWindowTextW(w, buffer, 128);
  return buffer;
}

// Visits every page, then presses the button.
std::function<void(HWND)> VisitAndPress(SheetSeen* seen, int button) {
  // Keeps the bare pointer, so the SheetSeen must outlive the open sheet. The tests hold it in a
  // local declared before the call that opens the sheet.
  return [seen, button](HWND sheet) {
    seen->pages = qzhost::UiSheetPageCount(sheet);
    seen->title = TextOf(sheet);
    // 0x3021 is the property sheet's Apply button. A button that does not exist also counts as not
    // visible.
    seen->applyVisible = IsWindowVisible(GetDlgItem(sheet, 0x3021)) != FALSE;
    for (int i = 0; i < seen->pages; ++i) {
      // A page that cannot be selected ends the visit, which leaves fewer captions than pages and
      // fails the caption comparison.
      if (!qzhost::UiSheetSelect(sheet, i)) break;
      seen->captions.push_back(TextOf(qzhost::UiSheetPage(sheet, i)));
    }
    qzhost::UiSheetPress(sheet, button);
  };
}

// Counts what was recorded since the last UiReset, so a test that opens several sheets has to
// reset between them.
int Count(const char* kind) {
  int n = 0;
  for (const qzhost::UiEvent& e : UiEvents()) n += e.kind == kind ? 1 : 0;
  return n;
}

// In sheet order. The version page must stay first, because the device sheet's single page is
// checked as the first element of this list.
const std::vector<std::u16string> kAllPages = {
    u"バージョン情報",     u"用紙",           u"動作モード",  u"拡張処理設定",
    u"クリエイトフォント", u"ユーティリティ", u"TrueTypeﾌｫﾝﾄ"};

// Each test installs an actor, opens a sheet by a call that returns only after the actor pressed a
// button, and then examines the result, the recorded events and the stored data. Events are
// cleared on both sides of a test, so counts start from zero.
class SheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    UiTest::TearDown();
  }
  // A null out or in is handed on as a null DEVMODE. The name is copied because
  // DocumentPropertiesW takes a writable string.
  LONG Document(DWORD mode, DriverDevMode* out, DriverDevMode* in = nullptr) {
    std::u16string name = kUiPrinter;
    return DocumentPropertiesW(nullptr, printer_, name.data(), out != nullptr ? &out->dm : nullptr,
                               in != nullptr ? &in->dm : nullptr, mode);
  }
};

}  // namespace

TEST_F(SheetTest, PagesByModeAndWindowsVersion) {
  struct Case {
    const char* what;
    DWORD major, minor;
    DWORD mode;  // 0: the device sheet
    size_t pages;
  };
  const Case cases[] = {
      {"document properties", 10, 0, DM_PROMPT | DM_COPY, 7},
      {"advanced", 10, 0, DM_PROMPT | DM_COPY | DM_ADVANCED, 7},
      {"printing preferences", 10, 0, DM_PROMPT | DM_COPY | DM_USER_DEFAULT, 7},
      {"printer properties", 10, 0, 0, 1},
      // Windows 2000 takes the pages as compstui pages; they open the same.
      {"preferences on Windows 2000", 5, 0, DM_PROMPT | DM_COPY | DM_USER_DEFAULT, 7},
      {"printer on Windows 2000", 5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every row, so a Windows 2000 row cannot pass its version on to the next one.
    QzHostSetWindowsVersion(c.major, c.minor, 2195, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
    SheetSeen seen;
    // The actor has to be in place before the sheet opens, since nothing else would press a
    // button.
    qzhost::UiSetActor(VisitAndPress(&seen, PSBTN_CANCEL));
    DriverDevMode out = {};
    if (c.mode == 0) {
      EXPECT_FALSE(PrinterProperties(nullptr, printer_));
    } else {
      EXPECT_EQ(Document(c.mode, &out), IDCANCEL);
    }
    EXPECT_EQ(seen.pages, (int)c.pages);
    // Compares with the first c.pages names: 7 takes the whole list, 1 only the version page.
    EXPECT_EQ(seen.captions, std::vector<std::u16string>(kAllPages.begin(), kAllPages.begin() + (long)c.pages));
    // The header: no Apply button; the device sheet's title is compstui's string.
    EXPECT_FALSE(seen.applyVisible);
    EXPECT_EQ(seen.title, c.mode == 0 ? u"#64717 Properties" : u"Properties");
  }
}

TEST_F(SheetTest, OkStoresByModeAndPermissionOnceAndCancelTouchesNothing) {
  struct Case {
    const char* what;
    DWORD mode;
    int button;
    LONG result;
    bool copied;
    int broadcasts;
  };
  // Three independent effects: DM_COPY decides whether the output is written, DM_USER_DEFAULT
  // without DM_NOPERMISSION whether a change is broadcast, and Cancel suppresses both. So
  // preferences without DM_COPY still broadcast once but leave the output alone.
  const Case cases[] = {
      {"document OK", DM_PROMPT | DM_COPY, PSBTN_OK, IDOK, true, 0},
      {"advanced OK", DM_PROMPT | DM_COPY | DM_ADVANCED, PSBTN_OK, IDOK, true, 0},
      {"preferences OK", DM_PROMPT | DM_COPY | DM_USER_DEFAULT, PSBTN_OK, IDOK, true, 1},
      {"preferences without permission", DM_PROMPT | DM_COPY | DM_USER_DEFAULT | DM_NOPERMISSION, PSBTN_OK, IDOK, true,
       0},
      {"preferences without DM_COPY", DM_PROMPT | DM_USER_DEFAULT, PSBTN_OK, IDOK, false, 1},
      {"preferences cancelled", DM_PROMPT | DM_COPY | DM_USER_DEFAULT, PSBTN_CANCEL, IDCANCEL, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    // The stored settings differ from the defaults, so a store shows.
    DriverSettings changed = Defaults();
    changed.Printer.Mecha = 7;
    Store(u"Private DevMode", &changed.Printer, sizeof(changed.Printer));
    changed.Printer.Mecha = 0;
    SheetSeen seen;
    qzhost::UiSetActor(VisitAndPress(&seen, c.button));
    DriverDevMode out;
    // A fill pattern, so an output that was not written can be told from one written with zeros.
    memset(&out, 0xAB, sizeof out);
    EXPECT_EQ(Document(c.mode, &out), c.result);
    // Compares two truths: the signature has to be there when a copy is expected and absent when
    // it is not.
    EXPECT_EQ(out.Signature == kDevModeSignature, c.copied);
    if (!c.copied) {
      EXPECT_EQ(((BYTE*)&out)[0], 0xAB);
    }
    // Every page was shown and applied; one OK still stores once.
    EXPECT_EQ(Count("Broadcast"), c.broadcasts);
    std::vector<BYTE> stored = Stored(u"Private DevMode");
    ASSERT_EQ(stored.size(), sizeof(PrinterDataBlock));
    // Holds for the cancelled row too, where the block simply stays as it was stored.
    EXPECT_EQ(((PrinterDataBlock*)stored.data())->Mecha, 7);  // the sheet stores what it loaded
  }
}

TEST_F(SheetTest, ThePrinterSheetStoresOnlyForAUserWhoMayChangeThePrinter) {
  SheetSeen seen;
  qzhost::UiSetActor(VisitAndPress(&seen, PSBTN_OK));
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  ASSERT_EQ(Count("Broadcast"), 1);
  EXPECT_EQ(UiEvents().back().kind, "Broadcast");
  EXPECT_EQ(UiEvents().back().text, kUiPrinter);

  // Opened to use, not to administer: "Permission" cannot be written.
  qzhost::UiReset();
  // A second handle with use access only; the check of the user's rights goes by the handle passed
  // in.
  HANDLE user = Open(kUiPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr);
  qzhost::UiSetActor(VisitAndPress(&seen, PSBTN_OK));
  auto properties = Export<decltype(&PrinterProperties)>("PrinterProperties");
  // OK is still reported as TRUE to this user; only the missing broadcast shows that nothing was
  // stored.
  EXPECT_TRUE(properties(nullptr, user));
  EXPECT_EQ(Count("Broadcast"), 0);
}

TEST_F(SheetTest, ADamagedContextIsRefusedByEveryReason) {
  std::u16string name = kUiPrinter;
  DriverDevMode out = {};
  DOCUMENTPROPERTYHEADER header = {sizeof(header), 0, printer_, name.data(), nullptr, &out.dm, 0, DM_PROMPT | DM_COPY};
  // Takes either a document header or a printer header, with null for the other. The document
  // header gives all seven pages, each with one entry in the item table.
  SheetContext* context = CreateSheetContext(&header, nullptr);
  ASSERT_TRUE(IsValidSheetContext(context));
  EXPECT_EQ(context->pageCount, 7);
  EXPECT_EQ(context->buildError, kBuildFinished);
  EXPECT_EQ(context->items.used[kItemTable], 7u);
  EXPECT_EQ(context->slots[3].sheetUi.pOptItem->DMPubID, 103);
  EXPECT_EQ(context->slots[3].sheetUi.cOptItem, 1);
  PROPSHEETUI_INFO info = {};
  info.cbSize = sizeof info;
  info.lParamInit = (LPARAM)&header;
  // The callback finds its context through UserData, so every call below works on this same
  // context.
  info.UserData = (ULONG_PTR)context;
  PROPSHEETUI_INFO_HEADER infoHeader = {};
  for (int damage = 0; damage < 3; ++damage) {
    SCOPED_TRACE(damage);
    // Serves twice: it holds the values to restore after each round, and it is the wrong address
    // that damage 2 points to.
    SheetContext saved = *context;
    if (damage == 0) context->size -= 1;
    if (damage == 1) context->selfAtEnd = nullptr;
    if (damage == 2) context->self = (SheetContext*)&saved;
    // Destroy is among the refused reasons and must not free the context, since the loop restores
    // its fields and goes on using it.
    for (WORD reason :
         {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}) {
      info.Reason = reason;
      EXPECT_EQ(DocumentSheetCallback(&info, (LPARAM)&infoHeader), -1);
    }
    // Undoes the damage, so every round tests a single defect.
    context->size = saved.size;
    context->self = saved.self;
    context->selfAtEnd = saved.selfAtEnd;
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  // The same context with its fields intact is accepted again: 1 instead of -1.
  EXPECT_EQ(DocumentSheetCallback(&info, 0), 1);
}

TEST_F(SheetTest, BuildErrorsAreReportedOnceWithTheirTexts) {
  std::u16string name = kUiPrinter;
  DEVICEPROPERTYHEADER header = {sizeof(header), 0, printer_, name.data()};
  SheetContext* context = CreateSheetContext(nullptr, &header);
  ASSERT_NE(context, nullptr);
  // The table holds one item, the device sheet's page; more overflow it and
  // the first error wins.
  context->buildError = kBuildOk;
  OptItemTemplate item = {1, nullptr, 0, 0};
  EXPECT_EQ(AddOptItem(context, item, 200), nullptr);
  EXPECT_EQ(AddOptItem(context, item, 201), nullptr);
  EXPECT_EQ(context->buildError, kBuildItemTableFull);
  // Adding text after the failure returns null as well and leaves the recorded error unchanged.
  EXPECT_EQ(AddItemText(context, u"x"), nullptr);
  EXPECT_EQ(context->buildError, kBuildItemTableFull);
  struct Case {
    DWORD code;
    const char16_t* text;
  };
  // Codes are set directly instead of being provoked. A code without a text of its own, such as
  // 12, gets the general message with its number in brackets.
  for (const Case& c :
       {Case{kBuildItemTableFull, u"ItemTable OverFlow!!\n( 2 )"},
        Case{kBuildTextTableFull, u"TextTable OverFlow!!\n( 0 )"}, Case{kBuildParamCountOpen, u"NotEqual AddParam!!\n"},
        Case{kBuildItemMissing, u"Invalid Parameter!!\n"}, Case{12, u"Internal Error!!\n( 12 )"}}) {
    // Needed in each round, because the checks expect exactly two events, the beep first and then
    // the box.
    qzhost::UiReset();
    context->buildError = c.code;
    EXPECT_FALSE(ReportBuildError(context));
    ASSERT_EQ(UiEvents().size(), 2u);
    EXPECT_EQ(UiEvents()[0].kind, "MessageBeep");
    EXPECT_EQ(UiEvents()[1].text, c.text);
    EXPECT_EQ(UiEvents()[1].caption, u"TreeViewMakeError");
    EXPECT_EQ(UiEvents()[1].type, (DWORD)(MB_ICONHAND | MB_SETFOREGROUND));
  }
  context->buildError = kBuildFinished;
  EXPECT_TRUE(ReportBuildError(context));
  // A page item that is not there.
  context->buildError = kBuildOk;
  // The missing item is recorded as an error in the context, besides the FALSE result.
  EXPECT_FALSE(FinishPageItem(context, 250));
  EXPECT_EQ(context->buildError, kBuildItemMissing);
  DestroySheetContext(context);
}

TEST_F(SheetTest, TheHalftoneDialogShowsReadOnlyWithoutPermission) {
  std::u16string name = kUiPrinter;
  DEVICEPROPERTYHEADER header = {sizeof(header), 0, printer_, name.data()};
  SheetContext* context = CreateSheetContext(nullptr, &header);
  ASSERT_NE(context, nullptr);
  DEVHTINFO def = {}, adjustable = {};
  // Holds pointers to the two zeroed blocks above, which therefore have to live through both
  // calls.
  DEVHTADJDATA data = {DEVHTADJF_COLOR_DEVICE, 305, 305, &def, &adjustable};
  // The answer is queued before the dialog is shown. Both calls queue 1, so the differing results
  // come from the last argument alone: false turns the answer into 0, true passes it on.
  qzhost::UiPushHalftoneAnswer(1);
  EXPECT_EQ(ShowHalftoneDialog(context, &data, false), 0);
  EXPECT_EQ(UiEvents().back().type, 0u);
  qzhost::UiPushHalftoneAnswer(1);
  EXPECT_EQ(ShowHalftoneDialog(context, &data, true), 1);
  EXPECT_EQ(UiEvents().back().text, kUiPrinter);
  DestroySheetContext(context);
}
