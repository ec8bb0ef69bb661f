// The GDI front end calls the driver as GDI does: in GDI's order, after the
// matching spooler calls, with blits clipped to the page.
#include "bmp_builder.h"
#include "cli.h"
#include "host_test.h"
#include "png_reader.h"

#include "platform/host_modules.h"
#include "platform/module.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const WCHAR kModulePath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.DLL";

class FrontEndOrder : public HostTest {
 protected:
  // The stand-in driver keeps its trace while the test holds the module.
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(QzHostInstallModule(QZ_FAKE_DRIVER, kModulePath));
    module_ = LoadLibraryW(kModulePath);
    ASSERT_NE(module_, nullptr);
    trace_ =
        reinterpret_cast<const char* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "QzFakeDriverTrace")));
    ASSERT_NE(trace_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    HostTest::TearDown();
  }
  std::string trace() const { return trace_(); }

  HMODULE module_ = nullptr;
  const char* (*trace_)() = nullptr;
};

TEST_F(FrontEndOrder, DriverCallsFollowGdiOrderAndClipToThePage) {
  WriteFile(root() + "/b.bmp", BuildBmp(BmpSpec()));  // 8 x 8 on a 64 x 64 page
  WriteFile(root() + "/job.txt",
            "devmode Orient=1\n"
            "document \"d\"\n"
            "escape setcopycount 2\n"
            "page\n"
            "bitmap \"b.bmp\" 10 20\n"
            "bitmap \"b.bmp\" 60 60\n"
            "bitmap \"b.bmp\" -4 0\n"
            "bitmap \"b.bmp\" 0 0 16 16\n"
            "bitmap \"b.bmp\" 56 0 72 16\n"
            "bitmap \"b.bmp\" 100 100\n"
            "endpage\n"
            "end\n");
  std::ostringstream out, err;
  ASSERT_EQ(qzjob::QzjobMain({root() + "/job.txt", "--root", root()}, out, err), 0) << err.str();

  // The calls around the drawing, for job n of the machine.
  auto start = [](int n) {
    std::string job = " job=" + std::to_string(n);
    return "DrvEnablePDEV devmode=520 printer=open\nDrvCompletePDEV\nDrvEnableSurface\nDrvStartDoc" + job +
           " pages=0 spooling\nDrvEscape 17 in=4\nDrvStartPage" + job + " pages=1 spooling\n";
  };
  auto end = [](int n) {
    std::string job = " job=" + std::to_string(n);
    return "DrvSendPage" + job + " pages=1 spooling\nDrvEndDoc" + job +
           " pages=1 spooling\nDrvDisableSurface\nDrvDisablePDEV\n";
  };
  EXPECT_EQ(std::string(trace()), start(1) +
                                      "DrvBitBlt to=10,20,18,28 from=0,0 clip=0 rop=CCCC brush=none\n"
                                      "DrvBitBlt to=60,60,64,64 from=0,0 clip=0 rop=CCCC brush=none\n"
                                      "DrvBitBlt to=0,0,4,8 from=4,0 clip=0 rop=CCCC brush=none\n"
                                      "DrvStretchBlt to=0,0,16,16 from=0,0,8,8 clip=0 mode=3 ca=none\n"
                                      "DrvStretchBlt to=56,0,72,16 from=0,0,8,8 clip=1(0,0,64,64) mode=3 ca=none\n" +
                                      end(1));

  // A surface that hooks nothing gets its drawing from the engine, not the driver.
  setenv("QZ_FAKE_DRIVER_HOOKS", "0", 1);
  int code = qzjob::QzjobMain({root() + "/job.txt", "--root", root()}, out, err);
  unsetenv("QZ_FAKE_DRIVER_HOOKS");
  ASSERT_EQ(code, 0) << err.str();
  // The first job was read out and left the queue, so its id is given again.
  EXPECT_EQ(std::string(trace()), start(1) + end(1));
}

// The drawing trace between DrvStartPage and DrvSendPage.
std::string Drawing(const std::string& trace) {
  size_t from = trace.find('\n', trace.find("DrvStartPage")) + 1;
  size_t to = trace.find("DrvSendPage");
  return from == 0 || to == std::string::npos || to < from ? "(no page in " + trace + ")"
                                                           : trace.substr(from, to - from);
}

