// The barcode-font dialog opened from the created-font page, with the barcode
// dialog library's stand-in in the printer-driver directory: the kind list,
// the library's calls for new, changed and cancelled fonts, the error boxes,
// and where the library is looked for.
#include "font_fixture.h"

#include "graphics/barcode/kinds.h"
#include "platform/host_services.h"
#include "platform/services.h"
#include "ui/dialogs/barcode_font.h"

namespace {

constexpr int kName = 1049, kFileFont = 1008, kKind = 1165, kDetails = 1059, kSerialOn = 1029, kSerialOff = 1030;
constexpr int kNewBarcode = 1049, kChangeBarcode = 1050;
constexpr int kJan13Row = 3, kCode39Row = 4, kQr1Row = 16;

const BarcodeKindBlock& Block(const FontRecord& r) { return *(const BarcodeKindBlock*)r.Bar.KindBlock; }

class BarcodeFontTest : public FontSheetTest {
 protected:
  // The font dialog comes first, then the library dialogs queued before.
  void Run(std::function<void(HWND dialog)> script, int button = kNewBarcode) {
    dialogs_.push_front(std::move(script));
    OnPage(kCreateFontPageIndex, [&](HWND page) { UiClick(Item(page, button)); });
  }
  // The library's own dialog: the first field set, then OK or Cancel.
  void ThenLibraryDialog(const char16_t* first, int button) {
    ThenDialog([first, button](HWND dialog) {
      if (first != nullptr) UiType(Item(dialog, 101), first);
      UiClick(Item(dialog, button));
    });
  }
  FontRecord Only() {
    std::vector<FontRecord> fonts = StoredFonts();
    EXPECT_EQ(fonts.size(), 1u);
    return fonts.empty() ? FontRecord{} : fonts[0];
  }
};

}  // namespace

TEST_F(BarcodeFontTest, ANewFontIsAUpcAStringFontWithTheLibrarysDefaults) {
  std::u16string title, kind;
  int kinds = 0;
  Run([&](HWND dialog) {
    WCHAR buffer[64] = {};
    GetWindowTextW(dialog, buffer, 64);
    title = buffer;
    kind = ComboText(dialog, kKind);
    kinds = (int)SendDlgItemMessageW(dialog, kKind, CB_GETCOUNT, 0, 0);
    UiType(Item(dialog, kName), u"Price");
    UiClick(Item(dialog, IDOK));
  });
  EXPECT_EQ(title, u"バーコードフォントの登録");
  EXPECT_EQ(kind, u"UPC-A");
  EXPECT_EQ(kinds, 24);
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"InitUPCA 1"});
  FontRecord r = Only();
  EXPECT_EQ(r.Kind, kFontKindBarcode);
  EXPECT_EQ(std::u16string(r.RecordName), u"Price");
  EXPECT_EQ(std::u16string(r.Bar.BarFontName), u"Price");
  EXPECT_EQ(r.Bar.FontCategory, 8200);
  EXPECT_EQ(r.Bar.BarcodeKind, 100);
  EXPECT_EQ(r.Bar.Range, 0);
  EXPECT_EQ(Block(r).BarcodeID, kBarcodeUpcA);
  EXPECT_EQ(Block(r).GuideKind.Height, 100);
}

