// The ports of the maker's port monitors as the spooler lists them: each
// monitor lists its own ports and names its module's base name as their
// monitor, whatever name the monitor was registered under; the local ports
// describe themselves in the user's language.
#include "installer/services/monitors.h"

#include "installer/services/spooler_buffer.h"
#include "installer_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_services.h"
#include "platform/host_spooler.h"
#include "platform/host_user.h"
#include "platform/user.h"
#include "package_driver.h"

#include <string>
#include <vector>

namespace {

// Registers two port monitors under names that differ from their DLLs' base names, adds ports
// through them, and checks how listing, lookup and deletion identify each side. The fixture
// installs the modules and registers the monitors; AddLanPort scripts the LAN monitor's dialog,
// and Ports flattens the enumeration into comparable strings. Ports are looked up and deleted by a
// base name such as QZPMLAN, while monitors are added and deleted by their registered name.
constexpr char kComMonitor[] = "KOVA QZ907R COM Port";
constexpr char kLanMonitor[] = "KOVA QZ907R LAN Port";

class MonitorPortsTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    qzhost::UiReset();
    ASSERT_TRUE(QzHostInstallModule(QZ_PMCOM_PATH, u"C:\\Windows\\System32\\QZPMCOM.DLL"));
    ASSERT_TRUE(QzHostInstallModule(QZ_PMLAN_PATH, u"C:\\Windows\\System32\\QZPMLAN.DLL"));
    ASSERT_EQ(AddPortMonitor(kComMonitor, "QZPMCOM.DLL"), 1);
    ASSERT_EQ(AddPortMonitor(kLanMonitor, "QZPMLAN.DLL"), 1);
  }
  void TearDown() override {
    qzhost::UiReset();
    // Tests here change the UI language, so Japanese is put back before the base fixture is torn
    // down.
    QzHostSetUiLanguage(0x0411);
    InstallerTest::TearDown();
  }
  static void AddLanPort(const char16_t* name) {
    // The dialog opens inside AddPortWithMonitor, so the actor must be set before that call. It is
    // cleared afterwards so that it cannot answer a later dialog.
    qzhost::UiSetActor([name](HWND dialog) {
      qzhost::UiType(GetDlgItem(dialog, 101), name);
      qzhost::UiClick(GetDlgItem(dialog, IDOK));
    });
    ASSERT_EQ(AddPortWithMonitor(nullptr, kLanMonitor), 1);
    qzhost::UiSetActor(nullptr);
  }
  // "port|monitor|description" of every port, in enumeration order.
  static std::vector<std::string> Ports() {
    std::vector<std::string> out;
    DWORD count = 0;
    SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
    auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
    for (DWORD i = 0; ports != nullptr && i < count; ++i) {
      // The record's strings point into the enumeration's block, so they are copied while block
      // still holds it.
      out.push_back(std::string(ports[i].pPortName) + "|" + ports[i].pMonitorName + "|" + ports[i].pDescription);
    }
    return out;
  }
};

TEST_F(MonitorPortsTest, PortsNameTheMonitorsModule) {
  QzHostSetUiLanguage(0x0409);
  EXPECT_EQ(Ports().size(), 8u);  // monitors without ports yet: the local ones
  QzHostSetAddPortAnswer(U16(kComMonitor).c_str(), u"QZCOM1:");
  ASSERT_EQ(AddPortWithMonitor(nullptr, kComMonitor), 1);
  AddLanPort(u"LAN001");
  AddLanPort(u"LAN002");

  std::vector<std::string> ports = Ports();
  // The 8 local ports plus QZCOM1:, LAN001 and LAN002 make 11, with the monitors' ports ahead of
  // the local ones.
  ASSERT_EQ(ports.size(), 11u);
  EXPECT_EQ(ports[0], "QZCOM1:|QZPMCOM|KOVA COM Port");
  EXPECT_EQ(ports[1], "LAN001|QZPMLAN|KOVA LAN Port");
  EXPECT_EQ(ports[2], "LAN002|QZPMLAN|KOVA LAN Port");
  EXPECT_EQ(ports[3], "COM1:|Local Port|Local Port");

  // The wide records and the level-1 names say the same.
  DWORD needed = 0, returned = 0;
  // A marker value, so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0xdeadbeef);
  // The call without a buffer fails but sets needed to the size in bytes, which the second call
  // then gets as its buffer size.
  EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 11u);
  auto* wide = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(wide[1].pMonitorName), u"QZPMLAN");
  // Only needed matters here, so success and a too small buffer are both accepted; another error
  // fails the test.
  ASSERT_TRUE(EnumPortsA(nullptr, 1, nullptr, 0, &needed, &returned) || GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  buffer.assign(needed, 0);
  ASSERT_TRUE(EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 11u);
  EXPECT_STREQ(reinterpret_cast<PORT_INFO_1A*>(buffer.data())[0].pName, "QZCOM1:");

  // The uninstall finds a monitor's ports by the base name.
  EXPECT_EQ(PortBelongsToMonitor("QZCOM1:", "QZPMCOM"), 1);
  // The registered name does not match, because the port's record carries QZPMCOM as its monitor.
  EXPECT_EQ(PortBelongsToMonitor("QZCOM1:", kComMonitor), 0);
  EXPECT_EQ(PortBelongsToMonitor("LAN001", "QZPMCOM"), 0);
}

