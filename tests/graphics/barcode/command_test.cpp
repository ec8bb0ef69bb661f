// Whole barcode commands as the printer receives them: position, serial
// number, the kind's command, the length digits and the data, inline or from
// a file.
#include "barcode_fixture.h"

#include <cstring>

namespace {

std::string Filler(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)('A' + i % 26);
  return s;
}

void Send(PDEV* pdev, const BarcodeKindBlock& kind, int x, int y, const std::string& data,
          const SerialNumberRecord* serial = nullptr) {
  BuildBarcodeCommand(pdev, &kind, x, y, (uint32_t)data.size(), reinterpret_cast<const uint8_t*>(data.data()), serial,
                      kBarcodeDataInline);
}

TEST_F(BarcodeTest, InlineDataIsCutToTheKindsMaximum) {
  struct Case {
    const char* data;
    const char* sent;
  } cases[] = {
      {"4901234567894", "4901234567894"},
      {"490123456789412", "4901234567894"},
      {"49", "49"},
  };
  for (const Case& c : cases) {
    Restart();
    Send(pdev_, Jan13(), 40, 60, c.data);
    EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(40, 60) + esc("B302120") + c.sent))) << c.data;
  }
}

TEST_F(BarcodeTest, LengthDigitsFollowTheSpec) {
  BarcodeKindBlock code93 = Block(kBarcodeCode93);
  code93.Unit = 2;
  code93.LinearKind.Expand = 1;
  code93.LinearKind.Height = 50;
  Send(pdev_, code93, 0, 0, "ABC");

  BarcodeKindBlock qr = Block(kBarcodeQr2);
  qr.Unit = 2;
  qr.QrKind.ErrCollectLebel = 2;
  qr.QrKind.CellSize = 4;
  const std::string twenty = Filler(20);
  Send(pdev_, qr, 10, 20, twenty);

  qr.QrKind.DataMode = 1;
  Send(pdev_, qr, 10, 20, "DATA");

  const std::string expected = Position(0, 0) + esc("BC01050") + "03ABC" + Position(10, 20) + esc("2D30,Q,04,0,0") +
                               esc("DN") + "0020," + twenty + Position(10, 20) + esc("2D30,Q,04,0,0") + esc("DS1,") +
                               "DATA";
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', expected)));
}

TEST_F(BarcodeTest, BrokenOrUnknownKindSendsPositionAndData) {
  BarcodeKindBlock flat = Jan13();
  flat.GuideKind.Height = 0;
  Send(pdev_, flat, 5, 5, "490123456789412");
  Send(pdev_, Block(2600), 5, 5, "whatever the printer makes of it");
  EXPECT_EQ(Lines(Sent()),
            Lines(packet('0', Position(5, 5) + "4901234567894" + Position(5, 5) + "whatever the printer makes of it")));
}

TEST_F(BarcodeTest, RotationOfTheBarcodeAndOfThePage) {
  BarcodeKindBlock kind = Jan13();
  kind.Rotate = 1;
  Send(pdev_, kind, 40, 60, "1");
  kind.Rotate = 3;
  pdev_->Fonts.RotationCode = 2;
  Send(pdev_, kind, 40, 60, "2");
  kind.Rotate = 9;  // not a rotation: upright
  pdev_->Fonts.RotationCode = 0;
  Send(pdev_, kind, 40, 60, "3");
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(40, 60, '1') + esc("B302120") + "1" + Position(40, 60, '1') +
                                                 esc("B302120") + "2" + Position(40, 60) + esc("B302120") + "3")));
}

TEST_F(BarcodeTest, SerialNumberFollowsThePosition) {
  SerialNumberRecord serial = {1, 10, -2, 3, 0};
  Send(pdev_, Jan13(), 0, 0, "4901234567894", &serial);
  SerialNumberRecord outOfRange = {1, 10, 0, 3, 0};
  Send(pdev_, Jan13(), 0, 0, "4901234567894", &outOfRange);
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(0, 0) + esc("F0010-0002,03,00,1") + esc("B302120") +
                                                 "4901234567894" + Position(0, 0) + esc("B302120") + "4901234567894")));
}

TEST_F(BarcodeTest, SqrTrailerFollowsTheData) {
  BarcodeKindBlock sqr = Block(kBarcodeSqr);
  sqr.Unit = 2;
  sqr.SqrKind.CellSize = 8;
  std::memcpy(sqr.SqrKind.Cipher, "0123456789ABCDEF", 16);
  std::strcpy(sqr.SqrKind.Normal, "open text");
  Send(pdev_, sqr, 0, 0, "secret");

  sqr.SqrKind.DataMode = 3;
  Send(pdev_, sqr, 0, 0, "secret");

  // Normal without a terminator ends with the block.
  std::memset(sqr.SqrKind.Normal, 'n', sizeof sqr.SqrKind.Normal);
  sqr.SqrKind.DataMode = 0;
  Send(pdev_, sqr, 0, 0, "x");

  const std::string head = Position(0, 0) + esc("2D33,L,08,0,0") + esc("DK0123456789ABCDEF");
  const std::string expected = head + esc("DJ") + "0006,secret" + esc("DN0009,open text") + head + esc("DR3,") +
                               "secret" + esc("DS3,open text") + head + esc("DJ") + "0001,x" + esc("DN2954,") +
                               std::string(2954, 'n');
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', expected)));
}

