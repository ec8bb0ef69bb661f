// The interface and port choice of the install, driven as the user answers
// its dialogs: the interface, the port kind, the maker's monitor's add-port
// dialog; the port it picks among the spooler's ports as they are when it
// runs.
#include "installer/sequences/port_choice.h"

#include "installer/app/app.h"
#include "installer/dialogs/interface_dialogs.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/port_choice_ids.h"
#include "installer/services/monitors.h"
#include "installer/services/spooler_buffer.h"
#include "installer_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_services.h"
#include "platform/host_user.h"
#include "platform/user.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using qzhost::UiEvent;

constexpr char kComMonitor[] = "KOVA QZ907R COM Port";
constexpr char kLanMonitor[] = "KOVA QZ907R LAN Port";
constexpr int kLanAddPortDialog = 100;  // the LAN monitor's own dialog

// What the user does in one dialog: click these controls in turn; an empty
// list leaves the dialog as Escape does.
using Clicks = std::vector<int>;

class PortChoiceTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    qzhost::UiReset();
    QzHostSetUiLanguage(0x0409);
    theApp.m_hInstance = GetModuleHandleA(nullptr);
    theApp.OsCode = 15;
    SetInterfaceKinds({"COM", "LAN"});  // the driver entry's port monitors
    InstallLanguageMonitor = 1;
    SelectedPortIndex = 77;
    SelectedPortName = "stale";
    ASSERT_TRUE(QzHostInstallModule(QZ_PMCOM_PATH, u"C:\\Windows\\System32\\QZPMCOM.DLL"));
    ASSERT_TRUE(QzHostInstallModule(QZ_PMLAN_PATH, u"C:\\Windows\\System32\\QZPMLAN.DLL"));
  }
  void TearDown() override {
    qzhost::UiReset();
    QzHostSetUiLanguage(0x0411);
    InstallLanguageMonitor = 1;
    SetInterfaceKinds({});
    InstallerTest::TearDown();
  }

  // The port monitors as the install registers them.
  static void InstallPortMonitors() {
    ASSERT_EQ(AddPortMonitor(kComMonitor, "QZPMCOM.DLL"), 1);
    ASSERT_EQ(AddPortMonitor(kLanMonitor, "QZPMLAN.DLL"), 1);
  }
  static void SetInterfaceKinds(const std::vector<const char*>& kinds) {
    for (int i = 0; i < kInterfaceKindCount; ++i) theApp.InterfaceKinds[i] = i < (int)kinds.size() ? kinds[i] : "";
  }

  // The user: per dialog template the clicks, and for the LAN monitor's
  // dialog the port typed before OK (nullptr: Cancel). Each shown dialog's
  // template and state are recorded.
  void Answer(std::map<int, Clicks> clicks, const char16_t* lanPort = nullptr) {
    qzhost::UiSetActor([this, clicks, lanPort](HWND dialog) {
      int id = 0;
      for (const UiEvent& e : qzhost::UiEvents()) {
        if (e.kind == "Dialog") id = (int)e.type;
      }
      shown_.push_back(id);
      states_[id] = qzhost::UiDescribe(dialog);
      if (id == kLanAddPortDialog) {
        if (lanPort != nullptr) qzhost::UiType(GetDlgItem(dialog, 101), lanPort);
        qzhost::UiClick(GetDlgItem(dialog, lanPort != nullptr ? IDOK : IDCANCEL));
        return;
      }
      auto it = clicks.find(id);
      if (it == clicks.end()) return;
      for (int control : it->second) EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, control))) << id << " " << control;
    });
  }

  static std::vector<std::string> PortNames() {
    std::vector<std::string> names;
    DWORD count = 0;
    SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
    auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
    for (DWORD i = 0; ports != nullptr && i < count; ++i) names.emplace_back(ports[i].pPortName);
    return names;
  }
  // The port the install finds by the chosen name in its own enumeration.
  static std::string PortTheInstallUses() {
    DWORD count = 0;
    SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
    auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
    int index = LookUpChosenPort(ports, count);
    return index < 0 ? std::string("<none>") : std::string(ports[index].pPortName);
  }
  static std::vector<UiEvent> Boxes() {
    std::vector<UiEvent> out;
    for (const UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "MessageBox") out.push_back(e);
    }
    return out;
  }
  // Whether a control's line in a dialog's description carries the state.
  static bool HasState(const std::string& description, int id, const char* state) {
    std::string key = std::to_string(id) + " ";
    for (size_t at = 0; at < description.size();) {
      size_t end = description.find('\n', at);
      if (end == std::string::npos) end = description.size();
      std::string line = description.substr(at, end - at);
      if (line.rfind(key, 0) == 0) return line.find(state) != std::string::npos;
      at = end + 1;
    }
    ADD_FAILURE() << "no control " << id << " in\n" << description;
    return false;
  }

  std::vector<int> shown_;
  std::map<int, std::string> states_;
};

