// The media installed as a user installs it, on a fresh machine, then the
// shipping label printed on the installed printer through the installed
// driver, as an application prints it.
#include "cli.h"
#include "host_test.h"
#include "program.h"

#include "platform/host.h"
#include "platform/spool.h"
#include "platform/spool_ports.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadWindowsFile(const std::u16string& windowsPath) {
  char path[4096];
  if (!QzHostMapPath(windowsPath.c_str(), path, sizeof path)) return "<no such path>";
  return ReadHostFile(path);
}

// A level-n record of the spooler's two-call protocol, in a buffer of its own.
template <typename Call>
std::vector<BYTE> Records(Call call) {
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !call(buffer.data(), needed, &needed)) buffer.clear();
  return buffer;
}

class InstallAndPrint : public HostTest {};

TEST_F(InstallAndPrint, TheShippingLabelPrintsOnTheNewLanPortThroughTheInstalledDriver) {
  ProgramRun install = InstallWithNewLanPort(root(), "KOVA QZ907R", "QZ907R_LAN1");
  ASSERT_EQ(install.code, 0) << install.out << install.err;

  // The printer prints to the port the LAN monitor added for it.
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"KOVA QZ907R", &printer, nullptr)) << install.out;
  std::vector<BYTE> info =
      Records([&](LPBYTE b, DWORD n, DWORD* needed) { return GetPrinterW(printer, 2, b, n, needed); });
  std::vector<BYTE> driverInfo =
      Records([&](LPBYTE b, DWORD n, DWORD* needed) { return GetPrinterDriverW(printer, nullptr, 3, b, n, needed); });
  ClosePrinter(printer);
  ASSERT_FALSE(info.empty());
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  EXPECT_EQ(std::u16string(p->pPortName), u"QZ907R_LAN1");
  EXPECT_EQ(std::u16string(p->pDriverName), u"KOVA QZ907R");
  DWORD count = 0;
  std::vector<BYTE> ports =
      Records([&](LPBYTE b, DWORD n, DWORD* needed) { return EnumPortsW(nullptr, 2, b, n, needed, &count); });
  std::u16string monitor;
  for (DWORD i = 0; i < count; ++i) {
    const auto& port = reinterpret_cast<const PORT_INFO_2W*>(ports.data())[i];
    if (std::u16string(port.pPortName) == u"QZ907R_LAN1") monitor = port.pMonitorName;
  }
  EXPECT_EQ(monitor, u"QZPMLAN") << "the LAN monitor's ports name its module";

  // The driver's files are the media's, in the spooler's version folder.
  ASSERT_FALSE(driverInfo.empty());
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo.data());
  const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  EXPECT_EQ(std::u16string(d->pDriverPath), folder + u"QZ907R.DLL");
  EXPECT_EQ(std::u16string(d->pConfigFile), folder + u"QZ907R1.DLL");
  EXPECT_EQ(std::u16string(d->pHelpFile), folder + u"QZ907R.hlp");
  const std::string media = std::string(QZ_PACKAGE_MEDIA) + "/QZ907R/Driver/";
  for (const char* file : {"QZ907R.DLL", "QZ907R1.DLL", "QZ907R.hlp"}) {
    std::u16string name(file, file + std::char_traits<char>::length(file));
    EXPECT_TRUE(ReadWindowsFile(folder + name) == ReadHostFile(media + file)) << file;
  }

  // An application's job on it: the stream qzjob's own machine prints.
  std::ostringstream out, err;
  std::string job = std::string(QZ_EXAMPLES_DIR) + "/shipping-label.job";
  ASSERT_EQ(qzjob::QzjobMain({job, "--dump", "--root", root(), "--printer", "KOVA QZ907R"}, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), ReadHostFile(std::string(QZ_GOLDEN_DIR) + "/shipping-label.txt"));
}

}  // namespace
