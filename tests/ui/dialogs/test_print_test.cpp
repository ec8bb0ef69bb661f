// The test-print dialog: each pattern's description, the bytes the printer
// behind the communication library's stand-in receives for each pattern, and
// each way a test print fails.
#include "comm/qzlib_printer.h"

#include <fstream>

namespace {

using qzhost::UiClick;

// Boxes() gives each message box as its title and its text joined by "|", so these strings check
// both parts at once.
const std::u16string kSent = u"テスト印字|テスト印字を実行しました。";
const std::u16string kNotSent = u"テスト印字|テスト印字を実行できませんでした。";

class TestPrintTest : public QzlibTest {
 protected:
  void SetUp() override {
    QzlibTest::SetUp();
    InstallQzlib();
    InstallPatterns();
  }
  // Opens the dialog, picks a pattern and presses the print button, 1180. The dialog opens with
  // 1189 checked, so that value is sent without a click and goes through the initial selection,
  // while 1192 and 1193 are clicked first.
  void Send(WORD radio) {
    InDialog(1185, [&](HWND dialog) {
      if (radio != 1189) UiClick(GetDlgItem(dialog, radio));
      UiClick(GetDlgItem(dialog, 1180));
    });
  }
};

}  // namespace

TEST_F(TestPrintTest, EachPatternShowsItsLinesAndGoesToThePrinterAsItIs) {
  const struct {
    WORD radio;
    const char* file;
    const char16_t* first;
  } patterns[] = {{1189, "QZTP101.PRN", u"プリンタ内蔵フォントをテスト印字することが"},
                  {1192, "QZTP102.PRN", u"バーコードをテスト印字することができます。"},
                  {1193, "QZTP103.PRN", u"グラフィックをテスト印字することができます。"}};
  std::vector<std::vector<std::u16string>> shown;
  // Both flags start at the value that fails the checks below, so a dialog callback that never ran
  // cannot pass for a correct dialog.
  bool listEnabled = true;
  bool firstChecked = false;
  InDialog(1185, [&](HWND dialog) {
    firstChecked = Checked(dialog, 1189) && !Checked(dialog, 1192) && !Checked(dialog, 1193);
    listEnabled = Enabled(dialog, 1190);
    // The three prints share one open dialog, so the test also shows that a print leaves the
    // dialog usable. The list is read after the radio click and before the print, and its items
    // are kept for checking once the dialog is closed.
    for (const auto& p : patterns) {
      UiClick(GetDlgItem(dialog, p.radio));
      shown.push_back(Items(dialog, 1190, false));
      UiClick(GetDlgItem(dialog, 1180));
    }
  });
  EXPECT_TRUE(firstChecked);
  EXPECT_FALSE(listEnabled);
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(patterns[i].file);
    ASSERT_EQ(shown[i].size(), 8u);
    EXPECT_EQ(shown[i][0], patterns[i].first);
    // The first description takes two lines, the others one, before the label size.
    EXPECT_EQ(shown[i][i == 0 ? 2 : 1], u"ラベルサイズは、「P115 x W115 mm」を使用");
    EXPECT_EQ(shown[i][4], u"  ");
    EXPECT_EQ(shown[i][5], u" ※通常印字用の印字データです。両面印字設定");
    EXPECT_EQ(shown[i][6], u" の場合は、2回「実行」ボタンを押下してください。");
  }
  std::vector<std::vector<BYTE>> prints = Prints();
  ASSERT_EQ(prints.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Without this check a missing pattern could match an empty print and pass.
    EXPECT_FALSE(Pattern(patterns[i].file).empty());
    EXPECT_EQ(prints[i], Pattern(patterns[i].file)) << patterns[i].file;
  }
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kSent, kSent, kSent}));
  std::vector<std::string> log = CallLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "attach"), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "detach"), 3);
  // The log line carries the byte count of the document, so exactly one line is expected for the
  // first pattern's size. Pattern files of equal length would break this count.
  EXPECT_EQ(std::count(log.begin(), log.end(), "document Test Print " + std::to_string(prints[0].size())), 1);
}

TEST_F(TestPrintTest, ALongPatternIsSentCutToTheBuffer) {
  std::vector<char> big(70000);
  // The cast keeps the low byte, so the values step by 7 and wrap: index 36 gives 252 and index 37
  // gives 3. Neighbouring bytes differ, so a shifted copy would not compare equal.
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 7);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the dialog reads it.
  std::ofstream(HostFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZTP102.PRN"), std::ios::binary)
      .write(big.data(), (std::streamsize)big.size());
  Send(1192);
  ASSERT_EQ(Prints().size(), 1u);
  // Of the 70000 bytes the first 65534 arrive and the last 4466 are dropped, yet the user still
  // sees the success box.
  EXPECT_EQ(Prints()[0], std::vector<BYTE>(big.begin(), big.begin() + 65534));
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{kSent});
}

TEST_F(TestPrintTest, EachFailureSaysWhyAndSendsNothing) {
  struct Case {
    const char* what;
    const char16_t* fault;
    const char16_t* value;
    bool removePattern;
    std::vector<std::u16string> boxes;
  };
  const Case cases[] = {
      {"library refuses to load", u"Absent", u"1", false, {u"Test Print|Load Library Error!!", kNotSent}},
      {"export missing", u"Missing", u"RtlWritePrinterExW", false, {u"Test Print|GetProcAddress Error!!", kNotSent}},
      {"the printer does not take it", u"Fail", u"RtlWritePrinterExW", false, {kNotSent}},
      {"no pattern file", nullptr, nullptr, true, {kNotSent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    // State left by the previous case goes before this case's fault is set; in the other order the
    // new fault could be lost.
    std::filesystem::remove(HostFile(kQzlibState));
    if (c.fault != nullptr) Set(u"Faults", c.fault, c.value);
    // The loop does not put the file back, so this case has to stay last: a later one would fail
    // for want of the pattern instead of for its own fault.
    if (c.removePattern)
      std::filesystem::remove(HostFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZTP101.PRN"));
    Send(1189);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_TRUE(Prints().empty());
  }
}
