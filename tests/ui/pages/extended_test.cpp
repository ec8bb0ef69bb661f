// The extended-processing page as a user meets it in printing preferences:
// which cutting options the printer's mode allows, what leaving the page
// stores or refuses, and the overlay list read from and cleared in the
// printer behind the communication library's stand-in.
#include "comm/qzlib_printer.h"

#include "platform/comctl.h"
#include "settings/devmode.h"
#include "settings/printer_data.h"

#include <algorithm>
#include <string>

namespace {

using qzhost::UiClick;
using qzhost::UiPick;
using qzhost::UiType;

constexpr const char16_t* kTitle = u"拡張処理設定";

class ExtendedPageTest : public QzlibTest {
 protected:
  // Opens printing preferences on page 117, runs act on it and presses the
  // button; out holds the DEVMODE OK handed back.
  LONG OnPage(const std::function<void(HWND sheet, HWND page)>& act, int button = PSBTN_OK,
              DriverDevMode* out = nullptr) {
    // Takes the returned DEVMODE when the caller passes no out and looks only at the page.
    DriverDevMode local = {};
    // The step has to be queued before Preferences opens the sheet, since it runs while that call
    // is in progress. A failed ASSERT_TRUE leaves only this lambda, so neither act nor the button
    // press follows.
    Steps({[&](HWND sheet) {
      ASSERT_TRUE(qzhost::UiSheetSelect(sheet, kExtendedPageIndex));
      act(sheet, qzhost::UiSheetPage(sheet, kExtendedPageIndex));
      qzhost::UiSheetPress(sheet, button);
    }});
    return Preferences(out != nullptr ? out : &local);
  }
  static std::u16string Box(DWORD id, const char16_t* caption = kTitle) {
    // Joins caption and text with a bar, the form in which Boxes() lists a message box, so one
    // comparison covers both.
    return std::u16string(caption) + u"|" + Message(id);
  }
  static std::u16string Message(DWORD id) {
    // The texts are spelled out here instead of being loaded from resources, so a changed string
    // fails the comparison. An id without a case gives "?", which matches none of the listed
    // texts.
    switch (id) {
      case 2221:
        return u"オーバーレィ登録キーは、1から99の範囲にして下さい。";
      case 2223:
        return u"オーバーレイは登録されていません。";
      case 2428:
        return u"文字数が多すぎます。";
      case 2429:
        return u"不正な文字が使用されています。";
      case 2407:
        return u"ｵｰﾊﾞﾚｲ登録情報をﾌﾟﾘﾝﾀから取得することができませんでした。";
      case 2408:
        return u"qzlib.dllのﾛｰﾄﾞに失敗しました。";
      case 2409:
        return u"関数のﾛｰﾄﾞに失敗しました。";
      case 2414:
        return u"ﾌﾟﾘﾝﾀにｱｸｾｽできませんでした。";
      case 2424:
        return u"ﾌﾟﾘﾝﾀに登録されているｵｰﾊﾞｰﾚｲﾃﾞｰﾀをすべて削除します。\nよろしいですか？";
      default:
        return u"?";
    }
  }
  // The printer keeps overlays under keys 1..max.
  void AllowKeys(int max, int mecha = kMechaCutter) {
    // The page takes both values from the stored block, so this must run before OnPage opens the
    // sheet.
    StoreBlock([&](DriverSettings& s) {
      s.Printer.OverlayKeyMax = (int16_t)max;
      s.Printer.Mecha = (int16_t)mecha;
    });
  }
};

}  // namespace

