// Monitor and port wrappers against the host spooler and the monitor
// stand-ins, installed into the system directory as the install puts them.
#include "installer/services/monitors.h"

#include "installer/services/environment.h"
#include "installer/services/spooler_buffer.h"
#include "installer_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_spooler.h"
#include "platform/host_user.h"
#include "platform/user.h"
#include "platform/module.h"
#include "package_driver.h"

#include <string>
#include <vector>

namespace {

// Puts the monitor modules into the system directory, registers them as language or port monitors,
// gives them ports through a dialog or a scripted answer, and deletes them again. The wrappers
// answer 1 or 0 and leave the reason in the last error, so most failing calls are preceded by a
// 0xdeadbeef marker that the call has to overwrite. State is kept by the host spooler, which makes
// the order within a test matter: module before monitor, monitor before port, and port before the
// printer that uses it.
constexpr char kLanguageMonitor[] = "KOVA QZ907R Language Monitor";

class MonitorWrappersTest : public InstallerTest {
 protected:
  // A fatal assertion returns only from the function it stands in. When the install fails, the
  // test is marked as failed but goes on after this call, so later failures may merely follow from
  // this one.
  static void Install(const char* builtPath, const char16_t* name) {
    ASSERT_TRUE(QzHostInstallModule(builtPath, (std::u16string(u"C:\\Windows\\System32\\") + name).c_str()));
  }
  // Keeps the ports whose monitor name matches exactly and gives each as "name(description)", in
  // the spooler's order. The records and their strings live in the enumerated block, so they are
  // copied into std::string before the block goes out of scope. A null block gives an empty list.
  static std::vector<std::string> Ports(const char* monitor) {
    std::vector<std::string> names;
    DWORD count = 0;
    SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
    auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
    for (DWORD i = 0; ports != nullptr && i < count; ++i) {
      if (std::string(ports[i].pMonitorName) == monitor) {
        names.push_back(std::string(ports[i].pPortName) + "(" + ports[i].pDescription + ")");
      }
    }
    return names;
  }
  // A printer of a driver that prints to the port.
  static void AddPrinterOn(const char16_t* printer, const char16_t* port) {
    // The driver has to be registered before the printer that names it. Its record also names the
    // language monitor, and DeletingMonitors relies on that link to have the deletion refused.
    QzHostDriverRecord driver = PackageDriverRecord(u"KOVA QZ907R");
    driver.monitorName = u"KOVA QZ907R Language Monitor";
    ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
    ASSERT_TRUE(QzHostAddPrinter(printer, u"KOVA QZ907R", port, nullptr));
  }
};

TEST_F(MonitorWrappersTest, MonitorsNeedTheirModuleInTheSystemDirectory) {
  // No module has been installed at this point, so the registration fails because QZLMNT.DLL
  // cannot be found.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(AddLanguageMonitor(kLanguageMonitor, "QZLMNT.DLL"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

  // Being present is not enough. This module is found, but it lacks the entry point of a monitor,
  // so the error changes from a missing module to a missing procedure.
  Install(QZ_TESTMOD_PATH, u"NOTAMON.DLL");
  SetLastError(0xdeadbeef);
  EXPECT_EQ(AddPortMonitor("Not a monitor", "NOTAMON.DLL"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);

  Install(QZ_LMNT_PATH, u"QZLMNT.DLL");
  EXPECT_EQ(MonitorExists(kLanguageMonitor), 0);
  EXPECT_EQ(AddLanguageMonitor(kLanguageMonitor, "QZLMNT.DLL"), 1);
  EXPECT_EQ(MonitorExists(kLanguageMonitor), 1);
  EXPECT_EQ(MonitorExists("kova qz907r language monitor"), 0);  // names compare exactly
  EXPECT_EQ(MonitorExists("Local Port"), 1);                    // every machine has it
  SetLastError(0xdeadbeef);
  EXPECT_EQ(AddLanguageMonitor(kLanguageMonitor, "QZLMNT.DLL"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_MONITOR_ALREADY_INSTALLED);  // which the install tolerates
}

TEST_F(MonitorWrappersTest, StandInsCarryThePackagesVersion) {
  const struct {
    const char* built;
    const char16_t* name;
  } modules[] = {{QZ_LMNT_PATH, u"QZLMNT.DLL"}, {QZ_PMCOM_PATH, u"QZPMCOM.DLL"}, {QZ_PMLAN_PATH, u"QZPMLAN.DLL"}};
  for (const auto& m : modules) {
    Install(m.built, m.name);
    std::u16string path = std::u16string(u"C:\\Windows\\System32\\") + m.name;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // VerQueryValueW returns a pointer into the version block, so fixed is valid only as long as
    // block lives. In its fields the high word comes first: 0x000D0000 is 13 and 0, and 0x0000001E
    // is 0 and 30.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x000D0000u);  // 13.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000001Eu);  // 0.30
  }
}

TEST_F(MonitorWrappersTest, EnvironmentByProcessor) {
  // A null name marks a processor for which the spooler has no environment.
  const struct {
    WORD architecture;
    const char* name;
  } cases[] = {{PROCESSOR_ARCHITECTURE_INTEL, "Windows NT x86"},
               {PROCESSOR_ARCHITECTURE_IA64, "Windows IA64"},
               {PROCESSOR_ARCHITECTURE_AMD64, "Windows x64"},
               {PROCESSOR_ARCHITECTURE_ARM64, nullptr}};
  for (const auto& c : cases) {
    QzHostSetProcessorArchitecture(c.architecture);
    // The marker text shows that a refused call leaves the caller's buffer alone: for ARM64 the
    // result is 0 and the buffer still reads "untouched".
    char name[kEnvironmentBufferSize] = "untouched";
    EXPECT_EQ(GetSpoolerEnvironment(name), c.name != nullptr ? 1 : 0);
    EXPECT_STREQ(name, c.name != nullptr ? c.name : "untouched");
  }
  // Without an environment no monitor is registered, and the failure says why.
  SetLastError(ERROR_ALREADY_EXISTS);
  // This call depends on the loop having ended with ARM64, so that case must stay last in the
  // table. The last error holds a genuine code beforehand, which shows that the wrapper replaces
  // an older error with its own.
  EXPECT_EQ(AddLanguageMonitor(kLanguageMonitor, "QZLMNT.DLL"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ENVIRONMENT);
  QzHostSetProcessorArchitecture(PROCESSOR_ARCHITECTURE_AMD64);
}

TEST_F(MonitorWrappersTest, PortsComeFromTheMonitorsDialog) {
  Install(QZ_PMLAN_PATH, u"QZPMLAN.DLL");
  ASSERT_EQ(AddPortMonitor("QZPMLAN", "QZPMLAN.DLL"), 1);

  // No actor is installed yet to answer the dialog, so the call ends as a cancelled one.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(AddPortWithMonitor(nullptr, "QZPMLAN"), 0);  // the user cancels
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANCELLED);

  // The monitor's own dialog asks for the port's name.
  std::vector<std::string> shown;
  // Each use installs a new actor, which notes the dialog's text, types the port's name into
  // control 101 and presses OK. The name is captured by value, but shown by reference, so the
  // vector must outlive the actor.
  auto answer = [&shown](const char16_t* port) {
    qzhost::UiSetActor([&shown, port](HWND dialog) {
      shown.push_back(qzhost::UiDescribe(dialog));
      qzhost::UiType(GetDlgItem(dialog, 101), port);
      qzhost::UiClick(GetDlgItem(dialog, IDOK));
    });
  };
  answer(u"LAN001");
  EXPECT_EQ(AddPortWithMonitor(nullptr, "QZPMLAN"), 1);
  answer(u"LAN002");
  EXPECT_EQ(AddPortWithMonitor(nullptr, "QZPMLAN"), 1);
  // Removes the actor, which still refers to the local vector.
  qzhost::UiSetActor(nullptr);
  // One dialog per added port. The check is fatal because shown[0] is read next.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("LAN ポートの追加"), std::string::npos) << shown[0];
  EXPECT_EQ(Ports("QZPMLAN"), (std::vector<std::string>{"LAN001(KOVA LAN Port)", "LAN002(KOVA LAN Port)"}));
  EXPECT_EQ(PortBelongsToMonitor("LAN001", "QZPMLAN"), 1);
  EXPECT_EQ(PortBelongsToMonitor("LAN001", "Local Port"), 0);
  EXPECT_EQ(PortBelongsToMonitor("LPT1:", "Local Port"), 1);

  // The first port is in use: nothing more goes, and the error says so.
  AddPrinterOn(u"QZ907R Label", u"LAN001");
  // Deletion ends at the first port that fails. LAN001 is busy and comes first, so LAN002 stays
  // too although no printer uses it, and the count is still 2. The monitor is then refused as
  // being in use.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeletePortsOfMonitor("QZPMLAN"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUSY);
  EXPECT_EQ(Ports("QZPMLAN").size(), 2u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteMonitorByName("QZPMLAN"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_MONITOR_IN_USE);

  // Deleted by its own name, the unused port goes at once; the second attempt no longer finds it.
  EXPECT_EQ(DeletePortByName("LAN002"), 1);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeletePortByName("LAN002"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PORT);
}

TEST_F(MonitorWrappersTest, DeletingMonitors) {
  Install(QZ_PMCOM_PATH, u"QZPMCOM.DLL");
  Install(QZ_LMNT_PATH, u"QZLMNT.DLL");
  ASSERT_EQ(AddPortMonitor("QZPMCOM", "QZPMCOM.DLL"), 1);
  ASSERT_EQ(AddLanguageMonitor(kLanguageMonitor, "QZLMNT.DLL"), 1);
  // The scripted answer supplies the port's name, so no actor is needed to work a dialog.
  QzHostSetAddPortAnswer(u"QZPMCOM", u"QZCOM1:");
  ASSERT_EQ(AddPortWithMonitor(nullptr, "QZPMCOM"), 1);
  // No printer uses QZCOM1:, so the port can go, and the monitor after it.
  EXPECT_EQ(DeletePortsOfMonitor("QZPMCOM"), 1);
  EXPECT_TRUE(Ports("QZPMCOM").empty());
  EXPECT_EQ(DeleteMonitorDelayed("QZPMCOM"), 1);
  EXPECT_EQ(MonitorExists("QZPMCOM"), 0);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteMonitorByName("QZPMCOM"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_PRINT_MONITOR);

  // A driver that names the language monitor keeps it.
  AddPrinterOn(u"QZ907R Label", u"LPT1:");
  // The printer is on a local port, so it is the driver's record alone that holds the monitor
  // here.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(DeleteMonitorByName(kLanguageMonitor), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_MONITOR_IN_USE);
}

TEST_F(MonitorWrappersTest, EnumerationsFollowTheTwoCallProtocol) {
  DWORD needed = 0xdeadbeef, returned = 0xdeadbeef;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EnumPortsA(nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  ASSERT_GT(needed, 8 * sizeof(PORT_INFO_2A));  // the local ports and their strings
  // The 16 spare bytes make the layout visible. Records fill the buffer from the front and strings
  // from the back, so with 8 records the gap starts at 8 * sizeof(PORT_INFO_2A) and the strings
  // start 16 bytes later. The 0xCC filling shows whether the gap was written to.
  std::vector<BYTE> buffer(needed + 16, 0xCC);
  SetLastError(0xdeadbeef);
  // One byte too few is refused just like no buffer at all. The call writes needed again, and the
  // next call builds on that value.
  EXPECT_FALSE(EnumPortsA(nullptr, 2, buffer.data(), needed - 1, &needed, &returned));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(EnumPortsA(nullptr, 2, buffer.data(), needed + 16, &needed, &returned));
  EXPECT_EQ(returned, 8u);
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    // Strings lie at the end of the caller's buffer, past the records.
    EXPECT_GE((BYTE*)ports[i].pPortName, buffer.data() + 16 + returned * sizeof(PORT_INFO_2A));
    EXPECT_LT((BYTE*)ports[i].pPortName, buffer.data() + needed + 16);
  }
  EXPECT_EQ(buffer[returned * sizeof(PORT_INFO_2A)], 0xCC);  // the gap is left alone

  // This test registers no monitor, so the list holds just the built-in one.
  DWORD count = 0;
  SpoolerBuffer monitors(reinterpret_cast<BYTE*>(EnumMonitorsInfo(&count)));
  ASSERT_TRUE(monitors);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(reinterpret_cast<MONITOR_INFO_1A*>(monitors.get())[0].pName, "Local Port");
}

}  // namespace
