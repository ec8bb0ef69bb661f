// The paper page as a user works it in a sheet the spooler opens: what
// leaving the page stores, which controls each mode, permission and mechanism
// leave enabled, the paper list after new and delete with every refusal, the
// offset fields' text rules, the whole view and the feed-direction caption.
#include "ui_fixture.h"

#include "platform/comctl.h"
#include "platform/drawing.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/user.h"
#include "settings/printer_data.h"

#include <functional>
#include <string>

namespace {

// Works the paper page inside a real DocumentPropertiesW call and checks what the user saw and
// what was kept. A test stores the printer's block or defaults first, then OnPaperPage installs an
// actor that selects the page, runs the test's lambda and presses a button. Results come back
// three ways: the DEVMODE in out_, the registry block read by StoredBlock, and the recorded events
// filtered by Shown. Events pile up over several sheets, so tests that open more than one call
// UiReset before counting boxes again.
constexpr DWORD kPreferences = DM_PROMPT | DM_COPY | DM_USER_DEFAULT;
constexpr int kApplyButton = 0x3021;

std::u16string TextOf(HWND w) {
  // GetWindowTextW cuts a longer text to 511 characters, so the buffer has to exceed the longest
  // help line that is compared.
  WCHAR buffer[512] = {};
  GetWindowTextW(w, buffer, 512);
  return buffer;
}

std::vector<std::u16string> ListItems(HWND list) {
  std::vector<std::u16string> items;
  // A window that is no combo box answers with 0 or CB_ERR, which is -1; either way the loop does
  // not run and the result is empty.
  int n = (int)SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    // CB_GETLBTEXT is given no buffer size, so each item must fit into 127 characters and the
    // terminator.
    WCHAR buffer[128] = {};
    SendMessageW(list, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buffer);
    items.push_back(buffer);
  }
  return items;
}

class PaperPageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    // Goes back to Japanese, since the English test switches the language and the other tests
    // compare Japanese texts.
    QzHostSetUiLanguage(0x0411);
    UiTest::TearDown();
  }

  // Opens the sheet in the mode on the paper page, lets act work it, then
  // presses the button. Dialog 114 is worked by registration_ when set.
  LONG OnPaperPage(const std::function<void(HWND sheet, HWND page)>& act, int button = PSBTN_OK,
                   DWORD mode = kPreferences) {
    // The same actor is called for the sheet and for the registration dialog that opens on top of
    // it. act and button are copied into it, while registration_ is looked up through this when
    // the dialog appears.
    qzhost::UiSetActor([this, act, button](HWND w) {
      // Control 1115 is the name field of the registration dialog and tells the two windows apart.
      // The early return matters: the steps below expect a property sheet.
      if (GetDlgItem(w, 1115) != nullptr) {
        if (registration_) registration_(w);
        return;
      }
      ASSERT_TRUE(qzhost::UiSheetSelect(w, 1));
      act(w, qzhost::UiSheetPage(w, 1));
      qzhost::UiSheetPress(w, button);
    });
    std::u16string name = kUiPrinter;
    // Clears the result of an earlier call, so a cancelled sheet cannot pass on old values.
    out_ = {};
    return DocumentPropertiesW(nullptr, printer_, name.data(), &out_.dm, nullptr, mode);
  }

  std::vector<qzhost::UiEvent> Shown(const char* kind) {
    std::vector<qzhost::UiEvent> out;
    // Keeps the order in which the events happened, so tests can index boxes by their turn.
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  PrinterDataBlock StoredBlock() {
    std::vector<BYTE> bytes = Stored(u"Private DevMode");
    PrinterDataBlock block = {};
    // A value of another size, or none, leaves the block zeroed, which a test then sees as a
    // PaperNum of 0.
    if (bytes.size() == sizeof block) memcpy(&block, bytes.data(), sizeof block);
    return block;
  }

  void StoreMecha(int16_t mecha) {
    // Writes a whole default block with one field changed, so papers stored earlier are replaced
    // as well.
    DriverSettings s = Defaults();
    s.Printer.Mecha = mecha;
    Store(u"Private DevMode", &s.Printer, sizeof(s.Printer));
  }

  static PaperEntry UserPaper(const char16_t* name) {
    PaperEntry p = Paper(name, 1000, 1500);
    // Marks the paper as made by the user; without the mark, deleting it is refused as for a
    // driver paper.
    p.UserDef = 1;
    return p;
  }

  DriverDevMode out_ = {};
  std::function<void(HWND)> registration_;
};

}  // namespace

