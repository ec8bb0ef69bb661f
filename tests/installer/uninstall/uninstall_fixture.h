// A machine as the package's install leaves it, and the main dialog in
// uninstall mode driven by a user who presses OK: the driver with its files
// in the driver folder and its version-3 folder, the system files, the
// language monitor and the two port monitors, a port of the COM monitor, the
// package's printers, the package's keys and the driver index cache.
#pragma once

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/sequences/uninstall.h"
#include "installer/services/monitors.h"
#include "installer/services/spooler_buffer.h"

#include "program_fixture.h"
#include "platform/comctl.h"
#include "platform/host_modules.h"
#include "platform/host_spooler.h"
#include "platform/host_user.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/user.h"
#include "package_driver.h"

#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// Builds a simulated machine that holds the installed driver package and drives the main dialog
// over it, so that a test can inspect what an uninstall left behind. A test calls InstallPackage
// and any extra setup, queues the message box answers, calls RunDialog and then reads the outcome
// through the query helpers. The answers have to be queued before the run, because the boxes open
// while the dialog is modal. Results come back two ways: recorded UI events give the boxes, and
// two subclassed controls write progress and status into the current Run through static members.
inline const char kDriverDir[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\";
inline const char kDriverDir3[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline const char kSystemDir[] = "C:\\Windows\\System32\\";
inline const char kInfDir[] = "C:\\Windows\\INF\\";
inline const char kDriverName[] = "KOVA QZ907R";
inline const char kLanguageMonitor[] = "KOVA QZ907R Language Monitor";
inline const char kComMonitor[] = "KOVA QZ907R COM Port";
inline const char kLanMonitor[] = "KOVA QZ907R LAN Port";
inline const char kComPort[] = "QZCOM1:";
inline const char kStatusMonitorKey[] = ".DEFAULT\\Software\\KOVA\\QZ907RStatusMon";
// Parent of kStatusMonitorKey, since registry key names ignore case. Creating the status monitor's
// key therefore creates this one too, and tests can see the child gone while the parent remains.
inline const char kMakerKey[] = ".Default\\Software\\KOVA";
inline const char kServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\QZ907R";
inline const char kLanguageMonitorKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\KOVA QZ907R Language Monitor";
inline const char16_t kPrinterClass[] = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
inline const char16_t kPrintQueueClass[] = u"{1ED2BBF9-11F0-4084-B21F-AD83A8E6DCDC}";

// The driver folder's files (CopyFiles of the uninstall INI) and the system
// folder's (CopySysFiles), with the built module behind each, if any.
struct StagedFile {
  const char* name;
  // When null, Stage writes a small text file instead of a loadable module.
  const char* module;
};
// QZLMNT.DLL is in this list and in the system list, so a full install leaves three copies: driver
// folder, version-3 folder and system folder.
inline const StagedFile kDriverFiles[] = {
    {"QZ907R.DLL", QZ_PACKAGE_GRAPHICS_MODULE},
    {"QZ907R1.DLL", QZ_PACKAGE_UI_MODULE},
    {"QZ907R.hlp", nullptr},
    {"QZBAR.DLL", QZ_BARCODE_LIBRARY_MODULE},
    {"QZLMNT.DLL", QZ_LMNT_PATH},
    {"QZTP101.PRN", nullptr},
    {"QZTP102.PRN", nullptr},
    {"QZTP103.PRN", nullptr},
};
inline const StagedFile kSystemFiles[] = {
    {"QZLIB.DLL", QZ_QZLIB_MODULE}, {"QZPM_UI.DLL", QZ_PMUI_PATH},  {"QZLMNT.DLL", QZ_LMNT_PATH},
    {"QZPMCOM.DLL", QZ_PMCOM_PATH}, {"QZPMLAN.DLL", QZ_PMLAN_PATH},
};

inline const std::string kRestartQuestion =
    "Printer driver removed. Restart Windows to enable new settings. Do you wish to restart Windows?";

inline const std::u16string kBoxCaption = u"KOVA printer installation tool";

// Turns each char into one UTF-16 unit with no code page conversion, so it is right for ASCII text
// only.
inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class UninstallTest : public SetupProgramTest {
 protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    // Set after the base SetUp, and again for each test, because theApp is a global that outlives
    // the fixture object.
    theApp.SetupMode = kSetupModeUninstall;
    theApp.ModelIndex = kDefaultModelIndex;
    theApp.OsCode = 15;
    // The retry flag is also global. A run that used the retry leaves it at 1, and without this
    // line the next test would start with its retry already spent.
    LanguageMonitorRetried = 0;
    // Read and written as binary so that the INI reaches the simulated setup folder byte for byte.
    std::ifstream ini(QZ_UNINSTALL_INI, std::ios::binary);
    std::stringstream text;
    text << ini.rdbuf();
    WriteFileAt("C:\\Setup\\QZ907R\\64DRV_1.INI", text.str());
  }
  void TearDown() override {
    for (HMODULE m : held_) FreeLibrary(m);
    SetupProgramTest::TearDown();
  }

  // A fresh machine inside a test that walks a table of cases.
  void Reset() {
    // The framework's own SetUp has already run when a test gets here, and its TearDown runs after
    // the last case, so tearing down first keeps the calls paired.
    TearDown();
    SetUp();
  }

  // The buttons of the next run's boxes, in order, after Yes to the dialog's
  // opening question whether the printers' settings were saved.
  static void Answers(std::initializer_list<int> buttons) {
    // Answers({IDNO}) queues Yes, No: Yes for the opening question and No for the first box of the
    // sequence.
    qzhost::UiPushMessageBoxAnswer(IDYES);
    for (int b : buttons) qzhost::UiPushMessageBoxAnswer(b);
  }
  // Answers the boxes expected: No to the restart question, the default
  // button to every other.
  static void Answer(const std::vector<std::string>& boxes) {
    qzhost::UiPushMessageBoxAnswer(IDYES);
    // Takes the same list that a test later expects from BoxTexts. For {kJobRemains,
    // kRestartQuestion} the queue becomes Yes, OK, No.
    for (const std::string& b : boxes) qzhost::UiPushMessageBoxAnswer(b == kRestartQuestion ? IDNO : IDOK);
  }

  // ---- the machine

  static void Stage(const std::string& path, const char* module) {
    // A failed ASSERT in these void helpers leaves just the helper. The failure is recorded, but
    // the calling test goes on with its next statement.
    if (module != nullptr) {
      ASSERT_TRUE(QzHostInstallModule(module, Wide(path).c_str())) << path;
    } else {
      // The path is part of the content, so no two placeholder files are alike.
      WriteFileAt(path, "file " + path);
    }
  }

  static void SetValue(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    // Creates missing parent keys on the way and opens the key if it is already there, so several
    // values can be set under one key.
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    // The size counts the terminating null, as REG_SZ data requires.
    ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }

  static bool KeyExists(HKEY root, const std::string& key) {
    HKEY k = nullptr;
    // Any open error counts as absent, not just a missing key.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }

  static bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // The install's result, with printers on the COM monitor's port.
  void InstallPackage(const std::vector<std::string>& printers) {
    // Files are staged before the monitors are registered, because the calls below name modules
    // that should already be in the system folder.
    for (const StagedFile& f : kDriverFiles) {
      Stage(kDriverDir + std::string(f.name), f.module);
      Stage(kDriverDir3 + std::string(f.name), f.module);
    }
    for (const StagedFile& f : kSystemFiles) Stage(kSystemDir + std::string(f.name), f.module);
    ASSERT_TRUE(AddLanguageMonitor(kLanguageMonitor, "QZLMNT.DLL"));
    ASSERT_TRUE(AddPortMonitor(kComMonitor, "QZPMCOM.DLL"));
    ASSERT_TRUE(AddPortMonitor(kLanMonitor, "QZPMLAN.DLL"));
    // Supplies the port name that adding a port would otherwise ask the user for, so it has to be
    // set before AddPortWithMonitor runs.
    QzHostSetAddPortAnswer(Wide(kComMonitor).c_str(), Wide(kComPort).c_str());
    ASSERT_TRUE(AddPortWithMonitor(nullptr, kComMonitor));

    // A list of null-separated names. The literal's own terminator follows the last \0 and gives
    // the empty entry that closes the list.
    const char16_t dependents[] = u"QZBAR.DLL\0QZLMNT.DLL\0QZTP101.PRN\0QZTP102.PRN\0QZTP103.PRN\0";
    // Named locals, so that the converted text outlives the c_str() pointers handed to the driver
    // record.
    std::u16string name = Wide(kDriverName), monitor = Wide(kLanguageMonitor);
    QzHostDriverRecord driver = PackageDriverRecord(name.c_str());
    driver.helpFile = u"QZ907R.hlp";
    driver.dependentFiles = dependents;
    driver.monitorName = monitor.c_str();
    driver.defaultDataType = u"RAW";
    ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
    // Printers come last because they name both the driver and the port, which must exist by then.
    for (const std::string& p : printers) AddPrinterOf(p, kDriverName, kComPort);

    SetValue(HKEY_USERS, kStatusMonitorKey, "Interval", "5");
    SetValue(HKEY_LOCAL_MACHINE, kServiceKey, "ImagePath", "System32\\DRIVERS\\QZ907R.SYS");
    WriteFileAt(kInfDir + std::string("DRVIDX.BIN"), "index");
    WriteFileAt(kInfDir + std::string("DRVDATA.BIN"), "data");
  }

  static void AddPrinterOf(const std::string& printer, const std::string& driver, const std::string& port) {
    ASSERT_TRUE(QzHostAddPrinter(Wide(printer).c_str(), Wide(driver).c_str(), Wide(port).c_str(), nullptr)) << printer;
  }

  // Another maker's driver and a printer of it, which no uninstall touches.
  void AddOtherPrinter(const std::string& port) {
    // Registered in the spooler only: no files are staged for it. The tests use its printer to
    // hold a job or to keep a port busy.
    QzHostDriverRecord driver{};
    driver.name = u"Other Label Driver";
    driver.version = 3;
    driver.driverFile = u"OTHER.DLL";
    driver.dataFile = u"OTHER.DLL";
    driver.configFile = u"OTHERUI.DLL";
    ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
    // The driver name must match the record above exactly, as it is what ties the printer to the
    // driver.
    AddPrinterOf("Other Printer", "Other Label Driver", port);
  }

  // The device entries Windows 8 and later keep for a printer.
  static std::string InterfaceIdFor(const std::string& guid) {
    // For a guid {G} this gives \\?\SWD#PRINTENUM#{G}#{0ecef634-...}, while QueueIdFor gives
    // @SWD\PRINTENUM\{G}. The code under test has to derive the second from the first: drop the
    // four-character prefix and the class suffix, turn # into a backslash and put @ in front.
    return "\\\\?\\SWD#PRINTENUM#" + guid + "#{0ecef634-6ef0-472a-8085-5ad023ecbccd}";
  }
  static std::string QueueIdFor(const std::string& guid) { return "@SWD\\PRINTENUM\\" + guid; }
  void AddPrinterDevices(const std::string& printer, const std::string& instanceId, const std::string& guid) {
    std::string key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printer;
    // The two ids live in different places: the instance id in the PnPData subkey, the interface
    // id in the printer's own key. A device is added for each, so a test can check the two
    // removals separately.
    SetValue(HKEY_LOCAL_MACHINE, key + "\\PnPData", "DeviceInstanceId", instanceId);
    SetValue(HKEY_LOCAL_MACHINE, key, "DeviceInterfaceId", InterfaceIdFor(guid));
    ASSERT_TRUE(QzHostAddDevice(Wide(instanceId).c_str(), kPrinterClass));
    ASSERT_TRUE(QzHostAddDevice(Wide(QueueIdFor(guid)).c_str(), kPrintQueueClass));
  }

  // A copied driver package in the INF folder: the maker's key and the
  // graphics driver's section with its language monitor, or another maker's.
  static void LayOldPackage(int number, const char* maker) {
    // Number 3 gives oem3.inf and oem3.PNF. In the text, %LanguageMonitor% is resolved through the
    // [Strings] section to the monitor's name and DLL, separated by a comma.
    std::string n = std::to_string(number);
    WriteFileAt(std::string(kInfDir) + "oem" + n + ".inf",
                "[Version]\r\nSignature=\"$Windows NT$\"\r\n[QZ907R.DLL]\r\n"
                "LanguageMonitor=%LanguageMonitor%\r\n[Strings]\r\nKOVA=\"" +
                    std::string(maker) +
                    "\"\r\nVerNo=\"13.0.0.29\"\r\n"
                    "LanguageMonitor=\"KOVA QZ907R Language Monitor,QZLMNT.DLL\"\r\n");
    WriteFileAt(std::string(kInfDir) + "oem" + n + ".PNF", "precompiled");
  }

  void QueueJob(const char* printer) {
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(printer), &h, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"label"), nullptr, const_cast<LPWSTR>(u"RAW")};
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD written = 0;
    // Six bytes: the text without its terminator.
    ASSERT_TRUE(WritePrinter(h, const_cast<char*>("^XA^XZ"), 6, &written));
    // Ending the document completes the job but does not remove it. It stays in the queue after
    // the handle is closed, which is what the job check looks for.
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
  }

  // The spooler holds the module, as while it prints: its file cannot go.
  void Hold(const std::string& path) {
    // A loaded module's file cannot be deleted. The path must have been staged with a real module,
    // as a placeholder text file would not load.
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(m, nullptr) << path;
    held_.push_back(m);
  }
  void ReleaseHeld() {
    for (HMODULE m : held_) FreeLibrary(m);
    // Cleared so that TearDown does not free the same handles a second time.
    held_.clear();
  }

  static std::vector<std::string> Printers() {
    std::vector<std::string> names;
    DWORD needed = 0, returned = 0;
    // The first call passes no buffer and is expected to fail. It is made for the size it stores
    // in needed.
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &returned);
    // One spare byte keeps the buffer non-empty even when no printer exists and needed is 0.
    std::vector<BYTE> block(needed + 1);
    // An enumeration error returns the empty list, the same as a machine without printers.
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, block.data(), needed, &needed, &returned)) return names;
    auto* info = reinterpret_cast<PRINTER_INFO_1A*>(block.data());
    // The names point into the block, so they are copied out before it goes.
    for (DWORD i = 0; i < returned; ++i) names.emplace_back(info[i].pName);
    return names;
  }

  static std::string PortOf(const std::string& printer) {
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &h, nullptr)) return "<none>";
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed + 1);
    std::string port = "<none>";
    if (GetPrinterA(h, 2, block.data(), needed, &needed))
      port = reinterpret_cast<PRINTER_INFO_2A*>(block.data())->pPortName;
    ClosePrinter(h);
    return port;
  }

  // Registered drivers are keys of the environment's version folder.
  static bool DriverExists(const char* name) {
    return KeyExists(HKEY_LOCAL_MACHINE,
                     std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
                                 "Version-3\\") +
                         name);
  }

  // ---- the dialog

  struct Run {
    INT_PTR result = 0;
    // Sampled right after the OK click: true when the sequence refused and left the dialog up for
    // another try.
    bool stayedOpen = false;
    std::vector<std::string> steps;  // "progress N" and "status TEXT", in order
  };

  // The main dialog lists the printers; the user selects the positions and
  // presses OK.
  Run RunDialog(const std::vector<std::string>& listed, const std::vector<int>& selected = {}) {
    // The actor runs inside DoModal, once the dialog's window exists, and does the user's part
    // there. Positions in selected are 0-based, and with none selected the run is a full
    // uninstall.
    Run run;
    current_ = &run;
    qzhost::UiSetActor([&](HWND window) {
      HWND list = GetDlgItem(window, IDC_PRINTER_LIST);
      // Replaces whatever the dialog listed itself, so a test can also offer a printer that is not
      // installed.
      SendMessageA(list, LB_RESETCONTENT, 0, 0);
      for (const std::string& p : listed) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)p.c_str());
      for (int i : selected) SendMessageA(list, LB_SETSEL, TRUE, i);
      // The controls are hooked after the list is filled and just before the click, so steps holds
      // what the sequence reports rather than the dialog's own setup.
      Watch(GetDlgItem(window, IDC_PROGRESS), &progressProc_);
      Watch(GetDlgItem(window, IDC_STATUS_LINE), &statusProc_);
      qzhost::UiClick(GetDlgItem(window, IDOK));
      // Relies on the click having run the sequence to its end before it returns.
      run.stayedOpen = IsWindowVisible(window) != FALSE;  // an ended dialog is hidden
    });
    CDrvSetupDlg dialog;
    run.result = dialog.DoModal();
    // The actor captures locals of this function by reference, so it must be gone before they are.
    qzhost::UiSetActor(nullptr);
    current_ = nullptr;
    return run;
  }

  // The sequence's boxes (those of the installation tool's caption), as
  // "caption|text|type|answer".
  static std::vector<std::string> Boxes() {
    // Events pile up over several runs until the UI or the whole machine is reset, so a second
    // run's result also holds the first run's boxes. The opening question has another caption and
    // is left out.
    std::vector<std::string> out;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind != "MessageBox" || e.caption != kBoxCaption) continue;
      std::string text(e.text.begin(), e.text.end());
      std::string caption(e.caption.begin(), e.caption.end());
      out.push_back(caption + "|" + text + "|" + std::to_string(e.type) + "|" + std::to_string(e.answer));
    }
    return out;
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == "MessageBox" && e.caption == kBoxCaption) out.emplace_back(e.text.begin(), e.text.end());
    }
    return out;
  }

  std::vector<HMODULE> held_;

 private:
  static void Watch(HWND control, WNDPROC* previous) {
    *previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)&StepProc));
  }
  // One procedure serves both controls and tells them apart by control id to pick the saved
  // procedure to forward to. A position is noted before forwarding, a status text after it, when
  // the control already holds the new text.
  static LRESULT CALLBACK StepProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool progress = GetDlgCtrlID(window) == IDC_PROGRESS;
    if (current_ != nullptr && progress && message == PBM_SETPOS) {
      current_->steps.push_back("progress " + std::to_string((int)wParam));
    }
    LRESULT result = CallWindowProcW(progress ? progressProc_ : statusProc_, window, message, wParam, lParam);
    if (current_ != nullptr && !progress && (message == WM_SETTEXT)) {
      char text[256] = {};
      // Reads the text back from the control rather than from lParam, so the form in which it was
      // sent does not matter. Texts over 255 characters are cut.
      GetWindowTextA(window, text, sizeof(text));
      current_->steps.push_back(std::string("status ") + text);
    }
    return result;
  }

  // Static because a window procedure has no object to work on. It is null outside RunDialog, and
  // messages are then forwarded without being recorded.
  static inline Run* current_ = nullptr;
  static inline WNDPROC progressProc_ = nullptr;
  static inline WNDPROC statusProc_ = nullptr;
};
