// The band surface and the document and page flow, through GDI's calls.
#include "driver_fixture.h"

namespace {

using PageFlowTest = DriverTest;

// Takes the driver through printing as GDI does: a device with its surface, then start of
// document, start and send of each page, and end of document, with a spooler job collecting the
// bytes. The tests split those bytes into packets and read the order from the packet types: '0'
// starts the job, each page opens with '3' and closes with '0', and '4' ends the job, so two pages
// give 030304. An image adds a '0' packet inside its page. The PDEV outlives a document, so
// several tests print twice on one device to show that no state is left over.
TEST_F(PageFlowTest, SurfaceCoversThePrintableAreaInOneBand) {
  struct Case {
    short orientation;
    LONG width, height, stride;  // the bitmap
    int32_t printableWidth, printableHeight;
  };
  // The bitmap is larger than the printable area: the figures fit a width rounded up to 32 dots
  // (1249 to 1280) and a height rounded up to 8 (1249 to 1256). At one bit per pixel the stride is
  // width / 8, so 1280 gives 160.
  const Case cases[] = {
      {DMORIENT_PORTRAIT, 1280, 2144, 160, 1249, 2137},
      {DMORIENT_LANDSCAPE, 2144, 1256, 268, 2137, 1249},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    DEVMODEW dm = {};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(dm);
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = c.orientation;
    Device* device = EnableDevice(&dm);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->so->sizlBitmap.cx, c.width);
    EXPECT_EQ(device->so->sizlBitmap.cy, c.height);
    EXPECT_EQ(device->so->lDelta, c.stride);
    EXPECT_EQ(device->so->iBitmapFormat, (ULONG)BMF_1BPP);
    EXPECT_EQ(device->so->dhpdev, device->dhpdev);

    HDEV hdev = nullptr;
    FLONG hooks = 0;
    BOOL banding = TRUE;
    ASSERT_TRUE(QzHostGetSurfaceInfo(device->hsurf, &hdev, &hooks, &banding));
    EXPECT_EQ(hdev, device->hdev);
    EXPECT_EQ(hooks, 0x3A5FFu);
    EXPECT_FALSE(banding);

    const PDEV* pdev = device->pdev();
    ASSERT_EQ(pdev->BandCount, 1);
    const BandRecord& band = pdev->BandTable[0];
    EXPECT_EQ(band.Width, c.width);
    EXPECT_EQ(band.Height, c.height);
    EXPECT_EQ(band.BytesPerRow, c.stride);
    // The band keeps both sizes: Width and Height follow the padded bitmap, while PageWidth and
    // RemainingHeight follow the printable area.
    EXPECT_EQ(band.PageWidth, c.printableWidth);
    EXPECT_EQ(band.RemainingHeight, c.printableHeight);
    EXPECT_EQ(band.Flags, 3u);  // raster band carrying the device-font text
    EXPECT_EQ(pdev->WorkSizes[kWorkOutput], 65536u);
    // The usable capacity ends 4096 bytes short of the 65536-byte output buffer.
    EXPECT_EQ(pdev->OutputCapacity, 61440u);
    EXPECT_EQ(pdev->EncoderSize, 65536u);
    DisableDevice(device);
  }
}

TEST_F(PageFlowTest, StartPageErasesTheSurfaceToWhite) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  uint8_t* bits = (uint8_t*)device->so->pvScan0;
  const size_t size = (size_t)device->so->lDelta * device->so->sizlBitmap.cy;
  // Black is 0 here, so the surface starts fully black and the white found later must come from
  // the driver. The size covers the padding too, which has to be erased as well.
  memset(bits, 0x00, size);
  DWORD jobId = StartJob(WSTR("erase"));
  ASSERT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)WSTR("erase"), jobId));
  ASSERT_TRUE(DDI(DrvStartPage)(device->so));
  size_t black = 0;
  for (size_t i = 0; i < size; ++i) black += bits[i] != 0xFF;
  EXPECT_EQ(black, 0u);
  ASSERT_TRUE(DDI(DrvSendPage)(device->so));
  ASSERT_TRUE(DDI(DrvEndDoc)(device->so, 0));
  EndJob(jobId);
}

TEST_F(PageFlowTest, DocumentsFrameJobAndPagesInOrder) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  // The escape byte and the letter stay separate literals because A is a hex digit: written
  // together, "\x1bA" would be read as one longer hex escape. Before Q, as in "\x1bQ1" below, no
  // split is needed.
  const std::string jobStart =
      "\x1b"
      "A";
  const std::string pageStart =
      "\x1b"
      "A"
      "\x1b"
      "WKLabels"
      "\x1b"
      "KC1";
  const std::string jobEnd =
      "\x1b"
      "A"
      "\x1b"
      "RE0"
      "\x1b"
      "Z";

  std::vector<Packet> two = SplitPackets(PrintDocument(device, WSTR("Labels"), 2));
  ASSERT_EQ(PacketTypes(two), "030304");
  // With position 0, rfind can match only at the start, so this is a prefix test.
  EXPECT_EQ(two[0].payload.rfind(jobStart, 0), 0u);
  EXPECT_NE(two[0].payload.find("\x1b"
                                "A1"),
            std::string::npos);  // label size
  EXPECT_EQ(two[1].payload.rfind(pageStart, 0), 0u);
  EXPECT_EQ(two[3].payload.rfind(pageStart, 0), 0u);
  EXPECT_EQ(two[2].payload.rfind("\x1bQ1", 0), 0u);
  EXPECT_EQ(two[5].payload, jobEnd);

  // A second document on the same PDEV starts its job again.
  std::vector<Packet> again = SplitPackets(PrintDocument(device, WSTR("Labels"), 1));
  ASSERT_EQ(PacketTypes(again), "0304");
  EXPECT_EQ(again[0].payload, two[0].payload);
  // The counters and the status must be back at zero after the end of the document, or the next
  // one would not begin with a job start.
  EXPECT_EQ(device->pdev()->DocumentPages, 0u);
  EXPECT_EQ(device->pdev()->CutCounter, 0u);
  EXPECT_EQ(device->pdev()->Status, 0u);

  // Without a page there is no job to end.
  EXPECT_EQ(PrintDocument(device, WSTR("Labels"), 0), "");
}

