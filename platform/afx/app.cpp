// The application object, the program run and the framework's message box.
#include "afx/afxwin.h"

namespace {

// The pointer is a function-local static, initialized on first use, so a global application object
// can register here during static initialization, whatever order the source files are initialized
// in.
CWinApp*& CurrentApp() {
  static CWinApp* app = nullptr;
  return app;
}

constexpr const char* kHelpExtension = ".HLP";

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) {
  if (appName != nullptr) appName_ = appName;
  CurrentApp() = this;
}

CWinApp::~CWinApp() {
  // Clears the pointer only while it still names this object, since a CWinApp constructed later
  // may have replaced it.
  if (CurrentApp() == this) CurrentApp() = nullptr;
}

void CWinApp::SetUp(HINSTANCE instance, const char* commandLine, int showCommand) {
  m_hInstance = instance;
  m_nCmdShow = showCommand;
  commandLine_ = commandLine;
  m_lpCmdLine = commandLine_.GetBuffer(commandLine_.GetLength());
  char path[MAX_PATH + 1] = {};
  DWORD n = ::GetModuleFileNameA(instance, path, MAX_PATH);
  // A result that reaches MAX_PATH means a truncated path, which is dropped like a failed call;
  // exeName_ is then empty and the help path is only the extension.
  if (n == 0 || n >= MAX_PATH) path[0] = 0;
  CString full(path);
  // Names split at the last real backslash and dot (code page 932 aware).
  int slash = full.ReverseFind('\\');
  CString file = full.Mid(slash + 1);
  int dot = file.ReverseFind('.');
  exeName_ = dot < 0 ? file : file.Left(dot);
  int fullDot = full.ReverseFind('.');
  // A dot counts only after the last backslash: "C:\my.app\setup" has its dot at 5 and slash at 9,
  // so the extension is appended and the directory name stays whole.
  helpPath_ = (fullDot > slash ? full.Left(fullDot) : full) + kHelpExtension;
  // Must come before m_pszAppName is set below, so that the executable's name serves when the
  // constructor got no name.
  if (appName_.IsEmpty()) appName_ = exeName_;
  m_pszExeName = exeName_;
  m_pszHelpFilePath = helpPath_;
  m_pszAppName = appName_;
  waitCount_ = 0;
}

int CWinApp::Run() {
  // The installer's windows are modal: nothing is left to run once
  // InitInstance has returned.
  return ExitInstance();
}

void CWinApp::BeginWaitCursor() {
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
  // Calls nest, and only the outermost one saves the cursor; an inner call would save the
  // hourglass itself.
  if (waitCount_++ == 0) savedCursor_ = previous;
}

void CWinApp::EndWaitCursor() {
  if (waitCount_ == 0) return;
  if (--waitCount_ == 0) {
    ::SetCursor(savedCursor_ != nullptr ? savedCursor_ : ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
  }
}

void CWinApp::RestoreWaitCursor() {
  if (waitCount_ > 0) ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
}

CWinApp* AfxGetApp() { return CurrentApp(); }

HINSTANCE AfxGetInstanceHandle() { return CurrentApp() != nullptr ? CurrentApp()->m_hInstance : nullptr; }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

CWnd* AfxGetMainWnd() { return CurrentApp() != nullptr ? CurrentApp()->m_pMainWnd : nullptr; }

int AfxMessageBox(const char* text, UINT type, UINT helpId) {
  CWnd* main = AfxGetMainWnd();
  HWND owner = main != nullptr ? main->m_hWnd : nullptr;
  const char* caption = CurrentApp() != nullptr ? CurrentApp()->m_pszAppName : nullptr;
  return ::MessageBoxA(owner, text, caption, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(textId, AfxGetResourceHandle());
  return AfxMessageBox(text, type, helpId);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  app->SetUp(instance, commandLine == nullptr ? "" : commandLine, showCommand);
  // A false InitInstance skips Run, but ExitInstance still supplies the exit code.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