TEST_F(FrontEndOrder, EachDrawingReachesTheHookGdiRoutesItTo) {
  WriteFile(root() + "/b.bmp", BuildBmp(BmpSpec()));  // 8 x 8 on a 64 x 64 page
  WriteFile(root() + "/job.txt",
            "document \"d\"\n"
            "page\n"
            "bitmap \"b.bmp\" 10 20\n"
            "bitmap \"b.bmp\" 10 20 rop=SRCAND\n"
            "bitmap \"b.bmp\" 0 0 16 16 mode=HALFTONE\n"
            "bitmap \"b.bmp\" 0 0 16 16 rop=SRCINVERT\n"
            "fill 4 4 20 12 0x808080\n"
            "fill 20 12 4 4 0x0000FF clip 0 0 10 64 16 0 64 64\n"
            "fill 0 0 64 64 0 clip 8 8 16 16\n"
            "fill 0 0 10 10 0 clip 0 0 20 20\n"
            "fill 0 0 10 10 0 clip 30 30 40 40 5 5 5 9\n"
            "fill 70 0 80 10 0\n"
            "fill 5 5 5 9 0\n"
            "line 1 2 30 40\n"
            "line 0 0 100 10 width=4 color=0xFF0000\n"
            "line 80 80 90 90\n"
            "polygon 10,10 50,10 30,40\n"
            "gradient 0 0 32 16 0xFF0000 0x0000FF vertical\n"
            "alpha 0x00FF00 0 0 100 8 alpha=128\n"
            "alpha \"b.bmp\" 2 2\n"
            "endpage\n"
            "end\n");
  std::ostringstream out, err;
  setenv("QZ_FAKE_DRIVER_HOOKS", "0x3A5FF", 1);
  int code = qzjob::QzjobMain({root() + "/job.txt", "--root", root()}, out, err);
  unsetenv("QZ_FAKE_DRIVER_HOOKS");
  ASSERT_EQ(code, 0) << err.str();
  // Brushes show the COLORREF the application asked for (0x00BBGGRR). Empty,
  // off-page and wholly clipped drawings reach no hook.
  EXPECT_EQ(Drawing(trace()),
            "DrvCopyBits to=10,20,18,28 from=0,0 clip=0\n"
            "DrvBitBlt to=10,20,18,28 from=0,0 clip=0 rop=8888 brush=none\n"
            "DrvStretchBlt to=0,0,16,16 from=0,0,8,8 clip=0 mode=4 ca=none\n"
            "DrvStretchBltROP to=0,0,16,16 from=0,0,8,8 clip=0 mode=3 rop=6666 brush=none\n"
            "DrvBitBlt to=4,4,20,12 from=none clip=0 rop=F0F0 brush=808080\n"
            "DrvBitBlt to=4,4,20,12 from=none clip=3(4,4,10,12)(16,4,20,12) rop=F0F0 brush=FF0000\n"
            "DrvBitBlt to=8,8,16,16 from=none clip=1(8,8,16,16) rop=F0F0 brush=0\n"
            "DrvBitBlt to=0,0,10,10 from=none clip=0 rop=F0F0 brush=0\n"
            "DrvLineTo 1,2-30,40 bounds=1,2,31,41 clip=0 brush=0 mix=D0D\n"
            "DrvStrokePath path=(0,0)(100,10) width=4 clip=1(0,0,64,64) brush=FF mix=D0D\n"
            "DrvFillPath path=(10,10)(50,10)(30,40)closed clip=0 brush=0 mix=D0D alternate\n"
            "DrvGradientFill (0,0 FF,0,0) (32,16 0,0,FF) meshes=1 extents=0,0,32,16 clip=0 mode=1\n"
            "DrvAlphaBlend to=0,0,100,8 from=0,0,1,1 clip=1(0,0,64,64) alpha=128 source=1x1\n"
            "DrvAlphaBlend to=2,2,10,10 from=0,0,8,8 clip=0 alpha=255 source=8x8\n");
}

TEST_F(FrontEndOrder, PagesAreWrittenAsTheDriverHasThemAtSendPage) {
  // Without hooks the engine copies the image; the page is taken before the
  // driver's DrvSendPage, whatever the driver does to it then.
  BmpSpec spec;
  spec.pixel = [](int x, int y) { return x == 2 && y == 3 ? 0u : 1u; };
  WriteFile(root() + "/b.bmp", BuildBmp(spec));
  WriteFile(root() + "/job.txt", "document \"d\"\npage\nbitmap \"b.bmp\" 10 20\nendpage\npage\nendpage\nend\n");
  std::ostringstream out, err;
  setenv("QZ_FAKE_DRIVER_HOOKS", "0", 1);
  int code = qzjob::QzjobMain({root() + "/job.txt", "--root", root(), "--pages", root() + "/pages"}, out, err);
  unsetenv("QZ_FAKE_DRIVER_HOOKS");
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_NE(out.str().find("page " + root() + "/pages/page-002.png\n"), std::string::npos) << out.str();

  PngRead first = ReadPng(ReadText(root() + "/pages/page-001.png"));
  ASSERT_EQ(first.error, "");
  EXPECT_EQ((std::vector<uint32_t>{first.width, first.height}), (std::vector<uint32_t>{64, 64}));
  EXPECT_EQ(first.palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
  ASSERT_EQ(first.rows.size(), 64u * 8);
  // The fresh surface is all zeros, black in the stand-in's palette; the
  // image's white pixels are 1 and its one black pixel lands at (12, 23).
  auto pixel = [&](int x, int y) { return (first.rows[y * 8 + x / 8] >> (7 - x % 8)) & 1; };
  EXPECT_EQ(pixel(10, 20), 1);
  EXPECT_EQ(pixel(12, 23), 0);
  EXPECT_EQ(pixel(17, 27), 1);
  EXPECT_EQ(pixel(18, 27), 0);
  EXPECT_TRUE(std::filesystem::exists(root() + "/pages/page-002.png"));
  EXPECT_FALSE(std::filesystem::exists(root() + "/pages/page-003.png"));
}

}  // namespace
