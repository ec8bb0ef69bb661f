// Fixture of the window tests: a fresh host root with the dialog test module
// installed and loaded, a clean responder, and a dialog procedure that logs
// what its dialog hears from its controls.
#pragma once

#include "host_test.h"
#include "platform/comctl.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/kernel.h"
#include "platform/module.h"
#include "platform/user.h"
#include "uimod/uimod_ids.h"

#include <string>
#include <vector>

// Opens the module's field dialog for a test and records what its controls report. SetUp installs
// and loads the module, OpenFields creates the dialog modeless with LoggingDialogProc, and that
// procedure turns WM_COMMAND and UDN_DELTAPOS into lines of DialogLog. The log and the RefuseSpin
// switch are function statics that outlive a test, so SetUp clears both. TearDown destroys the
// windows in opened_ before it unloads the module.
inline const WCHAR* kUiModule = WSTR("C:\\Windows\\System32\\QZUIMOD.DLL");

// What the logging dialog procedure heard, one line a message.
inline std::vector<std::string>& DialogLog() {
  static std::vector<std::string> log;
  return log;
}

inline std::string CodeName(UINT code) {
  switch (code) {
    case BN_CLICKED:
      return "BN_CLICKED";
    case EN_SETFOCUS:
      return "EN_SETFOCUS";
    case EN_KILLFOCUS:
      return "EN_KILLFOCUS";
    case EN_CHANGE:
      return "EN_CHANGE";
    case EN_UPDATE:
      return "EN_UPDATE";
    case EN_MAXTEXT:
      return "EN_MAXTEXT";
    default:
      return std::to_string(code);
  }
}

inline std::string ComboCodeName(UINT code) {
  switch (code) {
    case CBN_SELCHANGE:
      return "CBN_SELCHANGE";
    case CBN_SETFOCUS:
      return "CBN_SETFOCUS";
    case CBN_KILLFOCUS:
      return "CBN_KILLFOCUS";
    case CBN_DROPDOWN:
      return "CBN_DROPDOWN";
    case CBN_CLOSEUP:
      return "CBN_CLOSEUP";
    case CBN_SELENDOK:
      return "CBN_SELENDOK";
    default:
      return std::to_string(code);
  }
}

// Logs WM_COMMAND and WM_NOTIFY; refuses UDN_DELTAPOS while refuseSpin is set.
inline bool& RefuseSpin() {
  static bool refuse = false;
  return refuse;
}

inline INT_PTR CALLBACK LoggingDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      DialogLog().push_back("WM_INITDIALOG " + std::to_string((long long)lParam));
      // TRUE lets the dialog manager place the first focus itself.
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      UINT code = HIWORD(wParam);
      // Edit and combo box notifications are numbered separately, so the control's id has to pick
      // the name table; only IDC_PAPER is read as a combo box.
      bool combo = id == IDC_PAPER;
      DialogLog().push_back(std::to_string(id) + " " + (combo ? ComboCodeName(code) : CodeName(code)));
      if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) EndDialog(hwnd, id);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR* hdr = (const NMHDR*)lParam;
      if (hdr->code == UDN_DELTAPOS) {
        const NMUPDOWN* ud = (const NMUPDOWN*)lParam;
        DialogLog().push_back("UDN_DELTAPOS " + std::to_string(ud->iPos) + " " + std::to_string(ud->iDelta));
        // The return value only says that the message was handled. The answer for the up-down
        // control goes through DWLP_MSGRESULT, where TRUE stops the change of position.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, RefuseSpin() ? TRUE : FALSE);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

class UserTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    qzhost::UiReset();
    DialogLog().clear();
    RefuseSpin() = false;
    ASSERT_TRUE(QzHostInstallModule(QZ_UIMOD_PATH, kUiModule));
    module_ = LoadLibraryW(kUiModule);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    for (HWND w : opened_) {
      // A test may have destroyed the window already, or its parent with it, so the handle is
      // checked first.
      if (IsWindow(w)) DestroyWindow(w);
    }
    if (module_ != nullptr) FreeLibrary(module_);
    qzhost::UiReset();
    QzHostSetUiLanguage(0x0411);
    HostTest::TearDown();
  }
  // The fields dialog, modeless, with the logging procedure.
  HWND OpenFields() {
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, LoggingDialogProc, 7);
    if (dialog != nullptr) {
      opened_.push_back(dialog);
      ShowWindow(dialog, SW_SHOW);
    }
    // Drops the lines logged during creation, "WM_INITDIALOG 7" among them, so a test reads only
    // what its own steps cause.
    DialogLog().clear();
    return dialog;
  }
  std::u16string Text(HWND w) {
    WCHAR buffer[256];
    GetWindowTextW(w, buffer, 256);
    return buffer;
  }
  HMODULE module_ = nullptr;
  std::vector<HWND> opened_;
};
