// SetupAPI device functions over the device entries of the host root: each
// device is a key HKLM\SYSTEM\CurrentControlSet\Enum\<instance id> holding its
// "ClassGUID"; removing a device removes that key and everything below it.
#include "host_internal.h"
#include "platform/host_services.h"
#include "platform/registry.h"
#include "platform/setup.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qzhost {
namespace {

// Keeps device sets in memory over device keys in the registry. A set starts empty;
// SetupDiOpenDeviceInfoA checks that a device's key exists, appends an entry and hands back its
// number in DevInst, which later calls use to find the entry again. Removal runs either directly
// or through SetupDiCallClassInstaller, which first consults the parameters stored on the entry,
// and both end in RemoveDevice. QzHostAddDevice and QzHostDeviceExists work on the registry alone,
// without a set.
constexpr char16_t kEnumKey[] = u"SYSTEM\\CurrentControlSet\\Enum";

// One opened device. The class GUID is a copy taken from the registry at opening time and is not
// refreshed later.
struct Device {
  std::u16string instanceId;
  GUID classGuid{};
  // A removed entry stays in the vector, since erasing it would shift the DevInst numbers callers
  // hold for later devices.
  bool removed = false;
  std::vector<BYTE> classInstallParams;  // as SetupDiSetClassInstallParams left them
};

struct DeviceSet : HostObject {
  // A set is released through SetupDiDestroyDeviceInfoList instead.
  bool ClosableByCloseHandle() const override { return false; }
  std::vector<Device> devices;  // DevInst is the index + 1
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// For example, ROOT\DEMO\0000 becomes SYSTEM\CurrentControlSet\Enum\ROOT\DEMO\0000, relative to
// HKEY_LOCAL_MACHINE.
std::u16string EnumPath(const std::u16string& id) { return std::u16string(kEnumKey) + u"\\" + id; }

// Needs all 11 hexadecimal fields and leaves the output untouched otherwise.
// {00112233-4455-6677-8899-aabbccddeeff} gives Data1 0x00112233, Data2 0x4455, Data3 0x6677 and
// Data4 88 99 aa bb cc dd ee ff.
bool ParseGuid(const std::string& text, GUID* out) {
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7]) != 11) {
    return false;
  }
  out->Data1 = d1;
  out->Data2 = (uint16_t)d2;
  out->Data3 = (uint16_t)d3;
  for (int i = 0; i < 8; ++i) out->Data4[i] = (uint8_t)b[i];
  return true;
}

// The device's class from its entry; false when there is no such device.
bool ReadDevice(const std::u16string& id, GUID* classGuid) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EnumPath(id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  WCHAR text[64] = {};
  // One character of the zeroed buffer is held back, 126 of 128 bytes being offered, so the text
  // stays terminated even if the stored value has no terminator.
  DWORD size = sizeof(text) - sizeof(WCHAR), type = 0;
  // A missing, mistyped or unparsable ClassGUID leaves this zero GUID. The device still counts as
  // existing, because only the key decides that.
  std::memset(classGuid, 0, sizeof(*classGuid));
  if (RegQueryValueExW(key, u"ClassGUID", nullptr, &type, (BYTE*)text, &size) == ERROR_SUCCESS && type == REG_SZ) {
    ParseGuid(Utf16ToUtf8(text), classGuid);
  }
  RegCloseKey(key);
  return true;
}

std::shared_ptr<DeviceSet> SetOf(HDEVINFO set) { return LookupHandleAs<DeviceSet>(reinterpret_cast<HANDLE>(set)); }

// The set's entry for the caller's record; NULL (last error set) otherwise.
Device* DeviceOf(DeviceSet& set, PSP_DEVINFO_DATA data) {
  // cbSize tells which layout the caller was built with; a mismatch is refused before any other
  // field is read.
  if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(data == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // DevInst counts from 1, so 0 is refused first; without that test, subtracting 1 would wrap
  // around to a huge index.
  if (data->DevInst == 0 || data->DevInst > set.devices.size() || set.devices[data->DevInst - 1].removed) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return nullptr;
  }
  // Points into the set's vector, so it must not be kept across a SetupDiOpenDeviceInfoA call,
  // which may reallocate the storage.
  return &set.devices[data->DevInst - 1];
}

