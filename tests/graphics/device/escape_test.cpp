// DrvEscape: the support query, the copy count and pass-through data.
#include "driver_fixture.h"
#include "settings/tables.h"

namespace {

using EscapeTest = DriverTest;

TEST_F(EscapeTest, QueryEscSupportNamesTheHandledEscapes) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  struct Case {
    uint32_t asked;  // the query reads only the low 16 bits
    ULONG answer;
  };
  const Case cases[] = {
      {QUERYESCSUPPORT, 1},       {SETCOPYCOUNT, 1}, {PASSTHROUGH, 1}, {GETTECHNOLOGY, 0}, {0, 0}, {21, 0},
      {0x10000 | PASSTHROUGH, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    uint32_t in = c.asked;
    EXPECT_EQ(DDI(DrvEscape)(device->so, QUERYESCSUPPORT, sizeof(in), &in, 0, nullptr), c.answer);
  }
  // Without the escape number there is nothing to answer.
  uint8_t one = SETCOPYCOUNT;
  EXPECT_EQ(DDI(DrvEscape)(device->so, QUERYESCSUPPORT, 1, &one, 0, nullptr), 0u);
  EXPECT_EQ(DDI(DrvEscape)(device->so, GETTECHNOLOGY, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(DDI(DrvEscape)(device->so, 4242, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(EscapeTest, SetCopyCountReachesThePageEnd) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  uint32_t count = 3;
  uint32_t reported = 0;
  EXPECT_EQ(DDI(DrvEscape)(device->so, SETCOPYCOUNT, sizeof(count), &count, sizeof(reported), &reported), 1u);
  EXPECT_EQ(reported, 3u);
  // Without input the escape reports the count in force.
  reported = 0;
  EXPECT_EQ(DDI(DrvEscape)(device->so, SETCOPYCOUNT, 0, nullptr, sizeof(reported), &reported), 1u);
  EXPECT_EQ(reported, 3u);

  std::vector<Packet> packets = SplitPackets(PrintDocument(device, WSTR("copies"), 1));
  ASSERT_EQ(PacketTypes(packets), "0304");
  EXPECT_EQ(packets[2].payload.rfind("\x1bQ3\x1b", 0), 0u) << packets[2].payload;
}

TEST_F(EscapeTest, PassThroughSendsTheBlockAfterItsCountWord) {
  struct Case {
    ULONG size;
    ULONG result;
    size_t sent;  // bytes that reach the printer
  };
  const Case cases[] = {
      {2, 1, 0},         {10, 1, 8}, {1, 0, 0},  // no room for the count word: refused
      {65536, 1, 65534},                         // the largest block, written around the command buffer
      {65537, 0, 0},                             // larger than the escape buffer: refused whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Device* device = EnableDevice();
    ASSERT_NE(device, nullptr);
    std::string block(c.size, '\0');
    block[0] = (char)0xFF;  // the count word says something else: it is not used
    block[1] = (char)0x7F;
    for (size_t i = 2; i < block.size(); ++i) block[i] = (char)('a' + i % 26);

    DWORD jobId = StartJob(WSTR("pass-through"));
    ASSERT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)WSTR("pass-through"), jobId));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(DDI(DrvEscape)(device->so, PASSTHROUGH, c.size, block.data(), 0, nullptr), c.result);
    EXPECT_EQ(GetLastError(), c.result ? 0xdeadbeef : (DWORD)ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(DDI(DrvEndDoc)(device->so, 0));
    // Before a job starts nothing is framed: the bytes leave as they are.
    EXPECT_EQ(EndJob(jobId), c.sent ? block.substr(2, c.sent) : std::string());
    DisableDevice(device);
  }
}

TEST_F(EscapeTest, PassThroughBeforeTheSurfaceIsRefused) {
  Device* device = EnablePdev();
  ASSERT_NE(device, nullptr);
  SURFOBJ so = {};
  so.dhpdev = device->dhpdev;
  char block[6] = {4, 0, 'd', 'a', 't', 'a'};
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DDI(DrvEscape)(&so, PASSTHROUGH, sizeof(block), block, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
