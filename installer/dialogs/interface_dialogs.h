// The interface dialogs of the install: how the printer is connected.
// Their result is an interface code; radios whose interface the driver's
// port monitors do not list, and without the maker's monitors the LAN (and
// USB) radio, are disabled.
#pragma once

#include "afx/afxwin.h"

// Interface codes.
constexpr int kInterfaceLan = 0;
constexpr int kInterfaceUsb = 1;
constexpr int kInterfaceSerial = 2;
constexpr int kInterfaceParallel = 3;

// The interface dialog with USB (template 136).
class Inter : public CDialog {
 public:
  // result receives the interface code at "To next"; makerPorts 0 disables
  // the interfaces that need the maker's monitors.
  Inter(int* result, int makerPorts, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnNext();

  CButton LanButton;  // radio 1040

 private:
  int* result_;
  int makerPorts_;

  DECLARE_MESSAGE_MAP()
};

// The interface dialog of this model (template 169): USB is installed by
// Plug and Play, which "End" leaves it to.
class Inter_NoUsb : public CDialog {
 public:
  Inter_NoUsb(int* result, int makerPorts, CWnd* parent);

  BOOL OnInitDialog() override;

  // 1 after "End".
  int EndChosen = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnNext();
  void OnEnd();

  CButton LanButton;  // radio 1040
  CStatic UsbNote;    // static 1058

 private:
  int* result_;
  int makerPorts_;

  DECLARE_MESSAGE_MAP()
};