TEST_F(BarcodeFontTest, TheLibraryIsCalledForNewChangedAndCancelledFonts) {
  // A new kind through "詳細設定": Init then ShowDlg on a zeroed block;
  // Cancel there keeps the former kind, OK takes the edited block.
  ThenLibraryDialog(u"3", IDCANCEL);
  ThenLibraryDialog(u"2", IDOK);
  Run([&](HWND dialog) {
    UiType(Item(dialog, kName), u"Code");
    UiPick(Item(dialog, kKind), kQr1Row);
    UiClick(Item(dialog, kDetails));
    UiClick(Item(dialog, kDetails));
    UiClick(Item(dialog, IDOK));
  });
  EXPECT_EQ(LibraryCalls(),
            (std::vector<std::string>{"InitUPCA 1", "InitQR1 1", "ShowDlgQR1 0", "InitQR1 1", "ShowDlgQR1 1"}));
  FontRecord r = Only();
  EXPECT_EQ(r.Bar.BarcodeKind, 1400);
  EXPECT_EQ(Block(r).BarcodeID, kBarcodeQr1);
  EXPECT_EQ(Block(r).QrKind.ErrCollectLebel, 2);

  // A change of the same kind: the library's dialog alone, on the stored block.
  ThenLibraryDialog(u"3", IDOK);
  Run(
      [&](HWND dialog) {
        UiClick(Item(dialog, kDetails));
        UiClick(Item(dialog, IDOK));
      },
      kChangeBarcode);
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"ShowDlgQR1 1"});
  EXPECT_EQ(Block(Only()).QrKind.ErrCollectLebel, 3);
  EXPECT_EQ(Block(Only()).QrKind.CellSize, 4);

  // Another kind and OK without "詳細設定": the new kind's defaults at OK.
  Run(
      [&](HWND dialog) {
        UiPick(Item(dialog, kKind), kCode39Row);
        UiClick(Item(dialog, IDOK));
      },
      kChangeBarcode);
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"InitCODE39 1"});
  EXPECT_EQ(Only().Bar.BarcodeKind, 500);
  EXPECT_EQ(Block(Only()).RatioKind.NarrowSpace, 3);

  // Cancel of the font dialog keeps the font as it was.
  Run(
      [&](HWND dialog) {
        UiPick(Item(dialog, kKind), kJan13Row);
        UiClick(Item(dialog, IDCANCEL));
      },
      kChangeBarcode);
  EXPECT_TRUE(LibraryCalls().empty());
  EXPECT_EQ(Only().Bar.BarcodeKind, 500);
}

TEST_F(BarcodeFontTest, TwoDimensionalKindsAndFileFontsHaveNoSerialNumbers) {
  bool linear = false, twoD = true, file = true;
  Run([&](HWND dialog) {
    linear = Enabled(dialog, kSerialOn);
    UiPick(Item(dialog, kKind), kQr1Row);
    twoD = Enabled(dialog, kSerialOn) || Enabled(dialog, kSerialOff);
    UiClick(Item(dialog, IDCANCEL));
  });
  StoreFonts({});
  FontRecord fileFont = Barcode(u"File");
  fileFont.Bar.FontCategory = 16392;
  StoreFonts({fileFont});
  Run(
      [&](HWND dialog) {
        file = Enabled(dialog, kSerialOn) || Enabled(dialog, 1103);
        EXPECT_TRUE(Checked(dialog, kFileFont));
        UiClick(Item(dialog, IDCANCEL));
      },
      kChangeBarcode);
  EXPECT_TRUE(linear);
  EXPECT_FALSE(twoD);
  EXPECT_FALSE(file);
}

TEST_F(BarcodeFontTest, AKindWithoutARowBecomesUpcAAtOk) {
  StoreFonts({Barcode(u"Matrix", 1800)});
  std::u16string shown;
  Run(
      [&](HWND dialog) {
        shown = ComboText(dialog, kKind);
        UiClick(Item(dialog, IDOK));
      },
      kChangeBarcode);
  EXPECT_EQ(shown, u"UPC-A");
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"InitUPCA 1"});
  EXPECT_EQ(Only().Bar.BarcodeKind, 100);
  EXPECT_EQ(Block(Only()).BarcodeID, kBarcodeUpcA);
}

