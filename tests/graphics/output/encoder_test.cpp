// The raster image encoder: strips, runs, image commands and their packets.
#include "graphics/output/blocks.h"
#include "graphics/output/encoder.h"
#include "graphics/output/packets.h"
#include "output_fixture.h"

namespace {

constexpr int kPageWidth = 1280;  // the default paper's surface
constexpr int kPageHeight = 2144;

const std::string kPageStart = esc("A") + esc("WKShipping label") + esc("KC1");
const std::string kPageEnd = esc("Q1") + esc("~0000") + esc("Z");

std::string Lines(const std::string& stream) { return JoinLines(DescribeStream(stream)); }

}  // namespace

TEST(TrimTrailingZerosTest, LengthWithoutTrailingZeros) {
  struct Case {
    std::vector<uint8_t> row;
    uint32_t expected;
  } cases[] = {
      {{}, 0},
      {std::vector<uint8_t>(20, 0), 0},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, 20},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimTrailingZeros(c.row.data(), (uint32_t)c.row.size()), c.expected);
  }
  EXPECT_EQ(TrimTrailingZeros(nullptr, 20), 0u);
}

TEST_F(OutputTest, BlankPageSendsNoImage) {
  StartJob();
  MakePdev();
  MakeBitmap(kPageWidth, kPageHeight);
  SendPageStart(pdev_);
  EmitBand(pdev_);
  SendPageEnd(pdev_);
  EXPECT_EQ(Lines(SpoolBytes()), Lines(packet('3', kPageStart + esc("%0")) + packet('0', kPageEnd)));
}

