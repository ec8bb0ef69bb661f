// The GDI front end calls the driver as GDI does: in GDI's order, after the
// matching spooler calls, with blits clipped to the page.
#include "bmp_builder.h"
#include "cli.h"
#include "host_test.h"

#include "platform/host_modules.h"
#include "platform/module.h"

#include <sstream>

namespace {

const WCHAR kModulePath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.DLL";

class FrontEndOrder : public HostTest {};

TEST_F(FrontEndOrder, DriverCallsFollowGdiOrderAndClipToThePage) {
  // The stand-in driver keeps its trace while this test holds the module.
  ASSERT_TRUE(QzHostInstallModule(QZ_FAKE_DRIVER, kModulePath));
  HMODULE module = LoadLibraryW(kModulePath);
  ASSERT_NE(module, nullptr);
  auto trace =
      reinterpret_cast<const char* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "QzFakeDriverTrace")));
  ASSERT_NE(trace, nullptr);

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

  // The calls around the drawing, for the n-th job of the machine.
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
                                      "DrvBitBlt to=10,20,18,28 from=0,0 clip=0 rop=52428\n"
                                      "DrvBitBlt to=60,60,64,64 from=0,0 clip=0 rop=52428\n"
                                      "DrvBitBlt to=0,0,4,8 from=4,0 clip=0 rop=52428\n"
                                      "DrvStretchBlt to=0,0,16,16 clip=0 mode=3\n"
                                      "DrvStretchBlt to=56,0,72,16 clip=1 mode=3\n" +
                                      end(1));

  // A surface that hooks nothing gets its drawing from the engine, not the driver.
  setenv("QZ_FAKE_DRIVER_HOOKS", "0", 1);
  int code = qzjob::QzjobMain({root() + "/job.txt", "--root", root()}, out, err);
  unsetenv("QZ_FAKE_DRIVER_HOOKS");
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_EQ(std::string(trace()), start(2) + end(2));
  FreeLibrary(module);
}

}  // namespace