TEST_F(PortChoiceTest, TheBranchesOfTheChoice) {
  const int next = IDC_NEXT;
  const struct {
    const char* name;
    std::vector<const char*> kinds;
    std::map<int, Clicks> clicks;
    const char16_t* lanPort;
    const char16_t* comAnswer;  // the COM monitor's new port, nullptr: Cancel
    int result;
    const char* port;  // the chosen port's name, "" for none
    std::vector<int> dialogs;
    size_t portsAdded;
  } cases[] = {
      {"LAN, the monitor adds the port",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {IDC_INTERFACE_LAN, next}}},
       u"LAN001",
       nullptr,
       1,
       "LAN001",
       {IDD_INTER_NOUSB, kLanAddPortDialog},
       1},
      {"LAN, the monitor's dialog cancelled",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {IDC_INTERFACE_LAN, next}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB, kLanAddPortDialog},
       0},
      {"serial, the maker's port through the COM monitor",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {next}}, {IDD_SERIAL_PORT, {IDOK}}},
       nullptr,
       u"QZCOM3:",
       1,
       "QZCOM3:",
       {IDD_INTER_NOUSB, IDD_SERIAL_PORT},
       1},
      {"serial, the COM monitor cancelled",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {next}}, {IDD_SERIAL_PORT, {IDOK}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB, IDD_SERIAL_PORT},
       0},
      {"serial, the normal port",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {IDC_INTERFACE_SERIAL, next}}, {IDD_SERIAL_PORT, {IDC_SERIAL_NORMAL_PORT, IDOK}}},
       nullptr,
       nullptr,
       1,
       "COM1:",
       {IDD_INTER_NOUSB, IDD_SERIAL_PORT},
       0},
      {"parallel, the normal port",
       {"COM", "LPT", "LAN"},
       {{IDD_INTER_NOUSB, {IDC_INTERFACE_PARALLEL, next}}, {IDD_PARALLEL_PORT, {IDC_PARALLEL_NORMAL_PORT, IDOK}}},
       nullptr,
       nullptr,
       1,
       "LPT1:",
       {IDD_INTER_NOUSB, IDD_PARALLEL_PORT},
       0},
      {"no COM kind: the serial radio stays checked",
       {"LAN"},
       {{IDD_INTER_NOUSB, {next}}, {IDD_SERIAL_PORT, {IDC_SERIAL_NORMAL_PORT, IDOK}}},
       nullptr,
       nullptr,
       1,
       "COM1:",
       {IDD_INTER_NOUSB, IDD_SERIAL_PORT},
       0},
      {"interface: Back",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {IDCANCEL}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB},
       0},
      {"interface: Escape", {"COM", "LAN"}, {}, nullptr, nullptr, 0, "", {IDD_INTER_NOUSB}, 0},
      {"serial: Cancel",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {next}}, {IDD_SERIAL_PORT, {IDCANCEL}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB, IDD_SERIAL_PORT},
       0},
      {"serial: Escape",
       {"COM", "LAN"},
       {{IDD_INTER_NOUSB, {next}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB, IDD_SERIAL_PORT},
       0},
      {"parallel: Cancel",
       {"COM", "LPT"},
       {{IDD_INTER_NOUSB, {IDC_INTERFACE_PARALLEL, next}}, {IDD_PARALLEL_PORT, {IDCANCEL}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB, IDD_PARALLEL_PORT},
       0},
      {"parallel: Escape",
       {"COM", "LPT"},
       {{IDD_INTER_NOUSB, {IDC_INTERFACE_PARALLEL, next}}},
       nullptr,
       nullptr,
       0,
       "",
       {IDD_INTER_NOUSB, IDD_PARALLEL_PORT},
       0},
  };
  InstallPortMonitors();
  size_t localPorts = PortNames().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on the machine as the one before left it.
    size_t portsBefore = PortNames().size();
    SetInterfaceKinds(c.kinds);
    QzHostSetAddPortAnswer(U16(kComMonitor).c_str(), c.comAnswer);
    shown_.clear();
    qzhost::UiReset();
    Answer(c.clicks, c.lanPort);
    CDrvSetupDlg dialog;
    EXPECT_EQ(ChoosePrinterPort(&dialog), c.result);
    qzhost::UiSetActor(nullptr);
    EXPECT_EQ(shown_, c.dialogs);
    EXPECT_EQ(UsbPortChosen, 0);
    EXPECT_EQ(PortNames().size(), portsBefore + c.portsAdded);
    EXPECT_TRUE(Boxes().empty());
    if (c.result == 0) {
      EXPECT_TRUE(SelectedPortName.IsEmpty());
      continue;
    }
    EXPECT_STREQ(SelectedPortName, c.port);
    EXPECT_EQ(PortTheInstallUses(), c.port);
    // The index names the same port in the dialog's list.
    ASSERT_LT(SelectedPortIndex, dialog.PortList.size());
    EXPECT_EQ(dialog.PortList.size(), PortNames().size());
    EXPECT_EQ(std::string(dialog.PortList[SelectedPortIndex]).rfind(std::string(c.port) + "(", 0), 0u)
        << dialog.PortList[SelectedPortIndex];
  }
  EXPECT_EQ(PortNames().size(), localPorts + 2);  // LAN001 and QZCOM3:
}