TEST_F(PaperPageTest, LeavingThePageStoresTheControlsAndTheUpDownPositions) {
  ASSERT_EQ(OnPaperPage([](HWND, HWND page) {
              EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, 1001)));
              EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, 1048)));
              EXPECT_TRUE(qzhost::UiPick(GetDlgItem(page, 1234), 1));
              EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, 1207)));
              EXPECT_TRUE(qzhost::UiType(GetDlgItem(page, 1099), u"25"));
              // The arrows move this field from 0 to 3 without typing, so both ways of setting an
              // offset are covered.
              EXPECT_TRUE(qzhost::UiSpin(GetDlgItem(page, 1108), 3));
              EXPECT_TRUE(qzhost::UiType(GetDlgItem(page, 1100), u"-7"));
              EXPECT_TRUE(qzhost::UiType(GetDlgItem(page, 1058), u"99"));
              // Passes the character test but is no number: the up-down keeps
              // the position it had, and that is what the page stores.
              EXPECT_TRUE(qzhost::UiType(GetDlgItem(page, 1109), u"12-3"));
              EXPECT_EQ(TextOf(GetDlgItem(page, 1109)), u"12-3");
            }),
            IDOK);
  // The choice has to reach the private field and the public dmOrientation alike, since
  // applications read only the public one.
  EXPECT_EQ(out_.Orient, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out_.dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out_.Flip, 1);
  // The stored value is the row plus one: row 1 gives 2 here, and row 0 gives 1 below.
  EXPECT_EQ(out_.Double, 2);
  EXPECT_EQ(out_.Position, 0);
  EXPECT_EQ(out_.VerticalBase, 25);
  EXPECT_EQ(out_.VerticalBase2, 3);
  EXPECT_EQ(out_.HorizonBase, -7);
  EXPECT_EQ(out_.HorizonBase2, 0);
  EXPECT_EQ(out_.PitchOffset, 99);
  EXPECT_EQ(out_.PaperID, kFirstPaperId);

  // The other row of the print action stores 1.
  ASSERT_EQ(OnPaperPage([](HWND, HWND page) { qzhost::UiPick(GetDlgItem(page, 1234), 0); }), IDOK);
  EXPECT_EQ(out_.Double, 1);
}

TEST_F(PaperPageTest, EnabledAndVisibleByModePermissionAndMechanism) {
  struct Case {
    const char* what;
    DWORD mode;
    int16_t mecha;
    // 1194 cutter, 1196 tear-off, 1195 peel, 1046/1049/1047 new/edit/delete,
    // 1051 free size, 1207 compatibility, 1005 paper list
    bool cutter, tearOff, listButtons, freeSize, compatibility, paperList;
  };
  // The mechanism decides only which offset is free, and an unknown one such as 7 frees neither.
  // Document modes keep the paper list and the free size but lock the list buttons and
  // compatibility, which belong to preferences. Without permission everything is locked, even the
  // cutter offset on a cutter.
  const Case cases[] = {
      {"continuous", kPreferences, kMechaContinuous, false, false, true, true, true, true},
      {"tear-off", kPreferences, kMechaTearOff, false, true, true, true, true, true},
      {"cutter", kPreferences, kMechaCutter, true, false, true, true, true, true},
      {"cut while printing", kPreferences, kMechaCutWhilePrinting, true, false, true, true, true, true},
      {"unknown mechanism", kPreferences, 7, false, false, true, true, true, true},
      {"application document", DM_PROMPT | DM_COPY, kMechaTearOff, false, true, false, true, false, true},
      {"advanced document", DM_PROMPT | DM_COPY | DM_ADVANCED, kMechaCutter, true, false, false, true, false, true},
      {"no permission", kPreferences | DM_NOPERMISSION, kMechaCutter, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreMecha(c.mecha);
    OnPaperPage(
        [&](HWND, HWND page) {
          auto on = [&](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
          EXPECT_EQ(on(1194), c.cutter);
          EXPECT_EQ(on(1103), c.cutter);
          EXPECT_EQ(on(1196), c.tearOff);
          // In the Japanese template the peel field is hidden as well as disabled, whatever the
          // mechanism or mode.
          EXPECT_FALSE(on(1195));
          EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1195)));
          for (int id : {1046, 1049, 1047}) EXPECT_EQ(on(id), c.listButtons) << id;
          EXPECT_EQ(on(1051), c.freeSize);
          EXPECT_EQ(on(1207), c.compatibility);
          EXPECT_EQ(on(1005), c.paperList);
          // The vertical offset follows the paper list: it is locked only when permission is
          // missing.
          EXPECT_EQ(on(1099), c.paperList);
        },
        PSBTN_CANCEL, c.mode);
  }
}

