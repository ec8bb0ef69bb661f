// Device removal: the device is opened in a fresh device information set,
// which is destroyed on every path.
#include "installer/services/devices.h"

#include "platform/kernel.h"
#include "platform/setup.h"

#include <memory>

namespace {

constexpr GUID kUsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID kPrinterClass = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr GUID kPrintQueueClass = {0x1ED2BBF9, 0x11F0, 0x4084, {0xB2, 0x1F, 0xAD, 0x83, 0xA8, 0xE6, 0xDC, 0xDC}};

// Destroying the set may change the thread's last error. Saving and restoring it lets the caller
// still read the error of the SetupAPI call that failed, although the set is destroyed on the way
// out.
struct DeviceSetCloser {
  void operator()(void* set) const {
    DWORD error = GetLastError();
    SetupDiDestroyDeviceInfoList(set);
    SetLastError(error);
  }
};
using DeviceSet = std::unique_ptr<void, DeviceSetCloser>;

// The set with the device opened in it; false with the set's error.
bool OpenDevice(const GUID& deviceClass, const char* id, DeviceSet* set, SP_DEVINFO_DATA* device) {
  HDEVINFO handle = SetupDiGetClassDevsA(&deviceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // The failure value is not null, so it must not reach the DeviceSet, which would try to destroy
  // it.
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The set takes ownership before the device is opened, so a failed open still releases the
  // handle.
  set->reset(handle);
  device->cbSize = sizeof(*device);
  return SetupDiOpenDeviceInfoA(handle, id, nullptr, DIOD_INHERIT_CLASSDRVS, device) != FALSE;
}

// The class installer's removal of the device from every hardware profile.
int RemoveThroughClassInstaller(const GUID& deviceClass, const char* id) {
  // The device data refers to an element of this set, so the set has to stay open until the
  // removal has run.
  DeviceSet set;
  SP_DEVINFO_DATA device{};
  if (!OpenDevice(deviceClass, id, &set, &device)) return 0;
  SP_DEVINFO_LIST_DETAIL_DATA_A detail{};
  detail.cbSize = sizeof(detail);
  if (!SetupDiGetDeviceInfoListDetailA(set.get(), &detail)) return 0;
  SP_REMOVEDEVICE_PARAMS params{};
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
  params.Scope = DI_REMOVEDEVICE_GLOBAL;
  params.HwProfile = 0;
  // The parameters are stored with the device first, and the installer call then picks them up.
  // Their InstallFunction must be the same DIF_REMOVE that is passed to that call.
  if (!SetupDiSetClassInstallParamsA(set.get(), &device, &params.ClassInstallHeader, sizeof(params))) return 0;
  return SetupDiCallClassInstaller(DIF_REMOVE, set.get(), &device) ? 1 : 0;
}

}  // namespace

// Removes the device directly with SetupDiRemoveDevice, while the two printer removals below go
// through the class installer.
int RemoveUsbDevice(const char* instanceId) {
  DeviceSet set;
  SP_DEVINFO_DATA device{};
  if (!OpenDevice(kUsbClass, instanceId, &set, &device)) return 0;
  return SetupDiRemoveDevice(set.get(), &device) ? 1 : 0;
}

int RemovePrinterDevice(const char* instanceId) { return RemoveThroughClassInstaller(kPrinterClass, instanceId); }

int RemovePrintQueueDevice(const char* deviceId) { return RemoveThroughClassInstaller(kPrintQueueClass, deviceId); }
