// The created-font page through printing preferences: what Apply stores, the
// lists and their buttons after each change, the 70-font limit and what it
// leaves out, the delete question, and the modes that only show the lists.
#include "font_fixture.h"

#include "ui/pages/create_font.h"

namespace {

// Stores a set of fonts as printer data, opens the page through OnPage, acts on it as a user would
// and compares the stored records afterwards. The script given to OnPage runs while the sheet is
// open, and OK is pressed after it, so what a test reads with StoredFonts is the outcome of the
// whole visit. Answers to message boxes and scripts for further dialogs must be queued before
// OnPage, because they are used up inside it. The constants are the control ids of the page.
constexpr int kDecorationList = 1131, kNewDecoration = 1133, kChangeDecoration = 1047, kDeleteDecoration = 1048;
constexpr int kDecorationReference = 1179, kBarcodeList = 1132, kNewBarcode = 1049, kChangeBarcode = 1050;
constexpr int kDeleteBarcode = 1051, kBarcodeReference = 1178, kLimitText = 1186;

std::u16string Numbered(const char16_t* prefix, int i) {
  std::u16string s = prefix;
  std::string n = std::to_string(i);
  s.append(n.begin(), n.end());
  return s;
}

// Decoration fonts come first, which is also the order the page stores, so the same call builds
// both the input and the expected result.
std::vector<FontRecord> Fonts(int decorations, int barcodes) {
  std::vector<FontRecord> fonts;
  for (int i = 0; i < decorations; ++i) fonts.push_back(FontSheetTest::Decoration(Numbered(u"Deco", i).c_str()));
  for (int i = 0; i < barcodes; ++i) fonts.push_back(FontSheetTest::Barcode(Numbered(u"Bar", i).c_str()));
  return fonts;
}

std::u16string Name(const FontRecord& r) { return r.RecordName; }

class CreateFontPageTest : public FontSheetTest {};

}  // namespace

TEST_F(CreateFontPageTest, ApplyStoresTheListsDecorationFontsFirst) {
  struct Case {
    const char* what;
    int decorations, barcodes;
  };
  for (const Case& c : {Case{"no fonts", 0, 0}, Case{"three fonts", 2, 1}, Case{"a full list", 69, 1}}) {
    SCOPED_TRACE(c.what);
    // Stored barcode first: the page keeps each kind in its own list.
    std::vector<FontRecord> stored = Fonts(c.decorations, c.barcodes);
    // The rotation brings the barcode fonts to the front: Deco0, Deco1, Bar0 becomes Bar0, Deco0,
    // Deco1. Finding the decoration fonts first again afterwards shows that the page wrote the
    // records anew.
    std::rotate(stored.begin(), stored.begin() + c.decorations, stored.end());
    StoreFonts(stored);
    EXPECT_EQ(OnPage(kCreateFontPageIndex, [](HWND) {}), IDOK);
    std::vector<BYTE> number = Stored(u"CreateFont Number");
    // The value is three 16-bit words, low byte first: the count, 0x0D00 and 0. For the full list
    // of 69 and 1 the bytes are 70, 0, 0x00, 0x0D, 0, 0.
    const uint8_t expected[6] = {(uint8_t)(c.decorations + c.barcodes), 0, 0x00, 0x0D, 0, 0};
    ASSERT_EQ(number, std::vector<BYTE>(expected, expected + 6));
    int count = 0;
    std::vector<FontRecord> fonts = StoredFonts(&count);
    ASSERT_EQ((int)fonts.size(), c.decorations + c.barcodes);
    std::vector<FontRecord> want = Fonts(c.decorations, c.barcodes);
    // Whole records are compared, so loading and storing must not alter any byte, even in fields
    // the page does not show.
    for (size_t i = 0; i < fonts.size(); ++i) EXPECT_EQ(memcmp(&fonts[i], &want[i], sizeof(FontRecord)), 0) << i;
  }
}

