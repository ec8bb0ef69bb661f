// Dialog 114 (paper registration) and dialog 121 (reference paper) as a user
// works them from the paper page of a sheet the spooler opens: the entry OK
// stores in each mode, the unit switch, every check with its message and
// filled-in limit, the name rules, and a registered label that a job then
// prints.
#include "ui_fixture.h"

#include "cli.h"
#include "platform/comctl.h"
#include "platform/host_user.h"
#include "platform/user.h"

#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr DWORD kPreferences = DM_PROMPT | DM_COPY | DM_USER_DEFAULT;

std::u16string TextOf(HWND w) {
  WCHAR buffer[512] = {};
  GetWindowTextW(w, buffer, 512);
  return buffer;
}

class PaperDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    UiTest::TearDown();
  }

  // Printing preferences of the printer, on the paper page: select the paper
  // at index (-1: as stored), press the page's button, let dialog() work
  // dialog 114 (and reference() dialog 121), then OK the sheet.
  LONG Register(int button, const std::function<void(HWND)>& dialog, int select = -1, DriverDevMode* in = nullptr,
                HANDLE printer = nullptr, const char16_t* printerName = kUiPrinter) {
    qzhost::UiSetActor([=, this](HWND w) {
      if (GetDlgItem(w, 1115) != nullptr) {
        dialog114_ = w;
        dialog(w);
        return;
      }
      if (GetDlgItem(w, 1113) != nullptr) {
        if (reference_) reference_(w);
        return;
      }
      qzhost::UiSheetSelect(w, 1);
      HWND page = qzhost::UiSheetPage(w, 1);
      if (select >= 0) qzhost::UiPick(GetDlgItem(page, 1005), select);
      qzhost::UiClick(GetDlgItem(page, button));
      qzhost::UiSheetPress(w, PSBTN_OK);
    });
    std::u16string name = printerName;
    out_ = {};
    return DocumentPropertiesW(nullptr, printer != nullptr ? printer : printer_, name.data(), &out_.dm,
                               in != nullptr ? &in->dm : nullptr, kPreferences | (in != nullptr ? DM_MODIFY : 0));
  }

  PrinterDataBlock StoredBlock() {
    std::vector<BYTE> bytes = Stored(u"Private DevMode");
    PrinterDataBlock block = {};
    if (bytes.size() == sizeof block) memcpy(&block, bytes.data(), sizeof block);
    return block;
  }

  std::vector<qzhost::UiEvent> Boxes() {
    std::vector<qzhost::UiEvent> out;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "MessageBox") out.push_back(e);
    }
    return out;
  }

  // A DEVMODE whose Position is 0: the gap and the printable width are typed.
  DriverDevMode ExplicitArea() {
    DriverDevMode in = Defaults().DevMode;
    in.Position = 0;
    return in;
  }

  static void Type(HWND dialog, int id, const std::u16string& text) {
    EXPECT_TRUE(qzhost::UiType(GetDlgItem(dialog, id), text));
  }
  static void Ok(HWND dialog) { qzhost::UiClick(GetDlgItem(dialog, IDOK)); }

  DriverDevMode out_ = {};
  HWND dialog114_ = nullptr;
  std::function<void(HWND)> reference_;
};

}  // namespace

