// The interface and port choice: the interface dialog, the port kind for
// serial and parallel, then the port among the spooler's ports or a new one
// from the maker's port monitor.
#include "installer/sequences/port_choice.h"

#include "installer/app/app.h"
#include "installer/dialogs/interface_dialogs.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/messages.h"
#include "installer/dialogs/port_choice_ids.h"
#include "installer/dialogs/port_dialogs.h"
#include "installer/sequences/uninstall_entry.h"
#include "installer/services/monitors.h"
#include "installer/services/spooler_buffer.h"

#include <cstring>
#include <memory>
#include <vector>

UINT SelectedPortIndex = 0;
int UsbPortChosen = 0;
CString SelectedPortName;

namespace {

// A port as the spooler lists it, and its text as the main dialog's PortList
// holds it: "name(description)", "" without description.
struct PortRecord {
  CString name;
  CString entry;
};

std::vector<PortRecord> CurrentPorts() {
  std::vector<PortRecord> records;
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
  if (ports == nullptr) return records;
  for (DWORD i = 0; i < count; ++i) {
    PortRecord record;
    record.name = ports[i].pPortName != nullptr ? ports[i].pPortName : "";
    if (ports[i].pDescription != nullptr) {
      record.entry = record.name;
      record.entry += "(";
      record.entry += ports[i].pDescription;
      record.entry += ")";
    }
    records.push_back(record);
  }
  return records;
}

// The first monitor, in enumeration order, whose name contains the text;
// empty when none does.
CString FindMonitorFor(const char* text) {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumMonitorsInfo(&count)));
  auto* monitors = reinterpret_cast<MONITOR_INFO_1A*>(block.get());
  for (DWORD i = 0; monitors != nullptr && i < count; ++i) {
    if (monitors[i].pName != nullptr && ContainsText(monitors[i].pName, text)) return monitors[i].pName;
  }
  return CString();
}

int IndexOfName(const std::vector<PortRecord>& ports, const CString& name) {
  for (size_t i = 0; i < ports.size(); ++i) {
    if (!name.IsEmpty() && std::strcmp(ports[i].name, name) == 0) return (int)i;
  }
  return -1;
}

// The interface dialog of this model; false when the user went back. "End"
// leaves the USB printer to Plug and Play: the package is entered in the
// list of installed programs and the program ends.
bool RunInterfaceDialog(CDrvSetupDlg* dialog, int* code) {
  auto inter = std::make_unique<Inter_NoUsb>(code, InstallLanguageMonitor, dialog);
  if (inter->DoModal() != IDOK) return false;
  if (inter->EndChosen != 0) {
    inter.reset();
    if (UninstallEntryExists() == 0) WriteUninstallEntry();
    ExitProcess(0);
  }
  return true;
}

// The port kind dialog; false when cancelled.
template <typename KindDialog>
bool RunPortKindDialog(CDrvSetupDlg* dialog, int* kind) {
  auto choice = std::make_unique<KindDialog>(kind, InstallLanguageMonitor, dialog);
  return choice->DoModal() == IDOK;
}

// Shows the wait cursor again after the dialogs for the rest of the choice,
// and leaves the caller's wait count as it found it.
class WaitCursorAgain {
 public:
  WaitCursorAgain() { theApp.BeginWaitCursor(); }
  ~WaitCursorAgain() { theApp.EndWaitCursor(); }
  WaitCursorAgain(const WaitCursorAgain&) = delete;
  WaitCursorAgain& operator=(const WaitCursorAgain&) = delete;
};

}  // namespace

bool ContainsText(const char* text, const char* part) {
  // An empty text would match every port and monitor.
  if (text == nullptr || part == nullptr || *part == 0) return false;
  return CString(text).Find(part) >= 0;
}

int LookUpChosenPort(const PORT_INFO_2A* ports, DWORD count) {
  for (DWORD i = 0; ports != nullptr && i < count && !SelectedPortName.IsEmpty(); ++i) {
    if (ports[i].pPortName != nullptr && std::strcmp(ports[i].pPortName, SelectedPortName) == 0) return (int)i;
  }
  return -1;
}

int ChoosePrinterPort(CDrvSetupDlg* dialog) {
  SelectedPortIndex = 0;
  SelectedPortName.Empty();
  int code = -1;
  if (!RunInterfaceDialog(dialog, &code)) return 0;
  WaitCursorAgain wait;

  UINT textId = 0;
  UsbPortChosen = 0;
  int kind = kMakerPort;
  switch (code) {
    case kInterfaceLan:
      textId = IDS_PORT_LAN;
      break;
    case kInterfaceUsb:
      textId = IDS_PORT_USB;
      UsbPortChosen = 1;
      break;
    case kInterfaceSerial:
      if (!RunPortKindDialog<comport>(dialog, &kind)) return 0;
      textId = kind == kMakerPort ? IDS_PORT_SERIAL_MAKER : IDS_PORT_SERIAL_NORMAL;
      break;
    case kInterfaceParallel:
      if (!RunPortKindDialog<Port>(dialog, &kind)) return 0;
      textId = kind == kMakerPort ? IDS_PORT_PARALLEL_MAKER : IDS_PORT_PARALLEL_NORMAL;
      break;
    default:
      return 0;
  }
  CString text = LoadText(textId);

  // The ports as they are now, after the port monitors were installed.
  dialog->BuildPortList();
  std::vector<PortRecord> before = CurrentPorts();
  int chosen = -1;
  for (size_t i = 0; i < before.size() && chosen < 0; ++i) {
    if (ContainsText(before[i].entry, text)) chosen = (int)i;
  }
  CString chosenName = chosen >= 0 ? before[(size_t)chosen].name : CString();

  CString monitor = FindMonitorFor(text);
  if (!monitor.IsEmpty()) {
    if (AddPortWithMonitor(dialog->GetSafeHwnd(), monitor) == 0) return 0;
    dialog->BuildPortList();
    std::vector<PortRecord> after = CurrentPorts();
    // The new port is the first one the spooler did not list before.
    chosen = -1;
    for (size_t i = 0; i < after.size() && chosen < 0; ++i) {
      if (IndexOfName(before, after[i].name) < 0) chosen = (int)i;
    }
    if (chosen >= 0) {
      chosenName = after[(size_t)chosen].name;
    } else {
      chosen = IndexOfName(after, chosenName);
    }
  }

  if (chosen < 0 || chosenName.IsEmpty()) {
    ShowErrorMessage(dialog, IDS_INSTALL_ERROR, ERROR_UNKNOWN_PORT);
    return 0;
  }
  SelectedPortIndex = (UINT)chosen;
  SelectedPortName = chosenName;
  return 1;
}
