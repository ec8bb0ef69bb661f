// The barcode statements of job files, the decoder's barcode rows, and the
// shipping label of the examples played through the built driver.
#include "barcode_job.h"
#include "cli.h"
#include "decode.h"
#include "graphics/barcode/kinds.h"
#include "host_test.h"
#include "job_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

qzjob::JobFile Parse(const std::string& text, qzjob::JobError* error = nullptr) {
  qzjob::JobFile job;
  qzjob::JobError e;
  const bool ok = qzjob::ParseJobText(text, "", job, e);
  if (error != nullptr) *error = e;
  EXPECT_TRUE(ok || error != nullptr) << e.line << ": " << e.message;
  return job;
}

BarcodeKindBlock KindOf(const FontRecord& record) {
  BarcodeKindBlock block;
  std::memcpy(&block, record.Bar.KindBlock, sizeof block);
  return block;
}

TEST(BarcodeJobTest, FontBarcodeRegistersTheRecordAndItsKindBlock) {
  qzjob::JobFile job = Parse(
      "font barcode \"Parcel\" FontCategory=16392 BarcodeKind=400 Range=1 PrintNum=3 Unit=0 Height=100 Expand=2 "
      "Guide=1\n"
      "font barcode \"Secret\" BarcodeKind=2700 CellSize=8 Cipher=\"0123456789ABCDEF\" Normal=\"open\"\n");
  ASSERT_EQ(job.fonts.size(), 2u);
  const FontRecord& jan = job.fonts[0];
  EXPECT_EQ(jan.Kind, kFontKindBarcode);
  EXPECT_EQ(std::u16string(jan.Bar.BarFontName), u"Parcel");
  EXPECT_EQ(std::u16string(jan.RecordName), u"Parcel");
  EXPECT_EQ(jan.Bar.FontCategory, 0x4008);
  EXPECT_EQ(jan.Bar.BarcodeKind, 400);
  EXPECT_EQ(jan.Bar.Range, 1);
  EXPECT_EQ(jan.Bar.PrintNum, 3);
  const BarcodeKindBlock block = KindOf(jan);
  EXPECT_EQ(block.BarcodeID, 400);  // from BarcodeKind
  EXPECT_EQ(block.Unit, 0);
  EXPECT_EQ(block.GuideKind.Height, 100);
  EXPECT_EQ(block.GuideKind.Expand, 2);
  EXPECT_EQ(block.GuideKind.Guide, 1);

  const FontRecord& sqr = job.fonts[1];
  EXPECT_EQ(sqr.Bar.FontCategory, 0x2008);  // inline data unless said
  const BarcodeKindBlock secret = KindOf(sqr);
  EXPECT_EQ(std::memcmp(secret.SqrKind.Cipher, "0123456789ABCDEF", 16), 0);
  EXPECT_STREQ(secret.SqrKind.Normal, "open");
}

TEST(BarcodeJobTest, BadBarcodeStatementsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;  // a part of the error
  } cases[] = {
      {"font barcode \"A\" Unit=2\n", "needs BarcodeKind"},
      {"font barcode \"A\" BarcodeKind=1500 Guide=1\n", "kind 1500 has no field \"Guide\""},
      {"font barcode \"A\" BarcodeKind=400 Height=\"tall\"\n", "Height needs a number"},
      {"font barcode \"A\" BarcodeKind=400 Expand=70000\n", "Expand needs a number"},
      {"font barcode \"A\" BarcodeKind=1300 ZipCode=\"12345678\"\n", "at most 7 bytes"},
      {"font barcode \"\" BarcodeKind=400\n", "1 to 32 characters"},
      {"document \"D\"\npage\nbarcode-bitmap 8 8 0 0 8 8 BarcodeID=700 data=\"x\"\n", "the barcode header needs"},
      {"document \"D\"\npage\nbarcode-bitmap 200 50 0 0 200 50 BarcodeID=700\n", "usage: barcode-bitmap"},
      {"document \"D\"\npage\nbarcode-bitmap 200 50 0 0 200 50 BarcodeID=700 data=\"x\" x=40000\n", "x needs"},
      {"barcode-bitmap 200 50 0 0 200 50 BarcodeID=700 data=\"x\"\n", "outside a page"},
  };
  for (const Case& c : cases) {
    qzjob::JobError error;
    Parse(c.text, &error);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.message;
    EXPECT_GT(error.line, 0) << c.text;
  }
}

