// A fresh host root with the package registered as an installer registers it,
// one printer added with AddPrinterW, and the user-interface module loaded from
// the driver directory as the spooler loads it.
#pragma once

#include "host_test.h"
#include "printer_setup.h"
#include "platform/host_spooler.h"
#include "platform/ddiui.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "settings/devmode.h"
#include "settings/records.h"

#include <cstring>
#include <string>
#include <vector>

inline constexpr const char16_t* kUiPrinter = u"QZ907R Label";
inline constexpr const char16_t* kUiModulePath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R1.DLL";

class UiTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    QzHostResetWindowsVersion();
    ASSERT_TRUE(AddPackagePrinter(kUiPrinter, kPackageDriver.Name, u"USB001"));
    printer_ = Open(kUiPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(printer_, nullptr);
    module_ = LoadLibraryW(kUiModulePath);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    for (HANDLE h : open_) ClosePrinter(h);
    if (module_ != nullptr) FreeLibrary(module_);
    QzHostResetWindowsVersion();
    HostTest::TearDown();
  }

  // An export of the module, with the type of the facade's declaration.
  template <typename Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  // A handle closed at tear-down; access 0 opens without defaults.
  HANDLE Open(const char16_t* name, ACCESS_MASK access = 0) {
    std::u16string copy = name;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (!OpenPrinterW(copy.data(), &h, access != 0 ? &defaults : nullptr)) return nullptr;
    open_.push_back(h);
    return h;
  }

  // The stored bytes of a printer-data value, with its type; empty when missing.
  std::vector<BYTE> Stored(const char16_t* value, DWORD* type = nullptr) {
    std::u16string name = value;
    DWORD needed = 0;
    DWORD kind = 0;
    DWORD rc = GetPrinterDataW(printer_, name.data(), &kind, nullptr, 0, &needed);
    if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return {};
    std::vector<BYTE> bytes(needed);
    if (GetPrinterDataW(printer_, name.data(), &kind, bytes.data(), needed, &needed) != ERROR_SUCCESS) return {};
    if (type != nullptr) *type = kind;
    return bytes;
  }

  void Store(const char16_t* value, const void* data, size_t size, DWORD type = REG_BINARY) {
    std::u16string name = value;
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), type, (LPBYTE)data, (DWORD)size), (DWORD)ERROR_SUCCESS);
  }

  // The defaults a new printer of this driver gets, with the signature.
  DriverSettings Defaults(const char16_t* name = kUiPrinter) {
    DriverSettings s = {};
    SetDefaultSettings(&s, printer_, name);
    s.DevMode.Signature = kDevModeSignature;
    return s;
  }

  // Registered papers stored as the printing-preferences sheet stores them.
  void StorePapers(const std::vector<PaperEntry>& papers) {
    DriverSettings s = Defaults();
    s.Printer.PaperNum = (int16_t)papers.size();
    for (size_t i = 0; i < papers.size(); ++i) s.Printer.Papers[i] = papers[i];
    Store(u"Private DevMode", &s.Printer, sizeof(s.Printer));
  }

  static PaperEntry Paper(const char16_t* name, int16_t width, int16_t height, int16_t unit = 0) {
    PaperEntry p = {};
    std::u16string text = name;
    std::memcpy(p.PaperName, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    p.LabelWidth = width;
    p.LabelHeight = height;
    p.Unit = unit;
    return p;
  }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;

 private:
  std::vector<HANDLE> open_;
};