// The serial normal port with COM1: and COM2: listed, in both languages:
// the first serial port, found by the beginning of its entry, and no monitor
// is asked.
TEST_F(PortChoiceTest, NormalPortIsTheFirstOfItsKind) {
  InstallPortMonitors();
  for (WORD language : {0x0409, 0x0411}) {
    SCOPED_TRACE(language);
    QzHostSetUiLanguage(language);
    shown_.clear();
    Answer({{IDD_INTER_NOUSB, {IDC_INTERFACE_SERIAL, IDC_NEXT}}, {IDD_SERIAL_PORT, {IDC_SERIAL_NORMAL_PORT, IDOK}}});
    CDrvSetupDlg dialog;
    ASSERT_EQ(ChoosePrinterPort(&dialog), 1);
    std::vector<std::string> names = PortNames();
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[SelectedPortIndex], "COM1:");
    EXPECT_STREQ(SelectedPortName, "COM1:");
    EXPECT_EQ(shown_, (std::vector<int>{IDD_INTER_NOUSB, IDD_SERIAL_PORT}));
  }
}

TEST_F(PortChoiceTest, DialogsOpenByTheKindsAndTheMonitorFlag) {
  const struct {
    std::vector<const char*> kinds;
    int languageMonitor;
    std::vector<int> enabled;  // of 1038, 1039, 1040
    bool makerEnabled;         // the serial dialog's maker's port
  } cases[] = {
      {{"COM", "LAN"}, 1, {1, 0, 1}, true},
      {{"COM", "LAN"}, 0, {1, 0, 0}, false},
      {{"LPT", "USB", "LAN", "COM"}, 1, {1, 1, 1}, true},
      {{"USB", "lan", "COM "}, 1, {0, 0, 0}, true},               // kinds compare exactly
      {{"USB", "USB", "USB", "USB", "LAN"}, 1, {0, 0, 0}, true},  // only the first four count
  };
  InstallPortMonitors();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.kinds) + " monitor " + std::to_string(c.languageMonitor));
    SetInterfaceKinds(c.kinds);
    InstallLanguageMonitor = c.languageMonitor;
    states_.clear();
    Answer({{IDD_INTER_NOUSB, {IDC_NEXT}}, {IDD_SERIAL_PORT, {IDOK}}});
    CDrvSetupDlg dialog;
    QzHostSetAddPortAnswer(U16(kComMonitor).c_str(), nullptr);
    int result = ChoosePrinterPort(&dialog);
    const std::string& inter = states_[IDD_INTER_NOUSB];
    const int radios[] = {IDC_INTERFACE_SERIAL, IDC_INTERFACE_PARALLEL, IDC_INTERFACE_LAN};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(!HasState(inter, radios[i], "disabled"), c.enabled[i] != 0) << inter;
    EXPECT_TRUE(HasState(inter, IDC_INTERFACE_SERIAL, "checked")) << inter;
    EXPECT_FALSE(HasState(inter, IDC_INTERFACE_LAN, "checked")) << inter;
    EXPECT_NE(inter.find("LAN/Wireless LAN Interface"), std::string::npos) << inter;
    EXPECT_NE(inter.find("USB Install is not support."), std::string::npos) << inter;
    // Next gives the serial interface whether or not its radio is enabled.
    const std::string& serial = states_[IDD_SERIAL_PORT];
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(!HasState(serial, IDC_SERIAL_MAKER_PORT, "disabled"), c.makerEnabled) << serial;
    EXPECT_EQ(HasState(serial, IDC_SERIAL_MAKER_PORT, "checked"), c.makerEnabled) << serial;
    EXPECT_EQ(HasState(serial, IDC_SERIAL_NORMAL_PORT, "checked"), !c.makerEnabled) << serial;
    // OK on the maker's port asks the COM monitor, whose Cancel gives 0; on
    // the normal port COM1: is taken.
    EXPECT_EQ(result, c.makerEnabled ? 0 : 1);
  }
  qzhost::UiSetActor(nullptr);
}