TEST_F(BarcodeFontTest, EachFailureOfTheLibraryHasItsBox) {
  struct Case {
    const char* what;
    const char* hidden;  // an export the library lacks; NULL: the library is missing
    bool details;        // "詳細設定" on QR1
    std::vector<std::u16string> boxes;
  };
  const Case cases[] = {
      {"no library", nullptr, false, {u"BARDLL default|LoadLibrary Error!!", u"BARDLL|LoadLibrary Error!!"}},
      {"no InitUPCA", "InitUPCA", false, {u"BARDLL default|GetProcAddress Error!!"}},
      {"no GetBarNameCODE39", "GetBarNameCODE39", false, {u"BARDLL|GetProcAddress Error!!"}},
      // At OK the chosen kind still has no defaults.
      {"no InitQR1",
       "InitQR1",
       true,
       {u"QZ907R ShowDlg|GetProcAddress Error!!", u"BARDLL default|GetProcAddress Error!!"}},
      {"no ShowDlgQR1", "ShowDlgQR1", true, {u"QZ907R ShowDlg|GetProcAddress Error!!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    StoreFonts({});
    if (c.hidden == nullptr) {
      RemoveBarcodeLibrary();
    } else {
      QzHostHideExport(u"QZBAR.DLL", c.hidden);
    }
    int kinds = -1;
    Run([&](HWND dialog) {
      kinds = (int)SendDlgItemMessageW(dialog, kKind, CB_GETCOUNT, 0, 0);
      if (c.details) {
        UiPick(Item(dialog, kKind), kQr1Row);
        UiClick(Item(dialog, kDetails));
      }
      UiType(Item(dialog, kName), u"Font");
      UiClick(Item(dialog, IDOK));
    });
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(kinds, c.hidden == nullptr ? 0 : std::string(c.hidden) == "GetBarNameCODE39" ? 4 : 24);
    // The name and serial fields still work.
    EXPECT_EQ(std::u16string(Only().Bar.BarFontName), u"Font");
    QzHostHideExport(nullptr, nullptr);
    if (c.hidden == nullptr) {
      ASSERT_TRUE(QzHostInstallModule(QZ_BARCODE_LIBRARY_MODULE, kBarcodeLibraryPath));
    }
    LibraryCalls();
  }
}

TEST_F(BarcodeFontTest, WithoutTheDriverDirectoryTheLibraryIsLoadedFromNowhereElse) {
  // Where a path without the directory would lead.
  ASSERT_TRUE(QzHostInstallModule(QZ_BARCODE_LIBRARY_MODULE, u"C:\\QZBAR.DLL"));
  bool libraryDialog = false;
  ThenDialog([&](HWND) { libraryDialog = true; });
  Run([&](HWND dialog) {
    UiPick(Item(dialog, kKind), kQr1Row);
    QzHostSetServiceState(u"spooler", SERVICE_STOPPED);
    UiClick(Item(dialog, kDetails));
    QzHostSetServiceState(u"spooler", SERVICE_RUNNING);
    UiClick(Item(dialog, IDCANCEL));
  });
  EXPECT_FALSE(libraryDialog);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"QZ907R ShowDlg|LoadLibrary Error!!"});
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"InitUPCA 1"});
}

TEST_F(BarcodeFontTest, BarcodeNamesAreCheckedAgainstBothLists) {
  StoreFonts({Decoration(u"Deco"), Barcode(u"Bar")});
  for (const char16_t* name : {u"Deco", u"Bar", u"KOVA X20"}) {
    qzhost::UiReset();
    bool stayed = false;
    Run([&](HWND dialog) {
      UiType(Item(dialog, kName), name);
      UiClick(Item(dialog, IDOK));
      stayed = IsWindowVisible(dialog) != FALSE;
      UiClick(Item(dialog, IDCANCEL));
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Boxes().size(), 1u);
  }
  // Its own name is its own when it is changed.
  Run(
      [&](HWND dialog) {
        UiPick(Item(dialog, kKind), kJan13Row);
        UiClick(Item(dialog, IDOK));
      },
      kChangeBarcode);
  EXPECT_EQ(StoredFonts()[1].Bar.BarcodeKind, 400);
}