TEST_F(PaperPageTest, TheEnglishTemplateShowsThePeelFieldAndWorksTheSame) {
  // What the template has no control for is kept as it was.
  DriverSettings s = Defaults();
  // Values other than 0 make a loss visible: a page that stored 0 for a control it does not have
  // would fail the checks at the end.
  s.DevMode.VerticalBase2 = 44;
  s.DevMode.HorizonBase2 = -3;
  s.DevMode.Double = 2;
  s.DevMode.Position = 1;
  // Level 8 sets the printer's own default DEVMODE. OnPaperPage passes no input DEVMODE, so the
  // sheet starts from these defaults.
  PRINTER_INFO_8W info = {&s.DevMode.dm};
  ASSERT_TRUE(SetPrinterW(printer_, 8, (LPBYTE)&info, 0));
  QzHostSetUiLanguage(0x0409);
  ASSERT_EQ(OnPaperPage([](HWND, HWND page) {
              EXPECT_EQ(TextOf(page), u"Paper");
              // The print action list is missing from this template, so the Double of 2 has to
              // pass through untouched.
              EXPECT_EQ(GetDlgItem(page, 1234), nullptr);
              EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 1195)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1195)));
              qzhost::UiClick(GetDlgItem(page, 1001));
              qzhost::UiType(GetDlgItem(page, 1099), u"-30");
            }),
            IDOK);
  EXPECT_EQ(out_.Orient, DMORIENT_LANDSCAPE);
  // Only the field that was typed into changes, to -30; its neighbours keep 44 and -3.
  EXPECT_EQ(out_.VerticalBase, -30);
  EXPECT_EQ(out_.VerticalBase2, 44);
  EXPECT_EQ(out_.HorizonBase2, -3);
  EXPECT_EQ(out_.Double, 2);
  EXPECT_EQ(out_.Position, 1);
}

TEST_F(PaperPageTest, OffsetTextIsRestoredSilentlyAndOnlyAChangeMarksTheSheet) {
  struct Case {
    const char16_t* typed;
    const char16_t* shown;
    bool changed;
  };
  const Case cases[] = {
      {u"a", u"0", false},       // a letter: the up-down's position again
      {u"1500", u"0", false},    // beyond the range: the stored value
      {u"0", u"0", false},       // the stored value: nothing changes
      {u"-12", u"-12", true},    // a minus sign before digits
      {u"1200", u"1200", true},  // the edge of the range
  };
  for (const Case& c : cases) {
    // Copies the UTF-16 text character by character into a narrow string, which works because the
    // typed texts are plain ASCII.
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    qzhost::UiReset();
    OnPaperPage(
        [&](HWND sheet, HWND page) {
          EXPECT_TRUE(qzhost::UiType(GetDlgItem(page, 1099), c.typed));
          EXPECT_EQ(TextOf(GetDlgItem(page, 1099)), c.shown);
          // The Apply button serves as the sign that the page reported a change, so restored text
          // must leave it disabled.
          EXPECT_EQ(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)) != FALSE, c.changed);
        },
        PSBTN_CANCEL);
    EXPECT_TRUE(Shown("MessageBox").empty());
  }
  // An arrow press marks the sheet changed too; the focus shows the range.
  OnPaperPage(
      [&](HWND sheet, HWND page) {
        qzhost::UiFocus(GetDlgItem(page, 1196));
        qzhost::UiFocus(GetDlgItem(page, 1100));
        EXPECT_EQ(TextOf(GetDlgItem(page, 1167)),
                  u"表面の印刷位置を決める原点の横基点補正を設定します。（範囲は、-1200ﾄﾞｯﾄから1200ﾄﾞｯﾄです。）"
                  u"通常は「0」となります。");
        // Moving the focus and showing help must not count as a change; only the arrow press after
        // it does.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)));
        qzhost::UiSpin(GetDlgItem(page, 1106), -1);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)));
      },
      PSBTN_CANCEL);
}