TEST_F(PageFlowTest, ThePageImageLeavesBetweenPageStartAndPageEnd) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  DWORD jobId = StartJob(WSTR("dot"));
  ASSERT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)WSTR("dot"), jobId));
  ASSERT_TRUE(DDI(DrvStartPage)(device->so));
  // GDI draws black as 0: one black pixel at (100, 20).
  uint8_t* row = (uint8_t*)device->so->pvScan0 + 20 * device->so->lDelta;
  // Pixel 100 is in byte 100 / 8 = 12 at bit 100 % 8 = 4 from the left, so the mask 0x80 >> 4 =
  // 0x08 is cleared and the rest of the row stays white.
  row[100 / 8] &= (uint8_t) ~(0x80 >> (100 % 8));
  ASSERT_TRUE(DDI(DrvSendPage)(device->so));
  ASSERT_TRUE(DDI(DrvEndDoc)(device->so, 0));
  std::vector<Packet> packets = SplitPackets(EndJob(jobId));
  ASSERT_EQ(PacketTypes(packets), "03004");
  EXPECT_NE(packets[2].payload.find("\x1b"
                                    "GB001001"),
            std::string::npos)
      << packets[2].payload;
  EXPECT_EQ(packets[3].payload.rfind("\x1bQ1", 0), 0u);
}

// A failed write silences the rest of its document, yet no entry fails; the
// next document on the same PDEV prints again.
TEST_F(PageFlowTest, AFailedWriteSilencesOnlyItsDocument) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  // Write 1 is the job start, which still gets through.
  ASSERT_TRUE(QzHostFailWritePrinterAt(kPrinterName, 2));  // page 1's '3' packet
  DWORD jobId = StartJob(WSTR("Labels"));
  ASSERT_NE(jobId, 0u);
  EXPECT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)WSTR("Labels"), jobId));
  for (int page = 0; page < 2; ++page) {
    EXPECT_TRUE(DDI(DrvStartPage)(device->so));
    EXPECT_TRUE(DDI(DrvSendPage)(device->so));
  }
  EXPECT_TRUE(DDI(DrvEndDoc)(device->so, 0));
  QzHostJobState state = {};
  ASSERT_TRUE(QzHostGetJobState(jobId, &state));
  // Two pages would take six packets, yet only two writes were tried: after the failure the driver
  // stops calling the spooler, while its entries go on returning TRUE.
  EXPECT_EQ(state.writeCount, 2u);
  EXPECT_EQ(state.failedWrites, 1u);
  EXPECT_EQ(PacketTypes(SplitPackets(EndJob(jobId))), "0");

  EXPECT_EQ(PacketTypes(SplitPackets(PrintDocument(device, WSTR("Labels"), 1))), "0304");
}

TEST_F(PageFlowTest, StartDocTakesTheJobsNameOnWindows2000Only) {
  struct Case {
    DWORD major, minor, build;
    std::u16string expected;
  };
  // The spooler job and the DrvStartDoc argument carry different names, so the stored DocumentName
  // shows which source was used: the job's on 5.0, the argument on 10.0.
  const Case cases[] = {
      {5, 0, 2195, U16("The full name of the document")},
      {10, 0, 19045, U16("Short name")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    QzHostSetWindowsVersion(c.major, c.minor, c.build, 1, 0, 2);
    Device* device = EnableDevice();
    ASSERT_NE(device, nullptr);
    DWORD jobId = StartJob(WSTR("The full name of the document"));
    ASSERT_NE(jobId, 0u);
    ASSERT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)WSTR("Short name"), jobId));
    EXPECT_EQ(std::u16string(device->pdev()->DocumentName), c.expected);
    EXPECT_EQ(device->pdev()->JobId, (int32_t)jobId);
    ASSERT_TRUE(DDI(DrvEndDoc)(device->so, 0));
    EndJob(jobId);
    DisableDevice(device);
  }
}

TEST_F(PageFlowTest, BandingCallsWalkTheOneBand) {
  Device* device = EnableDevice();
  ASSERT_NE(device, nullptr);
  // The start value is neither 0 nor -1, so both results below must be written by the driver.
  // DrvStartBanding points at the only band; the first DrvNextBand already answers x = -1, meaning
  // no bands are left.
  POINTL origin = {-5, -5};
  EXPECT_TRUE(DDI(DrvStartBanding)(device->so, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_TRUE(DDI(DrvNextBand)(device->so, &origin));
  EXPECT_EQ(origin.x, -1);
}

}  // namespace
