// The installer's start-up: settings file, command line, system, the single
// instance guard, the start dialog and the version check.
#include "installer/app/app.h"

#include "installer/app/command_line.h"
#include "installer/app/model_table.h"
#include "installer/app/os_version.h"
#include "installer/app/paths.h"
#include "installer/app/version_check.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/start_dialog.h"
#include "installer/resource.h"
#include "platform/system.h"

#include <memory>

namespace {

// The refusal of the Windows 95 family and NT 4.0 has no string-table text:
// it must show even where the resources' languages cannot.
const char16_t kUnsupportedSystemText[] = u"対応していないOSです";
const char16_t kUnsupportedSystemCaption[] = u"起動エラー";

// The texts are UTF-16 on both hosts; WCHAR is the platform's 16-bit wide type.
CString Ansi(const char16_t* utf16) {
  LPCWSTR text = reinterpret_cast<LPCWSTR>(utf16);
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  CString out;
  if (n <= 0) return out;
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.GetBuffer(n), n, nullptr, nullptr);
  out.ReleaseBuffer();
  return out;
}

CString Text(UINT id) {
  CString text;
  text.LoadString(id, AfxGetResourceHandle());
  return text;
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};

}  // namespace

CDrvSetupApp theApp;

BEGIN_MESSAGE_MAP(CDrvSetupApp, CWinApp)
END_MESSAGE_MAP()

CDrvSetupApp::CDrvSetupApp() : CWinApp(nullptr) {}

BOOL CDrvSetupApp::InitInstance() {
  SetupMode = kSetupModeNone;
  PrinterCount = 1;
  for (CString& kind : InterfaceKinds) kind.Empty();

  char directory[kPathBufferSize];
  GetAppDirectory(directory);
  MaxCount = ReadMaxCount(directory);

  const char* commandLine = m_lpCmdLine != nullptr ? m_lpCmdLine : "";
  ModeLetter = commandLine[0];
  ModelIndex = ModelIndexFromCommandLine(commandLine, MaxCount);

  bool refused = false;
  OsCode = DetectOsCode(&refused);
  if (refused) {
    MessageBoxA(nullptr, Ansi(kUnsupportedSystemText), Ansi(kUnsupportedSystemCaption), MB_ICONWARNING);
    ExitProcess(0);
  }

  // Only one installer chooses its mode at a time; the guard ends with the choice.
  std::unique_ptr<void, HandleCloser> mutex(CreateMutexA(nullptr, FALSE, m_pszExeName));
  bool taken = false;
  if (mutex) {
    DWORD wait = WaitForSingleObject(mutex.get(), 0);
    taken = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  if (taken) {
    switch (ModeLetter) {
      case 0:
      case 'N': {
        CMyInitDlg dialog(&OsCode, &SetupMode, nullptr);
        if (dialog.DoModal() == IDCANCEL) {
          ReleaseMutex(mutex.get());
          return FALSE;
        }
        break;
      }
      case 'I':
        SetupMode = kSetupModeInstall;
        break;
      case 'U':
        SetupMode = kSetupModeUninstall;
        break;
      default:
        break;
    }
    ReleaseMutex(mutex.get());
  }
  mutex.reset();

  if (SetupMode == kSetupModeInstall) {
    CString version = Text(IDS_PACKAGE_VERSION);
    CString message = Text(IDS_OTHER_VERSION);
    CString caption = Text(IDS_OTHER_VERSION_CAPTION);
    if (IsOtherDriverVersionInstalled(ModelIndex, version) == 1) {
      MessageBoxA(nullptr, message, caption, MB_ICONWARNING);
      ExitProcess(0);
    }
  }
  if (SetupMode == kSetupModeNone) return FALSE;

  // The install or uninstall runs inside the main dialog.
  CDrvSetupDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