// The entry is marked only after the registry tree is gone, so a failed removal can be tried
// again. Any registry error is reported as ERROR_NO_SUCH_DEVINST.
BOOL RemoveDevice(Device* device) {
  LSTATUS rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, EnumPath(device->instanceId).c_str());
  if (rc != ERROR_SUCCESS) return Fail(ERROR_NO_SUCH_DEVINST);
  device->removed = true;
  return TRUE;
}

}  // namespace
}  // namespace qzhost

using namespace qzhost;

extern "C" {

QZHOST_API HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags) {
  if (ClassGuid == nullptr && !(Flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (Enumerator != nullptr) {
    QzHostNotImplemented("SetupDiGetClassDevsA with an enumerator");
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = AddHandle(std::make_shared<DeviceSet>());
  // AddHandle signals failure with NULL, but callers of this function test for
  // INVALID_HANDLE_VALUE.
  return h == nullptr ? INVALID_HANDLE_VALUE : reinterpret_cast<HDEVINFO>(h);
}

QZHOST_API BOOL WINAPI SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId, HWND hwndParent,
                                              DWORD OpenFlags, PSP_DEVINFO_DATA DeviceInfoData) {
  std::shared_ptr<DeviceSet> set = SetOf(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE);
  if (DeviceInstanceId == nullptr || *DeviceInstanceId == 0) return Fail(ERROR_INVALID_PARAMETER);
  // Checked before the entry is added, so a bad record leaves the set unchanged.
  if (DeviceInfoData != nullptr && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  std::u16string id = AnsiToWide(DeviceInstanceId);
  Device device;
  device.instanceId = id;
  if (!ReadDevice(id, &device.classGuid)) return Fail(ERROR_NO_SUCH_DEVINST);
  set->devices.push_back(device);
  // The record is optional; without it the device is added but the caller gets no DevInst for it.
  if (DeviceInfoData != nullptr) {
    DeviceInfoData->ClassGuid = device.classGuid;
    // The size after the push equals the new index plus one: the first device gets 1, the second
    // 2.
    DeviceInfoData->DevInst = (DWORD)set->devices.size();
    DeviceInfoData->Reserved = 0;
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI SetupDiGetDeviceInfoListDetailA(HDEVINFO DeviceInfoSet,
                                                       PSP_DEVINFO_LIST_DETAIL_DATA_A DeviceInfoSetDetailData) {
  std::shared_ptr<DeviceSet> set = SetOf(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE);
  if (DeviceInfoSetDetailData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (DeviceInfoSetDetailData->cbSize != sizeof(SP_DEVINFO_LIST_DETAIL_DATA_A)) return Fail(ERROR_INVALID_USER_BUFFER);
  std::memset(&DeviceInfoSetDetailData->ClassGuid, 0, sizeof(GUID));  // the set has no class of its own
  DeviceInfoSetDetailData->RemoteMachineHandle = nullptr;
  // An empty name together with the NULL handle describes a set on the local machine.
  DeviceInfoSetDetailData->RemoteMachineName[0] = 0;
  return TRUE;
}

// Stores a raw copy of the caller's block on the device for SetupDiCallClassInstaller to read
// later. Each call replaces the previous block.
QZHOST_API BOOL WINAPI SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                     PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                                     DWORD ClassInstallParamsSize) {
  std::shared_ptr<DeviceSet> set = SetOf(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE);
  Device* device = DeviceOf(*set, DeviceInfoData);
  if (device == nullptr) return FALSE;
  // NULL parameters drop the stored block, which puts a later DIF_REMOVE back to its global
  // default.
  if (ClassInstallParams == nullptr) {
    device->classInstallParams.clear();
    return TRUE;
  }
  // cbSize covers the header alone, while ClassInstallParamsSize covers the whole block.
  if (ClassInstallParams->cbSize != sizeof(SP_CLASSINSTALL_HEADER) ||
      ClassInstallParamsSize < sizeof(SP_CLASSINSTALL_HEADER)) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  // A removal block has to include the Scope field that follows the header.
  if (ClassInstallParams->InstallFunction == DIF_REMOVE && ClassInstallParamsSize < sizeof(SP_REMOVEDEVICE_PARAMS)) {
    return Fail(ERROR_INVALID_USER_BUFFER);
  }
  const BYTE* bytes = reinterpret_cast<const BYTE*>(ClassInstallParams);
  device->classInstallParams.assign(bytes, bytes + ClassInstallParamsSize);
  return TRUE;
}

QZHOST_API BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                                 PSP_DEVINFO_DATA DeviceInfoData) {
  std::shared_ptr<DeviceSet> set = SetOf(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE);
  if (InstallFunction != DIF_REMOVE) {
    QzHostNotImplemented("SetupDiCallClassInstaller for this function");
    return FALSE;
  }
  Device* device = DeviceOf(*set, DeviceInfoData);
  if (device == nullptr) return FALSE;
  // Used when no removal parameters were stored.
  DWORD scope = DI_REMOVEDEVICE_GLOBAL;
  // A block stored for another function may be as short as the header, so its size is tested
  // before it is read as removal parameters.
  if (device->classInstallParams.size() >= sizeof(SP_REMOVEDEVICE_PARAMS)) {
    SP_REMOVEDEVICE_PARAMS params;
    // Copied into a local structure because the stored data is just a byte vector.
    std::memcpy(&params, device->classInstallParams.data(), sizeof(params));
    // Parameters left for another install function must not decide the scope of a removal.
    if (params.ClassInstallHeader.InstallFunction == DIF_REMOVE) scope = params.Scope;
  }
  if (scope != DI_REMOVEDEVICE_GLOBAL) {
    QzHostNotImplemented("DIF_REMOVE for one hardware profile");
    return FALSE;
  }
  return RemoveDevice(device);
}

// Does not look at stored class install parameters, so their scope has no effect here.
QZHOST_API BOOL WINAPI SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) {
  std::shared_ptr<DeviceSet> set = SetOf(DeviceInfoSet);
  if (!set) return Fail(ERROR_INVALID_HANDLE);
  Device* device = DeviceOf(*set, DeviceInfoData);
  return device == nullptr ? FALSE : RemoveDevice(device);
}

QZHOST_API BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // The typed lookup comes first, so that a handle that is not a device set is refused instead of
  // being removed.
  if (!SetOf(DeviceInfoSet)) return Fail(ERROR_INVALID_HANDLE);
  RemoveHandle(reinterpret_cast<HANDLE>(DeviceInfoSet));
  return TRUE;
}

// The GUID is parsed only to validate it; the caller's text is what gets stored. For a device that
// already exists, RegCreateKeyExW opens its key and the class is overwritten.
QZHOST_API BOOL QzHostAddDevice(LPCWSTR instanceId, LPCWSTR classGuid) {
  GUID parsed;
  if (instanceId == nullptr || *instanceId == 0 || classGuid == nullptr ||
      !ParseGuid(Utf16ToUtf8(classGuid), &parsed)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, EnumPath(instanceId).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail((DWORD)rc);
  std::u16string text(classGuid);
  // The byte count includes the terminator: a 38-character GUID is stored as 39 * 2 = 78 bytes.
  rc = RegSetValueExW(key, u"ClassGUID", 0, REG_SZ, (const BYTE*)text.c_str(),
                      (DWORD)((text.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? TRUE : Fail((DWORD)rc);
}

QZHOST_API BOOL QzHostDeviceExists(LPCWSTR instanceId) {
  GUID ignored;
  return instanceId != nullptr && ReadDevice(instanceId, &ignored) ? TRUE : FALSE;
}

}  // extern "C"