TEST_F(PortChoiceTest, ParallelDialogWithoutTheMakersMonitors) {
  SetInterfaceKinds({"LPT"});
  InstallLanguageMonitor = 0;
  Answer({{IDD_INTER_NOUSB, {IDC_INTERFACE_PARALLEL, IDC_NEXT}}, {IDD_PARALLEL_PORT, {IDOK}}});
  CDrvSetupDlg dialog;
  ASSERT_EQ(ChoosePrinterPort(&dialog), 1);
  const std::string& parallel = states_[IDD_PARALLEL_PORT];
  EXPECT_TRUE(HasState(parallel, IDC_PARALLEL_MAKER_PORT, "disabled")) << parallel;
  EXPECT_FALSE(HasState(parallel, IDC_PARALLEL_MAKER_PORT, "checked")) << parallel;
  EXPECT_TRUE(HasState(parallel, IDC_PARALLEL_NORMAL_PORT, "checked")) << parallel;
  EXPECT_STREQ(SelectedPortName, "LPT1:");
}

// The port list the main dialog made when it opened, before the port
// monitors were installed, no longer matches the spooler's: the port is
// found among the ports as they are, and the install finds it by its name.
TEST_F(PortChoiceTest, PortIsLookedUpAfterTheMonitorsRan) {
  CDrvSetupDlg dialog;  // lists the local ports only
  std::vector<CString> opened = dialog.PortList;
  InstallPortMonitors();
  // A port of the maker's COM monitor that an earlier install left; it is
  // listed before the local ports.
  QzHostSetAddPortAnswer(U16(kComMonitor).c_str(), u"QZCOM1:");
  ASSERT_EQ(AddPortWithMonitor(nullptr, kComMonitor), 1);
  ASSERT_EQ(PortNames()[0], "QZCOM1:");

  Answer({{IDD_INTER_NOUSB, {IDC_NEXT}}, {IDD_SERIAL_PORT, {IDC_SERIAL_NORMAL_PORT, IDOK}}});
  ASSERT_EQ(ChoosePrinterPort(&dialog), 1);
  EXPECT_EQ(PortNames()[SelectedPortIndex], "COM1:");
  EXPECT_EQ(PortTheInstallUses(), "COM1:");
  EXPECT_EQ(dialog.PortList.size(), opened.size() + 1);

  // Then the maker's port: the monitor adds QZCOM2:, which the spooler lists
  // between QZCOM1: and the local ports.
  QzHostSetAddPortAnswer(U16(kComMonitor).c_str(), u"QZCOM2:");
  Answer({{IDD_INTER_NOUSB, {IDC_NEXT}}, {IDD_SERIAL_PORT, {IDOK}}});
  ASSERT_EQ(ChoosePrinterPort(&dialog), 1);
  EXPECT_EQ(SelectedPortIndex, 1u);
  EXPECT_STREQ(SelectedPortName, "QZCOM2:");
  EXPECT_EQ(PortTheInstallUses(), "QZCOM2:");

  // A port removed after the choice is not replaced by another one.
  ASSERT_EQ(DeletePortByName("QZCOM2:"), 1);
  EXPECT_EQ(PortTheInstallUses(), "<none>");
}

// No port carries the chosen text and no monitor adds one (the maker's
// parallel port without its monitor): nothing is chosen, and the user is
// told, rather than the printer printing to the first port of the list.
TEST_F(PortChoiceTest, NoMatchingPortChoosesNone) {
  InstallPortMonitors();
  SetInterfaceKinds({"COM", "LPT", "LAN"});
  Answer({{IDD_INTER_NOUSB, {IDC_INTERFACE_PARALLEL, IDC_NEXT}}, {IDD_PARALLEL_PORT, {IDOK}}});
  CDrvSetupDlg dialog;
  EXPECT_EQ(ChoosePrinterPort(&dialog), 0);
  EXPECT_TRUE(SelectedPortName.IsEmpty());
  EXPECT_EQ(PortTheInstallUses(), "<none>");
  std::vector<UiEvent> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"An error occurred during installation.(1796)");
}

