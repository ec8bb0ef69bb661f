// The TrueType-font page: its list, what Apply stores, and the slot settings
// in the barcode-font dialog's TrueType mode.
#include "font_fixture.h"

namespace {

// Ids of the slot list and its Details button, then of the barcode list and its Details button.
// The tests reach these controls through OnPage, copy their state into locals while the sheet is
// open, and compare those copies and the stored bytes once OnPage has returned.
constexpr int kSlotList = 1198, kSlotDetails = 1199, kBarcodeTrueTypeList = 1197, kBarcodeTrueTypeDetails = 1196;

class TrueTypePageTest : public FontSheetTest {};

}  // namespace

TEST_F(TrueTypePageTest, ShowsTheDefaultFacesAndApplyStoresTheSlotsAndTheBarcodeRecords) {
  std::vector<std::u16string> items;
  // Both flags start at the opposite of the expected value, so a page callback that never runs
  // fails the test.
  bool barcodeListEnabled = true, detailsEnabled = false;
  RECT barcodeList = {};
  OnPage(kTrueTypePageIndex, [&](HWND page) {
    items = ListItems(page, kSlotList);
    // Joined with "or", so one false result proves both barcode controls are disabled.
    barcodeListEnabled = Enabled(page, kBarcodeTrueTypeList) || Enabled(page, kBarcodeTrueTypeDetails);
    GetWindowRect(Item(page, kBarcodeTrueTypeList), &barcodeList);
    detailsEnabled = Enabled(page, kSlotDetails);
  });
  EXPECT_EQ(items, (std::vector<std::u16string>{u"CG Times", u"CG Triumvirate"}));
  EXPECT_FALSE(barcodeListEnabled);
  // Zero width shows the barcode list is collapsed as well as disabled.
  EXPECT_EQ(barcodeList.right - barcodeList.left, 0);
  EXPECT_TRUE(detailsEnabled);
  EXPECT_EQ(Stored(u"Barcode Truetype Font"), std::vector<BYTE>(37632, 0));
  std::vector<BYTE> slots = Stored(u"Agfa TrueType Font");
  // Fatal on a mismatch, because the next check casts these bytes to records and reads index 1,
  // past the end of a shorter block.
  ASSERT_EQ(slots.size(), 2 * sizeof(FontRecord));
  EXPECT_EQ(std::u16string(((const FontRecord*)slots.data())[1].Deco.DecoFontName), u"CG Triumvirate");
  // Apply on this page stores the created fonts too.
  EXPECT_EQ(Stored(u"CreateFont Number").size(), 6u);
}

TEST_F(TrueTypePageTest, DetailsWithoutASelectionAsksForOne) {
  OnPage(kTrueTypePageIndex, [&](HWND page) { UiClick(Item(page, kSlotDetails)); });
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"TrueTypeﾌｫﾝﾄ|フォントを選択してください。"});
}

TEST_F(TrueTypePageTest, TheSlotDialogSetsTheBitImageCommandAndSerialNumbering) {
  struct Seen {
    std::u16string title, name, resident, image;
    bool nameEnabled, kindEnabled, serialAfterImage;
  } seen = {};
  // Has to be registered before OnPage, since the click on Details there opens the dialog this
  // callback reads and closes.
  ThenDialog([&](HWND dialog) {
    WCHAR title[64] = {};
    GetWindowTextW(dialog, title, 64);
    seen.title = title;
    seen.name = Text(dialog, 1049);
    seen.resident = Text(dialog, 1007);
    seen.image = Text(dialog, 1008);
    seen.nameEnabled = Enabled(dialog, 1049);
    seen.kindEnabled = Enabled(dialog, 1165) || Enabled(dialog, 1059);
    // The serial controls are read after this click, so the result shows their state with the bit
    // image command chosen.
    UiClick(Item(dialog, 1008));
    seen.serialAfterImage = Enabled(dialog, 1029) || Enabled(dialog, 1103);
    UiClick(Item(dialog, IDOK));
  });
  OnPage(kTrueTypePageIndex, [&](HWND page) {
    // Index 1 is CG Triumvirate, so record 1 must change while record 0 keeps Decorate at 0.
    UiPick(Item(page, kSlotList), 1);
    UiClick(Item(page, kSlotDetails));
  });
  EXPECT_EQ(seen.title, u"TrueTypeﾌｫﾝﾄ詳細設定");
  EXPECT_EQ(seen.name, u"CG Triumvirate");
  EXPECT_EQ(seen.resident, u"レジデントフォントコマンド");
  EXPECT_EQ(seen.image, u"ビットイメージコマンド");
  EXPECT_FALSE(seen.nameEnabled);
  EXPECT_FALSE(seen.kindEnabled);
  EXPECT_FALSE(seen.serialAfterImage);
  std::vector<BYTE> slots = Stored(u"Agfa TrueType Font");
  ASSERT_EQ(slots.size(), 2 * sizeof(FontRecord));
  const FontRecord* stored = (const FontRecord*)slots.data();
  EXPECT_EQ(stored[1].Kind, kFontKindTrueType);
  EXPECT_EQ(stored[1].Deco.Decorate, 1);
  EXPECT_EQ(stored[0].Deco.Decorate, 0);
  // The slot dialog never asks the barcode library.
  EXPECT_TRUE(LibraryCalls().empty());
}

TEST_F(TrueTypePageTest, OnlyPrintingPreferencesSetTheSlotsUp) {
  bool enabled = true;
  // DM_USER_DEFAULT is left out of the mode, which opens the sheet as document properties.
  OnPage(
      kTrueTypePageIndex, [&](HWND page) { enabled = Enabled(page, kSlotDetails); }, PSBTN_OK, DM_PROMPT | DM_COPY);
  EXPECT_FALSE(enabled);
}