TEST_F(PaperDialogTest, OkStoresTheEntryOfEachMode) {
  PaperEntry inch = Paper(u"Inch label", 4000, 6000, 1);
  inch.UserDef = 1;
  inch.PrintableWidth = 4000;
  inch.PrintableHeight = 5800;
  inch.GapSize = 120;
  inch.EyeMarkSize = 70;
  DriverSettings d = Defaults();
  StorePapers({d.Printer.Papers[0], inch});

  // New, from the defaults: 115.0 x 303.0 mm, printable 104.0 x 300.0.
  ASSERT_EQ(Register(1046,
                     [](HWND w) {
                       Type(w, 1115, u"New");
                       Ok(w);
                     }),
            IDOK);
  PrinterDataBlock b = StoredBlock();
  ASSERT_EQ(b.PaperNum, 3);
  PaperEntry p = b.Papers[2];
  EXPECT_EQ(std::u16string(p.PaperName), u"New");
  EXPECT_EQ(p.LabelWidth, 1150);
  EXPECT_EQ(p.LabelHeight, 3030);
  EXPECT_EQ(p.GapSize, 30);
  EXPECT_EQ(p.EyeMarkSize, 30);
  EXPECT_EQ(p.PrintableWidth, 1040);
  EXPECT_EQ(p.PrintableHeight, 3000);
  EXPECT_EQ(p.PrintableLeft, (1150 - 1040) / 2);  // centred
  EXPECT_EQ(p.PrintableTop, 0);
  EXPECT_EQ(p.PaperKind, 1);
  EXPECT_EQ(p.Thickness, 4);
  EXPECT_EQ(p.Unit, 0);
  EXPECT_EQ(p.UserDef, 1);

  // New with reference data: a copy of the selected paper, in its unit,
  // with the darkness the user picked.
  StorePapers({d.Printer.Papers[0], inch});
  qzhost::UiSetActor(nullptr);
  qzhost::UiSetActor([&](HWND w) {
    if (GetDlgItem(w, 1115) != nullptr) {
      EXPECT_EQ(TextOf(GetDlgItem(w, 1115)), u"");
      EXPECT_EQ(TextOf(GetDlgItem(w, 1053)), u"4.000");
      EXPECT_EQ(IsDlgButtonChecked(w, 1058), (UINT)BST_CHECKED);
      Type(w, 1115, u"Copy");
      qzhost::UiPick(GetDlgItem(w, 1116), 6);  // the printer's own density
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1222)));
      qzhost::UiPick(GetDlgItem(w, 1223), 0);
      Ok(w);
      return;
    }
    qzhost::UiSheetSelect(w, 1);
    HWND page = qzhost::UiSheetPage(w, 1);
    qzhost::UiPick(GetDlgItem(page, 1005), 1);
    qzhost::UiClick(GetDlgItem(page, 1177));
    qzhost::UiClick(GetDlgItem(page, 1046));
    qzhost::UiSheetPress(w, PSBTN_OK);
  });
  std::u16string name = kUiPrinter;
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), &out_.dm, nullptr, kPreferences), IDOK);
  b = StoredBlock();
  ASSERT_EQ(b.PaperNum, 3);
  p = b.Papers[2];
  EXPECT_EQ(std::u16string(p.PaperName), u"Copy");
  EXPECT_EQ(p.Unit, 1);
  EXPECT_EQ(p.LabelWidth, 4000);
  EXPECT_EQ(p.EyeMarkSize, 70);
  EXPECT_EQ(p.PaperKind, 255);
  EXPECT_EQ(p.Thickness2, 1);
  EXPECT_EQ(p.UserDef, 1);

  // Edit: the paper keeps its place, its eye mark and that it is fixed.
  StorePapers({d.Printer.Papers[0], inch});
  ASSERT_EQ(Register(
                1049,
                [](HWND w) {
                  EXPECT_EQ(TextOf(w), u"用紙編集");
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 3)));
                  Type(w, 1115, u"標準ラベル 108 x 178 mm");  // its own name is no clash
                  Type(w, 1053, u"100.0");
                  Ok(w);
                },
                0),
            IDOK);
  b = StoredBlock();
  ASSERT_EQ(b.PaperNum, 2);
  EXPECT_EQ(b.Papers[0].LabelWidth, 1000);
  EXPECT_EQ(b.Papers[0].PrintableWidth, 1000);
  EXPECT_EQ(b.Papers[0].UserDef, 0);
  EXPECT_EQ(b.Papers[0].EyeMarkSize, d.Printer.Papers[0].EyeMarkSize);

  // Free size: the name is fixed, the entry goes into the DEVMODE.
  ASSERT_EQ(Register(1051,
                     [](HWND w) {
                       EXPECT_EQ(TextOf(w), u"フリーサイズ用紙編集");
                       EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1115)));
                       EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, 3)));
                       Type(w, 1080, u"200.0");
                       Ok(w);
                     }),
            IDOK);
  EXPECT_EQ(std::u16string(out_.FreePaper.PaperName), u"フリーサイズ");
  EXPECT_EQ(out_.FreePaper.LabelHeight, 2000);
  EXPECT_EQ(StoredBlock().PaperNum, 2);
}

