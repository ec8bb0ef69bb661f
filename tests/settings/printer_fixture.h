// A host root with the driver installed and one printer on it, opened.
#pragma once

#include "host_test.h"
#include "printer_setup.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "settings/devmode.h"

#include <cstring>
#include <string>
#include <vector>

inline constexpr const char16_t* kDriverName = u"KOVA QZ907R";
inline constexpr const char16_t* kPrinterName = u"QZ907R Label";

class PrinterTest : public HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    QzHostSetWindowsVersion(10, 0, 19045, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
    AddDriver(kDriverName);
    ASSERT_TRUE(QzHostAddPrinter(kPrinterName, kDriverName, u"USB001", nullptr));
    printer_ = Open(kPrinterName);
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    QzHostSetWindowsVersion(10, 0, 19045, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
    HostTest::TearDown();
  }

  static void AddDriver(const char16_t* name) { ASSERT_TRUE(AddPackageDriver(name)); }

  static HANDLE Open(const char16_t* name) {
    HANDLE handle = nullptr;
    std::u16string copy = name;
    // Printer data is written only through a handle opened for administration.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(copy.data(), &handle, &defaults)) return nullptr;
    return handle;
  }

  // A fresh printer of this driver, so a case starts without stored values.
  void UseNewPrinter(const std::u16string& name) {
    ASSERT_TRUE(QzHostAddPrinter(name.c_str(), kDriverName, u"USB001", nullptr));
    ClosePrinter(printer_);
    printer_ = Open(name.c_str());
    ASSERT_NE(printer_, nullptr);
    name_ = name;
  }

  void Store(const char16_t* value, const void* data, size_t size, DWORD type = REG_BINARY) {
    std::u16string name = value;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), type, (LPBYTE)data, (DWORD)size), (DWORD)ERROR_SUCCESS);
  }

  // The stored bytes of a value; empty when it is missing.
  std::vector<uint8_t> Stored(const char16_t* value) {
    std::u16string name = value;
    DWORD type = 0;
    DWORD needed = 0;
    GetPrinterDataW(printer_, name.data(), &type, nullptr, 0, &needed);
    std::vector<uint8_t> bytes(needed);
    if (needed == 0) return bytes;
    EXPECT_EQ(GetPrinterDataW(printer_, name.data(), &type, bytes.data(), needed, &needed), (DWORD)ERROR_SUCCESS);
    return bytes;
  }

  HANDLE printer_ = nullptr;
  std::u16string name_ = kPrinterName;
};

// The defaults as the drivers would store them for kPrinterName: a DEVMODE
// with the signature and the matching printer-data block.
inline DriverSettings StoredDefaults(HANDLE printer, const char16_t* name = kPrinterName) {
  DriverSettings settings;
  SetDefaultSettings(&settings, printer, name);
  settings.DevMode.Signature = kDevModeSignature;
  return settings;
}
