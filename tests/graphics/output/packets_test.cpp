// The command buffer, the packet headers and the spooler writer.
#include "graphics/output/packets.h"
#include "output_fixture.h"

#include <cstring>

namespace {

std::string Filler(size_t n, char first = 'a') {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)(first + i % 26);
  return s;
}

// A 'B' packet as the barcode and control-text senders build it.
std::string FilePacket(const std::string& prefix, int16_t spec, int32_t maximum, const std::u16string& name) {
  std::string block(74, '\0');
  const uint16_t prefixLength = (uint16_t)prefix.size();
  const uint16_t nameBytes = (uint16_t)((name.size() + 1) * 2);
  std::memcpy(&block[0], &prefixLength, 2);
  std::memcpy(&block[2], prefix.data(), prefix.size());
  std::memcpy(&block[66], &spec, 2);
  std::memcpy(&block[68], &maximum, 4);
  std::memcpy(&block[72], &nameBytes, 2);
  std::string nameBytesText(nameBytes, '\0');
  std::memcpy(&nameBytesText[0], name.data(), name.size() * 2);
  char header[16];
  std::snprintf(header, sizeof header, "\x1bNP%03dB", 74 + nameBytes);
  return header + block + nameBytesText;
}

}  // namespace

TEST(PacketHeaderTest, DigitCountLengthAndType) {
  struct Case {
    long length;
    char type;
    const char* header;
  } cases[] = {
      {9, '0',
       "\x1bNP001"
       "0"
       "9"},
      {1234, '3',
       "\x1bNP004"
       "3"
       "1234"},
      {61441, '4',
       "\x1bNP005"
       "4"
       "61441"},
      {0, '0',
       "\x1bNP001"
       "0"
       "0"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    const int n = FormatPacketHeader(buffer, c.length, c.type);
    EXPECT_EQ(std::string(buffer, (size_t)n), c.header) << c.length;
  }
  char buffer[32];
  EXPECT_EQ(std::string(buffer, (size_t)FormatMessagePacketHeader(buffer, 2)),
            "\x1bNP002"
            "A");
}

TEST_F(OutputTest, FlushFramesThePageStartThenData) {
  StartJob();
  MakePdev();
  const std::string page = Filler(1234);
  const std::string tail = Filler(9, 'A');
  pdev_->PacketType = '3';
  Flush(page);
  Flush(tail);
  EXPECT_EQ(pdev_->PacketType, '0');
  EXPECT_EQ(SpoolBytes(),
            "\x1bNP004"
            "3"
            "1234" +
                page +
                "\x1bNP001"
                "0"
                "9" +
                tail);
  // Header and data leave in one call each time.
  EXPECT_EQ(WriteSizes(), (std::vector<DWORD>{7 + 4 + 1234, 7 + 1 + 9}));
}

TEST_F(OutputTest, SelfFramedTypeAddsNoHeader) {
  StartJob();
  MakePdev();
  pdev_->PacketType = 'P';
  Flush(esc("A") + esc("Z"));
  EXPECT_EQ(SpoolBytes(), esc("A") + esc("Z"));
}

TEST_F(OutputTest, BufferRoomAndOversizedBlocks) {
  struct Case {
    const char* name;
    size_t before;  // bytes already buffered
    size_t block;
    std::vector<DWORD> writesAfterAppend;  // before the final flush
  } cases[] = {
      // A block larger than the buffer: its own header, then the block itself.
      {"61441 bytes", 0, 61441, {7 + 5, 61441}},
      // Exactly the capacity is buffered, after the waiting bytes leave.
      {"61440 bytes", 10, 61440, {7 + 2 + 10}},
      // Exactly the remaining room flushes first.
      {"exact room", 100, 61340, {7 + 3 + 100}},
      {"one byte short of the room", 100, 61339, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev();
    pdev_->PacketType = '0';
    const std::string before = Filler(c.before);
    const std::string block = Filler(c.block, 'A');
    ASSERT_TRUE(AppendOutput(pdev_, before.data(), (uint32_t)before.size()));
    ASSERT_TRUE(AppendOutput(pdev_, block.data(), (uint32_t)block.size()));
    EXPECT_EQ(WriteSizes(), c.writesAfterAppend);
    ASSERT_TRUE(FlushOutput(pdev_));
    const std::string stream = SpoolBytes();
    std::string expected;
    if (c.block > 61440) {
      expected = packet('0', block);
    } else if (c.before + c.block >= 61440) {
      expected = packet('0', before) + packet('0', block);
    } else {
      expected = packet('0', before + block);
    }
    EXPECT_EQ(stream.size(), expected.size());
    EXPECT_TRUE(stream == expected);
  }
}

TEST_F(OutputTest, FilePacketBecomesDataPacket) {
  const std::string wide = Filler(150);
  struct Case {
    int16_t spec;
    int32_t maximum;
    std::string payload;
    std::string file = "1234567";
  } cases[] = {
      {-4, -1, "PX0007,1234567"},
      {4, -1, "PX00071234567"},
      {0, -1, "PX1234567"},
      {-2, -1, "PX07,1234567"},
      {2, -1, "PX071234567"},
      {-4, 3, "PX0003,123"},
      {4, 0, "PX0000"},
      // A length wider than its digit field keeps every digit, and the header counts them all.
      {2, -1, "PX150" + wide, wide},
      {-2, 100, "PX100," + wide.substr(0, 100), wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.spec << " over " << c.file.size() << " bytes");
    Restart();
    WriteHostFile(WSTR("C:\\Labels\\logo.bin"), c.file);
    StartJob();
    MakePdev();
    pdev_->PacketType = 'P';
    Flush(FilePacket("PX", c.spec, c.maximum, U16("C:\\Labels\\logo.bin")));
    EXPECT_EQ(JoinLines(DescribeStream(SpoolBytes())), JoinLines(DescribeStream(packet('0', c.payload))));
    EXPECT_EQ(SpoolBytes(), packet('0', c.payload));
    EXPECT_EQ(pdev_->Status & kStatusWriteError, 0u);
  }
}

TEST_F(OutputTest, MissingFileFailsThatWriteOnly) {
  StartJob();
  MakePdev();
  pdev_->PacketType = '0';
  Flush(esc("A"));
  pdev_->PacketType = 'P';
  const std::string filePacket = FilePacket("PX", -4, -1, U16("C:\\Labels\\missing.bin"));
  ASSERT_TRUE(AppendOutput(pdev_, filePacket.data(), (uint32_t)filePacket.size()));
  EXPECT_FALSE(FlushOutput(pdev_));
  // The earlier packet stands, nothing of the file packet was sent, and the
  // document is silenced from here on.
  EXPECT_EQ(SpoolBytes(), packet('0', esc("A")));
  EXPECT_NE(pdev_->Status & kStatusWriteError, 0u);
  const DWORD writes = WriteCount();
  pdev_->PacketType = '0';
  Flush(esc("Z"));
  EXPECT_EQ(WriteCount(), writes);
}

TEST_F(OutputTest, MessagePacketNeverLeavesTheDriver) {
  StartJob();
  MakePdev();
  pdev_->PacketType = '0';
  SendOverlayMessagePacket(pdev_);
  EXPECT_EQ(WriteCount(), 0u);
  EXPECT_EQ(SpoolBytes(), "");
  EXPECT_EQ(pdev_->PacketType, '0');
  EXPECT_EQ(pdev_->Status & kStatusWriteError, 0u);
}

TEST_F(OutputTest, NoWritesAfterAFailedWrite) {
  StartJob(/*failAt=*/2);
  MakePdev();
  pdev_->PacketType = '0';
  Flush(esc("A"));
  pdev_->PacketType = '3';
  ASSERT_TRUE(AppendOutput(pdev_, "page", 4));
  EXPECT_FALSE(FlushOutput(pdev_));
  EXPECT_EQ(WriteCount(), 2u);
  // Buffered appends still succeed; every flush and direct write is skipped.
  const std::string big = Filler(61441);
  EXPECT_TRUE(AppendOutput(pdev_, "more", 4));
  EXPECT_FALSE(FlushOutput(pdev_));
  EXPECT_FALSE(AppendOutput(pdev_, big.data(), (uint32_t)big.size()));
  EXPECT_EQ(WriteCount(), 2u);
  EXPECT_EQ(SpoolBytes(), packet('0', esc("A")));
}

// The writer parses a header only at the start of a block; the payload of a
// parsed data packet passes unparsed even when it looks like a header.
TEST_F(OutputTest, PendingPayloadAndMalformedHeaders) {
  const std::string message =
      "\x1bNP002"
      "A" +
      std::string(2, '\0');
  struct Case {
    const char* name;
    std::string header;
    bool messagePasses;
  } cases[] = {
      {"header of a 9-byte payload",
       "\x1bNP001"
       "0"
       "9",
       true},
      {"page packet",
       "\x1bNP001"
       "3"
       "9",
       true},
      {"no length digits",
       "\x1bNP000"
       "0",
       false},
      {"eleven length digits",
       "\x1bNP011"
       "0"
       "00000000010",
       false},
      {"digit count not decimal",
       "\x1bNP0x1"
       "0"
       "9",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev();
    pdev_->PacketType = 'P';
    Flush(c.header);
    Flush(message);
    Flush(message);
    // A parsed header lets its 9 payload bytes pass, whatever they hold; the
    // second message is parsed again and dropped.
    EXPECT_EQ(SpoolBytes(), c.header + (c.messagePasses ? message : ""));
  }
}

TEST_F(OutputTest, StartPageClearsPendingPayload) {
  StartJob();
  MakePdev();
  pdev_->PacketType = 'P';
  Flush(
      "\x1bNP003"
      "0"
      "100");
  ClearPendingPacket(pdev_);
  Flush(
      "\x1bNP002"
      "A" +
      std::string(2, '\0'));
  EXPECT_EQ(SpoolBytes(),
            "\x1bNP003"
            "0"
            "100");
}