TEST_F(PaperDialogTest, SwitchingToInchConvertsTheFieldsAndTheLimits) {
  ASSERT_EQ(Register(1046,
                     [](HWND w) {
                       qzhost::UiClick(GetDlgItem(w, 1058));
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1053)), u"4.528");
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1080)), u"11.929");
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1070)), u"4.094");
                       // The help line quotes the range in inches.
                       qzhost::UiFocus(GetDlgItem(w, 1053));
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1167)),
                                 u"用紙幅ｻｲｽﾞを設定します。（指定範囲2.087inchから5.276inchです。）");
                       Type(w, 1115, u"Inch");
                       Type(w, 1053, u"2.000");
                       Ok(w);
                       // Too narrow: the limit in inches, the focus back on the field.
                       EXPECT_EQ(GetFocus(), GetDlgItem(w, 1053));
                       Type(w, 1053, u"3.000");
                       qzhost::UiClick(GetDlgItem(w, 1057));
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1053)), u"76.2");
                       qzhost::UiClick(GetDlgItem(w, 1058));
                       Ok(w);
                     }),
            IDOK);
  std::vector<qzhost::UiEvent> boxes = Boxes();
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"ラベルサイズの幅は、 2.087 inch 以上にして下さい。");
  EXPECT_EQ(boxes[0].caption, u"用紙登録");
  EXPECT_EQ(boxes[0].type, (DWORD)MB_ICONEXCLAMATION);
  PrinterDataBlock b = StoredBlock();
  ASSERT_EQ(b.PaperNum, 2);
  EXPECT_EQ(b.Papers[1].Unit, 1);
  EXPECT_EQ(b.Papers[1].LabelWidth, 3000);
}

TEST_F(PaperDialogTest, EachCheckNamesItsLimitAndKeepsTheDialogOpen) {
  struct Case {
    int field;
    const char16_t* typed;
    const char16_t* message;
  };
  const Case cases[] = {
      {1053, u"50.0", u"ラベルサイズの幅は、 53.0 ㎜ 以上にして下さい。"},
      {1053, u"135.0", u"ラベルサイズの幅は、 134.0 ㎜ 以下にして下さい。"},
      {1080, u"30.0", u"ラベルサイズの長さは、 33.0 ㎜ 以上にして下さい。"},
      {1080, u"431.0", u"ラベルサイズの長さは、 430.0 ㎜ 以下にして下さい。"},
      {1054, u"9.0", u"ギャップのサイズは、 8.0 ㎜ 以下にして下さい。"},
      {1070, u"40.0", u"印字可能領域\nラベル幅の値が正しくありません。"},
      {1070, u"104.1", u"印字可能領域\nラベル幅の値が正しくありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    qzhost::UiReset();
    DriverDevMode in = ExplicitArea();
    bool stillOpen = false;
    Register(
        1046,
        [&](HWND w) {
          Type(w, 1115, u"Checked");
          Type(w, c.field, c.typed);
          Ok(w);
          stillOpen = IsWindowVisible(w) != FALSE;
          EXPECT_EQ(GetFocus(), GetDlgItem(w, c.field));
          qzhost::UiClick(GetDlgItem(w, IDCANCEL));
        },
        -1, &in);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, c.message);
    EXPECT_EQ(StoredBlock().PaperNum, 1);
  }
  // The printable area wider than the label: the built-in text.
  qzhost::UiReset();
  DriverDevMode in = ExplicitArea();
  Register(
      1046,
      [&](HWND w) {
        Type(w, 1115, u"Wide");
        Type(w, 1053, u"60.0");
        Type(w, 1070, u"100.0");
        qzhost::UiClick(GetDlgItem(w, 1060));
        qzhost::UiClick(GetDlgItem(w, IDCANCEL));
      },
      -1, &in);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(
      Boxes()[0].text,
      u"用紙幅の設定が間違っています。\n《印字可能領域のラベル左端と幅を加算した値がラベル幅より\n大きいです。》");
  // With an explicit area the printable length is the label less the gap.
  qzhost::UiReset();
  ASSERT_EQ(Register(
                1046,
                [&](HWND w) {
                  Type(w, 1115, u"Gap");
                  Type(w, 1080, u"100.0");
                  Type(w, 1054, u"3.0");
                  Ok(w);
                },
                -1, &in),
            IDOK);
  EXPECT_EQ(StoredBlock().Papers[1].PrintableHeight, 970);
}

