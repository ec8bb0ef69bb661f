// Device removal through the host's SetupAPI and its device entries.
#include "installer/services/devices.h"

#include "installer_fixture.h"
#include "platform/setup.h"

namespace {

// Adds a device entry of each of three classes to the host, removes it through the matching
// function, and then removes it again to see the missing entry reported.
constexpr char16_t kPrinterClass[] = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
constexpr char16_t kUsbClass[] = u"{36FC9E60-C465-11CF-8056-444553540000}";
constexpr char16_t kQueueClass[] = u"{1ED2BBF9-11F0-4084-B21F-AD83A8E6DCDC}";

class DeviceWrappersTest : public InstallerTest {};

TEST_F(DeviceWrappersTest, RemovesTheDeviceEntryAndReportsMissingOnes) {
  const struct {
    const char16_t* id;
    // The same id as above in narrow form, since the host's calls take UTF-16 and the remove
    // functions take char strings.
    const char* idA;
    const char16_t* deviceClass;
    int (*remove)(const char*);
  } cases[] = {
      {u"USB\\VID_1234&PID_5678\\0001", "USB\\VID_1234&PID_5678\\0001", kUsbClass, RemoveUsbDevice},
      {u"USBPRINT\\KOVAQZ907R\\7&1", "USBPRINT\\KOVAQZ907R\\7&1", kPrinterClass, RemovePrinterDevice},
      {u"SWD\\PRINTENUM\\{AB12}", "SWD\\PRINTENUM\\{AB12}", kQueueClass, RemovePrintQueueDevice},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(QzHostAddDevice(c.id, c.deviceClass));
    EXPECT_EQ(c.remove(c.idA), 1) << c.idA;
    EXPECT_FALSE(QzHostDeviceExists(c.id)) << c.idA;
    // The entry is already gone, so the second removal must return 0 and replace this marker with
    // its own error.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.remove(c.idA), 0) << c.idA;
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST) << c.idA;
  }
}

}  // namespace
