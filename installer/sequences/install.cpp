// The install sequence: the checks of the name and the queues, the device-
// driver packages, the port monitors, the port choice, the driver and its
// printers, their defaults in the registry, Plug and Play, the fonts, the
// spooler restart and the uninstall entry.
#include "installer/app/app.h"
#include "installer/app/paths.h"
#include "installer/dialogs/main_dialog.h"
#include "installer/dialogs/messages.h"
#include "installer/sequences/install_ids.h"
#include "installer/sequences/port_choice.h"
#include "installer/sequences/uninstall_entry.h"
#include "installer/services/files.h"
#include "installer/services/monitors.h"
#include "installer/services/printers.h"
#include "installer/services/service_control.h"
#include "installer/services/spooler_buffer.h"
#include "platform/kernel.h"
#include "platform/newdev.h"
#include "platform/registry.h"
#include "platform/setup.h"
#include "platform/shell.h"
#include "platform/system.h"

#include <string>
#include <vector>

namespace {

// The spooler's limit for a printer's name, in bytes of the 8-bit text.
constexpr int kMaxPrinterNameLength = 31;
// Jobs one look at a queue asks for.
constexpr DWORD kJobsAsked = 10;
// The highest suffix number of a printer of several ("%s_%04d").
constexpr int kMaxPrinterNumber = 999;
// The pause the spooler gets after a driver registration and between its stop and start.
constexpr DWORD kSpoolerPauseMs = 1000;

// The printers the last InstallPrinterDriver created, in order; each gets its
// defaults in the registry.
std::vector<CString>& CreatedPrinters() {
  static std::vector<CString> printers;
  return printers;
}

// A name the spooler takes and that names one registry key below the
// printers: no backslash, no comma, at most 31 bytes. The search is
// multibyte-aware, so a trail byte of a double-byte character is no backslash.
bool IsValidPrinterName(const CString& name) {
  return name.GetLength() <= kMaxPrinterNameLength && name.Find('\\') < 0 && name.Find(',') < 0;
}

// Whether the queue has a waiting job. The size query comes first, so a
// buffer too small for the waiting jobs never reads as an empty queue.
bool HasWaitingJob(HANDLE printer) {
  DWORD needed = 0, returned = 0;
  if (EnumJobsA(printer, 0, kJobsAsked, 1, nullptr, 0, &needed, &returned)) return returned > 0;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
  std::vector<BYTE> jobs(needed);
  if (!EnumJobsA(printer, 0, kJobsAsked, 1, jobs.data(), needed, &needed, &returned)) return true;
  return returned > 0;
}

// The first local printer, in enumeration order, that has a waiting job.
// A failed enumeration or a printer that cannot be opened counts as no job.
bool AnyPrintJobWaiting() {
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumLocalPrinters(&count)));
  auto* printers = reinterpret_cast<PRINTER_INFO_1A*>(block.get());
  if (printers == nullptr) return false;
  for (DWORD i = 0; i < count; ++i) {
    HANDLE printer = nullptr;
    if (printers[i].pName == nullptr || !OpenPrinterA(printers[i].pName, &printer, nullptr)) continue;
    bool waiting = HasWaitingJob(printer);
    ClosePrinter(printer);
    if (waiting) return true;
  }
  return false;
}

// The chosen port as the spooler names it now: the port of the choice's
// name found again among the ports after the monitors and the choice may
// have added some. False when the choice names no port that is there.
bool FindChosenPort(CString* portName) {
  portName->Empty();
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
  int index = LookUpChosenPort(ports, count);
  if (index < 0) return false;
  *portName = ports[index].pPortName;
  return true;
}

// The folder of a package below the installer's directory, on its drive.
CString PackagePath(const CString& folder, const CString& name) { return OnInstallerDrive(folder) + "\\" + name; }

// The box of a device-driver package that could not be installed.
void ShowPackageBox(CWnd* owner, const CString& inf) {
  CString text = LoadText(IDS_PACKAGE_BEFORE);
  text += LoadText(IDS_PACKAGE_OLD_VERSION);
  text += inf;
  text += LoadText(IDS_PACKAGE_MISSING);
  text += "\n?@?@Folder [Driver/DriverWDM] or [WIN2K/WIN2KWDM]";
  text += inf;
  text += LoadText(IDS_PACKAGE_AFTER);
  StepBox(owner, text);
}