TEST_F(CreateFontPageTest, ListsButtonsAndSelectionFollowEachChange) {
  StoreFonts(Fonts(1, 2));
  struct Seen {
    std::vector<std::u16string> decorations, barcodes;
    int decorationSelection, barcodeSelection;
    bool changeDecoration, deleteDecoration, referDecoration, changeBarcode, newDecoration, newBarcode;
  };
  std::vector<Seen> seen;
  // Each call adds one snapshot: seen[0] is the page as opened, seen[1] follows the barcode
  // deletion and seen[2] the decoration deletion.
  auto look = [&](HWND page) {
    seen.push_back({ListItems(page, kDecorationList), ListItems(page, kBarcodeList),
                    ListSelection(page, kDecorationList), ListSelection(page, kBarcodeList),
                    Enabled(page, kChangeDecoration), Enabled(page, kDeleteDecoration),
                    Enabled(page, kDecorationReference), Enabled(page, kChangeBarcode), Enabled(page, kNewDecoration),
                    Enabled(page, kNewBarcode)});
  };
  // Each of the two deletions asks its question, so two answers have to be waiting.
  qzhost::UiPushMessageBoxAnswer(IDOK);
  qzhost::UiPushMessageBoxAnswer(IDOK);
  EXPECT_EQ(OnPage(kCreateFontPageIndex,
                   [&](HWND page) {
                     look(page);
                     // The second barcode font goes: the first is selected after it.
                     UiPick(Item(page, kBarcodeList), 1);
                     UiClick(Item(page, kDeleteBarcode));
                     look(page);
                     UiClick(Item(page, kDeleteDecoration));
                     look(page);
                   }),
            IDOK);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].decorations, std::vector<std::u16string>{u"Deco0"});
  EXPECT_EQ(seen[0].barcodes, (std::vector<std::u16string>{u"Bar0", u"Bar1"}));
  EXPECT_EQ(seen[0].decorationSelection, 0);
  EXPECT_EQ(seen[0].barcodeSelection, 0);
  EXPECT_TRUE(seen[0].changeDecoration && seen[0].deleteDecoration && seen[0].referDecoration);
  EXPECT_EQ(seen[1].barcodes, std::vector<std::u16string>{u"Bar0"});
  EXPECT_EQ(seen[1].barcodeSelection, 0);
  // Deleting the only decoration font leaves its list without change, delete and reference.
  EXPECT_TRUE(seen[2].decorations.empty());
  EXPECT_EQ(seen[2].decorationSelection, LB_ERR);
  EXPECT_FALSE(seen[2].changeDecoration || seen[2].deleteDecoration || seen[2].referDecoration);
  EXPECT_TRUE(seen[2].changeBarcode && seen[2].newDecoration && seen[2].newBarcode);
  // Both deletions reach the stored data once OK is pressed, leaving one record of the three.
  std::vector<FontRecord> fonts = StoredFonts();
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(Name(fonts[0]), u"Bar0");
}

TEST_F(CreateFontPageTest, TheDeleteQuestionNamesTheFontAndCancelKeepsIt) {
  StoreFonts(Fonts(2, 0));
  // The cancel must hold in two places: the list keeps both names while the page is open, and two
  // records are still stored after OK.
  qzhost::UiPushMessageBoxAnswer(IDCANCEL);
  std::vector<std::u16string> items;
  OnPage(kCreateFontPageIndex, [&](HWND page) {
    UiPick(Item(page, kDecorationList), 1);
    UiClick(Item(page, kDeleteDecoration));
    items = ListItems(page, kDecorationList);
  });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], u"クリエイトフォント|Deco1 を削除します。\nよろしいですか？");
  for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
    if (e.kind == "MessageBox") {
      EXPECT_EQ(e.type, (DWORD)(MB_OKCANCEL | MB_ICONEXCLAMATION));
    }
  }
  EXPECT_EQ(items, (std::vector<std::u16string>{u"Deco0", u"Deco1"}));
  EXPECT_EQ(StoredFonts().size(), 2u);
}

