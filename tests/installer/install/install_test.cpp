// The install as a user runs it: the program from its media folder, the
// driver entry chosen, the printer named, the LAN interface and a new port
// of the maker's LAN monitor; the machine before and after compared whole.
#include "installer/app/app.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/main_dialog_ids.h"

#include "installer_fixture.h"
#include "machine_state.h"
#include "platform/host_modules.h"
#include "platform/host_services.h"
#include "platform/host_spooler.h"
#include "platform/host_user.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/spool.h"
#include "platform/spool_ports.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qzhost::UiEvent;

constexpr char kMedia[] = "C:\\DrvSetup";
constexpr char kDriverMedia[] = "C:\\DrvSetup\\QZ907R\\Driver\\";
constexpr char kDriverDir[] = "C:\\Windows\\System32\\spool\\drivers\\x64";
constexpr char kSystemDir[] = "C:\\Windows\\System32";
constexpr char kPrintersKey[] = "reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr char kUninstallKey[] = "reg HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QZ907R";

// Controls of the interface dialog and of the LAN monitor's add-port dialog.
constexpr int kInterfaceLan = 1040;
constexpr int kInterfaceNext = 1037;
constexpr int kInterfaceUsbNote = 1058;
constexpr int kLanPortName = 101;
constexpr int kSerialNormalPort = 1717;

// The driver files the package lists, into the driver directory.
const char* const kDriverFiles[] = {"QZ907R.DLL", "QZ907R1.DLL", "QZ907R.hlp",  "QZBAR.DLL",
                                    "QZLMNT.DLL", "QZTP101.PRN", "QZTP102.PRN", "QZTP103.PRN"};
// The files for the system directory: the communication library, the port
// monitors' user interface, the port monitors and the language monitor.
const char* const kSystemFiles[] = {"QZLIB.DLL", "QZPM_UI.DLL", "QZPMCOM.DLL", "QZPMLAN.DLL", "QZLMNT.DLL"};

std::string Size(const std::string& mediaFile) {
  return std::to_string(machine_state::FileSize(std::string(kDriverMedia) + mediaFile));
}

// The package's TrueType faces, each with its font resource, known to WIN.INI.
std::vector<std::string> FontLines() {
  std::vector<std::string> lines;
  for (const char* font : {"CGTIMES", "CGTRIUMV"}) {
    std::string file = std::string(font) + ".TTF";
    lines.push_back("+ file " + std::string(kSystemDir) + "\\" + file + " " +
                    std::to_string(machine_state::FileSize("C:\\DrvSetup\\BarTTF\\" + file)));
    lines.push_back("+ file " + std::string(kSystemDir) + "\\" + font + ".FOT *");
  }
  lines.push_back("+ win.ini [fonts]");
  lines.push_back("+ win.ini CG Times=CGTIMES.TTF");
  lines.push_back("+ win.ini CG Triumvirate=CGTRIUMV.TTF");
  return lines;
}

