// The USB device clean-up: the device instances of the model's hardware id,
// and the USB device-driver packages of the uninstall plan, of which only
// what this package installed goes.
#include "installer/sequences/usb_cleanup.h"

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/dialogs/main_dialog.h"

#include "installer_fixture.h"
#include "platform/host_modules.h"
#include "platform/registry.h"
#include "platform/setup.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t kUsbClass[] = u"{36FC9E60-C465-11CF-8056-444553540000}";
constexpr char kUninstallIni[] = "C:\\Setup\\QZ907R\\64DRV_1.INI";
constexpr char kPackageInf[] = "C:\\Setup\\QZ907R\\DriverWDM\\QZ907R.INF";
constexpr char kDriver[] = "C:\\Windows\\System32\\DRIVERS\\QZ907R.SYS";
constexpr char kServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\QZ907R";

std::string Ini(const char* wdm) {
  std::string text = "[Driver]\r\nDriverName1=KOVA QZ907R,QZ907R\r\nSourceFilePath=QZ907R\\Driver\r\n[QZ907R]\r\n";
  if (*wdm != 0) text += std::string("WDM1=") + wdm + "\r\n";
  return text;
}

std::string InfText(const char* provider) {
  return std::string("[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=USB\r\nProvider=") + provider + "\r\n";
}

class UsbCleanupTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    QzHostSetProgramPath(u"C:\\Setup\\DrvSetup.exe");
    theApp.ModelIndex = kDefaultModelIndex;
    theApp.SetupMode = kSetupModeUninstall;
  }
  void TearDown() override {
    QzHostSetProgramPath(nullptr);
    InstallerTest::TearDown();
  }

  // The main dialog with the uninstall plan of the INI, as it opens.
  std::unique_ptr<CDrvSetupDlg> Dialog(const char* wdm) {
    WriteFileAt(kUninstallIni, Ini(wdm));
    auto dialog = std::make_unique<CDrvSetupDlg>(nullptr);
    EXPECT_EQ(ReadInstallPlan(&dialog->Plan, kDefaultModelIndex, kSetupModeUninstall, "C:\\Setup"), 1);
    return dialog;
  }

  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static void AddService(const char* imagePath) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(key, "ImagePath", 0, REG_EXPAND_SZ, (const BYTE*)imagePath, (DWORD)std::strlen(imagePath) + 1),
        ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Copies an INF into the INF folder as the install does; its oem name.
  static std::string CopyPackage(const char* source) {
    char name[MAX_PATH] = {};
    EXPECT_TRUE(SetupCopyOEMInfA(source, nullptr, SPOST_PATH, 0, name, sizeof(name), nullptr, nullptr)) << source;
    return name;
  }
};

TEST_F(UsbCleanupTest, DeviceInstancesAreRemovedOneAfterTheOther) {
  auto dialog = Dialog("");
  EXPECT_EQ(RemoveUsbDevicesForModel(dialog.get()), 1);  // never connected: no key

  const char16_t* instances[] = {u"USB\\Vid_1A2B&Pid_0105\\5&1A2B3C&0&1", u"USB\\Vid_1A2B&Pid_0105\\5&1A2B3C&0&2"};
  for (const char16_t* id : instances) ASSERT_TRUE(QzHostAddDevice(id, kUsbClass));
  ASSERT_TRUE(QzHostAddDevice(u"USB\\Vid_1A2B&Pid_0106\\5&77", kUsbClass));  // another product
  EXPECT_EQ(RemoveUsbDevicesForModel(dialog.get()), 1);
  for (const char16_t* id : instances) EXPECT_FALSE(QzHostDeviceExists(id));
  EXPECT_TRUE(QzHostDeviceExists(u"USB\\Vid_1A2B&Pid_0106\\5&77"));

  // Without a main window the device instances still go.
  ASSERT_TRUE(QzHostAddDevice(instances[0], kUsbClass));
  EXPECT_EQ(RemoveUsbDevicesForModel(), 1);
  EXPECT_FALSE(QzHostDeviceExists(instances[0]));
}

TEST_F(UsbCleanupTest, AnInstanceThatCannotBeRemovedEndsTheLoop) {
  auto dialog = Dialog("");
  // A name the ANSI calls cannot spell: the id built from it names no device,
  // so its removal fails and its subkey comes back as index 0.
  ASSERT_TRUE(QzHostAddDevice(u"USB\\Vid_1A2B&Pid_0105\\5&\u00e9", kUsbClass));
  EXPECT_EQ(RemoveUsbDevicesForModel(dialog.get()), 1);
  EXPECT_TRUE(QzHostDeviceExists(u"USB\\Vid_1A2B&Pid_0105\\5&\u00e9"));
}