TEST_F(PaperPageTest, DeletingRefusesFixedFreeSizeAndLastPapersAndAsksForTheOthers) {
  DriverSettings defaults = Defaults();
  PaperEntry fixed = defaults.Printer.Papers[0];
  // The list shows these three in rows 0 to 2 and the free-size paper after them in row 3. The
  // free-size paper is an entry of the list only and is not counted in PaperNum.
  StorePapers({fixed, UserPaper(u"A"), UserPaper(u"B")});
  const std::u16string kRefused = u"この用紙は、ドライバ固定の用紙です。\n削除することは、できません。";
  ASSERT_EQ(OnPaperPage([&](HWND, HWND page) {
              HWND list = GetDlgItem(page, 1005);
              HWND remove = GetDlgItem(page, 1047);
              // The driver's fixed paper, then the free-size paper.
              qzhost::UiClick(remove);
              qzhost::UiPick(list, 3);
              qzhost::UiClick(remove);
              // "B", but the user thinks again.
              qzhost::UiPick(list, 2);
              // The answer is queued before the click because the question appears during it. The
              // refusals above need none, as they only inform.
              qzhost::UiPushMessageBoxAnswer(IDCANCEL);
              qzhost::UiClick(remove);
              EXPECT_EQ(ListItems(list).size(), 4u);
              // "B" for good: the list selects the free-size paper that moved
              // into its place.
              qzhost::UiPushMessageBoxAnswer(IDOK);
              qzhost::UiClick(remove);
              // "B" leaves row 2, the free-size paper moves up from row 3, and the selection stays
              // on row 2.
              EXPECT_EQ(ListItems(list), (std::vector<std::u16string>{fixed.PaperName, u"A", u"フリーサイズ"}));
              EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
            }),
            IDOK);
  std::vector<qzhost::UiEvent> boxes = Shown("MessageBox");
  // Two refusals, then the question about "B" twice, once cancelled and once confirmed.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, kRefused);
  EXPECT_EQ(boxes[0].type, (DWORD)MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[1].text, kRefused);
  EXPECT_EQ(boxes[2].text, u"B を削除します。\nよろしいですか？");
  EXPECT_EQ(boxes[2].caption, u"用紙削除の確認");
  EXPECT_EQ(boxes[2].type, (DWORD)(MB_OKCANCEL | MB_ICONEXCLAMATION));
  PrinterDataBlock stored = StoredBlock();
  EXPECT_EQ(stored.PaperNum, 2);
  EXPECT_EQ(std::u16string(stored.Papers[1].PaperName), u"A");
  EXPECT_EQ(stored.Papers[2].LabelWidth, 0);  // the moved-down tail is zeroed
  EXPECT_EQ(out_.PaperID, kFreeSizePaperId);  // the selection when the page was left

  // The only registered paper stays, even one the user made.
  qzhost::UiReset();
  // One user paper fills row 0 and is selected on opening. It could be deleted if there were
  // others, but as the last one it gets the same text as a fixed paper.
  StorePapers({UserPaper(u"Only")});
  OnPaperPage([](HWND, HWND page) { qzhost::UiClick(GetDlgItem(page, 1047)); }, PSBTN_CANCEL);
  ASSERT_EQ(Shown("MessageBox").size(), 1u);
  EXPECT_EQ(Shown("MessageBox")[0].text, kRefused);
}

