// The decoration-font dialog opened from the created-font page: the record a
// new font gets, each size class, the unit conversions, the enabling rules,
// the name checks, the range messages and the preview's drawing calls.
#include "font_fixture.h"

#include "platform/registry.h"
#include "ui/dialogs/decoration_font.h"
#include "ui/fields/units.h"

namespace {

// Control ids of the decoration-font dialog, through which the scripts type, pick and read.
constexpr int kName = 1144, kResident = 1135, kSize = 1139, kExpandX = 1157, kExpandY = 1159, kWidth = 1107;
constexpr int kHeight = 1109, kUnitInch = 1142, kUnitDot = 1143, kPreview = 1180, kProportional = 1137;
constexpr int kBoldOn = 1017, kSmoothingOn = 1015, kDecorateOff = 1003, kSerialOn = 1147, kSerialOff = 1148;
constexpr int kPrintNum = 1149;
// Positions in the resident-font list, not control ids. They have to follow that list if its order
// changes.
constexpr int kKanjiRow = 7, kOutlineRow = 9;

// Drives the dialog by scripts. A script notes what it sees in the test's locals, and the stored
// fonts are checked after Run returns.
class DecorationFontTest : public FontSheetTest {
 protected:
  // Opens the dialog with "新規登録" (or "変更" for the selected font), runs
  // the script in it and leaves the sheet with OK.
  void Run(std::function<void(HWND dialog)> script, int button = 1133) {
    // Queued before the click, because the click opens the dialog that takes it.
    ThenDialog(std::move(script));
    OnPage(kCreateFontPageIndex, [&](HWND page) { UiClick(Item(page, button)); });
  }
  // For tests that expect a single stored font. A wrong count is reported without stopping the
  // test, and an empty list gives a zeroed record instead of an access past the end.
  FontRecord Only() {
    std::vector<FontRecord> fonts = StoredFonts();
    EXPECT_EQ(fonts.size(), 1u);
    return fonts.empty() ? FontRecord{} : fonts[0];
  }
};

}  // namespace

TEST_F(DecorationFontTest, ANewFontStartsAsX20InDotsWithoutSerialNumbering) {
  std::u16string title;
  Run([&](HWND dialog) {
    WCHAR buffer[64] = {};
    GetWindowTextW(dialog, buffer, 64);
    title = buffer;
    // Only the name is entered, so the other values checked below are the dialog's defaults.
    UiType(Item(dialog, kName), u"Label");
    UiClick(Item(dialog, IDOK));
  });
  EXPECT_EQ(title, u"装飾フォントの登録");
  FontRecord r = Only();
  EXPECT_EQ(std::u16string(r.RecordName), u"Label");
  EXPECT_EQ(std::u16string(r.Deco.DecoFontName), u"Label");
  EXPECT_EQ(std::u16string(r.Deco.ResiFontName), u"X20");
  EXPECT_EQ(r.Kind, kFontKindDecoration);
  EXPECT_EQ(r.Deco.Decorate, 1);
  EXPECT_EQ(r.Deco.Size, 1);
  // The smallest X20 cell, 5 by 9 dots, at expansion 1 by 1.
  EXPECT_EQ(r.Deco.SizeX, 5);
  EXPECT_EQ(r.Deco.SizeY, 9);
  EXPECT_EQ(r.Deco.ExpandX, 1);
  EXPECT_EQ(r.Deco.ExpandY, 1);
  // 2 stands for dots; the unit test below gets the same value after choosing the dot button.
  EXPECT_EQ(r.Deco.Unit, 2);
  EXPECT_EQ(r.Deco.Range, 0);
  EXPECT_EQ(r.Deco.PrintNum, 1);
  EXPECT_EQ(r.Deco.Pitch, 1);
}