// The wait cursor the install started is shown again after the dialogs and
// ends with the install's own end of it, whichever way the choice ends.
TEST_F(PortChoiceTest, WaitCursorEndsWithTheInstalls) {
  const struct {
    const char* name;
    std::map<int, Clicks> clicks;
    int result;
  } cases[] = {
      {"normal port", {{IDD_INTER_NOUSB, {IDC_NEXT}}, {IDD_SERIAL_PORT, {IDC_SERIAL_NORMAL_PORT, IDOK}}}, 1},
      {"serial dialog cancelled", {{IDD_INTER_NOUSB, {IDC_NEXT}}, {IDD_SERIAL_PORT, {IDCANCEL}}}, 0},
  };
  InstallPortMonitors();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.clicks);
    CDrvSetupDlg dialog;
    theApp.BeginWaitCursor();
    EXPECT_EQ(ChoosePrinterPort(&dialog), c.result);
    EXPECT_EQ(qzhost::UiCursorId(), 32514);  // IDC_WAIT
    theApp.EndWaitCursor();
    EXPECT_EQ(qzhost::UiCursorId(), 32512);  // IDC_ARROW
  }
}

// The interface dialog with USB, which other models of the package use.
TEST_F(PortChoiceTest, InterfaceDialogWithUsb) {
  const struct {
    int makerPorts;
    int radio;  // clicked before "To next", 0 none
    int code;
    std::vector<int> disabled;
  } cases[] = {
      {1, 0, kInterfaceSerial, {}},
      {1, IDC_INTERFACE_PARALLEL, kInterfaceParallel, {}},
      {1, IDC_INTERFACE_LAN, kInterfaceLan, {}},
      {1, IDC_INTERFACE_USB, kInterfaceUsb, {}},
      {0, 0, kInterfaceSerial, {IDC_INTERFACE_LAN, IDC_INTERFACE_USB}},
  };
  SetInterfaceKinds({"USB", "LAN", "LPT", "COM"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio);
    std::string state;
    qzhost::UiSetActor([&](HWND dialog) {
      state = qzhost::UiDescribe(dialog);
      if (c.radio != 0) {
        EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, c.radio)));
      }
      EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, IDC_NEXT)));
    });
    int code = -1;
    Inter inter(&code, c.makerPorts, nullptr);
    EXPECT_EQ(inter.DoModal(), IDOK);
    EXPECT_EQ(code, c.code);
    for (int id : {IDC_INTERFACE_SERIAL, IDC_INTERFACE_PARALLEL, IDC_INTERFACE_LAN, IDC_INTERFACE_USB}) {
      bool disabled = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
      EXPECT_EQ(HasState(state, id, "disabled"), disabled) << state;
    }
    EXPECT_TRUE(HasState(state, IDC_INTERFACE_SERIAL, "checked")) << state;
    EXPECT_NE(state.find("LAN/Wireless LAN Interface"), std::string::npos) << state;
  }
  qzhost::UiSetActor(nullptr);
}

TEST_F(PortChoiceTest, TextSearchKeepsToCharacters) {
  const struct {
    const char* text;
    const char* part;
    bool found;
  } cases[] = {
      {"COM1:(Local Port)", "COM1:(Local", true},
      {"COM1:(Local Port)", "com1:(local", false},  // case counts
      {"QZCOM1:(KOVA COM Port)", "COM1:(Local", false},
      {"KOVA QZ907R LAN Port", "KOVA QZ907R LAN", true},
      {"COM1:(\x83\x8d\x81\x5b\x83\x4a\x83\x8b \x83\x7c\x81\x5b\x83\x67)", "COM1:(\x83\x8d\x81\x5b", true},
      {"\x83\x5c", "\x5c", false},  // the trail byte of a character is not a character
      {"\x83\x5c\x5c", "\x5c", true},
      {"\x83\x4c\x83\x4b", "\x4c\x83", false},  // nor is a pair that spans two characters
      {"anything", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ContainsText(c.text, c.part), c.found) << c.text << " / " << c.part;
}

TEST_F(PortChoiceTest, EndLeavesTheInstallToPlugAndPlay) {
  // The ending process runs on a root of its own making, not on a copy of
  // this one's open registry.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  InstallPortMonitors();
  size_t ports = PortNames().size();
  Answer({{IDD_INTER_NOUSB, {IDC_END}}});
  CDrvSetupDlg dialog;
  // The ending process tells its parent which dialogs it showed.
  EXPECT_EXIT(
      {
        std::atexit([] {
          for (const UiEvent& e : qzhost::UiEvents()) std::fprintf(stderr, "%s %u\n", e.kind.c_str(), (unsigned)e.type);
        });
        ChoosePrinterPort(&dialog);
      },
      testing::ExitedWithCode(0), "^Dialog 169\n$");
  qzhost::UiSetActor(nullptr);
  EXPECT_EQ(PortNames().size(), ports);
}

}  // namespace