TEST_F(ExtendedPageTest, TheCutterOptionsFollowThePrintersMode) {
  struct Case {
    int mecha;
    bool controlCut;
    bool controlCutFree, cutOptionsFree, tearOffFree;
  };
  // Both cutter modes free the control-font box and the cut options, tear-off frees only 1231, and
  // continuous frees nothing. The last row ticks 1195 on a cutter: the cut options lock, while
  // 1195 itself stays free so that it can be unticked.
  const Case cases[] = {
      {kMechaContinuous, false, false, false, false}, {kMechaTearOff, false, false, false, true},
      {kMechaCutter, false, true, true, false},       {kMechaCutWhilePrinting, false, true, true, false},
      {kMechaCutter, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Mecha " << c.mecha << (c.controlCut ? " control font" : ""));
    AllowKeys(1, c.mecha);
    OnPage(
        [&](HWND, HWND page) {
          // Ticked before the checks, because the expected states of the last row are those after
          // the click.
          if (c.controlCut) UiClick(GetDlgItem(page, 1195));
          EXPECT_EQ(Enabled(page, 1195), c.controlCutFree);
          for (int id : {1117, 1083, 1084}) EXPECT_EQ(Enabled(page, id), c.cutOptionsFree) << id;
          EXPECT_EQ(Enabled(page, 1231), c.tearOffFree);
          // The count only with cutting every N labels chosen.
          EXPECT_FALSE(Enabled(page, 1082));
          // The two radios are tried in turn: 1083 opens the count and its companions, and moving
          // on to 1084 must lock 1098 again.
          if (c.cutOptionsFree) {
            UiClick(GetDlgItem(page, 1083));
            for (int id : {1118, 1082, 1098}) EXPECT_TRUE(Enabled(page, id)) << id;
            UiClick(GetDlgItem(page, 1084));
            EXPECT_FALSE(Enabled(page, 1098));
          }
        },
        PSBTN_CANCEL);
  }
}

TEST_F(ExtendedPageTest, LeavingThePageStoresItsFieldsInThePrivateDevMode) {
  // With a maximum of 1 there is no key to choose: the key field is disabled, shows 1, and 1 is
  // what SaveKey receives.
  AllowKeys(1);
  DriverDevMode out = {};
  EXPECT_EQ(OnPage(
                [&](HWND, HWND page) {
                  UiClick(GetDlgItem(page, 1117));
                  UiClick(GetDlgItem(page, 1083));
                  UiType(GetDlgItem(page, 1082), u"25");
                  UiClick(GetDlgItem(page, 1086));
                  EXPECT_FALSE(Enabled(page, 1087));  // one key only: 1
                  EXPECT_FALSE(Enabled(page, 1185));
                  EXPECT_EQ(Text(page, 1087), u"1");
                  // Sixteen one-byte letters are exactly at the limit the page checks. SaveComment
                  // gives its element 15 to the terminator, so the letters A to O are stored and P
                  // is dropped.
                  UiType(GetDlgItem(page, 1088), u"ABCDEFGHIJKLMNOP");
                },
                PSBTN_OK, &out),
            IDOK);
  EXPECT_EQ(out.ControlCut, 0);
  EXPECT_EQ(out.EndCut, 1);
  EXPECT_EQ(out.Cutting, 1);
  EXPECT_EQ(out.CutNum, 25);
  EXPECT_EQ(out.EndTear, 0);
  EXPECT_EQ(out.Overlay, kOverlayStore);
  EXPECT_EQ(out.SaveKey, 1);
  // Sixteen bytes pass, but the record keeps its terminator.
  EXPECT_EQ(std::u16string(out.SaveComment), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(out.SaveComment[15], 0);
  EXPECT_TRUE(Boxes().empty());

  // Eight full-width characters are sixteen bytes and fit whole.
  EXPECT_EQ(OnPage(
                [&](HWND, HWND page) {
                  UiClick(GetDlgItem(page, 1086));
                  // The limit counts bytes while the record counts characters: eight characters of
                  // two bytes each reach sixteen bytes but fill only eight elements, so nothing is
                  // cut.
                  UiType(GetDlgItem(page, 1088), u"伝票フォーム一番");
                },
                PSBTN_OK, &out),
            IDOK);
  EXPECT_EQ(std::u16string(out.SaveComment), u"伝票フォーム一番");
}

TEST_F(ExtendedPageTest, EachRefusalKeepsTheUserOnThePage) {
  struct Case {
    const char* what;
    int keys;
    int radio;
    const char16_t* key;
    const char16_t* comment;
    DWORD message;
    int focus;
  };
  // With five keys, 0 and 6 lie just outside 1 to 5, yet the message names the general range 1 to
  // 99. Nine full-width characters make 18 bytes, over the limit of 16. Rows with one key leave
  // key null because the key field is disabled then. The last row asks to call an overlay while
  // none has been read, and the focus goes to the radio itself.
  const Case cases[] = {
      {"store key 0", 5, 1086, u"0", u"Form", 2221, 1087},
      {"store key above the printer's", 5, 1086, u"6", u"Form", 2221, 1087},
      {"nine full-width characters", 1, 1086, nullptr, u"伝票フォーム一番目", 2428, 1088},
      {"a character without a code", 1, 1086, nullptr, u"Form가", 2429, 1088},
      {"call without overlays", 1, 1085, nullptr, nullptr, 2223, 1085},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the boxes of the previous case, so that the count of one below belongs to this case
    // alone.
    qzhost::UiReset();
    AllowKeys(c.keys);
    int current = -1;
    HWND focus = nullptr;
    HWND expectedFocus = nullptr;
    EXPECT_EQ(OnPage(
                  [&](HWND sheet, HWND page) {
                    UiClick(GetDlgItem(page, c.radio));
                    if (c.key != nullptr) UiType(GetDlgItem(page, 1087), c.key);
                    if (c.comment != nullptr) UiType(GetDlgItem(page, 1088), c.comment);
                    // Choosing another tab makes the page check its fields. A refusal must leave
                    // the extended page current, and both it and the focus are read here because
                    // the sheet is gone once OnPage returns.
                    qzhost::UiSheetSelect(sheet, 0);
                    current = qzhost::UiSheetCurrentPage(sheet);
                    focus = GetFocus();
                    expectedFocus = GetDlgItem(page, c.focus);
                  },
                  PSBTN_CANCEL),
              IDCANCEL);
    EXPECT_EQ(current, kExtendedPageIndex);
    EXPECT_EQ(focus, expectedFocus);
    // Cancel then closes the sheet without another check, so a second box would be an error. The
    // assertion also guards the index below.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], Box(c.message));
  }
}

TEST_F(ExtendedPageTest, TheOverlayListComesFromThePrintersReply) {
  InstallQzlib();
  AllowKeys(5);
  Set(u"Overlays", u"01", u"Invoice");
  Set(u"Overlays", u"02", u"伝票");
  Set(u"Overlays", u"03", u"0123456789ABCDEF");  // sixteen bytes, no terminator
  Set(u"Overlays", u"07", u"Beyond the keys");   // ends the list
  DriverDevMode out = {};
  std::vector<std::u16string> lines;
  std::u16string selected;
  EXPECT_EQ(OnPage(
                [&](HWND, HWND page) {
                  // The list has to be read before 1085 is chosen, as calling an overlay is
                  // refused while the list is empty.
                  UiClick(GetDlgItem(page, 1180));
                  lines = Items(page, 1112, true);
                  UiClick(GetDlgItem(page, 1085));
                  // Rows count from 0 and keys from 1, so row 1 is "02:伝票" and CallKey becomes 2.
                  UiPick(GetDlgItem(page, 1112), 1);
                  selected = Text(page, 1112);
                },
                PSBTN_OK, &out),
            IDOK);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"01:Invoice", u"02:伝票", u"03:0123456789ABCDEF"}));
  EXPECT_EQ(selected, u"02:伝票");
  EXPECT_EQ(out.Overlay, kOverlayRecall);
  EXPECT_EQ(out.CallKey, 2);
  // Reading the list also saves it in the printer's block, in list order: element 2 holds key 3.
  PrinterDataBlock block = StoredBlock();
  EXPECT_EQ(block.OverlayNum, 3);
  EXPECT_EQ(block.Overlays[2].Key, 3);
  EXPECT_EQ(std::u16string(block.Overlays[1].Name), u"伝票");
}