// The lines a complete install of the printer adds to the machine, with
// the printers' names and the port.
std::vector<std::string> InstalledLines(const std::vector<std::string>& printers, const std::string& port,
                                        bool withVersion) {
  std::vector<std::string> lines;
  for (const char* file : kDriverFiles) {
    lines.push_back("+ file " + std::string(kDriverDir) + "\\" + file + " " + Size(file));
    lines.push_back("+ file " + std::string(kDriverDir) + "\\3\\" + file + " " + Size(file));
  }
  for (const char* file : kSystemFiles) {
    lines.push_back("+ file " + std::string(kSystemDir) + "\\" + file + " " + Size(file));
  }
  lines.push_back("+ file C:\\Windows\\System32\\DRIVERS\\QZ907R.SYS " +
                  std::to_string(machine_state::FileSize("C:\\DrvSetup\\QZ907R\\DriverWDM\\QZ907R.SYS")));
  lines.push_back("+ file C:\\Windows\\INF\\oem0.inf " +
                  std::to_string(machine_state::FileSize("C:\\DrvSetup\\QZ907R\\DriverWDM\\QZ907R.INF")));
  lines.push_back("+ file C:\\Windows\\INF\\oem0.PNF 528");
  for (const std::string& line : FontLines()) lines.push_back(line);
  lines.push_back("+ monitor KOVA QZ907R Language Monitor environment=Windows x64 dll=QZLMNT.DLL");
  lines.push_back("+ monitor KOVA QZ907R COM Port environment=Windows x64 dll=QZPMCOM.DLL");
  lines.push_back("+ monitor KOVA QZ907R LAN Port environment=Windows x64 dll=QZPMLAN.DLL");
  lines.push_back("+ port " + port + " monitor=*");
  for (const std::string& printer : printers) {
    lines.push_back("+ printer " + printer + " port=" + port +
                    " driver=KOVA QZ907R processor=winprint datatype=RAW attributes=0x1a40 priority=1 jobs=0");
    std::string key = kPrintersKey + printer;
    lines.push_back("+ " + key + "\\PrinterDriverData [SyncPrint] REG_DWORD 0x0");
    lines.push_back("+ " + key + "\\PrinterDriverData [PRO] REG_DWORD 0x2");
    if (withVersion) lines.push_back("+ " + key + " [DriverVersion] REG_SZ \"13.0.0.30\"");
    // The spooler's own record of the printer and what its driver stores.
    lines.push_back("+ " + key + "**");
  }
  // The spooler's records of the monitors, the port and the driver.
  lines.push_back("+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\KOVA QZ907R**");
  lines.push_back("+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers**");
  return lines;
}
std::vector<std::string> UninstallEntryLines() {
  std::string key = kUninstallKey;
  return {"+ " + key,
          "+ " + key + " [DisplayName] REG_SZ \"KOVA QZ907R Printer Driver\"",
          "+ " + key + " [UninstallString] REG_SZ \"\\\"C:\\\\DrvSetup\\\\DrvSetup.exe\\\"\"",
          "+ " + key + " [HelpLink] REG_SZ \"https://support.kova.example/qz907r/\"",
          "+ " + key + " [DisplayVersion] REG_SZ \"13.0.0.30\"",
          "+ " + key + " [Publisher] REG_SZ \"KOVA\""};
}

// What the user does in the main dialog before "To next".
struct MainDialogInput {
  bool select = true;
  std::u16string name = u"KOVA QZ907R";
  std::function<void()> beforeNext;  // the special settings, as that dialog leaves them
};

class InstallSequenceTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    QzHostSetUiLanguage(0x0409);
    QzHostSetProgramPath(u"C:\\DrvSetup\\DrvSetup.exe");
    qzhost::UiReset();
    InstallLanguageMonitor = 1;
    machine_state::AddWindowsKeys();
    CopyMedia();
  }
  void TearDown() override {
    qzhost::UiReset();
    InstallLanguageMonitor = 1;
    QzHostResetWindowsVersion();
    QzHostSetProgramPath(nullptr);
    QzHostSetUiLanguage(0x0411);
    InstallerTest::TearDown();
  }

  // The install media as the package target assembles it, in the program's folder.
  void CopyMedia() {
    ASSERT_TRUE(CreateDirectoryA(kMedia, nullptr));
    char host[4096];
    ASSERT_TRUE(QzHostMapPath(u"C:\\DrvSetup", host, sizeof(host)));
    std::error_code ec;
    std::filesystem::copy(QZ_PACKAGE_MEDIA, host, std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
  }

  // Runs "DrvSetup I17" with the user acting in each dialog; the progress
  // and the status line as the main dialog shows them after "To next".
  void RunInstall(const MainDialogInput& input = MainDialogInput(), const std::u16string& port = u"LAN_10.0.0.7") {
    qzhost::UiSetActor([&](HWND dialog) {
      if (GetDlgItem(dialog, IDC_PRINTER_LIST) != nullptr) {
        if (input.select) {
          EXPECT_TRUE(qzhost::UiPick(GetDlgItem(dialog, IDC_PRINTER_LIST), 0));
        }
        EXPECT_TRUE(qzhost::UiType(GetDlgItem(dialog, IDC_PRINTER_NAME), input.name));
        if (input.beforeNext) input.beforeNext();
        EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, IDOK)));
        progress_ = (int)SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0);
        char status[256] = {};
        GetDlgItemTextA(dialog, IDC_STATUS_LINE, status, sizeof(status));
        status_ = status;
        HWND edit = GetDlgItem(dialog, IDC_PRINTER_NAME);
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        nameSelected_ = GetFocus() == edit && start == 0 && end == (DWORD)GetWindowTextLengthA(edit) && end > 0;
      } else if (GetDlgItem(dialog, kInterfaceUsbNote) != nullptr) {
        // Without the maker's monitors LAN is not offered; the serial default stays.
        if (IsWindowEnabled(GetDlgItem(dialog, kInterfaceLan))) {
          EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, kInterfaceLan)));
        }
        EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, kInterfaceNext)));
      } else if (GetDlgItem(dialog, kSerialNormalPort) != nullptr) {
        EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, IDOK)));
      } else if (GetDlgItem(dialog, kLanPortName) != nullptr) {
        EXPECT_TRUE(qzhost::UiType(GetDlgItem(dialog, kLanPortName), port));
        EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, IDOK)));
      } else {
        ADD_FAILURE() << "unexpected dialog\n" << qzhost::UiDescribe(dialog);
      }
    });
    std::string line = "I17";
    EXPECT_EQ(AfxWinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL), 0);
  }

  // The texts of the message boxes shown, in order.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const UiEvent& e : qzhost::UiEvents()) {
      if (e.kind != "MessageBox") continue;
      std::string text;
      for (char16_t c : e.text) text += c < 0x80 ? (char)c : '?';
      out.push_back(text);
      EXPECT_EQ(e.caption, u"KOVA printer installation tool") << text;
      EXPECT_EQ(e.type & 0xFFFF0, (UINT)(MB_ICONEXCLAMATION | MB_SETFOREGROUND)) << text;
    }
    return out;
  }
  static int ShellNotifications() {
    int n = 0;
    for (const UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "ShellNotify" && e.type == 0x08000000 && e.answer == 0) ++n;
    }
    return n;
  }

  int progress_ = -1;
  std::string status_;
  bool nameSelected_ = false;
};

const char kDone[] = "New printer settings saved. Restart Windows to enable the new settings before using the printer.";

TEST_F(InstallSequenceTest, TheWholeMachineAfterAnInstall) {
  std::string before = machine_state::Capture();
  RunInstall();
  std::vector<std::string> expected = InstalledLines({"KOVA QZ907R"}, "LAN_10.0.0.7", true);
  for (const std::string& line : UninstallEntryLines()) expected.push_back(line);
  EXPECT_EQ(machine_state::Mismatch(machine_state::Difference(before, machine_state::Capture()), expected), "");

  EXPECT_EQ(Boxes(), std::vector<std::string>{kDone});
  EXPECT_EQ(progress_, 100);
  EXPECT_EQ(status_, "The installation was completed. ");
  EXPECT_EQ(ShellNotifications(), 1);
  // Windows 10: the spooler stopped and started once, for the new driver.
  EXPECT_EQ(QzHostGetServiceControlCount(u"Spooler"), 2u);
  EXPECT_EQ(QzHostGetServiceState(u"Spooler"), (DWORD)SERVICE_RUNNING);
  // No USB interface was chosen: Plug and Play is not asked.
  EXPECT_EQ(QzHostGetPnpUpdateCount(), 0u);
}

// ---- variants of the same install