TEST(BarcodeJobTest, BarcodeBitmapCarriesTheHeaderInItsBottomRow) {
  qzjob::JobFile job = Parse(
      "document \"D\"\npage\n"
      "barcode-bitmap 200 50 100 200 300 250 BarcodeID=700 Rotate=1 Unit=2 Expand=2 Height=50 data=\"0123456789\" "
      "x=5 y=7\n"
      "endpage\nend\n");
  ASSERT_EQ(job.actions.size(), 5u);
  const qzjob::JobAction& a = job.actions[2];
  EXPECT_EQ(a.kind, qzjob::ActionKind::Bitmap);
  EXPECT_EQ(a.left, 100);
  EXPECT_EQ(a.bottom, 250);
  const qzjob::BmpImage& image = a.image;
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 50);
  EXPECT_FALSE(image.topDown);
  ASSERT_EQ(image.bits.size(), 28u * 50u);

  const uint8_t* bits = image.bits.data();
  EXPECT_EQ(std::memcmp(bits, "ABCdef123789zZxXyYQ0w1Pr", 24), 0);
  int32_t sizes[4];
  std::memcpy(sizes, bits + 24, sizeof sizes);
  EXPECT_EQ(sizes[0], 200);
  EXPECT_EQ(sizes[1], 50);
  EXPECT_EQ(sizes[2], 16);  // BarcodeID to Height
  EXPECT_EQ(sizes[3], 10);
  BarcodeKindBlock kind;
  std::memset(&kind, 0, sizeof kind);
  std::memcpy(&kind, bits + 40, 16);
  EXPECT_EQ(kind.BarcodeID, 700);
  EXPECT_EQ(kind.Rotate, 1);
  EXPECT_EQ(kind.LinearKind.Height, 50);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bits) + 56, 10), "0123456789");
  int16_t offsets[2];
  std::memcpy(offsets, bits + 66, sizeof offsets);
  EXPECT_EQ(offsets[0], 5);
  EXPECT_EQ(offsets[1], 7);
}

TEST(BarcodeDecoderTest, BarcodeCommandsDecodeToTheirFields) {
  struct Case {
    const char* bytes;
    const char* line;
  } cases[] = {
      {"\x1b"
       "B3021204901234567894",
       "B     barcode type=3 expand=2 dots=120 data=\"4901234567894\""},
      {"\x1b"
       "BC0105003ABC",
       "BC    barcode CODE93 expand=1 dots=50 length=3 data=\"ABC\""},
      {"\x1b"
       "BT101020102",
       "BT    bar widths type=1 narrowSpace=1 wideSpace=2 narrowBar=1 wideBar=2"},
      {"\x1b"
       "EU060208data",
       "EU06  RSS barcode in segments expand=2 segments=8 data=\"data\""},
      {"\x1b"
       "2D30,Q,04,0,0",
       "2D30  QR code level=Q cell=4 establish=0 connect=0"},
      {"\x1b"
       "2D12,02,03,12,10,1",
       "2D12  micro PDF417 moduleWidth=2 moduleHeight=3 columns=12 rows=10 binary=1"},
      {"\x1b"
       "DN0003,abc",
       "DN    2-D data length=3 data=\"abc\""},
      {"\x1b"
       "DS1,abc",
       "DS    2-D data in mode mode=1 data=\"abc\""},
      {"\x1b"
       "DSabc",
       "DS    2-D data data=\"abc\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    qzdecode::DecodeCommands(reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes), "", lines);
    ASSERT_EQ(lines.size(), 1u) << c.bytes;
    EXPECT_EQ(lines[0], c.line);
  }
}

class ShippingLabelTest : public HostTest {};

TEST_F(ShippingLabelTest, PrintsTheBarcodeAndTheQrCode) {
  std::ostringstream out, err;
  const int code = qzjob::QzjobMain(
      {std::string(QZ_EXAMPLES_DIR) + "/shipping-label.job", "--dump", "--root", root(), "--driver", QZ_TEST_DRIVER},
      out, err);
  ASSERT_EQ(code, 0) << err.str();
  const std::string dump = out.str();
  EXPECT_NE(dump.find("B     barcode type=3 expand=3 dots=120 data=\"4901234567894\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("2D30  QR code level=Q cell=8 establish=0 connect=0\n"
                      "  DN    2-D data length=35 data=\"https://track.example/4901234567894\""),
            std::string::npos)
      << dump;
}

}  // namespace
