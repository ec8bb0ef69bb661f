// Fixture of the loader tests: a fresh host root with the test module
// installed as QZTEST.DLL in the printer-driver directory.
#pragma once

#include "host_test.h"
#include "platform/host_modules.h"
#include "platform/kernel.h"
#include "platform/module.h"

#include <fstream>
#include <sstream>
#include <string>

inline const WCHAR* kDriverDirModule = WSTR("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZTEST.DLL");

class ModuleTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(QzHostInstallModule(QZ_TESTMOD_PATH, kDriverDirModule));
  }
  void TearDown() override {
    QzHostSetUiLanguage(0x0411);
    HostTest::TearDown();
  }
  // What the module's DllMain recorded ("A" per attach, "D" per detach).
  std::string DllMainLog() const {
    std::ifstream in(root() + "/c/dllmain.log");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string out;
    for (char c : ss.str())
      if (c != '\n') out += c;
    return out;
  }
};
