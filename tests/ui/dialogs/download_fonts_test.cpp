// The download-font information dialog: the fonts that printer data records
// as stored in the printer, logo fonts and download fonts apart.
#include "comm/qzlib_printer.h"

#include <cstring>

namespace {

class DownloadFontsTest : public QzlibTest {
 protected:
  void StoreCount(uint16_t count) {
    uint8_t header[6] = {};
    std::memcpy(header + 2, &count, sizeof count);
    Store(u"FONT_NUM", header, sizeof header);
  }
  // A record whose name field is filled with name's bytes (code page 932).
  void StoreFont(int d, uint16_t kind, const std::string& name) {
    StoredFontRecord record = {};
    record.Kind = kind;
    std::memcpy(record.FaceName, name.data(), std::min(name.size(), sizeof record.FaceName));
    std::u16string value = u"FONT" + Wide(std::to_string(d)) + u"_DATA";
    Store(value.c_str(), &record, sizeof record);
  }
  void Lists(std::vector<std::u16string>* logos, std::vector<std::u16string>* downloads) {
    InDialog(1181, [&](HWND dialog) {
      *logos = Items(dialog, 1186, false);
      *downloads = Items(dialog, 1184, false);
    });
  }
};

}  // namespace

TEST_F(DownloadFontsTest, LogoAndDownloadFontsAreListedApart) {
  StoreCount(4);
  StoreFont(1, 0, "Gothic 24");
  StoreFont(2, 1, "Company logo");
  StoreFont(3, 0, "\x96\xbe\x92\xa9");                         // 明朝 in code page 932
  StoreFont(4, 1, std::string(32, 'L') + "beyond the field");  // a full field, no NUL
  std::vector<std::u16string> logos, downloads;
  Lists(&logos, &downloads);
  EXPECT_EQ(downloads, (std::vector<std::u16string>{u"Gothic 24", u"明朝"}));
  EXPECT_EQ(logos, (std::vector<std::u16string>{u"Company logo", std::u16string(32, u'L')}));
}

TEST_F(DownloadFontsTest, TheListStopsAtTheFirstMissingRecordAndIsEmptyWithoutACount) {
  std::vector<std::u16string> logos, downloads;
  Lists(&logos, &downloads);
  EXPECT_TRUE(logos.empty());
  EXPECT_TRUE(downloads.empty());

  StoreCount(3);
  StoreFont(1, 0, "First");
  StoreFont(3, 0, "Third");
  Lists(&logos, &downloads);
  EXPECT_EQ(downloads, std::vector<std::u16string>{u"First"});
  EXPECT_TRUE(logos.empty());

  StoreCount(0);
  Lists(&logos, &downloads);
  EXPECT_TRUE(downloads.empty());
}
