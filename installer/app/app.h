// CDrvSetupApp: the installer's application object and its start-up, from the
// command line to the choice of install or uninstall.
#pragma once

#include "afx/afxwin.h"
#include "installer/plan/install_plan.h"

class CDrvSetupApp : public CWinApp {
 public:
  CDrvSetupApp();
  ~CDrvSetupApp() override = default;

  BOOL InitInstance() override;
  int ExitInstance() override { return CWinApp::ExitInstance(); }

  char ModeLetter = 0;  // first character of the command line, NUL for none
  int ModelIndex = 0;
  CString InterfaceKinds[kInterfaceKindCount];
  int MaxCount = 0;
  int PrinterCount = 1;  // printers the install creates, 1..100
  int OsCode = -1;
  int SetupMode = -1;  // SetupModeValue

  DECLARE_MESSAGE_MAP()
};

extern CDrvSetupApp theApp;