TEST_F(DecorationFontTest, EachKanjiSizeClassGivesItsFlagAndCellAndIsChosenAgain) {
  // flag is what Deco.Size stores for the chosen row. The flags are single bits but do not rise
  // with the row: 22*22 gives 512 and 24*24 gives 256, so a flag cannot be worked out from the row
  // number.
  struct Case {
    int sizeClass;
    int16_t flag, width, height;
  };
  const Case cases[] = {{0, 128, 16, 16}, {1, 512, 22, 22}, {2, 256, 24, 24}, {3, 8192, 32, 32}, {4, 16384, 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeClass);
    qzhost::UiReset();
    // Emptied for each case, as Only expects exactly one font.
    StoreFonts({});
    std::vector<std::u16string> sizes;
    Run([&](HWND dialog) {
      UiPick(Item(dialog, kResident), kKanjiRow);
      // The texts are read before a choice is made and serve again below, when the font is
      // reopened.
      for (int i = 0; i < 5; ++i) {
        WCHAR text[16] = {};
        SendDlgItemMessageW(dialog, kSize, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        sizes.push_back(text);
      }
      UiPick(Item(dialog, kSize), c.sizeClass);
      UiType(Item(dialog, kExpandX), u"2");
      UiType(Item(dialog, kExpandY), u"3");
      UiType(Item(dialog, kName), u"Kanji");
      UiClick(Item(dialog, IDOK));
    });
    EXPECT_EQ(sizes, (std::vector<std::u16string>{u"16*16", u"22*22", u"24*24", u"32*32", u"40*40"}));
    FontRecord r = Only();
    EXPECT_EQ(std::u16string(r.Deco.ResiFontName), u"漢字(横書)");
    EXPECT_EQ(r.Deco.Size, c.flag);
    // The stored size is the cell times the expansion: a 22*22 cell with 2 and 3 gives 44 by 66.
    EXPECT_EQ(r.Deco.SizeX, 2 * c.width);
    EXPECT_EQ(r.Deco.SizeY, 3 * c.height);
    // Changing the font shows the same size again.
    std::u16string shown;
    // 1047 is the page's button for changing a font. The dialog now has to find the row from the
    // stored flag, the reverse of the step above.
    Run(
        [&](HWND dialog) {
          shown = ComboText(dialog, kSize);
          UiClick(Item(dialog, IDCANCEL));
        },
        1047);
    EXPECT_EQ(shown, sizes[(size_t)c.sizeClass]);
  }
}

TEST_F(DecorationFontTest, UnitsConvertThroughTenthsOfAMillimetre) {
  struct Case {
    int16_t value;
    int from, to;
    int16_t expected;
  };
  // At 305 dots per inch, 305 dots, 254 tenths of a millimetre and 1000 thousandths are all one
  // inch. Small values show the detour: 3 dots are 2.498 tenths, kept as 2, which are 7.87
  // thousandths, rounded to 8; a direct conversion would give about 9.8. Back again, 8 thousandths
  // become 2 tenths and then 2.4 dots, so 2. A round trip can therefore lose a dot.
  const Case cases[] = {
      {305, kUnitDots, kUnitThousandthInch, 1000},
      {1000, kUnitThousandthInch, kUnitDots, 305},
      {3, kUnitDots, kUnitThousandthInch, 8},
      {8, kUnitThousandthInch, kUnitDots, 2},
      {305, kUnitDots, kUnitTenthMm, 254},
      {254, kUnitTenthMm, kUnitDots, 305},
      {254, kUnitTenthMm, kUnitThousandthInch, 1000},
      {1000, kUnitThousandthInch, kUnitTenthMm, 254},
  };
  for (const Case& c : cases) {
    FontRecord r = {};
    r.Deco.SizeX = r.Deco.SizeY = c.value;
    // The last argument is the resolution in dots per inch.
    ConvertDecorationFontUnit(&r, c.from, c.to, 305);
    EXPECT_EQ(r.Deco.SizeX, c.expected) << c.value << " from " << c.from << " to " << c.to;
  }
  // The same through the dialog: the outline font at 305 dots wide.
  std::vector<std::u16string> shown;
  Run([&](HWND dialog) {
    UiPick(Item(dialog, kResident), kOutlineRow);
    UiType(Item(dialog, kWidth), u"305");
    // Takes the focus off the width field, as a user leaving it would, before the unit changes.
    UiFocus(Item(dialog, kHeight));
    UiClick(Item(dialog, kUnitInch));
    shown.push_back(Text(dialog, kWidth));
    UiClick(Item(dialog, kUnitDot));
    shown.push_back(Text(dialog, kWidth));
    UiType(Item(dialog, kName), u"Outline");
    UiClick(Item(dialog, IDOK));
  });
  // Inches are shown with three decimals, matching the thousandths they convert to. A whole inch
  // survives the trip through both units unchanged.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"1.000", u"305"}));
  FontRecord r = Only();
  EXPECT_EQ(r.Deco.SizeX, 305);
  EXPECT_EQ(r.Deco.Unit, 2);
}

TEST_F(DecorationFontTest, BoldAndSmoothingFollowTheExpansionsAndDecorationOrSerialStaysOn) {
  std::vector<bool> bold, smoothing;
  // Each flag starts as the opposite of what is expected, so a script that never ran would fail
  // the test.
  bool decorateOffAtFirst = true, decorateOffWithSerial = false, serialOffWithoutDecoration = true;
  Run([&](HWND dialog) {
    UiPick(Item(dialog, kResident), kKanjiRow);
    // Both expansions get the same value, chosen on either side of a limit: 2 and 3 for smoothing,
    // 5 and 6 for bold.
    for (const char16_t* e : {u"2", u"3", u"5", u"6"}) {
      UiType(Item(dialog, kExpandX), e);
      UiType(Item(dialog, kExpandY), e);
      bold.push_back(Enabled(dialog, kBoldOn));
      smoothing.push_back(Enabled(dialog, kSmoothingOn));
    }
    // Serial numbering is still off here, so decoration is the only function in use and cannot be
    // switched off.
    decorateOffAtFirst = Enabled(dialog, kDecorateOff);
    UiClick(Item(dialog, kSerialOn));
    decorateOffWithSerial = Enabled(dialog, kDecorateOff);
    // Possible now that serial numbering is on. It turns the rule round: serial numbering is the
    // one left and its off button is disabled.
    UiClick(Item(dialog, kDecorateOff));
    serialOffWithoutDecoration = Enabled(dialog, kSerialOff);
    UiClick(Item(dialog, IDCANCEL));
  });
  // Bold is offered up to expansion 5, smoothing from 3 on.
  EXPECT_EQ(bold, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(smoothing, (std::vector<bool>{false, true, true, true}));
  EXPECT_FALSE(decorateOffAtFirst);
  EXPECT_TRUE(decorateOffWithSerial);
  EXPECT_FALSE(serialOffWithoutDecoration);
  EXPECT_TRUE(StoredFonts().empty());
}

TEST_F(DecorationFontTest, NamesAreCheckedInOrder) {
  // An installed TrueType font, as the installer registers it.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // An array and not a pointer, so that sizeof gives the size in bytes with the terminator, as
  // REG_SZ data needs.
  const char16_t file[] = u"CGTIMES.TTF";
  // The registered value name ends in "(TrueType)", while the case below enters the bare name CG
  // Times and must still be refused.
  RegSetValueExW(key, u"CG Times (TrueType)", 0, REG_SZ, (const BYTE*)file, sizeof file);
  RegCloseKey(key);
  // One font of each kind, because a name taken in either list is refused.
  StoreFonts({Decoration(u"Taken"), Barcode(u"Barcode taken")});
  struct Case {
    const char16_t* name;
    const char16_t* message;  // empty: accepted
  };
  // Spaces alone, full-width ones too, count as no name. The comparison with stored names heeds
  // case, so "taken" passes beside "Taken". The last entry has 15 characters and is accepted,
  // while the same text with a sixteenth is too long.
  const Case cases[] = {
      {u"　 ", u"登録フォント名を入力して下さい。"},
      {u"KOVA X22", u"このフォント名は、使用できません\n。別のフォント名を入力して下さい。"},
      {u"KOVA ｱｳﾄﾗｲﾝ", u"このフォント名は、使用できません\n。別のフォント名を入力して下さい。"},
      {u"CG Times", u"このフォント名は、使用できません\n。別のフォント名を入力して下さい。"},
      {u"Arial", u"このフォント名は、使用できません\n。別のフォント名を入力して下さい。"},
      {u"Taken", u"既に同一のフォント名が登録されています。\n別のフォント名に変更して下さい。"},
      {u"Barcode taken", u"既に同一のフォント名が登録されています。\n別のフォント名に変更して下さい。"},
      {u"Caf\u00e9", u"不正な文字が使用されています。"},
      {u"あいうえおかきくけこさしすせそた", u"文字数が多すぎます。"},
      {u"taken", u""},
      {u"あいうえおかきくけこさしすせそ", u""},
  };
  for (const Case& c : cases) {
    // The pointer difference is the index of the case.
    SCOPED_TRACE(&c - cases);
    qzhost::UiReset();
    bool stayed = false;
    Run([&](HWND dialog) {
      UiType(Item(dialog, kName), c.name);
      UiClick(Item(dialog, IDOK));
      stayed = IsWindowVisible(dialog) != FALSE;
      // An accepted name has already closed the dialog, so only a refused one needs Cancel.
      if (stayed) UiClick(Item(dialog, IDCANCEL));
    });
    std::u16string message = c.message;
    EXPECT_EQ(stayed, !message.empty());
    // Exactly one box for a refused name, none for an accepted one.
    EXPECT_EQ(Boxes(), message.empty() ? std::vector<std::u16string>{}
                                       : std::vector<std::u16string>{u"装飾フォントの登録|" + message});
    // An accepted name added a font, so the two starting fonts are put back for the next case.
    StoreFonts({Decoration(u"Taken"), Barcode(u"Barcode taken")});
  }
}

TEST_F(DecorationFontTest, OutOfRangeValuesAreNamedAndKeepTheDialog) {
  struct Case {
    int row;
    int field;
    const char16_t* value;
    const char16_t* message;
  };
  // Each value lies one step outside its limit: 26 below 27, 1000 above 999, 0 below 1 and -10000
  // below -9999. The message names the field group, the field and the limit.
  const Case cases[] = {
      {kOutlineRow, kWidth, u"26", u"ﾌｫﾝﾄｻｲｽﾞ\n幅は 27 dot 以上にして下さい。"},
      {kOutlineRow, kHeight, u"1000", u"ﾌｫﾝﾄｻｲｽﾞ\n高さは 999 dot 以下にして下さい。"},
      {0, kPrintNum, u"0", u"連番設定\n同一発行枚数は 1 枚以上にして下さい。"},
      {0, 1151, u"-10000", u"連番設定\n増減値は -9999 以上にして下さい。"},
      {0, 1153, u"0", u"連番設定\n連番有効桁数は 1 枚以上にして下さい。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    qzhost::UiReset();
    bool stayed = false;
    Run([&](HWND dialog) {
      UiType(Item(dialog, kName), u"Sized");
      UiPick(Item(dialog, kResident), c.row);
      // For an edit control a limit of 0 means the largest possible length, not an empty field.
      SendDlgItemMessageW(dialog, c.field, EM_LIMITTEXT, 0, 0);
      // Sets the text in one go instead of typing it like the name.
      SetDlgItemTextW(dialog, c.field, c.value);
      UiClick(Item(dialog, IDOK));
      stayed = IsWindowVisible(dialog) != FALSE;
      UiClick(Item(dialog, IDCANCEL));
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"装飾フォントの登録|" + std::u16string(c.message)});
    // A refused value followed by Cancel must leave no font behind.
    EXPECT_TRUE(StoredFonts().empty());
  }
}

TEST_F(DecorationFontTest, ThePreviewDrawsIAndJInYellowOnNearBlack) {
  std::vector<qzhost::UiTextCall> fixed, proportional;
  // Picks the two sample letters out of the log, in drawing order, and leaves out other text that
  // was drawn. The result is a copy, so later painting does not alter it.
  auto calls = [] {
    std::vector<qzhost::UiTextCall> out;
    for (const qzhost::UiTextCall& call : qzhost::UiTextCalls()) {
      if (call.text == u"i" || call.text == u"j") out.push_back(call);
    }
    return out;
  };
  Run([&](HWND dialog) {
    UiPick(Item(dialog, kResident), 2);  // X22, 24 x 24 dots
    InvalidateRect(Item(dialog, kPreview), nullptr, TRUE);
    UiFocus(Item(dialog, kName));
    fixed = calls();
    UiClick(Item(dialog, kProportional));
    UiFocus(Item(dialog, kName));
    proportional = calls();
    UiClick(Item(dialog, IDCANCEL));
  });
  // Stops the test when fewer than two calls were logged, since size() - 2 is unsigned and would
  // wrap round to a huge index.
  ASSERT_GE(fixed.size(), 2u);
  // The log can hold earlier paintings as well, so the last two entries are taken: i and then j of
  // the latest one.
  const qzhost::UiTextCall& i = fixed[fixed.size() - 2];
  const qzhost::UiTextCall& j = fixed.back();
  EXPECT_EQ(i.text, u"i");
  EXPECT_EQ(i.face, u"ＭＳ ゴシック");
  EXPECT_EQ(i.height, 24);
  // The i is drawn opaque, which fills the background along with it. The j follows without
  // ETO_OPAQUE and in transparent mode, so it does not wipe out the i where their areas overlap.
  EXPECT_EQ(i.options, (UINT)(ETO_OPAQUE | ETO_CLIPPED));
  EXPECT_EQ(i.textColor, RGB(255, 255, 0));
  EXPECT_EQ(i.backColor, RGB(20, 20, 20));
  EXPECT_EQ(j.text, u"j");
  EXPECT_EQ(j.options, (UINT)ETO_CLIPPED);
  EXPECT_EQ(j.backMode, TRANSPARENT);
  ASSERT_GE(proportional.size(), 2u);
  // Distance between the two starting points. Both letters are narrow, so proportional spacing has
  // to bring them closer together than the fixed cell width does.
  int fixedGap = j.x - i.x;
  int proportionalGap = proportional.back().x - proportional[proportional.size() - 2].x;
  EXPECT_LT(proportionalGap, fixedGap);
}

TEST_F(DecorationFontTest, AnUnknownResidentFontShowsTheFirstRow) {
  // A stored resident-font name that matches no row of the list.
  StoreFonts({Decoration(u"Stray", u"NoSuchFont")});
  std::u16string resident;
  Run(
      [&](HWND dialog) {
        resident = ComboText(dialog, kResident);
        UiClick(Item(dialog, IDOK));
      },
      1047);
  EXPECT_EQ(resident, u"X20");
  // OK saves the row shown, so confirming without a change replaces the unknown name.
  EXPECT_EQ(std::u16string(Only().Deco.ResiFontName), u"X20");
}

TEST_F(DecorationFontTest, TheOutlineFontsSizeChoiceKeepsItsSmallestCell) {
  Run([&](HWND dialog) {
    UiPick(Item(dialog, kResident), kOutlineRow);
    UiPick(Item(dialog, kSize), 0);
    UiType(Item(dialog, kName), u"Outline");
    UiClick(Item(dialog, IDOK));
  });
  FontRecord r = Only();
  EXPECT_EQ(r.Deco.Size, 1024);
  // 27 is also the least width the range check accepts for this font, so the size choice alone
  // gives a font that can be stored.
  EXPECT_EQ(r.Deco.SizeX, 27);
  EXPECT_EQ(r.Deco.SizeY, 50);
}