TEST_F(BarcodeTest, LongInlineDataIsOnePacketOfItsOwn) {
  BarcodeKindBlock code39 = Block(kBarcodeCode39);
  code39.Unit = 2;
  code39.RatioKind = {2, 100, 1, 1, 3, 1, 3, 1};
  const std::string command = esc("P1") + esc("B102100");
  // 40,000 bytes fit the command buffer; 100,000 pass through it in several writes.
  for (size_t length : {40000u, 100000u}) {
    Restart();
    const std::string data = Filler(length);
    Send(pdev_, code39, 10, 10, data);
    EXPECT_EQ(pdev_->PacketType, '0');
    Send(pdev_, Jan13(), 0, 0, "1");
    EXPECT_EQ(Sent(), packet('0', Position(10, 10)) + packet('0', command + data) +
                          packet('0', Position(0, 0) + esc("B302120") + "1"))
        << length;
  }
}

TEST_F(BarcodeTest, DataUpToTheBufferedLimitStaysInThePagePacket) {
  BarcodeKindBlock code39 = Block(kBarcodeCode39);
  code39.Unit = 2;
  code39.RatioKind = {2, 100, 1, 1, 3, 1, 3, 1};
  const std::string command = esc("P1") + esc("B102100");
  const std::string data = Filler(0x7FFF - command.size());
  Send(pdev_, code39, 10, 10, data);
  EXPECT_EQ(Sent(), packet('0', Position(10, 10) + command + data));
}

TEST_F(BarcodeTest, FileBarcodeSendsTheFilesBytes) {
  WriteHostFile(WSTR("C:\\labels\\code.txt"), "490123456789412");
  const std::u16string name = U16("C:\\labels\\code.txt");
  const BarcodeKindBlock kind = Jan13();
  BuildBarcodeCommand(pdev_, &kind, 30, 30, (uint32_t)name.size() * 2, reinterpret_cast<const uint8_t*>(name.data()),
                      nullptr, kBarcodeDataFile);
  EXPECT_EQ(pdev_->PacketType, '0');
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(30, 30)) + packet('0', esc("B302120") + "4901234567894")));
  EXPECT_EQ(pdev_->Status & kStatusWriteError, 0u);
}

TEST_F(BarcodeTest, MissingBarcodeFileFailsTheWrite) {
  const std::u16string name = U16("C:\\labels\\absent.txt");
  const BarcodeKindBlock kind = Jan13();
  BuildBarcodeCommand(pdev_, &kind, 30, 30, (uint32_t)name.size() * 2, reinterpret_cast<const uint8_t*>(name.data()),
                      nullptr, kBarcodeDataFile);
  EXPECT_EQ(Lines(Sent()), Lines(packet('0', Position(30, 30))));
  EXPECT_NE(pdev_->Status & kStatusWriteError, 0u);
}

// A 'B' packet as another sender might frame it: the name's bytes without a terminator.
std::string UnterminatedFilePacket(const std::u16string& name, uint16_t nameBytes) {
  FilePacketBlock block;
  std::memset(&block, 0, sizeof block);
  block.MaximumBytes = kNoMaximum;
  block.NameBytes = nameBytes;
  char header[16];
  const int headerLength = FormatFilePacketHeader(header, nameBytes);
  return std::string(header, (size_t)headerLength) + std::string(reinterpret_cast<const char*>(&block), sizeof block) +
         std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2);
}

TEST_F(BarcodeTest, FileNameWithoutTerminatorIsReadWithinItsBytes) {
  WriteHostFile(WSTR("C:\\data\\jan.txt"), "4901234567894");
  // The last character stands where the terminator belongs and is not part of the name.
  pdev_->PacketType = kPacketSelfFramed;
  const std::u16string name = U16("C:\\data\\jan.txt!");
  Flush(UnterminatedFilePacket(name, (uint16_t)(name.size() * 2)));
  EXPECT_EQ(SpoolBytes(), packet('0', "4901234567894"));

  // A length that claims more bytes than the packet holds is refused without reading past it.
  Flush(UnterminatedFilePacket(name, (uint16_t)(name.size() * 2 + 8)));
  EXPECT_EQ(SpoolBytes(), packet('0', "4901234567894"));
  EXPECT_NE(pdev_->Status & kStatusWriteError, 0u);
}

}  // namespace
