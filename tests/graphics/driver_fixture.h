// Test fixture: the built QZ907R installed into a fresh host root, a printer
// on it, and the driver loaded and enabled the way GDI does it. Tests drive
// the DDI table; the PDEV header is included only to look inside a PDEV.
#pragma once

#include "graphics/device/pdev.h"
#include "host_test.h"
#include "printer_setup.h"
#include "platform/ddi.h"
#include "platform/host_gdi.h"
#include "platform/host_modules.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/spool.h"

#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

inline const WCHAR* const kPrinterName = WSTR("KOVA QZ907R");

// A device as GDI holds it: HDEV, PDEV, the answers of DrvEnablePDEV and the
// locked band surface.
struct Device {
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  GDIINFO gdi = {};
  DEVINFO devinfo = {};
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  PDEV* pdev() const { return (PDEV*)dhpdev; }
};

// One packet of the printer stream; bytes outside packets come as type 'P'.
struct Packet {
  char type;
  std::string payload;
};

// Splits a stream into ESC "NP" packets (data packets '0', '3' and '4').
inline std::vector<Packet> SplitPackets(const std::string& stream) {
  std::vector<Packet> packets;
  size_t pos = 0;
  auto appendRaw = [&](char c) {
    if (packets.empty() || packets.back().type != 'P') packets.push_back({'P', {}});
    packets.back().payload.push_back(c);
  };
  while (pos < stream.size()) {
    if (stream.compare(pos, 3, "\x1bNP") == 0 && pos + 7 <= stream.size()) {
      int digits = std::stoi(stream.substr(pos + 3, 3));
      char type = stream[pos + 6];
      if (digits >= 1 && digits <= 10 && pos + 7 + digits <= stream.size()) {
        size_t length = std::stoul(stream.substr(pos + 7, digits));
        size_t start = pos + 7 + digits;
        if (start + length <= stream.size()) {
          packets.push_back({type, stream.substr(start, length)});
          pos = start + length;
          continue;
        }
      }
    }
    appendRaw(stream[pos++]);
  }
  return packets;
}

inline std::string PacketTypes(const std::vector<Packet>& packets) {
  std::string types;
  for (const Packet& p : packets) types.push_back(p.type);
  return types;
}

// The table's entry for a DDI index, with the type of the named function.
#define DDI(name) As<decltype(&name)>(table_.at(INDEX_##name))

class DriverTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(
        QzHostInstallModule(QZ907R_MODULE_PATH, WSTR("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.DLL")));
    ASSERT_TRUE(AddPackagePrinter(kPrinterName, kPrinterName, WSTR("LPT1:")));
    ASSERT_TRUE(OpenPrinterW((LPWSTR)kPrinterName, &printer_, nullptr));

    module_ = LoadLibraryW(WSTR("QZ907R.DLL"));
    ASSERT_NE(module_, nullptr);
    enableDriver_ = As<decltype(&DrvEnableDriver)>((void*)GetProcAddress(module_, "DrvEnableDriver"));
    ASSERT_NE(enableDriver_, nullptr);
    DRVENABLEDATA ded = {};
    ASSERT_TRUE(enableDriver_(0x30101, sizeof(ded), &ded));
    for (ULONG i = 0; i < ded.c; ++i) table_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  }

  void TearDown() override {
    for (Device& device : devices_) DisableDevice(&device);
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (module_ != nullptr) FreeLibrary(module_);
    HostTest::TearDown();
  }

  template <typename F, typename P>
  static F As(P pointer) {
    F f;
    static_assert(sizeof(f) == sizeof(pointer));
    memcpy(&f, &pointer, sizeof(f));
    return f;
  }

  // DrvEnablePDEV and DrvCompletePDEV; NULL when either fails. The device is
  // disabled at the end of the test unless the test disables it itself.
  Device* EnablePdev(const DEVMODEW* devmode = nullptr) {
    devices_.emplace_back();
    Device* device = &devices_.back();
    device->hdev = QzHostCreateDevice();
    if (device->hdev == nullptr) return nullptr;
    device->dhpdev =
        DDI(DrvEnablePDEV)((DEVMODEW*)devmode, nullptr, 0, nullptr, sizeof(device->gdi), (ULONG*)&device->gdi,
                           sizeof(device->devinfo), &device->devinfo, device->hdev, (LPWSTR)kPrinterName, printer_);
    if (device->dhpdev == nullptr) return nullptr;
    QzHostSetDevicePdev(device->hdev, device->dhpdev);
    DDI(DrvCompletePDEV)(device->dhpdev, device->hdev);
    return device;
  }

  // EnablePdev, DrvEnableSurface and the surface GDI draws into.
  Device* EnableDevice(const DEVMODEW* devmode = nullptr) {
    Device* device = EnablePdev(devmode);
    if (device == nullptr) return nullptr;
    device->hsurf = DDI(DrvEnableSurface)(device->dhpdev);
    if (device->hsurf == nullptr) return nullptr;
    device->so = EngLockSurface(device->hsurf);
    return device->so != nullptr ? device : nullptr;
  }

  void DisableDevice(Device* device) {
    if (device->so != nullptr) EngUnlockSurface(device->so);
    if (device->hsurf != nullptr) DDI(DrvDisableSurface)(device->dhpdev);
    if (device->dhpdev != nullptr) DDI(DrvDisablePDEV)(device->dhpdev);
    if (device->hdev != nullptr) QzHostDeleteDevice(device->hdev);
    *device = Device();
  }

  // The spooler's side of a document, which GDI opens before DrvStartDoc.
  DWORD StartJob(const WCHAR* docName) {
    DOC_INFO_1W info = {};
    info.pDocName = (LPWSTR)docName;
    info.pDatatype = (LPWSTR)WSTR("RAW");
    return StartDocPrinterW(printer_, 1, (LPBYTE)&info);
  }

  std::string EndJob(DWORD jobId) {
    EXPECT_TRUE(EndDocPrinter(printer_));
    return JobBytes(jobId);
  }

  static std::string JobBytes(DWORD jobId) {
    size_t needed = 0;
    QzHostGetJobBytes(jobId, nullptr, 0, &needed);
    std::string bytes(needed, '\0');
    if (needed > 0) {
      EXPECT_TRUE(QzHostGetJobBytes(jobId, bytes.data(), bytes.size(), &needed));
    }
    return bytes;
  }

  // One document of blank pages, as GDI plays it.
  std::string PrintDocument(Device* device, const WCHAR* docName, int pages) {
    DWORD jobId = StartJob(docName);
    EXPECT_NE(jobId, 0u);
    EXPECT_TRUE(DDI(DrvStartDoc)(device->so, (LPWSTR)docName, jobId));
    for (int i = 0; i < pages; ++i) {
      EXPECT_TRUE(DDI(DrvStartPage)(device->so));
      EXPECT_TRUE(DDI(DrvSendPage)(device->so));
    }
    EXPECT_TRUE(DDI(DrvEndDoc)(device->so, 0));
    return EndJob(jobId);
  }

  // Stores a driver DEVMODE and the settings block as the printer's own, the
  // way the user interface saves them.
  void StorePrinterSettings(const DriverSettings& settings) {
    ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinterName, &settings.DevMode.dm));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)kPrinterName, &admin, &defaults));
    EXPECT_EQ(SetPrinterDataW(admin, (LPWSTR)WSTR("Private DevMode"), REG_BINARY, (LPBYTE)&settings.Printer,
                              sizeof(settings.Printer)),
              (DWORD)ERROR_SUCCESS);
    ClosePrinter(admin);
  }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  decltype(&DrvEnableDriver) enableDriver_ = nullptr;
  std::map<ULONG, PFN> table_;
  std::list<Device> devices_;
};
