// A decoration font and a JAN13 barcode font registered through the
// printing-preferences sheet, then a job with text in both faces played
// through the graphics driver on the same machine: the stream carries the
// decoration and barcode commands the driver makes from the stored records.
// The job is examples/font-pair.job; its decoded stream is the golden file
// tests/golden/font_pair.txt (QZ_UPDATE_GOLDEN=1 rewrites it).
#include "font_fixture.h"

#include "cli.h"

#include <iterator>
#include <sstream>

namespace {

constexpr int kHeadingRow = 4;  // X24
constexpr int kJan13Row = 3;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FontPairTest : public FontSheetTest {};

}  // namespace

TEST_F(FontPairTest, FontsRegisteredThroughTheSheetPrintAsTheirCommands) {
  // The decoration font.
  ThenDialog([](HWND dialog) {
    UiType(Item(dialog, 1144), u"Heading");
    UiPick(Item(dialog, 1135), kHeadingRow);
    UiType(Item(dialog, 1157), u"3");
    UiType(Item(dialog, 1159), u"3");
    UiClick(Item(dialog, 1015));  // smoothing, offered from 3 x 3
    UiClick(Item(dialog, IDOK));
  });
  // The barcode font, its bars lowered in the library's own dialog.
  ThenDialog([](HWND dialog) {
    UiType(Item(dialog, 1049), u"Price code");
    UiPick(Item(dialog, 1165), kJan13Row);
    UiClick(Item(dialog, 1059));
    UiClick(Item(dialog, IDOK));
  });
  ThenDialog([](HWND dialog) {
    UiType(Item(dialog, 102), u"80");
    UiClick(Item(dialog, IDOK));
  });
  ASSERT_EQ(OnPage(kCreateFontPageIndex,
                   [](HWND page) {
                     UiClick(Item(page, 1133));
                     UiClick(Item(page, 1049));
                   }),
            IDOK);
  std::vector<FontRecord> fonts = StoredFonts();
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(std::u16string(fonts[0].RecordName), u"Heading");
  EXPECT_EQ(fonts[0].Deco.Smoothing, 1);
  EXPECT_EQ(std::u16string(fonts[1].RecordName), u"Price code");
  EXPECT_EQ(fonts[1].Bar.BarcodeKind, 400);

  std::ostringstream out, err;
  int code = qzjob::QzjobMain({std::string(QZ_EXAMPLES_DIR) + "/font-pair.job", "--dump", "--root", root()}, out, err);
  ASSERT_EQ(code, 0) << err.str();
  std::string dump = out.str();
  // The decoration font's enlargement and smoothed resident font, the barcode font's JAN13 command.
  EXPECT_NE(dump.find("L     enlargement across=3 height=3"), std::string::npos);
  EXPECT_NE(dump.find("X24   text X24 smoothing=1 text=\"SHIP TO\""), std::string::npos);
  EXPECT_NE(dump.find("B     barcode type=3 expand=3 dots=80 data=\"490123456789\""), std::string::npos);
  std::string path = std::string(QZ_GOLDEN_DIR) + "/font_pair.txt";
  if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << dump;
  }
  std::string golden = ReadText(path);
  ASSERT_FALSE(golden.empty()) << "missing golden file " << path << " (QZ_UPDATE_GOLDEN=1 writes it)";
  EXPECT_EQ(dump, golden);
}
