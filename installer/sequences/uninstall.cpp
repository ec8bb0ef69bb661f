// The uninstall sequence: the job check, parking the printers, the printers
// and the driver with its files, the port monitors, the language monitor, the
// device entries, old driver packages, the USB clean-up, the package's keys
// and its uninstall entry, and the restart question.
#include "installer/sequences/uninstall.h"

#include "installer/app/app.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/messages.h"
#include "installer/sequences/old_infs.h"
#include "installer/sequences/uninstall_entry.h"
#include "installer/sequences/uninstall_ids.h"
#include "installer/sequences/usb_cleanup.h"
#include "installer/services/devices.h"
#include "installer/services/files.h"
#include "installer/services/monitors.h"
#include "installer/services/printers.h"
#include "installer/services/registry.h"
#include "installer/services/service_control.h"
#include "installer/services/spooler_buffer.h"
#include "platform/registry.h"
#include "platform/spool.h"
#include "platform/spool_ports.h"
#include "platform/user.h"

#include <cstring>
#include <string>
#include <vector>

int LanguageMonitorRetried = 0;

namespace {

// Operating-system codes the sequence tells apart (the application's OsCode).
constexpr int kOsCodeVista = 7;
constexpr int kOsCodeWindows8 = 10;  // above: Windows 8 and later

constexpr DWORD kSpoolerRestartWaitMs = 1000;
constexpr DWORD kPortChangeWaitMs = 1000;
constexpr DWORD kLanguageMonitorWaitMs = 2000;

// EnumJobs reads this many jobs into a buffer of this size.
constexpr DWORD kJobCheckCount = 10;
constexpr DWORD kJobCheckBufferSize = 960;

// Ids of this length or shorter name no device ("Dummy", empty, cut short).
constexpr size_t kShortestDeviceId = 5;
// A printer's PnPData key is missing: no device is recorded for it.
const char kNoDeviceId[] = "Dummy";

// The interface id starts with "\\?\" and ends with "#" and a 38-character
// GUID in braces, which the queue id leaves out.
constexpr size_t kInterfacePrefixLength = 4;
constexpr size_t kInterfaceSuffixLength = 39;

const char kParkingPort[] = "LPT1:";
const char kShutdownPrivilege[] = "SeShutdownPrivilege";

// ---- per-model constants: string ids of the model's row, 0 for none

UINT StatusMonitorKeyId(int model) { return model == 17 ? IDS_STATUS_MONITOR_KEY : 0; }
UINT LanguageMonitorKeyId(int model) { return model == 17 ? IDS_LANGUAGE_MONITOR_KEY : 0; }

std::vector<UINT> ServiceKeyIds(int model) {
  if (model == 17) return {IDS_SERVICE_KEY};
  return {};
}

// The driver files whose copies in the version-3 folder may be held by the
// spooler and then go at the next restart.
bool IsRebootDeleteFile(int model, const CString& name) {
  if (model != 17) return false;
  return name == LoadText(IDS_REBOOT_DELETE_DRIVER_FILE) || name == LoadText(IDS_REBOOT_DELETE_CONFIG_FILE);
}

// ---- small helpers

// The wait cursor from the preparation on, back on every way out.
class WaitCursor {
 public:
  WaitCursor() { theApp.BeginWaitCursor(); }
  ~WaitCursor() { theApp.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool IsNetworkError(DWORD error) { return error >= ERROR_BAD_NETPATH && error <= 72; }

// A file name of the driver INI names a file in the folder it is deleted
// from, never a path that leads elsewhere.
bool IsPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == "." || name == "..") return false;
  return std::strpbrk(name, "\\/:") == nullptr;
}

// A deletion that failed because the file is locked counts as done.
bool DeletedOrLocked(int result) { return result != 0 || GetLastError() == ERROR_ACCESS_DENIED; }

// The string value, cut to fit a buffer of kDeviceIdBufferSize bytes; output
// stays as it is when the value is missing or not a string.
void ReadDeviceIdValue(HKEY key, const char* value, char* output) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return;
  std::vector<char> data(size + 1, '\0');
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    return;
  }
  size_t length = strnlen(data.data(), data.size());
  if (length > (size_t)kDeviceIdBufferSize - 1) length = kDeviceIdBufferSize - 1;
  std::memcpy(output, data.data(), length);
  output[length] = '\0';
}