TEST_F(UsbCleanupTest, OnlyWhatThisPackageInstalledIsDeleted) {
  const struct {
    const char* name;
    bool copied;        // the package's INF was copied into the INF folder
    const char* image;  // the service's binary; NULL: no service
    const char* wdm;
    bool removed;                      // service and driver file
    const char* packageSys = nullptr;  // the media's own driver file; NULL: none
  } cases[] = {
      {"copy, service and driver", true, "\\SystemRoot\\System32\\DRIVERS\\QZ907R.SYS",
       "QZ907R.SYS,QZ907R.INF,QZ907R\\DriverWDM,USB", true},
      {"copy, no service", true, nullptr, "QZ907R.SYS,qz907r.inf,QZ907R\\DriverWDM,USB", true},
      {"copy already removed, the service runs the driver", false, "System32\\drivers\\QZ907R.SYS",
       "QZ907R.SYS,QZ907R.INF,QZ907R\\DriverWDM,USB", true},
      {"no copy, a service of that name runs another driver", false, "System32\\DRIVERS\\OTHER.SYS",
       "QZ907R.SYS,QZ907R.INF,QZ907R\\DriverWDM,USB", false},
      {"no copy, no service", false, nullptr, "QZ907R.SYS,QZ907R.INF,QZ907R\\DriverWDM,USB", false},
      {"no WDM entry", true, "System32\\DRIVERS\\QZ907R.SYS", "", false},
      // The uninstall's old-package step may have taken the copy first: the
      // driver file is still the package's when it holds the media's bytes.
      {"no copy, no service, the driver file is the media's", false, nullptr,
       "QZ907R.SYS,QZ907R.INF,QZ907R\\DriverWDM,USB", true, "driver"},
      {"no copy, no service, the media's driver file differs", false, nullptr,
       "QZ907R.SYS,QZ907R.INF,QZ907R\\DriverWDM,USB", false, "another driver"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileAt(kPackageInf, InfText("%KOVA%"));
    WriteFileAt("C:\\Other\\QZ907R.INF", InfText("Other"));
    std::string ours = c.copied ? CopyPackage(kPackageInf) : std::string();
    // Another package of the same INF name, and files of the same names that
    // the system keeps under its own names.
    std::string theirs = CopyPackage("C:\\Other\\QZ907R.INF");
    WriteFileAt("C:\\Windows\\INF\\QZ907R.INF", InfText("System"));
    WriteFileAt("C:\\Windows\\INF\\QZ907R.PNF", "precompiled");
    WriteFileAt(kDriver, "driver");
    std::string packageSys = std::string(kPackageInf).substr(0, std::string(kPackageInf).rfind('\\')) + "\\QZ907R.SYS";
    if (c.packageSys != nullptr) WriteFileAt(packageSys, c.packageSys);
    if (c.image != nullptr) AddService(c.image);

    auto dialog = Dialog(c.wdm);
    EXPECT_EQ(RemoveUsbDevicesForModel(dialog.get()), 1);
    QzHostRestartMachine();  // applies the service deletion

    if (c.copied) {
      std::string pnf = ours.substr(0, ours.size() - 4) + ".PNF";
      bool wdm = *c.wdm != 0;
      EXPECT_EQ(Exists(ours), !wdm);
      EXPECT_EQ(Exists(pnf), !wdm);
    }
    EXPECT_EQ(KeyExists(kServiceKey), c.image != nullptr && !c.removed);
    EXPECT_EQ(Exists(kDriver), !c.removed);
    EXPECT_TRUE(Exists(theirs));
    EXPECT_TRUE(Exists(theirs.substr(0, theirs.size() - 4) + ".PNF"));
    EXPECT_TRUE(Exists("C:\\Windows\\INF\\QZ907R.INF"));
    EXPECT_TRUE(Exists("C:\\Windows\\INF\\QZ907R.PNF"));

    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kServiceKey);
    DeleteFileA(packageSys.c_str());
    for (int n = 0; n < 4; ++n) {
      DeleteFileA(("C:\\Windows\\INF\\oem" + std::to_string(n) + ".inf").c_str());
      DeleteFileA(("C:\\Windows\\INF\\oem" + std::to_string(n) + ".PNF").c_str());
    }
  }
}

TEST_F(UsbCleanupTest, NamesWithAPathAreNotFollowed) {
  WriteFileAt(kPackageInf, InfText("%KOVA%"));
  std::string ours = CopyPackage(kPackageInf);
  WriteFileAt("C:\\Windows\\System32\\kernel32.dll", "system");
  auto dialog = Dialog("..\\kernel32.dll,QZ907R.INF,QZ907R\\DriverWDM,USB");
  EXPECT_EQ(RemoveUsbDevicesForModel(dialog.get()), 1);
  EXPECT_FALSE(Exists(ours));  // the package's copy still goes
  EXPECT_TRUE(Exists("C:\\Windows\\System32\\kernel32.dll"));
}

}  // namespace