TEST_F(MonitorPortsTest, PortsGoByTheBaseNameAndMonitorsByTheirOwn) {
  QzHostSetAddPortAnswer(U16(kComMonitor).c_str(), u"QZCOM1:");
  ASSERT_EQ(AddPortWithMonitor(nullptr, kComMonitor), 1);
  AddLanPort(u"LAN001");
  AddLanPort(u"LAN002");
  QzHostDriverRecord driver = PackageDriverRecord(u"KOVA QZ907R");
  ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
  ASSERT_TRUE(QzHostAddPrinter(u"KOVA QZ907R", u"KOVA QZ907R", u"LAN002", nullptr));

  // The port in use stays, and so does its monitor; the one before it went.
  SetLastError(0xdeadbeef);
  // LAN001 is deleted, then LAN002 fails because the printer added above uses it. The result is 0
  // although one port has gone.
  EXPECT_EQ(DeletePortsOfMonitor("QZPMLAN"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteMonitorByName(kLanMonitor), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_MONITOR_IN_USE);

  // No printer uses QZCOM1:, so its port goes first and the monitor can then be deleted.
  EXPECT_EQ(DeletePortsOfMonitor("QZPMCOM"), 1);
  EXPECT_EQ(DeleteMonitorByName(kComMonitor), 1);
  EXPECT_EQ(MonitorExists(kComMonitor), 0);
  std::vector<std::string> ports = Ports();
  // 11 ports less LAN001 and QZCOM1: leave 9, with LAN002 now first.
  ASSERT_EQ(ports.size(), 9u);
  EXPECT_EQ(ports[0].substr(0, ports[0].find('|')), "LAN002");
  EXPECT_EQ(PortBelongsToMonitor("LAN002", "QZPMLAN"), 1);
}

TEST_F(MonitorPortsTest, LocalPortsInTheUsersLanguage) {
  const struct {
    WORD language;
    const char* firstSerial;    // utf-8
    const char* firstParallel;  // utf-8
  } cases[] = {
      {0x0409, "COM1:(Local Port)", "LPT1:(Local Port)"},
      {0x0411, "COM1:(ローカル ポート)", "LPT1:(ローカル ポート)"},
  };
  for (const auto& c : cases) {
    QzHostSetUiLanguage(c.language);
    std::vector<std::string> texts;
    DWORD count = 0;
    SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
    auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
    for (DWORD i = 0; ports != nullptr && i < count; ++i) {
      texts.push_back(std::string(ports[i].pPortName) + "(" + ports[i].pDescription + ")");
    }
    // Code page 932 in the A records.
    auto ansi = [](const char* utf8) {
      std::u16string wide = U16(utf8);
      char out[64] = {};
      // The length -1 converts the terminator too, so out ends as a C string.
      WideCharToMultiByte(932, 0, wide.c_str(), -1, out, sizeof(out), nullptr, nullptr);
      return std::string(out);
    };
    auto find = [&](const char* prefix) {
      for (const std::string& t : texts) {
        // Matches only at the start of the text, so "COM1:" would not find an entry such as
        // "QZCOM1:". Without a match the empty string returned below fails the comparison.
        if (t.rfind(prefix, 0) == 0) return t;
      }
      return std::string();
    };
    EXPECT_EQ(find("COM1:"), ansi(c.firstSerial)) << c.language;
    EXPECT_EQ(find("LPT1:"), ansi(c.firstParallel)) << c.language;
  }
}

}  // namespace