// "@" + the interface id without its prefix and GUID suffix, with "\" at
// positions 4 and 14 ("@SWD#PRINTENUM#{...}" becomes "@SWD\PRINTENUM\{...}").
void DeriveQueueId(const char* interfaceId, char* queueId) {
  std::string id = interfaceId;
  if (id.size() <= kInterfacePrefixLength + kInterfaceSuffixLength) {
    queueId[0] = '\0';
    return;
  }
  std::string queue =
      "@" + id.substr(kInterfacePrefixLength, id.size() - kInterfacePrefixLength - kInterfaceSuffixLength);
  for (size_t at : {size_t{4}, size_t{14}}) {
    if (at < queue.size()) queue[at] = '\\';
  }
  if (queue.size() > (size_t)kDeviceIdBufferSize - 1) queue.resize(kDeviceIdBufferSize - 1);
  std::memcpy(queueId, queue.c_str(), queue.size() + 1);
}

// 1 when no local printer holds a job. A printer that cannot be opened, or
// whose queue sits on an unreachable server, is passed over.
int CheckPrintJobs() {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumLocalPrinters(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_1A*>(block.get());
  if (printers == nullptr) return 1;
  for (DWORD i = 0; i < count; ++i) {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printers[i].pName, &printer, nullptr)) continue;
    BYTE jobs[kJobCheckBufferSize];
    DWORD needed = 0, returned = 0;
    BOOL listed = EnumJobsA(printer, 0, kJobCheckCount, 1, jobs, sizeof(jobs), &needed, &returned);
    DWORD error = GetLastError();
    ClosePrinter(printer);
    if (listed && returned == 0) continue;
    // Only a failed call leaves an error of its own; a listed job always counts.
    if (!listed && IsNetworkError(error)) continue;
    return 0;
  }
  return 1;
}

// Deletes the opened printer; the handle is closed also when that fails.
bool DeleteOpenedPrinter(HANDLE printer) {
  bool deleted = DeletePrinterQueue(printer) != 0;
  bool closed = ClosePrinterIfOpen(printer) != 0;
  return deleted && closed;
}

// Moves the printer to the parking port; 0 when its record cannot be read or
// written.
int ParkPrinter(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  std::vector<BYTE> record(needed, 0);
  if (!GetPrinterA(printer, 2, record.data(), needed, &needed)) return 0;
  Sleep(kPortChangeWaitMs);
  char port[sizeof(kParkingPort)];
  std::memcpy(port, kParkingPort, sizeof(kParkingPort));
  reinterpret_cast<PRINTER_INFO_2A*>(record.data())->pPortName = port;
  if (!SetPrinterA(printer, 2, record.data(), 0)) return 0;
  Sleep(kPortChangeWaitMs);
  return 1;
}

// The name followed by the hint on the standard port.
CString PortMonitorFailureText(const CString& name) {
  return LoadText(IDS_PORT_MONITOR_BEFORE) + name + LoadText(IDS_PORT_MONITOR_AFTER) + LoadText(IDS_PORT_MONITOR_HINT);
}

bool IsToleratedLanguageMonitorError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_PARAMETER || error == ERROR_BUSY ||
         error == ERROR_UNKNOWN_PRINT_MONITOR;
}

// Copies name to backup in folder and deletes name; a missing file is left.
int BackUpAndDelete(const CString& folder, const char* name, const char* backup) {
  CString source = folder + "\\" + name;
  if (!CopyFileA(source, folder + "\\" + backup, FALSE)) return 0;
  return DeleteFileForce(source);
}

}  // namespace

int GetPrinterDeviceIds(const char* printerName, char* instanceId, char* queueId) {
  CString path;
  path.Format(LoadText(IDS_PNPDATA_KEY), printerName);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  ReadDeviceIdValue(key, "DeviceInstanceId", instanceId);
  RegCloseKey(key);

  char interfaceId[kDeviceIdBufferSize] = {};
  path.Format(LoadText(IDS_PRINTER_KEY), printerName);
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    ReadDeviceIdValue(key, "DeviceInterfaceId", interfaceId);
    RegCloseKey(key);
  }
  DeriveQueueId(interfaceId, queueId);
  return 1;
}