TEST_F(PaperPageTest, ANewPaperJoinsTheListUntilTwentyAreRegistered) {
  // Must be set before the page is opened: the actor hands dialog 114 to it while the click on
  // 1046 is still waiting for the dialog to close.
  registration_ = [](HWND dialog) {
    qzhost::UiType(GetDlgItem(dialog, 1115), u"Parcel 100 x 150");
    qzhost::UiClick(GetDlgItem(dialog, IDOK));
  };
  ASSERT_EQ(OnPaperPage([](HWND sheet, HWND page) {
              qzhost::UiClick(GetDlgItem(page, 1046));
              // The new paper goes after the registered ones and before the free-size paper, which
              // stays last.
              EXPECT_EQ(
                  ListItems(GetDlgItem(page, 1005)),
                  (std::vector<std::u16string>{u"標準ラベル 108 x 178 mm", u"Parcel 100 x 150", u"フリーサイズ"}));
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)));
              // The help line is the page's again.
              EXPECT_EQ(TextOf(GetDlgItem(page, 1167)), u"ここにﾏｳｽｶｰｿﾙのある 入力項目についての説明が表示されます。");
            }),
            IDOK);
  PrinterDataBlock stored = StoredBlock();
  ASSERT_EQ(stored.PaperNum, 2);
  EXPECT_EQ(std::u16string(stored.Papers[1].PaperName), u"Parcel 100 x 150");
  EXPECT_EQ(stored.Papers[1].UserDef, 1);

  // Forgets the dialog of the first half, which would otherwise still be found when the test
  // checks that none was opened.
  qzhost::UiReset();
  std::vector<PaperEntry> twenty;
  // Fills every place with a distinct name, from "Pa" to "Pt" for twenty papers.
  for (int i = 0; i < kMaxPapers; ++i) twenty.push_back(UserPaper((u"P" + std::u16string(1, u'a' + i)).c_str()));
  StorePapers(twenty);
  OnPaperPage([](HWND, HWND page) { qzhost::UiClick(GetDlgItem(page, 1046)); }, PSBTN_CANCEL);
  // The limit is checked before the dialog opens, so the user does not fill it in for nothing.
  EXPECT_TRUE(Shown("Dialog").empty());
  ASSERT_EQ(Shown("MessageBox").size(), 1u);
  EXPECT_EQ(Shown("MessageBox")[0].text,
            u"用紙登録数が既定値を超えます。\n用紙の削除を行ってから、新しい用紙の登録を行って下さい。");
}

TEST_F(PaperPageTest, TheWholeViewDrawsTheTearOffLineAndTheCaptionStandsUpright) {
  // Continuous paper has neither mechanism offset enabled; the whole view
  // still draws the tear-off line, through the centre for offset 0.
  StoreMecha(kMechaContinuous);
  std::vector<qzhost::UiTextCall> caption;
  OnPaperPage(
      [&](HWND, HWND page) {
        HWND preview = GetDlgItem(page, 1181);
        RECT client = {};
        GetClientRect(preview, &client);
        // An offset of 0 puts the line through the middle row of the preview, so the pixels are
        // probed at half its height.
        int y = client.bottom / 2;
        int width = (int)client.right;
        // Shows that the row is not red beforehand, so the red found after the click comes from
        // the whole view.
        EXPECT_NE(qzhost::UiPixel(preview, 0, y), RGB(255, 0, 0));
        qzhost::UiClick(GetDlgItem(page, 1061));
        // A dotted line: three pixels on, three off, from the left edge.
        EXPECT_EQ(qzhost::UiPixel(preview, 0, y), RGB(255, 0, 0));
        EXPECT_EQ(qzhost::UiPixel(preview, 2, y), RGB(255, 0, 0));
        EXPECT_NE(qzhost::UiPixel(preview, 3, y), RGB(255, 0, 0));
        // Rounds down to the start of the last group of six: a width of 200 gives 199 / 6 * 6 =
        // 198. Red there shows that the line reaches the right edge.
        EXPECT_EQ(qzhost::UiPixel(preview, (width - 1) / 6 * 6, y), RGB(255, 0, 0));
        HWND feed = GetDlgItem(page, 1062);
        for (const qzhost::UiTextCall& call : qzhost::UiTextCalls()) {
          if (call.window == feed) caption.push_back(call);
        }
      },
      PSBTN_CANCEL);
  // Further painting may add more calls, so only the first four are compared; the assertion keeps
  // the indexing within the vector.
  ASSERT_GE(caption.size(), 4u);
  const char16_t* letters[] = {u"搬", u"送", u"方", u"向"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(caption[(size_t)k].text, letters[k]);
    EXPECT_EQ(caption[(size_t)k].x, 2);
    // Each letter is drawn by its own call 16 pixels below the one before, at 2, 18, 34 and 50
    // with the same x, which stacks the caption from top to bottom.
    EXPECT_EQ(caption[(size_t)k].y, 2 + 16 * k);
    EXPECT_EQ(caption[(size_t)k].backMode, OPAQUE);
    EXPECT_EQ(caption[(size_t)k].backColor, RGB(255, 255, 255));
  }
}