// A copy of the package's own driver or system file held open by another
// process, as the spooler holds a file it has loaded: read access, shared
// for reading only, so it cannot be written over.
HANDLE HoldFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr)) << path;
  CloseHandle(h);
  h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
  return h;
}

// A printer of another driver on a local port.
void AddOtherPrinter(const char16_t* name) {
  QzHostDriverRecord driver = {};
  driver.name = u"Other Driver";
  driver.version = 3;
  driver.driverFile = u"OTHER.DLL";
  driver.dataFile = u"OTHER.DLL";
  driver.configFile = u"OTHERUI.DLL";
  ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
  ASSERT_TRUE(QzHostAddPrinter(name, u"Other Driver", u"LPT1:", nullptr));
}

// A job waiting in the queue of the printer. Its long document name makes its
// record larger than one small fixed buffer would hold.
void QueueJob(const char16_t* printer) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(printer), &h, nullptr));
  std::u16string document(1000, u'x');
  DOC_INFO_1W doc = {document.data(), nullptr, const_cast<WCHAR*>(u"RAW")};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("label"), 5, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

struct Variant {
  const char* name;
  std::function<void(std::vector<HANDLE>* held)> arrange;  // the machine before the program starts
  MainDialogInput input;
  std::vector<std::string> boxes;
  std::function<std::vector<std::string>()> difference;  // the machine's expected difference
  int progress;
  DWORD spoolerControls;  // stop and start requests
  bool nameSelected;      // the refusal left the name selected for correction
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class InstallVariantTest : public InstallSequenceTest, public ::testing::WithParamInterface<Variant> {
 protected:
  void TearDown() override {
    for (HANDLE h : held_) CloseHandle(h);
    InstallSequenceTest::TearDown();
  }
  std::vector<HANDLE> held_;
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> CompleteInstall(const std::vector<std::string>& printers, bool withVersion) {
  return Join(InstalledLines(printers, "LAN_10.0.0.7", withVersion), UninstallEntryLines());
}

// Only what the expected difference leaves out or adds: lines without the
// ones named, with the ones given.
std::vector<std::string> Without(std::vector<std::string> lines, const std::vector<std::string>& gone) {
  for (const std::string& g : gone) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (*it == g) {
        lines.erase(it);
        break;
      }
    }
  }
  return lines;
}

std::string DriverFileLine(const std::string& file, bool inVersionFolder, const std::string& size) {
  return "+ file " + std::string(kDriverDir) + (inVersionFolder ? "\\3\\" : "\\") + file + " " + size;
}

const char kNameTaken[] = "The name you entered already exists. Please enter a different name.";
const char16_t kName31[] = u"KOVA QZ907R Label Printer No 31";
const char16_t kName32[] = u"KOVA QZ907R Label Printer No 032";