int ResetDriverIndexCache() {
  char windows[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  CString folder = CString(windows) + LoadText(IDS_INF_SUBFOLDER);
  BackUpAndDelete(folder, "DRVDATA.BIN", "DRVDATA.XXX");
  return BackUpAndDelete(folder, "DRVIDX.BIN", "DRVIDX.XXX");
}

int CDrvSetupDlg::PreparePrintersForRemoval(int osCode) {
  RecordedInstanceIds.clear();
  RecordedQueueIds.clear();
  std::vector<CString> printers;
  int entries = Plan.DriverCount < kMaxDriverEntries ? Plan.DriverCount : kMaxDriverEntries;
  for (int entry = 0; entry < entries; ++entry) {
    const CString& driver = Plan.DriverListTexts[entry];
    int count = CountPrintersOfDriver(driver);
    for (int k = 0; k < count; ++k) {
      CString printer;
      if (!GetNthPrinterOfDriver(driver, printer, k)) return 0;
      if (osCode > kOsCodeWindows8) {
        char instanceId[kDeviceIdBufferSize] = {};
        char queueId[kDeviceIdBufferSize] = {};
        if (GetPrinterDeviceIds(printer, instanceId, queueId)) {
          RecordedInstanceIds.emplace_back(instanceId);
          RecordedQueueIds.emplace_back(queueId);
        } else {
          RecordedInstanceIds.emplace_back(kNoDeviceId);
          RecordedQueueIds.emplace_back(kNoDeviceId);
        }
      }
      printers.push_back(printer);
    }
  }

  int result = 1;
  for (const CString& name : printers) {
    HANDLE printer = nullptr;
    if (!OpenPrinterForAdmin(name, &printer)) return 0;
    result = ParkPrinter(printer);
    ClosePrinterIfOpen(printer);
    if (result == 0) break;
  }
  return result;
}

int CDrvSetupDlg::RemovePrintersAndDriver(int) {
  const CString driver = Plan.DriverListTexts[CurrentEntryIndex];
  int selected = PrinterList.GetSelCount();
  bool partial = selected > 0 && PartialUninstall == 1;
  int total = partial ? selected : CountPrintersOfDriver(driver);

  int position = 0;
  for (int handled = 0; handled < total;) {
    CString printer;
    bool removed = false;
    if (partial) {
      if (position >= PrinterList.GetCount()) break;
      int at = position++;
      if (PrinterList.GetSel(at) <= 0) continue;
      PrinterList.GetText(at, printer);
      ++handled;
      HANDLE opened = nullptr;
      if (OpenPrinterForAdmin(printer, &opened)) {
        removed = DeleteOpenedPrinter(opened);
      } else {
        // Every entry's pass meets the same selection: a printer an earlier
        // pass removed is gone, any other refusal is a failure.
        removed = GetLastError() == ERROR_INVALID_PRINTER_NAME;
      }
    } else {
      ++handled;
      HANDLE opened = nullptr;
      removed = GetNthPrinterOfDriver(driver, printer, 0) && OpenPrinterForAdmin(printer, &opened) &&
                DeleteOpenedPrinter(opened);
    }
    if (!removed) {
      StepBox(this, IDS_PRINTER_BEFORE, printer, IDS_PRINTER_AFTER);
      return 0;
    }
  }
  if (partial) return 1;

  // A driver the spooler still uses keeps its files: they are what its
  // printers and their jobs run on.
  if (!DeletePrinterDriverForProcessor(driver) && GetLastError() != ERROR_UNKNOWN_PRINTER_DRIVER) {
    StepBox(this, IDS_DRIVER_BEFORE, driver, IDS_DRIVER_AFTER);
    return 0;
  }

  if (!Plan.LanguageMonitorDll.IsEmpty()) {
    if (UINT id = LanguageMonitorKeyId(theApp.ModelIndex)) DeleteRegistryTree(HKEY_LOCAL_MACHINE, LoadText(id));
  }

  for (int i = 0; i < kMaxCopyFiles && !Plan.CopyFiles[i].IsEmpty(); ++i) {
    const CString& name = Plan.CopyFiles[i];
    bool done = IsPlainFileName(name) && DeletedOrLocked(DeleteDriverDirFile(name));
    if (done) {
      // A locked copy in the version-3 folder goes at the next restart; one
      // deleted now is not scheduled, so a reinstall before the restart keeps
      // its new file.
      if (DeleteDriverDir3File(name)) {
      } else if (GetLastError() == ERROR_ACCESS_DENIED) {
        done = !IsRebootDeleteFile(theApp.ModelIndex, name) || DeleteDriverFileAtReboot(name);
      } else {
        done = false;
      }
    }
    if (!done) {
      StepBox(this, IDS_FILE_BEFORE, name, IDS_FILE_AFTER);
      return 0;
    }
  }

  for (int i = 0; i < kMaxCopyFiles && !Plan.CopySysFiles[i].IsEmpty(); ++i) {
    const CString& name = Plan.CopySysFiles[i];
    if (!IsPlainFileName(name) || !DeletedOrLocked(DeleteSystemDirFile(name))) {
      StepBox(this, IDS_FILE_BEFORE, name, IDS_FILE_AFTER);
      return 0;
    }
  }
  return 1;
}

int CDrvSetupDlg::RemovePortMonitors(int) {
  if (Plan.PortMonitorDlls[0].IsEmpty()) return 1;

  DWORD count = 0;
  SpoolerBuffer list(reinterpret_cast<BYTE*>(EnumLocalPrinters(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_1A*>(list.get());
  for (DWORD i = 0; printers != nullptr && i < count; ++i) {
    SpoolerBuffer block;
    PRINTER_INFO_2A* info = FindPrinterInfo(printers[i].pName, &block);
    if (info == nullptr || info->pPortName == nullptr) continue;
    for (int m = 0; m < kMaxPortMonitors && !Plan.PortMonitorBaseNames[m].IsEmpty(); ++m) {
      if (!PortBelongsToMonitor(info->pPortName, Plan.PortMonitorBaseNames[m])) continue;
      CString text;
      text.Format(LoadText(IDS_PORT_IN_USE), info->pPortName);
      return StepBox(this, text, MB_OKCANCEL | kStepBoxStyle) == IDOK ? 1 : 0;
    }
  }

  for (int m = 0; m < kMaxPortMonitors && !Plan.PortMonitorBaseNames[m].IsEmpty(); ++m) {
    DeletePortsOfMonitor(Plan.PortMonitorBaseNames[m]);
  }

  for (int m = 0; m < kMaxPortMonitors && !Plan.PortMonitorNames[m].IsEmpty(); ++m) {
    const CString& name = Plan.PortMonitorNames[m];
    const CString& dll = Plan.PortMonitorDlls[m];
    if (!MonitorExists(name)) continue;
    if (!DeleteMonitorByName(name) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      StepBox(this, PortMonitorFailureText(name));
      return 0;
    }
    // A monitor the spooler still lists keeps the module it runs on.
    if (MonitorExists(name)) continue;
    if (!IsPlainFileName(dll) || !DeletedOrLocked(DeleteSystemDirFile(dll))) {
      StepBox(this, IDS_FILE_BEFORE, dll, IDS_FILE_AFTER);
      return 0;
    }
  }
  return 1;
}

int CDrvSetupDlg::RemoveLanguageMonitor() {
  const CString& name = Plan.LanguageMonitorName;
  const CString& dll = Plan.LanguageMonitorDll;
  if (!StopSpoolerService()) {
    ShowErrorMessage(this, IDS_DELETE_ERROR, (int)GetLastError());
    return 0;
  }
  Sleep(kLanguageMonitorWaitMs);
  SetProgress(35);
  if (!StartSpoolerService()) {
    ShowErrorMessage(this, IDS_DELETE_ERROR, (int)GetLastError());
    return 0;
  }

  for (;;) {
    Sleep(kLanguageMonitorWaitMs);
    if (DeleteMonitorDelayed(name)) break;
    if (IsToleratedLanguageMonitorError(GetLastError())) break;
    if (LanguageMonitorRetried == 1) {
      StepBox(this, IDS_LANGUAGE_MONITOR_BEFORE, name, IDS_LANGUAGE_MONITOR_AFTER);
      return 0;
    }
    LanguageMonitorRetried = 1;
    if (!StartSpoolerService()) {
      ShowErrorMessage(this, IDS_DELETE_ERROR, (int)GetLastError());
      return 0;
    }
  }
  SetProgress(40);

  // A monitor the spooler still lists keeps the module it runs on.
  if (dll.IsEmpty() || MonitorExists(name)) return 1;
  if (IsPlainFileName(dll) && DeleteSystemDirFile(dll)) return 1;
  StepBox(this, IDS_FILE_BEFORE, dll, IDS_FILE_AFTER);
  return 0;
}

void CDrvSetupDlg::RunUninstallSequence() {
  const int osCode = theApp.OsCode;
  const int model = theApp.ModelIndex;

  int selected = PrinterList.GetSelCount();
  int entries = PrinterList.GetCount();
  PartialUninstall = selected > 0 && selected != entries && entries > 0 ? 1 : 0;
  const bool full = PartialUninstall == 0;

  if (!CheckPrintJobs()) {
    StepBox(this, LoadText(IDS_JOB_REMAINS));
    return;
  }
  SetProgress(5);

  int removal = 0;
  {
    WaitCursor wait;
    if (full && !PreparePrintersForRemoval(osCode)) {
      StepBox(this, LoadText(IDS_PREPARATION_FAILED));
      return;
    }
    SetProgress(10);
    SetStatus(IDS_STATUS_DELETING_DRIVER);

    if (osCode > kOsCodeVista) {
      if (!StopSpoolerService()) {
        ShowErrorMessage(this, IDS_DELETE_ERROR, (int)GetLastError());
        return;
      }
      Sleep(kSpoolerRestartWaitMs);
      if (!StartSpoolerService()) {
        ShowErrorMessage(this, IDS_DELETE_ERROR, (int)GetLastError());
        return;
      }
    }

    for (CurrentEntryIndex = 0; CurrentEntryIndex < kMaxDriverEntries; ++CurrentEntryIndex) {
      if (Plan.DriverSections[CurrentEntryIndex].IsEmpty()) break;
      ReloadSection(Plan.DriverSections[CurrentEntryIndex]);
      removal = RemovePrintersAndDriver(osCode);
      if (removal == 0) break;
    }

    if (osCode > kOsCodeWindows8) {
      for (const CString& id : RecordedInstanceIds) {
        if ((size_t)id.GetLength() > kShortestDeviceId) RemovePrinterDevice(id);
      }
      for (const CString& id : RecordedQueueIds) {
        if ((size_t)id.GetLength() > kShortestDeviceId) RemovePrintQueueDevice(id);
      }
    }

    if (full) {
      if (osCode > kOsCodeWindows8) {
        UninstallOldOemInfs(model);
      } else {
        RemoveOldOemInfs(model);
      }
    }
    SetProgress(20);

    if (full && removal == 1) {
      for (CurrentEntryIndex = 0; CurrentEntryIndex < kMaxDriverEntries; ++CurrentEntryIndex) {
        if (Plan.DriverSections[CurrentEntryIndex].IsEmpty()) break;
        ReloadSection(Plan.DriverSections[CurrentEntryIndex]);
        if (CountPrintersOfDriver(Plan.DriverListTexts[CurrentEntryIndex]) != 0) continue;
        SetStatus(IDS_STATUS_DELETING_PORT_MONITOR);
        // A monitor that could not go, or Cancel in the port-in-use question,
        // stops the removal here: the language monitor, the keys and the
        // uninstall entry stay for a later run.
        removal = RemovePortMonitors(osCode);
        if (removal == 0) break;
      }
      if (removal == 1) {
        SetProgress(30);
        SetStatus(IDS_STATUS_DELETING_LANGUAGE_MONITOR);
        removal = RemoveLanguageMonitor();
        SetProgress(50);
        SetStatus(IDS_STATUS_DELETING_STATUS_MONITOR);
        SetProgress(60);
        SetProgress(70);
      }
    }

    if (UINT id = StatusMonitorKeyId(model)) DeleteRegistryTree(HKEY_USERS, LoadText(id));

    if (full && removal == 1) {
      RegDeleteKeyA(HKEY_USERS, LoadText(IDS_MAKER_KEY));
      SetProgress(80);
      ResetDriverIndexCache();
      SetProgress(90);
      RemoveUsbDevicesForModel();
      SetStatus(IDS_STATUS_DELETING_WDM_DRIVER);
      for (UINT id : ServiceKeyIds(model)) DeleteRegistryTree(HKEY_LOCAL_MACHINE, LoadText(id));
      if (UninstallEntryExists() == 1) DeleteUninstallEntry();
    }
  }

  if (!full || removal == 1) {
    SetProgress(100);
    SetStatus(IDS_STATUS_UNINSTALL_COMPLETED);
    if (StepBox(this, LoadText(IDS_RESTART_QUESTION), MB_YESNO | kStepBoxStyle) == IDYES) {
      EnablePrivilege(kShutdownPrivilege);
      // No EWX_FORCE: programs with unsaved work may ask their user first.
      ExitWindowsEx(EWX_REBOOT, 0);
    }
  } else {
    StepBox(this, LoadText(IDS_REMOVAL_FAILED_RESTART));
  }
  CDialog::OnOK();
}