TEST_F(CreateFontPageTest, TheAddButtonsStopAtSeventyFonts) {
  struct Case {
    int decorations, barcodes;
    bool add;
  };
  // The limit counts both kinds together: 40 and 29 make 69 and leave room for one more, 40 and 30
  // make 70 and leave none.
  for (const Case& c : {Case{40, 29, true}, Case{40, 30, false}}) {
    SCOPED_TRACE(c.barcodes);
    // The message boxes are recorded until the next reset, so each case begins with its own.
    qzhost::UiReset();
    StoreFonts(Fonts(c.decorations, c.barcodes));
    bool before = false, after = false;
    qzhost::UiPushMessageBoxAnswer(IDOK);
    OnPage(kCreateFontPageIndex, [&](HWND page) {
      before = Enabled(page, kNewDecoration) && Enabled(page, kNewBarcode);
      EXPECT_EQ(Enabled(page, kNewDecoration), Enabled(page, kNewBarcode));
      // No font is picked first, because the page opens with the first entry of the list selected.
      UiClick(Item(page, kDeleteBarcode));
      after = Enabled(page, kNewDecoration) && Enabled(page, kNewBarcode);
    });
    EXPECT_EQ(before, c.add);
    EXPECT_TRUE(after);  // one deleted: room again
  }
}

TEST_F(CreateFontPageTest, FontsBeyondSeventyAreLeftOutAndTheNumberShown) {
  struct Case {
    const char* what;
    int decorations, barcodes;
    size_t shownDecorations, shownBarcodes;
    int leftOut;
  };
  // In the first row 80 fonts are 10 too many, and the decoration list gives them up, shrinking
  // from 40 to 30. In the second, 70 of the 75 barcode fonts fill the limit alone, so no
  // decoration font remains and 155 - 70 = 85 are left out.
  const Case cases[] = {
      // The decoration list is trimmed against the barcode list.
      {"40 and 40", 40, 40, 30, 40, 10},
      // Each list loads 70 at most; the rest is counted too.
      {"80 and 75", 80, 75, 0, 70, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    StoreFonts(Fonts(c.decorations, c.barcodes));
    size_t decorations = 0, barcodes = 0;
    std::u16string limit;
    OnPage(kCreateFontPageIndex, [&](HWND page) {
      decorations = ListItems(page, kDecorationList).size();
      barcodes = ListItems(page, kBarcodeList).size();
      limit = Text(page, kLimitText);
    });
    EXPECT_EQ(decorations, c.shownDecorations);
    EXPECT_EQ(barcodes, c.shownBarcodes);
    std::string n = std::to_string(c.leftOut);
    EXPECT_EQ(limit, u"装飾ﾌｫﾝﾄとﾊﾞｰｺｰﾄﾞﾌｫﾝﾄは、合計 70 個まで登録できます。\n登録数を超えた " +
                         std::u16string(n.begin(), n.end()) + u" 個のﾌｫﾝﾄは読み込まれていません。");
    int count = 0;
    std::vector<FontRecord> fonts = StoredFonts(&count);
    // Pressing OK writes back only what was loaded, so the stored data shrinks to 70 fonts too.
    EXPECT_EQ(count, 70);
    ASSERT_EQ(fonts.size(), 70u);
    // Decoration fonts are stored first, so a barcode font in the last place confirms that the
    // trimming fell on the decoration list.
    EXPECT_EQ(fonts[69].Kind, kFontKindBarcode);
  }
}

TEST_F(CreateFontPageTest, SaveCreateFontDataNeverCopiesMoreThanItsBuffer) {
  // Lists as a settings file can leave them before the page trims them.
  std::vector<FontRecord> decorations = Fonts(70, 0), barcodes = Fonts(0, 70);
  std::u16string name = kUiPrinter;
  // The two lists hold 140 fonts, yet 70 are stored and the call succeeds. The decoration fonts
  // are copied first and fill all the places, so here it is the barcode fonts that are dropped,
  // the reverse of the page's own trimming.
  ASSERT_TRUE(SaveCreateFontData(printer_, name.c_str(), 70, 70, decorations.data(), barcodes.data()));
  int count = 0;
  std::vector<FontRecord> fonts = StoredFonts(&count);
  EXPECT_EQ(count, 70);
  ASSERT_EQ(fonts.size(), 70u);
  EXPECT_EQ(Name(fonts[69]), u"Deco69");
  EXPECT_EQ(AccessCreateFontNumber(printer_, name.c_str(), 0, 0), 70);
  // A count value of another size reads as no fonts.
  const uint16_t shortValue = 5;
  Store(u"CreateFont Number", &shortValue, sizeof shortValue);
  EXPECT_EQ(AccessCreateFontNumber(printer_, name.c_str(), 0, 0), 0);
}

TEST_F(CreateFontPageTest, DocumentPropertiesShowTheListsButDoNotChangeThem) {
  StoreFonts(Fonts(1, 1));
  std::vector<bool> enabled;
  size_t shown = 0;
  OnPage(
      kCreateFontPageIndex,
      [&](HWND page) {
        shown = ListItems(page, kDecorationList).size() + ListItems(page, kBarcodeList).size();
        // The ids are read in a fixed order, the six editing buttons and then the two reference
        // controls, and the expected list below relies on it.
        for (int id :
             {kNewDecoration, kChangeDecoration, kDeleteDecoration, kNewBarcode, kChangeBarcode, kDeleteBarcode}) {
          enabled.push_back(Enabled(page, id));
        }
        enabled.push_back(Enabled(page, kDecorationReference));
        enabled.push_back(Enabled(page, kBarcodeReference));
      },
      PSBTN_OK, DM_PROMPT | DM_COPY);
  EXPECT_EQ(shown, 2u);
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, true, true}));
}