TEST_F(ExtendedPageTest, AReplyIsReadOnlyAsFarAsItGoes) {
  InstallQzlib();
  struct Case {
    const char* what;
    int keys;
    const char16_t* reply;
    size_t lines;
  };
  const Case cases[] = {
      // A stored maximum beyond the reply's 99 entries reads 99 and no further.
      {"keys up to 150", 150, u"", 99},
      {"junk bytes", 99, u"junk", 0},
      {"keys 00", 99, u"keys", 0},
      {"unterminated comments", 99, u"unterminated", 99},
  };
  for (int key = 1; key <= 99; ++key) {
    char16_t name[3] = {(char16_t)(u'0' + key / 10), (char16_t)(u'0' + key % 10), 0};
    Set(u"Overlays", name, u"Form");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AllowKeys(c.keys);
    Set(u"Faults", u"Reply", c.reply);
    std::vector<std::u16string> lines;
    OnPage(
        [&](HWND, HWND page) {
          UiClick(GetDlgItem(page, 1180));
          lines = Items(page, 1112, true);
        },
        PSBTN_CANCEL);
    ASSERT_EQ(lines.size(), c.lines);
    if (!lines.empty()) {
      // Together with the count of 99, a last line for key 99 shows that the list runs to the end
      // of the reply.
      EXPECT_EQ(lines.back().substr(0, 3), u"99:");
    }
  }
}