// GDI draws black as 0 bits; the encoder sends dots as 1 bits, placed on the label.
TEST_F(OutputTest, OneDotBecomesOneImageCommand) {
  struct Case {
    const char* name;
    std::function<void(DriverSettings&)> edit;
    int h;
  } cases[] = {
      // The default label is wider than the head: it is centred, the printable left is used up.
      {"default paper", {}, 97},
      {"label no wider than the head", [](DriverSettings& s) { s.Printer.Papers[0].LabelWidth = 1000; }, 115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev(c.edit);
    MakeBitmap(kPageWidth, kPageHeight);
    SetDot(100, 20);
    SendPageStart(pdev_);
    EmitBand(pdev_);
    SendPageEnd(pdev_);
    const std::string expected =
        packet('3', kPageStart + esc("%0")) + packet('0', image(c.h, 21, {"\x08"}, 1)) + packet('0', kPageEnd);
    EXPECT_EQ(Lines(SpoolBytes()), Lines(expected));
  }
}

TEST_F(OutputTest, BlankColumnsInsideAndBetweenRuns) {
  struct Case {
    const char* name;
    std::vector<int> columns;  // byte columns with a dot in row 0
    std::string commands;
    int width = kPageWidth;
  } cases[] = {
      {"7 blank bytes stay in the run",
       {10, 18},
       image(81, 1, {std::string("\x80") + std::string(7, '\0') + "\x80"}, 9)},
      {"8 blank bytes split it", {10, 19}, image(81, 1, {"\x80"}, 1) + image(153, 1, {"\x80"}, 1)},
      {"first and last column", {0, 159}, image(1, 1, {"\x80"}, 1) + image(1273, 1, {"\x80"}, 1)},
      {"adjacent columns", {40, 41, 42}, image(321, 1, {"\x80\x80\x80"}, 3)},
      {"sixteen full columns join the run before them",
       {10, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
       image(81, 1, {std::string("\x80") + std::string(5, '\0') + std::string(16, '\x80')}, 22)},
      {"a run into the columns past the last sixteen",
       {158, 162, 167},
       image(1265, 1, {std::string("\x80") + std::string(3, '\0') + "\x80" + std::string(4, '\0') + "\x80"}, 10),
       1344},
      {"a last column of its own", {150, 168}, image(1201, 1, {"\x80"}, 1) + image(1345, 1, {"\x80"}, 1), 1352},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev();
    MakeBitmap(c.width, 8);
    for (int column : c.columns) SetDot(column * 8, 0);
    InvertBandBitmap(&pdev_->Bitmap);
    pdev_->PacketType = 'P';
    EXPECT_TRUE(EncodeBandImage(pdev_));
    FlushOutput(pdev_);
    EXPECT_EQ(Lines(SpoolBytes()), Lines(packet('0', c.commands)));
  }
}

// Strips start at the first row with dots, the last strip of the bitmap is
// short (padded with zero rows), and a blank row ends the packet.
TEST_F(OutputTest, StripsFollowTheRowsWithDots) {
  StartJob();
  MakePdev();
  MakeBitmap(64, 13);
  SetDot(0, 3);
  SetDot(9, 10);
  SetDot(0, 12);
  InvertBandBitmap(&pdev_->Bitmap);
  pdev_->PacketType = 'P';
  EXPECT_TRUE(EncodeBandImage(pdev_));
  FlushOutput(pdev_);
  const std::string z(2, '\0');
  const std::string expected =
      packet('0', image(1, 4, {std::string("\x80\0", 2), z, z, z, z, z, z, std::string("\0\x40", 2)}, 2)) +
      packet('0', image(1, 13, {"\x80"}, 1));
  // Rows 3..10 form the first strip; row 11 is blank; row 12 is a strip of its own.
  EXPECT_EQ(Lines(SpoolBytes()), Lines(expected));

  Restart();
  StartJob();
  MakePdev();
  MakeBitmap(64, 13);
  SetDot(0, 10);
  SetDot(0, 12);
  InvertBandBitmap(&pdev_->Bitmap);
  pdev_->PacketType = 'P';
  EXPECT_TRUE(EncodeBandImage(pdev_));
  FlushOutput(pdev_);
  EXPECT_EQ(Lines(SpoolBytes()), Lines(packet('0', image(1, 11, {"\x80", std::string(1, '\0'), "\x80"}, 1))));

  // Blank rows after the first are looked at several at once: a dot in the
  // last byte of such a group still starts a strip.
  Restart();
  StartJob();
  MakePdev();
  MakeBitmap(64, 16);
  SetDot(63, 8);
  InvertBandBitmap(&pdev_->Bitmap);
  pdev_->PacketType = 'P';
  EXPECT_TRUE(EncodeBandImage(pdev_));
  FlushOutput(pdev_);
  EXPECT_EQ(Lines(SpoolBytes()), Lines(packet('0', image(57, 9, {"\x01"}, 1))));
}

// An all-black page overflows the 65,536-byte encoder buffer: it leaves in
// several data packets, each holding whole commands, none lost.
TEST_F(OutputTest, FullPageLeavesInWholeCommandPackets) {
  StartJob();
  MakePdev();
  MakeBitmap(kPageWidth, kPageHeight);
  std::fill(bits_.begin(), bits_.end(), 0);
  InvertBandBitmap(&pdev_->Bitmap);
  pdev_->PacketType = 'P';
  EXPECT_TRUE(EncodeBandImage(pdev_));
  FlushOutput(pdev_);

  const std::string row(160, '\xff');
  std::string expected;
  std::string chunk;
  for (int strip = 0; strip < kPageHeight / 8; ++strip) {
    const std::string command = image(1, strip * 8 + 1, std::vector<std::string>(8, row), 160);
    if (chunk.size() + 8 * 160 + 256 >= 65536) {
      expected += packet('0', chunk);
      chunk.clear();
    }
    chunk += command;
  }
  expected += packet('0', chunk);
  const std::string stream = SpoolBytes();
  EXPECT_EQ(stream.size(), expected.size());
  EXPECT_TRUE(stream == expected);
  int packets = 0;
  for (const std::string& line : DescribeStream(stream)) {
    EXPECT_EQ(line.find("short"), std::string::npos);
    if (line.rfind("packet", 0) == 0) ++packets;
  }
  EXPECT_GT(packets, 1);
}
