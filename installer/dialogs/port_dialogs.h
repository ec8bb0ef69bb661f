// The port kind dialogs of the install: the maker's port or the computer's
// normal port, for a serial (comport) or a parallel (Port) connection.
#pragma once

#include "afx/afxwin.h"

// Port kind results.
constexpr int kMakerPort = 0;
constexpr int kNormalPort = 1;

// The two dialogs differ only in their template and radio pair.
class PortKindDialog : public CDialog {
 public:
  BOOL OnInitDialog() override;

 protected:
  // result receives the port kind at OK (unchanged when neither radio is
  // checked); makerPorts 0 disables the maker's port.
  PortKindDialog(UINT templateId, int makerRadio, int normalRadio, int* result, int makerPorts, CWnd* parent);
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  int makerRadio_;
  int normalRadio_;
  int* result_;
  int makerPorts_;
};

// Serial port selection (template 138); the framework routes OK.
class comport : public PortKindDialog {
 public:
  comport(int* result, int makerPorts, CWnd* parent);
};

// Parallel port selection (template 137); its own map routes OK.
class Port : public PortKindDialog {
 public:
  Port(int* result, int makerPorts, CWnd* parent);

  DECLARE_MESSAGE_MAP()
};