TEST_F(ExtendedPageTest, LibraryFailuresAreReportedAndAFailedReadKeepsTheList) {
  struct Case {
    const char* what;
    const char16_t* fault;
    const char16_t* value;
    DWORD message;
  };
  // For Missing and Fail the value names the export that is affected; Absent takes a plain 1.
  const Case cases[] = {
      {"library absent", u"Absent", u"1", 2408},
      {"export missing", u"Missing", u"RtlGetOverlayInfoComW", 2409},
      {"the printer does not answer", u"Fail", u"RtlGetOverlayInfoComW", 2407},
  };
  InstallQzlib();
  AllowKeys(5);
  Set(u"Overlays", u"01", u"Invoice");
  Set(u"Overlays", u"02", u"Label");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    // Each case sets a different fault, so all three are removed. One left over would spoil the
    // first read, which must succeed to fill the list.
    Unset(u"Faults", u"Absent");
    Unset(u"Faults", u"Missing");
    Unset(u"Faults", u"Fail");
    std::vector<std::u16string> before, after;
    ClearCallLog();
    OnPage([&](HWND, HWND page) {
      UiClick(GetDlgItem(page, 1180));
      before = Items(page, 1112, true);
      // The fault appears between two reads on the same open page, so the second read fails with
      // two lines already shown. Those lines and the stored count of 2 must survive.
      Set(u"Faults", c.fault, c.value);
      UiClick(GetDlgItem(page, 1180));
      after = Items(page, 1112, true);
    });
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(StoredBlock().OverlayNum, 2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], Box(c.message));
    // Each read loaded the library once and freed it.
    std::vector<std::string> log = CallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "attach"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "detach"), 2);
  }
}

TEST_F(ExtendedPageTest, ClearingAsksFirstAndReports) {
  struct Case {
    const char* what;
    int answer;
    const char16_t* fail;
    bool cleared;
    std::vector<std::u16string> boxes;
  };
  const std::u16string confirm = Box(2424);
  // Has the same caption and bar form as Box, written out because Message has no entry for this
  // text.
  const std::u16string done =
      std::u16string(kTitle) +
      u"|ｵｰﾊﾞｰﾚｲﾃﾞｰﾀを削除しました。\n\n正常に削除されたかどうかを確認するために、ﾌﾟﾘﾝﾀﾌｫﾙﾀﾞからﾄﾞﾗｲﾊﾞのﾌﾟﾛﾊﾟﾃｨを表示し"
      u"、「印刷設定」ﾌﾟﾛﾊﾟﾃｨ画面の「拡張処理設定」ﾀﾌﾞ画面にある「ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得」ﾎﾞﾀﾝを押してください。";
  // The boxes are listed in order of appearance: the question comes first, and an outcome follows
  // only when it was answered with OK.
  const Case cases[] = {
      {"cancelled", IDCANCEL, nullptr, false, {confirm}},
      {"the printer refuses", IDOK, u"RtlSetOverlayClearComW", false, {confirm, Box(2414)}},
      {"cleared", IDOK, nullptr, true, {confirm, done}},
  };
  InstallQzlib();
  AllowKeys(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    // Puts the overlay back so that each case starts with one, whatever the case before did to it.
    Set(u"Overlays", u"01", u"Invoice");
    if (c.fail != nullptr) {
      // Only the clearing export fails, so the read that fills the list still works.
      Set(u"Faults", u"Fail", c.fail);
    } else {
      Unset(u"Faults", u"Fail");
    }
    size_t lines = 0;
    OnPage([&](HWND, HWND page) {
      UiClick(GetDlgItem(page, 1180));
      // The answer must be waiting before the click, because the question comes up while the click
      // is being handled.
      qzhost::UiPushMessageBoxAnswer(c.answer);
      UiClick(GetDlgItem(page, 1061));
      lines = Items(page, 1112, true).size();
    });
    EXPECT_EQ(Boxes(), c.boxes);
    // The printer, the page's list and the stored block must agree: all emptied after a successful
    // clear, all still holding the one overlay after a cancel or a refusal.
    EXPECT_EQ(Get(u"Overlays", u"01").empty(), c.cleared);
    EXPECT_EQ(lines, c.cleared ? 0u : 1u);
    EXPECT_EQ(StoredBlock().OverlayNum, c.cleared ? 0 : 1);
  }
}
