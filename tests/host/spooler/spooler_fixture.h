// A fresh host root with one driver and one printer on it.
#pragma once

#include "host_test.h"
#include "platform/gdi.h"
#include "platform/host_spooler.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "package_driver.h"

#include <cstring>
#include <string>
#include <vector>

// Put into the last error and output parameters before a call, so a check can tell a value the
// call wrote from one left over.
constexpr DWORD kSentinel = 0xdeadbeef;
constexpr BYTE kFill = 0xCC;

class SpoolerTest : public HostTest {
 protected:
  static constexpr const char16_t* kDriver = u"KOVA QZ907R";
  static constexpr const char16_t* kPrinter = u"QZ907R Label";
  static constexpr const char16_t* kPort = u"USB001";

  void SetUp() override {
    HostTest::SetUp();
    // The driver has to be added first: a printer that names an unknown driver is refused.
    QzHostDriverRecord driver = PackageDriverRecord(kDriver);
    driver.helpFile = u"QZ907R.hlp";
    // A list of strings ended by an empty one. The literal's own terminator follows the last
    // written `\0` and supplies that end.
    driver.dependentFiles = u"QZLIB.DLL\0QZBAR.DLL\0";
    driver.monitorName = u"QZ Language Monitor";
    driver.defaultDataType = u"RAW";
    ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
    ASSERT_TRUE(QzHostAddPrinter(kPrinter, kDriver, kPort, nullptr));
  }

  void TearDown() override {
    // Handles are closed before the host root is torn down. A test that closes one itself must
    // call `Forget` first.
    for (HANDLE h : open_) ClosePrinter(h);
    HostTest::TearDown();
  }

  // Opens a printer (closed at tear-down); NULL when OpenPrinterW fails.
  HANDLE Open(const char16_t* name = kPrinter, ACCESS_MASK access = 0) {
    std::u16string copy = name;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    // Access 0 means no defaults are passed at all, not a structure asking for nothing.
    if (!OpenPrinterW(copy.data(), &h, access != 0 ? &defaults : nullptr)) return nullptr;
    open_.push_back(h);
    return h;
  }
  HANDLE OpenAdmin(const char16_t* name = kPrinter) { return Open(name, PRINTER_ALL_ACCESS); }

  // Takes the handle off the tear-down list without closing it; a handle that is not listed
  // changes nothing.
  void Forget(HANDLE h) {
    for (size_t i = 0; i < open_.size(); ++i) {
      if (open_[i] == h) open_.erase(open_.begin() + (long)i);
    }
  }

  // A sized query buffer filled with a pattern, so untouched bytes show.
  static std::vector<BYTE> Filled(size_t n) { return std::vector<BYTE>(n, kFill); }

  static std::u16string Text(const WCHAR* s) { return s == nullptr ? u"(null)" : std::u16string(s); }

  // A public DEVMODE with `extra` private bytes 0x00, 0x01, ... after it.
  static std::vector<BYTE> MakeDevMode(WORD extra) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
    DEVMODEW dm{};
    // Copies the name without its terminator, which the zeroed structure supplies.
    std::memcpy(dm.dmDeviceName, kPrinter, std::char_traits<char16_t>::length(kPrinter) * 2);
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = extra;
    dm.dmSpecVersion = 0x0401;
    dm.dmFields = 0x2;  // DM_PAPERSIZE
    dm.dmPaperSize = 256;
    std::memcpy(bytes.data(), &dm, sizeof(dm));
    // The pattern wraps after 256 bytes: with 300 private bytes, byte 256 is 0x00 again and the
    // last is 0x2B.
    for (WORD i = 0; i < extra; ++i) bytes[sizeof(DEVMODEW) + i] = (BYTE)i;
    return bytes;
  }

  // Starts a RAW job with a document name; 0 on failure.
  static DWORD StartJob(HANDLE h, const char16_t* document = u"label job") {
    std::u16string name = document;
    DOC_INFO_1W doc = {name.data(), nullptr, nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  static BOOL Write(HANDLE h, const std::string& bytes, DWORD* written = nullptr) {
    // If `WritePrinter` leaves the count alone, the caller sees the sentinel.
    DWORD got = kSentinel;
    BOOL ok = WritePrinter(h, (LPVOID)bytes.data(), (DWORD)bytes.size(), &got);
    if (written != nullptr) *written = got;
    return ok;
  }

  static std::string JobBytes(DWORD job) {
    size_t needed = 0;
    // The first call only asks for the size; when that stays 0, the result is an empty string.
    QzHostGetJobBytes(job, nullptr, 0, &needed);
    std::string bytes(needed, '\0');
    if (needed != 0) {
      EXPECT_TRUE(QzHostGetJobBytes(job, bytes.data(), bytes.size(), &needed));
    }
    return bytes;
  }

  std::vector<HANDLE> open_;
};
