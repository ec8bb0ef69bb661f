// The installer program on a fresh host root.
#pragma once

#include "afx/afxwin.h"
#include "installer_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"

#include <string>

// The installer as the user starts it: run from C:\Setup\DrvSetup.exe on an
// English system, with no scripted answers or recorded events left over.
class SetupProgramTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    QzHostSetProgramPath(u"C:\\Setup\\DrvSetup.exe");
    QzHostSetUiLanguage(0x0409);
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    QzHostSetUiLanguage(0x0411);
    QzHostSetProgramPath(nullptr);
    InstallerTest::TearDown();
  }
  // The program run through the framework with this command line.
  static int Run(const char* commandLine) {
    std::string line = commandLine;
    return AfxWinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
  }
};