// Creates or opens the key below HKEY_LOCAL_MACHINE and sets one value;
// errors are not reported.
void SetMachineValue(const CString& path, const char* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, name, 0, type, data, size);
  RegCloseKey(key);
}

void SetMachineDword(const CString& path, const char* name, DWORD value) {
  SetMachineValue(path, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

void CDrvSetupDlg::RunInstallSequence() {
  CWnd* nameEdit = GetDlgItem(IDC_PRINTER_NAME);
  auto focusName = [nameEdit] {
    if (nameEdit == nullptr) return;
    nameEdit->SetFocus();
    nameEdit->SendMessage(EM_SETSEL, 0, -1);
    nameEdit->SendMessage(EM_SCROLLCARET);
  };

  // 1-3: the entry and the printer's name.
  if (CurrentEntryIndex < 0 || CurrentEntryIndex >= kMaxDriverEntries) {
    StepBox(this, LoadText(IDS_NOT_SELECTED));
    return;
  }
  PrinterName.Empty();
  GetDlgItemText(IDC_PRINTER_NAME, PrinterName);
  ReloadSection(Plan.DriverSections[CurrentEntryIndex]);
  if (PrinterNameExists(PrinterName)) {
    ShowErrorMessage(this, IDS_ALREADY_EXISTS, 0);
    focusName();
    return;
  }
  if (PrinterName.GetLength() > kMaxPrinterNameLength) {
    ShowErrorMessage(this, IDS_NAME_TOO_LONG, 0);
    focusName();
    return;
  }
  if (!IsValidPrinterName(PrinterName)) {
    StepBox(this, IDS_PRINTER_BEFORE, PrinterName, IDS_PRINTER_AFTER);
    focusName();
    return;
  }

  // 4: no install while a queue still holds a job.
  if (InstallLanguageMonitor == 1) {
    SetStatus(IDS_STATUS_READING_PRINTERS);
    if ((!Plan.PortMonitorDlls[0].IsEmpty() || !Plan.LanguageMonitorDll.IsEmpty()) && AnyPrintJobWaiting()) {
      StepBox(this, LoadText(IDS_JOB_REMAINS));
      return;
    }
    SetProgress(10);
  }

  // 5-8: the device-driver packages, the monitors and the port.
  theApp.BeginWaitCursor();
  if (InstallLanguageMonitor == 1) {
    SetStatus(IDS_STATUS_WDM);
    if (InstallWdmDrivers() == 0) {
      SetStatus(IDS_STATUS_WDM_FAILED);
      SetProgress(0);
      theApp.EndWaitCursor();
      return;
    }
  }
  SetProgress(20);
  SetStatus(IDS_STATUS_PORT_MONITOR);
  InstallPortMonitors();
  SetProgress(30);
  int chosen = ChoosePrinterPort(this);
  SetProgress(50);
  if (chosen == 0) {
    SetProgress(0);
    SetStatus(0);
    theApp.EndWaitCursor();
    return;
  }

  // 9: the driver and the printers.
  int nameClash = 0;
  int driverResult = InstallPrinterDriver(&nameClash);
  if (driverResult == 0 && nameClash == 1) {
    theApp.EndWaitCursor();
    focusName();
    return;
  }

  // 10: the defaults of every printer created.
  SetProgress(60);
  CString lastName = PrinterName;
  for (const CString& printer : CreatedPrinters()) {
    PrinterName = printer;
    WritePrinterDriverDefaults();
    if (theApp.OsCode > 10) WriteDriverVersionValue();
  }
  PrinterName = lastName;

  // 11: the USB device (this model's port choice offers no USB interface).
  if (UsbPortChosen == 1 && CurrentEntryIndex < kUsbHardwareIdSlots) {
    SetStatus(IDS_STATUS_USB_DEVICE);
    CString inf = PackagePath(Plan.WdmFolders[0], Plan.WdmInfFiles[0]);
    UpdateDriverForPlugAndPlayDevicesA(GetSafeHwnd(), UsbHardwareIds[CurrentEntryIndex], inf, INSTALLFLAG_FORCE,
                                       nullptr);
  }

  // 12: the fonts.
  SetProgress(70);
  if (driverResult == 1) {
    SetProgress(80);
    SetStatus(IDS_STATUS_FONTS);
    driverResult = InstallBarcodeFonts();
    SetProgress(90);
  }

  // 13-14: Windows 8 and later take the new driver at a spooler restart.
  if (theApp.OsCode > 10) {
    if (!StopSpoolerService()) {
      ShowErrorMessage(this, IDS_INSTALL_ERROR, (int)GetLastError());
      theApp.EndWaitCursor();
      return;
    }
    Sleep(kSpoolerPauseMs);
    if (!StartSpoolerService()) {
      ShowErrorMessage(this, IDS_INSTALL_ERROR, (int)GetLastError());
      theApp.EndWaitCursor();
      return;
    }
  }
  theApp.EndWaitCursor();

  // 15-16: the entry in the list of programs, the last word, and the end.
  if (driverResult == 1) {
    if (UninstallEntryExists() == 0) WriteUninstallEntry();
    SetStatus(IDS_STATUS_DONE);
    SetProgress(100);
    StepBox(this, LoadText(IDS_INSTALL_DONE));
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }
  CDialog::OnOK();
}

int CDrvSetupDlg::InstallWdmDrivers() {
  char windows[kPathBufferSize] = {};
  UINT length = GetWindowsDirectoryA(windows, sizeof(windows));
  if (length == 0 || length >= sizeof(windows)) windows[0] = 0;
  for (int k = 0; k < kMaxWdmPackages && !Plan.WdmSysFiles[k].IsEmpty(); ++k) {
    CString inf = PackagePath(Plan.WdmFolders[k], Plan.WdmInfFiles[k]);
    if (!SetupCopyOEMInfA(inf, nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr)) {
      ShowPackageBox(this, Plan.WdmInfFiles[k]);
      return 0;
    }
    CString target = windows;
    target += LoadText(IDS_DRIVERS_FOLDER);
    target += "\\";
    target += Plan.WdmSysFiles[k];
    CString source = PackagePath(Plan.WdmFolders[k], Plan.WdmSysFiles[k]);
    if (SetupDecompressOrCopyFileA(source, target, nullptr) != ERROR_SUCCESS) {
      ShowPackageBox(this, Plan.WdmInfFiles[k]);
      return 0;
    }
  }
  return 1;
}

int CDrvSetupDlg::InstallPortMonitors() {
  if (InstallLanguageMonitor == 0) return 1;
  for (int k = 0; k < kMaxCopyFiles && !Plan.CopySysFiles[k].IsEmpty(); ++k) {
    if (!CopyToSystemDir(Plan.CopySysFiles[k], Plan.SourcePath)) {
      StepBox(this, IDS_SYSTEM_FILE_BEFORE, Plan.CopySysFiles[k], IDS_SYSTEM_FILE_AFTER);
      return 0;
    }
  }
  if (Plan.PortMonitorDlls[0].IsEmpty()) return 1;
  for (int k = 0; k < kMaxPortMonitors && !Plan.PortMonitorDlls[k].IsEmpty(); ++k) {
    if (!CopyToSystemDir(Plan.PortMonitorDlls[k], Plan.SourcePath)) {
      ShowErrorMessage(this, IDS_DRIVER_INSTALL_FAILED, 0);
      return 0;
    }
  }
  for (int k = 0; k < kMaxPortMonitors && !Plan.PortMonitorNames[k].IsEmpty(); ++k) {
    const CString& name = Plan.PortMonitorNames[k];
    if (MonitorExists(name) == 0 && AddPortMonitor(name, Plan.PortMonitorDlls[k]) == 0) {
      StepBox(this, IDS_MONITOR_BEFORE, name, IDS_MONITOR_AFTER);
      return 0;
    }
  }
  return 1;
}

int CDrvSetupDlg::InstallPrinterDriver(int* nameClash) {
  CreatedPrinters().clear();
  if (PrinterNameExists(PrinterName)) {
    ShowErrorMessage(this, IDS_ALREADY_EXISTS, 0);
    *nameClash = 1;
    return 0;
  }
  CString portName;
  if (!FindChosenPort(&portName)) {
    SetLastError(ERROR_UNKNOWN_PORT);
    StepBox(this, IDS_PRINTER_BEFORE, PrinterName, IDS_PRINTER_AFTER);
    return 0;
  }
  SetStatus(IDS_STATUS_PRINTER_DRIVER);

  // The driver files, and the dependent-file list of the names copied: each
  // name terminated, the list ended by one more terminator.
  std::string dependentFiles;
  for (int k = 0; k < kMaxCopyFiles && !Plan.CopyFiles[k].IsEmpty(); ++k) {
    const CString& name = Plan.CopyFiles[k];
    bool isLanguageMonitor = !Plan.LanguageMonitorDll.IsEmpty() && name.CompareNoCase(Plan.LanguageMonitorDll) == 0;
    if (InstallLanguageMonitor == 0 && isLanguageMonitor) continue;
    if (!CopyToDriverDir(name, Plan.SourcePath)) {
      // A file the spooler holds open stays as it is; the monitor must be new.
      DWORD error = GetLastError();
      bool inUse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
      if (isLanguageMonitor || !inUse) {
        StepBox(this, IDS_DRIVER_FILE_BEFORE, name, IDS_DRIVER_FILE_AFTER);
        return 0;
      }
    }
    dependentFiles.append(name, (size_t)name.GetLength());
    dependentFiles.push_back('\0');
  }
  dependentFiles.push_back('\0');
  SetProgress(55);

  if (InstallLanguageMonitor == 1) {
    SetStatus(IDS_STATUS_LANGUAGE_MONITOR);
    if (!Plan.LanguageMonitorDll.IsEmpty()) {
      if (!CopyToSystemDir(Plan.LanguageMonitorDll, Plan.SourcePath)) {
        ShowErrorMessage(this, IDS_DRIVER_INSTALL_FAILED, 0);
        return 0;
      }
      if (!AddLanguageMonitor(Plan.LanguageMonitorName, Plan.LanguageMonitorDll)) {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_PRINT_MONITOR_ALREADY_INSTALLED) {
          StepBox(this, IDS_MONITOR_BEFORE, Plan.LanguageMonitorName, IDS_MONITOR_AFTER);
          return 0;
        }
      }
    }
  }
  if (InstallLanguageMonitor == 0) Plan.LanguageMonitorName.Empty();

  CString driverName = Plan.DriverListTexts[CurrentEntryIndex].Left(259);
  if (!RegisterPrinterDriver(driverName, Plan.DriverFile, Plan.ConfigFile, Plan.HelpFile, Plan.LanguageMonitorName,
                             Plan.DefaultDataType, dependentFiles.data())) {
    StepBox(this, IDS_DRIVER_BEFORE, driverName, IDS_DRIVER_AFTER);
    return 0;
  }
  Sleep(kSpoolerPauseMs);

  // The printers: the name itself, or "%s_%04d" names after the highest one there.
  std::vector<CString> names;
  if (theApp.PrinterCount <= 1) {
    names.push_back(PrinterName);
  } else {
    int n = GetNextPrinterNumber();
    if (n == -1) n = 1;
    for (int i = 0; i < theApp.PrinterCount; ++i, ++n) {
      CString name;
      name.Format("%s_%04d", (const char*)PrinterName, n);
      names.push_back(name);
    }
  }
  for (const CString& name : names) {
    PrinterName = name;
    HANDLE printer =
        IsValidPrinterName(name) ? AddLocalPrinter(name, driverName, portName, Plan.DefaultDataType) : nullptr;
    if (printer == nullptr) {
      StepBox(this, IDS_PRINTER_BEFORE, name, IDS_PRINTER_AFTER);
      return 0;
    }
    CreatedPrinters().push_back(name);
    if (!ClosePrinterIfOpen(printer)) {
      ShowErrorMessage(this, IDS_INSTALL_ERROR, (int)GetLastError());
      return 0;
    }
  }
  return 1;
}

short CDrvSetupDlg::GetNextPrinterNumber() {
  short next = -1;
  for (int n = 0; n <= kMaxPrinterNumber; ++n) {
    CString name;
    name.Format("%s_%04d", (const char*)PrinterName, n);
    HANDLE printer = nullptr;
    if (OpenPrinterForAdmin(name, &printer)) {
      ClosePrinterIfOpen(printer);
      next = (short)(n + 1);
    }
  }
  return next;
}

void CDrvSetupDlg::WritePrinterDriverDefaults() {
  CString key;
  key.Format(LoadText(IDS_PRINTER_DATA_KEY), (const char*)PrinterName);
  SetMachineDword(key, LoadText(IDS_SYNC_PRINT_VALUE), 0);
  SetMachineDword(key, LoadText(IDS_PRO_VALUE), 2);
}

void CDrvSetupDlg::WriteDriverVersionValue() {
  CString version = GetInstallerFileVersion();
  CString key;
  key.Format(LoadText(IDS_PRINTER_KEY), (const char*)PrinterName);
  SetMachineValue(key, "DriverVersion", REG_SZ, reinterpret_cast<const BYTE*>((const char*)version),
                  (DWORD)version.GetLength() + 1);
}
