// The device settings dialog opened from the utility page: the mode chosen
// or read from the printer behind the communication library's stand-in, the
// warnings a changed mode brings, the versions, and each way a read fails.
#include "comm/qzlib_printer.h"

#include "platform/comctl.h"
#include "settings/devmode.h"
#include "settings/printer_data.h"

namespace {

using qzhost::UiClick;

// Drives the preferences sheet with callbacks that click controls by number, then compares what
// they captured with the message boxes, the stored printer block and the returned DEVMODE. A test
// prepares the stored mode or the library's answers first, because the callbacks run only while
// the sheet is open. Texts shown in the dialog are copied into locals inside the callback and
// checked after the sheet has closed. The mode tests look at both places a mode ends up: Mecha in
// the stored block and MoveMode in the DEVMODE.
constexpr const char16_t* kTitle = u"デバイスの設定";
// Expected boxes are written as caption, a bar, then the text, the form Boxes() is compared with.
const std::u16string kReadFailed = std::u16string(kTitle) + u"|ﾌﾟﾘﾝﾀから情報を取得できませんでした。";
const std::u16string kDensityWarning =
    std::u16string(kTitle) +
    u"|解像度が変更されました。設定されたデータが現在の\n解像度で不正な値になる可能性があります。\n"
    u"特に以下のデータについて、現在の解像度で\n正当なデータかどうかを確認してください。\n\t・用紙サイズ\n\t・フォント"
    u"サイズ";
// The trailing newline is part of the expected text; the density warning ends without one.
const std::u16string kModelWarning =
    std::u16string(kTitle) +
    u"|機種が変更されました。設定されたデータが現在の\n機種では不正な値になる可能性があります。\n"
    u"特に以下のデータについて現在の機種で、\n正当なデータかどうかを確認してください。\n\t・動作モード\n";

class DeviceSettingsTest : public QzlibTest {
 protected:
  // Sets the state the dialog starts from, so it has to run before the sheet is opened.
  void StoreMode(int mecha, int density) {
    StoreBlock([&](DriverSettings& s) {
      s.Printer.Mecha = (int16_t)mecha;
      s.Printer.HeadDensity = (int16_t)density;
    });
  }
};

}  // namespace