TEST_F(PaperDialogTest, NamesAreRefusedWholeNeverCut) {
  DriverSettings d = Defaults();
  PaperEntry other = Paper(u"Other", 1000, 1000);
  other.UserDef = 1;
  StorePapers({d.Printer.Papers[0], other});
  const std::u16string kanji40(40, u'漢');
  struct Case {
    std::u16string name;
    bool typed;  // typed (the field's limit applies) or set by a program
    const char16_t* message;
  };
  const Case cases[] = {
      {u"", true, u"用紙名を入力してください。"},
      {u"　　", true, u"用紙名を入力してください。"},
      {u"フリーサイズ", true, u"既に同一の用紙名が登録されています。\n別の用紙名に変更して下さい。"},
      {u"Other", true, u"既に同一の用紙名が登録されています。\n別の用紙名に変更して下さい。"},
      {kanji40, true, u"文字数が多すぎます。"},                    // 80 bytes
      {std::u16string(32, u'漢'), true, u"文字数が多すぎます。"},  // 64 bytes
      {std::u16string(70, u'a'), false, u"文字数が多すぎます。"},  // never read as its first 63
      {u"Price ¥100", true, u"不正な文字が使用されています。"},    // 932 has it only by best fit
      {u"Box \U0001F4E6", true, u"不正な文字が使用されています。"},
      {std::u16string(31, u'漢') + u"a", true, nullptr},  // 63 bytes
      {u"What?", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    qzhost::UiReset();
    StorePapers({d.Printer.Papers[0], other});
    bool ended = false;
    Register(1046, [&](HWND w) {
      if (c.typed) {
        qzhost::UiType(GetDlgItem(w, 1115), c.name);
      } else {
        SetWindowTextW(GetDlgItem(w, 1115), c.name.c_str());
      }
      Ok(w);
      ended = !IsWindowVisible(w);
    });
    if (c.message == nullptr) {
      EXPECT_TRUE(ended);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(std::u16string(StoredBlock().Papers[2].PaperName), c.name);
    } else {
      EXPECT_FALSE(ended);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, c.message);
      EXPECT_EQ(StoredBlock().PaperNum, 2);
    }
  }
}