TEST_F(CreateFontPageTest, NewWithReferenceStartsFromTheSelectedFontWithoutItsName) {
  FontRecord kanji = Decoration(u"Kanji", u"漢字(横書)");
  // The size values differ from those Decoration fills in (256 and 24 by 24), so the dialog can
  // only show 22*22 if it was filled from this font and not from First.
  kanji.Deco.Size = 512;
  kanji.Deco.SizeX = kanji.Deco.SizeY = 22;
  StoreFonts({Decoration(u"First"), kanji});
  std::u16string name, resident, size;
  // The dialog opens while the New button is being clicked, so its script has to be queued
  // beforehand. It reads the fields before typing, since the typed name would hide whether the
  // field started empty.
  ThenDialog([&](HWND dialog) {
    name = Text(dialog, 1144);
    resident = ComboText(dialog, 1135);
    size = ComboText(dialog, 1139);
    UiType(Item(dialog, 1144), u"Copy");
    UiClick(Item(dialog, IDOK));
  });
  OnPage(kCreateFontPageIndex, [&](HWND page) {
    // Reference is switched on before New is clicked, and the second font is picked so that the
    // source is not simply the entry selected at opening.
    UiClick(Item(page, kDecorationReference));
    UiPick(Item(page, kDecorationList), 1);
    UiClick(Item(page, kNewDecoration));
  });
  EXPECT_EQ(name, u"");
  EXPECT_EQ(resident, u"漢字(横書)");
  EXPECT_EQ(size, u"22*22");
  std::vector<FontRecord> fonts = StoredFonts();
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(Name(fonts[2]), u"Copy");
  // The script entered only a name, so 512 must have come from the referenced font; the new font
  // is added after the existing two.
  EXPECT_EQ(fonts[2].Deco.Size, 512);
}