TEST_F(DeviceSettingsTest, ChoosingTheModeSetsMechaAndMoveMode) {
  const struct {
    int row;
    int16_t mecha, moveMode;
  } cases[] = {{0, kMechaContinuous, kMoveModeContinuous},
               {1, kMechaTearOff, kMoveModeTearOff},
               {2, kMechaCutter, kMoveModeCutter},
               {3, kMechaCutWhilePrinting, kMoveModeCutWhilePrinting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The starting mode differs from the one picked, so a pick that had no effect would fail: row
    // 0 starts from the cutter, the other rows from continuous.
    StoreMode(c.row == 0 ? kMechaCutter : kMechaContinuous, 305);
    std::vector<std::u16string> modes;
    std::u16string density;
    bool densityEnabled = true;
    bool tearOffFree = false;
    DriverDevMode out = {};
    // The first callback works the sheet and the second the dialog its click on 1184 opens.
    // Control 1231 is therefore read after the dialog has been confirmed.
    Steps({[&](HWND sheet) {
             qzhost::UiSheetSelect(sheet, kUtilityPageIndex);
             UiClick(GetDlgItem(qzhost::UiSheetPage(sheet, kUtilityPageIndex), 1184));
             // The extended page follows the mode chosen.
             qzhost::UiSheetSelect(sheet, kExtendedPageIndex);
             tearOffFree = Enabled(qzhost::UiSheetPage(sheet, kExtendedPageIndex), 1231);
             qzhost::UiSheetPress(sheet, PSBTN_OK);
           },
           [&](HWND dialog) {
             modes = Items(dialog, 1035, true);
             density = Text(dialog, 1050);
             densityEnabled = Enabled(dialog, 1050);
             qzhost::UiPick(GetDlgItem(dialog, 1035), c.row);
             UiClick(GetDlgItem(dialog, 1209));
           }});
    EXPECT_EQ(Preferences(&out), IDOK);
    EXPECT_EQ(modes, (std::vector<std::u16string>{u"連続", u"ティアオフ", u"カッタ", u"印字中カット"}));
    EXPECT_EQ(density, u"305dpi( 12本/mm)");
    EXPECT_FALSE(densityEnabled);
    EXPECT_EQ(tearOffFree, c.mecha == kMechaTearOff);
    EXPECT_EQ(StoredBlock().Mecha, c.mecha);
    EXPECT_EQ(out.MoveMode, c.moveMode);
  }
}

TEST_F(DeviceSettingsTest, ReadingTheModeFromThePrinter) {
  InstallQzlib();
  struct Case {
    const char* what;
    int storedMecha, storedDensity;
    const char16_t* reported;
    int16_t mecha, moveMode;
    std::vector<std::u16string> boxes;
  };
  // Warnings follow from comparing stored with read values. A stored density of 203 or 0 against
  // the 305 read brings the density warning, and a changed mode brings the model warning, density
  // first when both apply. The unknown mode 7 leaves the stored mode alone, yet the density is
  // still taken over.
  const Case cases[] = {
      {"cut while printing",
       kMechaCutter,
       305,
       u"3",
       kMechaCutWhilePrinting,
       kMoveModeCutWhilePrinting,
       {kModelWarning}},
      {"the same mode", kMechaTearOff, 305, u"1", kMechaTearOff, kMoveModeTearOff, {}},
      {"an unknown mode", kMechaTearOff, 203, u"7", kMechaTearOff, kMoveModeContinuous, {kDensityWarning}},
      {"both changed", kMechaContinuous, 0, u"2", kMechaCutter, kMoveModeCutter, {kDensityWarning, kModelWarning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the boxes of the previous case, which would otherwise be counted in this one.
    qzhost::UiReset();
    StoreMode(c.storedMecha, c.storedDensity);
    Set(u"Printer", u"Mode", c.reported);
    std::u16string mode;
    DriverDevMode out = {};
    EXPECT_EQ(InDialog(
                  1184,
                  [&](HWND dialog) {
                    UiClick(GetDlgItem(dialog, 1180));
                    mode = Text(dialog, 1035);
                  },
                  PSBTN_OK, &out),
              IDOK);
    EXPECT_EQ(Boxes(), c.boxes);
    PrinterDataBlock block = StoredBlock();
    EXPECT_EQ(block.Mecha, c.mecha);
    EXPECT_EQ(block.HeadDensity, 305);
    // MoveMode changes only with a mode the printer reports.
    if (c.reported != std::u16string(u"7")) {
      EXPECT_EQ(out.MoveMode, c.moveMode);
    }
    const char16_t* names[] = {u"連続", u"ティアオフ", u"カッタ", u"印字中カット"};
    // Mecha serves as the index, which relies on the mode values running from 0 to 3 in the order
    // of the list.
    EXPECT_EQ(mode, names[c.mecha]);
  }
}

TEST_F(DeviceSettingsTest, AFailedModeReadSaysWhyAndChangesNothing) {
  struct Case {
    const char* what;
    bool installed;
    const char16_t* fault;
    const char16_t* value;
    std::vector<std::u16string> boxes;
  };
  // A library that cannot be loaded or lacks the export gives two boxes, the loader's and then the
  // general one; a printer that does not answer gives only the general one. The value is a plain
  // flag for Absent and an export name for Missing and Fail.
  const Case cases[] = {
      {"library absent", false, nullptr, nullptr, {u"DeviceDlgFunc|LoadLibrary Error!", kReadFailed}},
      {"library refuses to load", true, u"Absent", u"1", {u"DeviceDlgFunc|LoadLibrary Error!", kReadFailed}},
      {"export missing", true, u"Missing", u"RtlGetModeComW", {u"DeviceDlgFunc|GetProcAddress Error!", kReadFailed}},
      {"printer does not answer", true, u"Fail", u"RtlGetModeComW", {kReadFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    // Must come before the install and the fault below, so that a case starts with its own faults
    // only.
    std::filesystem::remove(HostFile(kQzlibState));
    if (c.installed) InstallQzlib();
    if (c.fault != nullptr) Set(u"Faults", c.fault, c.value);
    StoreMode(kMechaTearOff, 203);
    // The sheet still ends with IDOK, so a value altered by the failed read would reach the stored
    // block and be caught below.
    EXPECT_EQ(InDialog(1184, [&](HWND dialog) { UiClick(GetDlgItem(dialog, 1180)); }), IDOK);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(StoredBlock().Mecha, kMechaTearOff);
    EXPECT_EQ(StoredBlock().HeadDensity, 203);
  }
}

TEST_F(DeviceSettingsTest, TheVersionsAreShownAsFarAsTheirFieldsGo) {
  InstallQzlib();
  struct Case {
    const char* what;
    const char16_t* firmware;
    const char16_t* font;
    const char16_t* reply;
    const char16_t* fail;
    std::u16string shownFirmware, shownFont;
    std::vector<std::u16string> boxes;
  };
  // Firmware is cut at 16 characters and the font version at 8: the 18 characters ending in GH
  // lose those two, and FONT12345 loses its 5. An unterminated reply shows the whole field with
  // its padding, so FW is followed by 14 spaces and F by 7.
  const Case cases[] = {
      {"short texts", u"FW 1.00", u"F2.1", u"", u"", u"FW 1.00", u"F2.1", {}},
      {"sixteen bytes and more", u"0123456789ABCDEFGH", u"FONT12345", u"", u"", u"0123456789ABCDEF", u"FONT1234", {}},
      {"no terminators", u"FW", u"F", u"unterminated", u"", u"FW              ", u"F       ", {}},
      {"the printer does not answer", u"FW", u"F", u"", u"RtlGetVersionComW", u"", u"", {kReadFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    Set(u"Printer", u"Firmware", c.firmware);
    Set(u"Printer", u"Font", c.font);
    // Both fault entries are rewritten in each case, as the library's state is not removed between
    // them here.
    Set(u"Faults", u"Reply", c.reply);
    Set(u"Faults", u"Fail", c.fail);
    std::u16string firmware, font;
    InDialog(1184, [&](HWND dialog) {
      UiClick(GetDlgItem(dialog, 1181));
      firmware = Text(dialog, 1186);
      // Inside the dialog 1184 is the font version's field; the 1184 given to InDialog is the
      // button on the utility page.
      font = Text(dialog, 1184);
    });
    EXPECT_EQ(firmware, c.shownFirmware);
    EXPECT_EQ(font, c.shownFont);
    EXPECT_EQ(Boxes(), c.boxes);
  }

  // Without the library the button shows nothing at all.
  qzhost::UiReset();
  // The same fault makes the mode button report two boxes, so the two buttons differ on purpose in
  // what is expected here.
  Set(u"Faults", u"Absent", u"1");
  InDialog(1184, [&](HWND dialog) { UiClick(GetDlgItem(dialog, 1181)); });
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DeviceSettingsTest, ShiftAndCtrlWithTheVersionButtonShowTheDriversBuild) {
  InstallQzlib();
  // Shift alone is not enough; the build text appears only in the case with both keys down.
  const struct {
    bool shift, control;
    const char16_t* shown;
  } cases[] = {{false, false, u""}, {true, false, u""}, {true, true, u"Ver8.10.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shift << c.control);
    std::u16string build;
    InDialog(1184, [&](HWND dialog) {
      // The keys have to be down before the click that is to see them, and are released right
      // after it so that they do not carry over into the rest of the sheet or the next case.
      qzhost::UiSetKeyDown(VK_SHIFT, c.shift);
      qzhost::UiSetKeyDown(VK_CONTROL, c.control);
      UiClick(GetDlgItem(dialog, 1181));
      qzhost::UiSetKeyDown(VK_SHIFT, false);
      qzhost::UiSetKeyDown(VK_CONTROL, false);
      build = Text(dialog, 1008);
    });
    EXPECT_EQ(build, c.shown);
  }
}