TEST_F(PaperDialogTest, AReferencePaperInInchesBringsItsUnitAndLimits) {
  DriverSettings d = Defaults();
  PaperEntry inch = Paper(u"Inch label", 2500, 6000, 1);
  inch.UserDef = 1;
  inch.PrintableWidth = 2500;
  inch.PrintableHeight = 5800;
  StorePapers({d.Printer.Papers[0], inch});
  reference_ = [](HWND w) {
    EXPECT_EQ(TextOf(w), u"参照用紙選択　");
    qzhost::UiPick(GetDlgItem(w, 1113), 1);
    qzhost::UiClick(GetDlgItem(w, IDOK));
  };
  ASSERT_EQ(Register(1051,
                     [](HWND w) {
                       qzhost::UiClick(GetDlgItem(w, 3));
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1053)), u"2.500");
                       EXPECT_EQ(IsDlgButtonChecked(w, 1058), (UINT)BST_CHECKED);
                       // The name stays the free-size paper's.
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1115)), u"フリーサイズ");
                       // An arrow press shows the new value at the next paint.
                       qzhost::UiSpin(GetDlgItem(w, 1102), 1);
                       EXPECT_EQ(TextOf(GetDlgItem(w, 1053)), u"2.501");
                       Type(w, 1053, u"2.500");
                       Type(w, 1080, u"1.000");
                       Ok(w);
                       Type(w, 1080, u"6.000");
                       Ok(w);
                     }),
            IDOK);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"ラベルサイズの長さは、 1.299 inch 以上にして下さい。");
  EXPECT_EQ(out_.FreePaper.Unit, 1);
  EXPECT_EQ(out_.FreePaper.LabelWidth, 2500);
  EXPECT_EQ(std::u16string(out_.FreePaper.PaperName), u"フリーサイズ");

  // Cancelled, the reference dialog changes nothing.
  qzhost::UiReset();
  reference_ = [](HWND w) { qzhost::UiClick(GetDlgItem(w, IDCANCEL)); };
  Register(1051, [](HWND w) {
    std::u16string before = TextOf(GetDlgItem(w, 1053));
    qzhost::UiClick(GetDlgItem(w, 3));
    EXPECT_EQ(TextOf(GetDlgItem(w, 1053)), before);
    qzhost::UiClick(GetDlgItem(w, IDCANCEL));
  });
}

// The README's example: a 100 x 150 mm label with a 3 mm gap registered in
// printing preferences, chosen as the printer's paper, then the shipping
// label printed on it.
TEST_F(PaperDialogTest, ARegisteredLabelIsTheSizeTheNextJobStartsWith) {
  const char16_t* kPrinter = u"KOVA QZ907R";
  ASSERT_TRUE(AddPackagePrinter(kPrinter, kPackageDriver.Name, u"USB001"));
  HANDLE printer = Open(kPrinter, PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  qzhost::UiSetActor([](HWND w) {
    if (GetDlgItem(w, 1115) != nullptr) {
      Type(w, 1115, u"Parcel 100 x 150 mm");
      Type(w, 1053, u"100.0");
      Type(w, 1080, u"150.0");
      EXPECT_EQ(TextOf(GetDlgItem(w, 1054)), u"3.0");
      Ok(w);
      return;
    }
    qzhost::UiSheetSelect(w, 1);
    HWND page = qzhost::UiSheetPage(w, 1);
    qzhost::UiClick(GetDlgItem(page, 1046));
    qzhost::UiPick(GetDlgItem(page, 1005), 1);
    qzhost::UiSheetPress(w, PSBTN_OK);
  });
  std::u16string name = kPrinter;
  DriverDevMode chosen = {};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), &chosen.dm, nullptr, kPreferences), IDOK);
  EXPECT_EQ(chosen.PaperID, kFirstPaperId + 1);
  // The printers folder keeps the preferences as the printer's DEVMODE.
  PRINTER_INFO_8W info = {&chosen.dm};
  ASSERT_TRUE(SetPrinterW(printer, 8, (LPBYTE)&info, 0));

  std::ostringstream out, err;
  ASSERT_EQ(qzjob::QzjobMain({QZ_EXAMPLES_DIR "/shipping-label.job", "--dump", "--root", root()}, out, err), 0)
      << err.str();
  // 150.0 mm and 100.0 mm at 305 dpi.
  EXPECT_NE(out.str().find("A1    label size length=1801 width=1201"), std::string::npos) << out.str().substr(0, 600);
}
