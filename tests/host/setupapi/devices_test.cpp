// SetupAPI device sets over the device entries of the host root.
#include "host_test.h"
#include "platform/host_services.h"
#include "platform/registry.h"
#include "platform/setup.h"

#include <cstring>

namespace {

// Drives the SetupAPI calls on one printer device that the fixture registers in the host root.
// SetUp adds the entry and then opens a device set for its class; the tests open the device in
// that set by id, fill a device record, and pass the record on to the removal calls. TearDown
// destroys the set before the root goes away.
constexpr GUID kPrinterClass = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// Narrow spelling of the id registered in SetUp; the two must stay the same.
constexpr char kId[] = "USBPRINT\\KOVAQZ907R\\7&2A&0&USB001";

class DeviceSetTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The class text is kPrinterClass written as a string. The device is added before the set is
    // opened.
    ASSERT_TRUE(QzHostAddDevice(u"USBPRINT\\KOVAQZ907R\\7&2A&0&USB001", u"{4D36E979-E325-11CE-BFC1-08002BE10318}"));
    set_ = SetupDiGetClassDevsA(&kPrinterClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set_));
    HostTest::TearDown();
  }
  HDEVINFO set_ = nullptr;
};

TEST_F(DeviceSetTest, OpenFillsTheRecordAndChecksItsSize) {
  SP_DEVINFO_DATA device{};
  // One byte too small: the caller states the size of its record, and a wrong one is refused
  // before the device is opened.
  device.cbSize = sizeof(device) - 1;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiOpenDeviceInfoA(set_, kId, nullptr, DIOD_INHERIT_CLASSDRVS, &device));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);
  device.cbSize = sizeof(device);
  ASSERT_TRUE(SetupDiOpenDeviceInfoA(set_, "usbprint\\kovaqz907r\\7&2a&0&usb001", nullptr, DIOD_INHERIT_CLASSDRVS,
                                     &device));  // ids match without regard to case
  EXPECT_EQ(std::memcmp(&device.ClassGuid, &kPrinterClass, sizeof(GUID)), 0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiOpenDeviceInfoA(set_, "USBPRINT\\OTHER\\1", nullptr, 0, &device));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
}

TEST_F(DeviceSetTest, ClassInstallerRemovalTakesTheWholeEntry) {
  // Adds a subkey below the device entry, so that removal has to delete a whole tree and not just
  // one key.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\KOVAQZ907R\\7&2A&0&USB001\\Device Parameters",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  ASSERT_TRUE(SetupDiOpenDeviceInfoA(set_, kId, nullptr, DIOD_INHERIT_CLASSDRVS, &device));
  SP_REMOVEDEVICE_PARAMS params{};
  // Sets the size of the whole structure where only the header's is accepted, to provoke the
  // refusal; the full size belongs in the last argument of the call.
  params.ClassInstallHeader.cbSize = sizeof(params);  // the header's size is what Windows wants
  params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
  params.Scope = DI_REMOVEDEVICE_GLOBAL;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiSetClassInstallParamsA(set_, &device, &params.ClassInstallHeader, sizeof(params)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  // The parameters are stored for this device first; the installer call that follows names the
  // same function, DIF_REMOVE, and carries the removal out.
  ASSERT_TRUE(SetupDiSetClassInstallParamsA(set_, &device, &params.ClassInstallHeader, sizeof(params)));
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set_, &device));
  EXPECT_FALSE(QzHostDeviceExists(u"USBPRINT\\KOVAQZ907R\\7&2A&0&USB001"));
  EXPECT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\KOVAQZ907R", 0, KEY_READ, &key),
      ERROR_SUCCESS);  // the parent entries stay
  RegCloseKey(key);
  SetLastError(0xdeadbeef);
  // The record still describes the removed device, so a second removal must notice that the entry
  // behind it no longer exists.
  EXPECT_FALSE(SetupDiRemoveDevice(set_, &device));  // already gone
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
}

}  // namespace