const Variant kVariants[] = {
    {"Windows7",
     [](std::vector<HANDLE>*) { QzHostSetWindowsVersion(6, 1, 7601, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT); },
     {},
     {kDone},
     [] { return CompleteInstall({"KOVA QZ907R"}, false); },
     100,
     0,
     false},
    {"WithoutLanguageMonitor",
     nullptr,
     {true, u"KOVA QZ907R", [] { InstallLanguageMonitor = 0; }},
     {kDone},
     [] {
       // No monitor, package or system file; the monitor's DLL is no driver
       // file; the printer prints to the computer's own serial port.
       std::vector<std::string> lines;
       for (const char* file : kDriverFiles) {
         if (std::string(file) == "QZLMNT.DLL") continue;
         std::string size = std::to_string(machine_state::FileSize(std::string(kDriverMedia) + file));
         lines.push_back(DriverFileLine(file, false, size));
         lines.push_back(DriverFileLine(file, true, size));
       }
       std::string key = kPrintersKey + std::string("KOVA QZ907R");
       lines.push_back(
           "+ printer KOVA QZ907R port=COM1: driver=KOVA QZ907R processor=winprint datatype=RAW "
           "attributes=0x1a40 priority=1 jobs=0");
       lines.push_back("+ " + key + "\\PrinterDriverData [SyncPrint] REG_DWORD 0x0");
       lines.push_back("+ " + key + "\\PrinterDriverData [PRO] REG_DWORD 0x2");
       lines.push_back("+ " + key + " [DriverVersion] REG_SZ \"13.0.0.30\"");
       lines.push_back("+ " + key + "**");
       lines.push_back("+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers**");
       return Join(Join(lines, FontLines()), UninstallEntryLines());
     },
     100,
     2,
     false},
    {"ThreePrintersAfterTheHighestNumber",
     [](std::vector<HANDLE>*) {
       AddOtherPrinter(u"KOVA QZ907R_0002");
       AddOtherPrinter(u"KOVA QZ907R_0007");
     },
     {true, u"KOVA QZ907R", [] { theApp.PrinterCount = 3; }},
     {kDone},
     [] {
       return CompleteInstall({"KOVA QZ907R_0008", "KOVA QZ907R_0009", "KOVA QZ907R_0010"}, true);
     },
     100,
     2,
     false},
    {"HeldTestPatternStaysAsItIs",
     [](std::vector<HANDLE>* held) { held->push_back(HoldFile(std::string(kDriverDir) + "\\QZTP101.PRN", "old")); },
     {},
     {kDone},
     [] {
       // The held file is not replaced; the spooler takes it as it is.
       std::string size = std::to_string(machine_state::FileSize(std::string(kDriverMedia) + "QZTP101.PRN"));
       std::vector<std::string> lines =
           Without(CompleteInstall({"KOVA QZ907R"}, true),
                   {DriverFileLine("QZTP101.PRN", false, size), DriverFileLine("QZTP101.PRN", true, size)});
       lines.push_back(DriverFileLine("QZTP101.PRN", true, "3"));
       return lines;
     },
     100,
     2,
     false},
    {"HeldLanguageMonitorStopsTheDriver",
     [](std::vector<HANDLE>* held) { held->push_back(HoldFile(std::string(kDriverDir) + "\\QZLMNT.DLL", "old")); },
     {},
     {"FILE[QZLMNT.DLL] was failed in the copy."},
     [] {
       // The files before it, the packages and the port monitors stay; no
       // driver, no printer, no printer keys, no entry.
       std::vector<std::string> lines;
       for (const char* file : {"QZ907R.DLL", "QZ907R1.DLL", "QZ907R.hlp", "QZBAR.DLL"}) {
         lines.push_back(
             DriverFileLine(file, false, std::to_string(machine_state::FileSize(std::string(kDriverMedia) + file))));
       }
       for (const char* file : {"QZLIB.DLL", "QZPM_UI.DLL", "QZPMCOM.DLL", "QZPMLAN.DLL"}) {
         lines.push_back("+ file " + std::string(kSystemDir) + "\\" + file + " " +
                         std::to_string(machine_state::FileSize(std::string(kDriverMedia) + file)));
       }
       lines.push_back("+ file C:\\Windows\\System32\\DRIVERS\\QZ907R.SYS*");
       lines.push_back("+ file C:\\Windows\\INF\\oem0.inf*");
       lines.push_back("+ file C:\\Windows\\INF\\oem0.PNF 528");
       lines.push_back("+ monitor KOVA QZ907R COM Port environment=Windows x64 dll=QZPMCOM.DLL");
       lines.push_back("+ monitor KOVA QZ907R LAN Port environment=Windows x64 dll=QZPMLAN.DLL");
       lines.push_back("+ port LAN_10.0.0.7 monitor=*");
       lines.push_back("+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\KOVA QZ907R**");
       return lines;
     },
     70,
     2,
     false},
    {"LanguageMonitorThereAlready",
     [](std::vector<HANDLE>*) {
       ASSERT_TRUE(CopyFileA("C:\\DrvSetup\\QZ907R\\Driver\\QZLMNT.DLL", "C:\\Windows\\System32\\QZLMNT.DLL", FALSE));
       MONITOR_INFO_2A monitor = {const_cast<char*>("KOVA QZ907R Language Monitor"), const_cast<char*>("Windows x64"),
                                  const_cast<char*>("QZLMNT.DLL")};
       ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
     },
     {},
     {kDone},
     [] {
       std::vector<std::string> lines = CompleteInstall({"KOVA QZ907R"}, true);
       return Without(lines, {"+ monitor KOVA QZ907R Language Monitor environment=Windows x64 dll=QZLMNT.DLL",
                              "+ file C:\\Windows\\System32\\QZLMNT.DLL " +
                                  std::to_string(machine_state::FileSize(std::string(kDriverMedia) + "QZLMNT.DLL"))});
     },
     100,
     2,
     false},
    {"EntryOfAnEarlierInstallStays",
     [](std::vector<HANDLE>*) {
       HKEY key = nullptr;
       ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QZ907R",
                                 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                 ERROR_SUCCESS);
       ASSERT_EQ(RegSetValueExA(key, "DisplayVersion", 0, REG_SZ, (const BYTE*)"13.0.0.29", 10), ERROR_SUCCESS);
       RegCloseKey(key);
     },
     {},
     {kDone},
     [] { return InstalledLines({"KOVA QZ907R"}, "LAN_10.0.0.7", true); },
     100,
     2,
     false},
    {"JobWaitingInAQueue",
     [](std::vector<HANDLE>*) {
       AddOtherPrinter(u"Office");
       QueueJob(u"Office");
     },
     {},
     {"Print job remains in the spooler. Clear print job and retry."},
     [] { return std::vector<std::string>(); },
     0,
     0,
     false},
    {"NoEntrySelected",
     nullptr,
     {false, u"KOVA QZ907R", nullptr},
     {"Printer is not selected."},
     [] { return std::vector<std::string>(); },
     0,
     0,
     false},
    {"NameTaken",
     [](std::vector<HANDLE>*) { AddOtherPrinter(u"KOVA QZ907R"); },
     {},
     {kNameTaken},
     [] { return std::vector<std::string>(); },
     0,
     0,
     true},
    {"NameOf31Characters",
     nullptr,
     {true, kName31, nullptr},
     {kDone},
     [] { return CompleteInstall({"KOVA QZ907R Label Printer No 31"}, true); },
     100,
     2,
     false},
    {"NameOf32Characters",
     nullptr,
     {true, kName32, nullptr},
     {"Enter printer name less than 31 characters."},
     [] { return std::vector<std::string>(); },
     0,
     0,
     true},
    {"NameWithBackslash",
     nullptr,
     {true, u"KOVA\\QZ907R", nullptr},
     {"Printer [KOVA\\QZ907R] was failed in the registration."},
     [] { return std::vector<std::string>(); },
     0,
     0,
     true},
    {"NameWithComma",
     nullptr,
     {true, u"KOVA,QZ907R", nullptr},
     {"Printer [KOVA,QZ907R] was failed in the registration."},
     [] { return std::vector<std::string>(); },
     0,
     0,
     true},
};

TEST_P(InstallVariantTest, TheMachineAndWhatTheUserSaw) {
  const Variant& v = GetParam();
  if (v.arrange) v.arrange(&held_);
  std::string before = machine_state::Capture();
  RunInstall(v.input);
  EXPECT_EQ(machine_state::Mismatch(machine_state::Difference(before, machine_state::Capture()), v.difference()), "");
  EXPECT_EQ(Boxes(), v.boxes);
  EXPECT_EQ(progress_, v.progress);
  EXPECT_EQ(QzHostGetServiceControlCount(u"Spooler"), v.spoolerControls);
  EXPECT_EQ(nameSelected_, v.nameSelected);
  EXPECT_EQ(ShellNotifications(), v.progress == 100 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, InstallVariantTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
