// The main dialog run modally on a fresh host root: the package's driver INI
// files beside the program, the application's mode and model set as the
// start-up leaves them, and a user who acts on the dialog and on the dialogs
// it opens.
#pragma once

#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/dialogs/main_dialog.h"

#include "program_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_spooler.h"
#include "platform/host_user.h"
#include "package_driver.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class MainDialogTest : public SetupProgramTest {
 protected:
  void SetUp() override {
    SetupProgramTest::SetUp();
    theApp.m_hInstance = GetModuleHandleA(nullptr);
    theApp.ModelIndex = kDefaultModelIndex;
    theApp.SetupMode = kSetupModeInstall;
    theApp.OsCode = 15;
    theApp.PrinterCount = 1;
    InstallLanguageMonitor = 1;
    WriteFileAt("C:\\Setup\\QZ907R\\64DRV.INI", PackageFile("QZ907R/64DRV.INI"));
    WriteFileAt("C:\\Setup\\QZ907R\\64DRV_1.INI", PackageFile("QZ907R/64DRV_1.INI"));
  }

  // The package's own files, as they ship beside the installer.
  static std::string PackageFile(const std::string& name) {
    std::ifstream in(std::string(QZ_PACKAGE_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the main dialog; act gets it once it is shown, nested gets each
  // dialog it opens. The dialog is cancelled (Esc) when act returns.
  void Run(const std::function<void(CDrvSetupDlg& dialog, HWND window)>& act,
           const std::function<void(HWND window)>& nested = nullptr) {
    CDrvSetupDlg dialog(nullptr);
    bool shown = false;
    qzhost::UiSetActor([&](HWND window) {
      if (window == dialog.m_hWnd) {
        shown = true;
        act(dialog, window);
      } else if (nested) {
        nested(window);
      }
    });
    dialog.DoModal();
    EXPECT_TRUE(shown);
  }

  static std::u16string Text(HWND window) {
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
  }
  static std::u16string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

  static std::vector<std::u16string> ListLines(HWND list) {
    std::vector<std::u16string> lines;
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      WCHAR text[256] = {};
      SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
      lines.push_back(text);
    }
    return lines;
  }

  static std::vector<qzhost::UiEvent> Shown(const char* kind) {
    std::vector<qzhost::UiEvent> out;
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }

  // A driver of the name, with the package's file names.
  static void AddDriver(const char16_t* name) {
    QzHostDriverRecord driver = PackageDriverRecord(name);
    ASSERT_TRUE(QzHostAddPrinterDriver(&driver));
  }
};
