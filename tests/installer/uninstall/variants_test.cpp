// Variants of the uninstall sequence: the system's version, the job check,
// refusals of the spooler, the language monitor's one retry, a port still in
// use, and the device ids of Windows 8 and later.
#include "uninstall_fixture.h"

#include "installer/services/service_control.h"

#include <cstring>

namespace {

// Runs the uninstall against the simulated machine under one changed condition at a time and
// checks both the boxes shown and what is left on the machine. Most tests walk a table: reset,
// install, inject a spooler failure or extra state, queue the answers, run the dialog, compare.
// Injected failures go in after the install, so that they hit the uninstall's calls. What is gone
// and what remains after a failure also pins the order of the steps: printers, driver, port
// monitors, language monitor, then the remaining files and keys.
const std::string kRemovalFailed = "Failed to remove the printer. Restart the system and retry. ";
// Box texts are compared whole, so the space that ends kRemovalFailed is part of what is expected.
const std::string kJobRemains = "Print job remains in the spooler. Clear print job and retry.";

using Texts = std::vector<std::string>;

void QueueJob(const char* printer) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>(printer), &h, nullptr));
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"label"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(h, const_cast<char*>("^XA^XZ"), 6, &written));
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

// A stop and a start count as two requests. Code 7 expects one pair, around the language monitor;
// codes 9 and 15 expect a second pair before the removal, which makes four. Devices are expected
// to go at code 15 but not at 9, so the two decisions have different thresholds.
TEST_F(UninstallTest, SystemVersionDecidesSpoolerRestartAndDeviceRemoval) {
  const std::string instance = "SWD\\PRINTENUM\\{1111AAAA-0000-0000-0000-000000000001}";
  const std::string guid = "{2222BBBB-0000-0000-0000-000000000001}";
  const struct {
    int osCode;
    DWORD spoolerRequests;  // stop and start before the removal, and around the language monitor
    bool devicesRemoved;
  } cases[] = {
      {7, 2, false},  // Vista: only the language monitor's restart
      {9, 4, false},  // 7
      {15, 4, true},  // 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.osCode);
    Reset();
    // Must follow Reset, because SetUp puts the code back to 15.
    theApp.OsCode = c.osCode;
    InstallPackage({"QZ907R"});
    AddPrinterDevices("QZ907R", instance, guid);
    Answers({IDNO});
    // Read after the install and subtracted below, so requests made while setting up do not count.
    DWORD before = QzHostGetServiceControlCount(u"Spooler");

    Run run = RunDialog({"QZ907R"});

    EXPECT_EQ(BoxTexts(), Texts{kRestartQuestion});
    EXPECT_EQ(QzHostGetServiceControlCount(u"Spooler") - before, c.spoolerRequests);
    // The printer's device and its queue's device are expected to share one fate: both removed or
    // both left.
    EXPECT_EQ(QzHostDeviceExists(Wide(instance).c_str()) == FALSE, c.devicesRemoved);
    EXPECT_EQ(QzHostDeviceExists(Wide(QueueIdFor(guid)).c_str()) == FALSE, c.devicesRemoved);
    EXPECT_FALSE(DriverExists(kDriverName));
  }
}

// The job or the error sits on another maker's printer, so the check has to cover queues outside
// the package. Access denied (5) counts as a possible job and stops the run, while the network
// errors 53 and 72 mean a queue that cannot be reached and are passed over.
TEST_F(UninstallTest, JobCheckStopsForQueuedJobsButNotForUnreachableQueues) {
  const struct {
    const char* name;
    DWORD enumJobsError;  // 0: a queued job instead
    bool stops;
  } cases[] = {
      {"queued job", 0, true},
      {"access denied", ERROR_ACCESS_DENIED, true},
      {"bad network path", ERROR_BAD_NETPATH, false},
      {"last network error", 72, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    InstallPackage({"QZ907R"});
    AddOtherPrinter("LPT2:");
    if (c.enumJobsError == 0) {
      QueueJob("Other Printer");
    } else {
      // The number before the error code is how many calls fail; later ones go through again.
      ASSERT_TRUE(QzHostFailSpoolerCall("EnumJobs", u"Other Printer", 1, c.enumJobsError));
    }
    Answer(c.stops ? Texts{kJobRemains} : Texts{kRestartQuestion});

    Run run = RunDialog({"QZ907R"});

    EXPECT_EQ(run.stayedOpen, c.stops);
    EXPECT_EQ(BoxTexts(), c.stops ? Texts{kJobRemains} : Texts{kRestartQuestion});
    // The driver survives exactly when the check stopped the run.
    EXPECT_EQ(DriverExists(kDriverName), c.stops);
    // Nothing is touched before the check: not even the port.
    if (c.stops) {
      EXPECT_EQ(PortOf("QZ907R"), kComPort);
    }
  }
}

// Does without RunDialog, which clicks OK once, because the point is a second click in the same
// open dialog. The answers queued for both clicks are Yes, OK, No.
TEST_F(UninstallTest, UninstallCanBeRunAgainOnceTheJobIsGone) {
  InstallPackage({"QZ907R"});
  QueueJob("QZ907R");
  Answer({kJobRemains, kRestartQuestion});
  std::vector<Texts> shown;
  bool firstOpen = false;
  // One dialog: OK with the job waiting, then OK again once it is printed.
  qzhost::UiSetActor([&](HWND window) {
    HWND list = GetDlgItem(window, IDC_PRINTER_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "QZ907R");
    qzhost::UiClick(GetDlgItem(window, IDOK));
    firstOpen = IsWindowVisible(window) != FALSE;
    // Copied here, since the events of the second click will be added to the same record.
    shown.push_back(BoxTexts());
    // The queue has to be emptied between the clicks, or the second would be refused like the
    // first.
    QzHostReleaseJob(1);
    qzhost::UiClick(GetDlgItem(window, IDOK));
  });
  CDrvSetupDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(firstOpen);
  EXPECT_EQ(shown[0], Texts{kJobRemains});
  // Both boxes appear because nothing reset the UI record between the clicks.
  EXPECT_EQ(BoxTexts(), (Texts{kJobRemains, kRestartQuestion}));
  EXPECT_FALSE(DriverExists(kDriverName));
}

// Selecting some of the listed printers makes the run partial: failures are named, yet it still
// ends with the restart question and keeps the driver. A full run that cannot delete a printer
// ends with the removal failure instead, and the driver stays because a printer still needs it.
TEST_F(UninstallTest, PrintersThatCannotGoAreReported) {
  const struct {
    const char* name;
    std::vector<std::string> listed;
    std::vector<int> selected;
    bool administrator;
    bool deleteFails;
    Texts boxes;
    std::vector<std::string> printersLeft;
  } cases[] = {
      // Partial: a selected printer an earlier pass removed is no failure.
      {"partial, selected printer already gone",
       {"QZ907R", "QZ907R (Copy 2)", "Gone Printer"},
       {0, 2},
       true,
       false,
       {kRestartQuestion},
       {"QZ907R (Copy 2)"}},
      {"partial, printer refuses to open",
       {"QZ907R", "QZ907R (Copy 2)"},
       {0},
       false,
       false,
       {"Printer [QZ907R] was failed to delete.", kRestartQuestion},
       {"QZ907R", "QZ907R (Copy 2)"}},
      {"full, delete refused",
       {"QZ907R", "QZ907R (Copy 2)"},
       {},
       true,
       true,
       {"Printer [QZ907R] was failed to delete.", kRemovalFailed},
       {"QZ907R", "QZ907R (Copy 2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    InstallPackage({"QZ907R", "QZ907R (Copy 2)"});
    // Rights are changed after the install, which needs them to set up the machine.
    QzHostSetPrinterAdministrator(c.administrator);
    if (c.deleteFails) {
      ASSERT_TRUE(QzHostFailSpoolerCall("DeletePrinter", u"QZ907R", 1, ERROR_ACCESS_DENIED));
    }
    Answer(c.boxes);

    Run run = RunDialog(c.listed, c.selected);

    EXPECT_EQ(BoxTexts(), c.boxes);
    // Rights go back before the machine is inspected. Printers() returns an empty list on an
    // error, so a refused query would look like printers that are gone.
    QzHostSetPrinterAdministrator(TRUE);
    EXPECT_EQ(Printers(), c.printersLeft);
    EXPECT_TRUE(DriverExists(kDriverName));
    // No restart may be requested: the question is either answered No or never asked.
    EXPECT_FALSE(QzHostGetShutdownRequest(nullptr, nullptr));
  }
}

// A driver in use ends the run with its files, monitors and service key intact. A driver the
// spooler does not know counts as already removed, so the run carries on and cleans up the rest.
TEST_F(UninstallTest, DriverStillInUseKeepsItsFilesAndIsReported) {
  const struct {
    DWORD error;
    Texts boxes;
    bool filesKept;
  } cases[] = {
      {ERROR_PRINTER_DRIVER_IN_USE, {"Printer Driver [KOVA QZ907R] was failed to delete.", kRemovalFailed}, true},
      {ERROR_UNKNOWN_PRINTER_DRIVER, {kRestartQuestion}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Reset();
    InstallPackage({"QZ907R"});
    ASSERT_TRUE(QzHostFailSpoolerCall("DeletePrinterDriver", u"KOVA QZ907R", 1, c.error));
    Answer(c.boxes);

    Run run = RunDialog({"QZ907R"});

    EXPECT_EQ(BoxTexts(), c.boxes);
    for (const StagedFile& f : kDriverFiles) {
      // Checks the driver folder itself; the copies in the version-3 folder are not looked at
      // here.
      EXPECT_EQ(FileThere(kDriverDir + std::string(f.name)), c.filesKept) << f.name;
    }
    for (const StagedFile& f : kSystemFiles) {
      EXPECT_EQ(FileThere(kSystemDir + std::string(f.name)), c.filesKept) << f.name;
    }
    EXPECT_EQ(MonitorExists(kLanguageMonitor), c.filesKept);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kServiceKey), c.filesKept);
    // The printers went either way, and so did the status monitor's settings.
    EXPECT_TRUE(Printers().empty());
    // Gone even in the failing case, so this key has to be removed before the driver's deletion is
    // tried.
    EXPECT_FALSE(KeyExists(HKEY_USERS, kStatusMonitorKey));
  }
}

// One failure is absorbed by the retry and leaves no trace in the boxes. Two failures use up the
// first attempt and the retry, so the error is reported and the later steps are skipped.
TEST_F(UninstallTest, LanguageMonitorDeletionIsRetriedOnce) {
  const struct {
    DWORD failures;
    Texts boxes;
    bool completed;
  } cases[] = {
      {1, {kRestartQuestion}, true},
      {2, {"Language Monitor [KOVA QZ907R Language Monitor] was failed to delete.", kRemovalFailed}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    Reset();
    InstallPackage({"QZ907R"});
    ASSERT_TRUE(
        QzHostFailSpoolerCall("DeleteMonitor", Wide(kLanguageMonitor).c_str(), c.failures, ERROR_PRINT_MONITOR_IN_USE));
    Answer(c.boxes);

    Run run = RunDialog({"QZ907R"});

    EXPECT_EQ(BoxTexts(), c.boxes);
    // 1 in both cases: the flag records that the retry was used, not whether it worked.
    EXPECT_EQ(LanguageMonitorRetried, 1);
    // The port monitors went before; what follows the language monitor stays
    // after a failure.
    EXPECT_FALSE(MonitorExists(kComMonitor));
    EXPECT_EQ(FileThere(kSystemDir + std::string("QZLMNT.DLL")), !c.completed);
    // The status monitor's key below this one is already gone. The parent goes in a later step,
    // which a failed language monitor prevents.
    EXPECT_EQ(KeyExists(HKEY_USERS, kMakerKey), !c.completed);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kServiceKey), !c.completed);
    EXPECT_EQ(FileThere(kInfDir + std::string("DRVIDX.BIN")), !c.completed);
    EXPECT_FALSE(KeyExists(HKEY_USERS, kStatusMonitorKey));
  }
}

// The first run spends the retry. LanguageMonitorRetried then stays at 1, so the same single
// failure that was absorbed before must now be reported.
TEST_F(UninstallTest, LanguageMonitorRetryIsUsedOncePerProcess) {
  InstallPackage({"QZ907R"});
  ASSERT_TRUE(QzHostFailSpoolerCall("DeleteMonitor", Wide(kLanguageMonitor).c_str(), 1, ERROR_PRINT_MONITOR_IN_USE));
  Answer({kRestartQuestion});
  RunDialog({"QZ907R"});
  ASSERT_EQ(BoxTexts(), Texts{kRestartQuestion});

  // The package installed again and removed in the same process: one failure
  // is now final.
  qzhost::UiReset();
  InstallPackage({"QZ907R"});
  // Armed again, because the first run used up the single failure set earlier.
  ASSERT_TRUE(QzHostFailSpoolerCall("DeleteMonitor", Wide(kLanguageMonitor).c_str(), 1, ERROR_PRINT_MONITOR_IN_USE));
  Answer({"", ""});
  RunDialog({"QZ907R"});
  EXPECT_EQ(BoxTexts(),
            (Texts{"Language Monitor [KOVA QZ907R Language Monitor] was failed to delete.", kRemovalFailed}));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kServiceKey));
}

// A foreign printer on the package's port blocks the port monitors, and the user decides whether
// to go on. OK skips them and removes the rest; Cancel ends the run before the language monitor.
TEST_F(UninstallTest, PortStillUsedByAnotherPrinterKeepsThePortMonitors) {
  InstallPackage({"QZ907R"});
  AddOtherPrinter(kComPort);
  // The question needs the port to name its monitor's module, as the
  // package's port monitors report it.
  DWORD count = 0;
  SpoolerBuffer block(reinterpret_cast<BYTE*>(EnumPortsInfo(&count)));
  auto* ports = reinterpret_cast<PORT_INFO_2A*>(block.get());
  std::string monitor;
  // The name is copied into monitor, since the entries point into the block. If no port matches,
  // monitor stays empty and the test is skipped.
  for (DWORD i = 0; i < count; ++i) {
    if (std::strcmp(ports[i].pPortName, kComPort) == 0) monitor = ports[i].pMonitorName;
  }
  if (monitor != "QZPMCOM") GTEST_SKIP() << "the port reports its monitor as \"" << monitor << "\"";
  // From here on ports points to released memory; monitor holds its own copy.
  block.reset();

  const std::string question = "Port [QZCOM1:] already in use and cannot be deleted. Do you wish to continue?";
  const struct {
    int answer;
    Texts boxes;
    bool languageMonitorRemoved;
  } cases[] = {
      {IDOK, {question, kRestartQuestion}, true},
      {IDCANCEL, {question, kRemovalFailed}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The first case runs on the machine prepared above for the port query, so only the Cancel
    // case needs a new one. Reordering the table would break this.
    if (c.answer != IDOK) {
      Reset();
      InstallPackage({"QZ907R"});
      AddOtherPrinter(kComPort);
    }
    // OK is followed by the restart question, answered No: Yes, OK, No. Cancel is followed by the
    // failure box: Yes, Cancel, OK.
    Answers({c.answer, c.answer == IDOK ? IDNO : IDOK});

    Run run = RunDialog({"QZ907R"});

    EXPECT_EQ(BoxTexts(), c.boxes);
    for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
      // True when the text starts with "Port [", which picks the question out of the other events.
      if (e.text.rfind(u"Port [", 0) == 0) {
        EXPECT_EQ(e.type, (DWORD)(MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND));
      }
    }
    EXPECT_TRUE(MonitorExists(kComMonitor));
    // The LAN monitor stays as well, although the busy port belongs to the COM monitor: the two
    // are kept or removed together.
    EXPECT_TRUE(MonitorExists(kLanMonitor));
    EXPECT_TRUE(FileThere(kSystemDir + std::string("QZPMCOM.DLL")));
    EXPECT_EQ(PortOf("Other Printer"), kComPort);
    EXPECT_EQ(MonitorExists(kLanguageMonitor), !c.languageMonitorRemoved);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kServiceKey), !c.languageMonitorRemoved);
  }
}

// The result is 1 once the instance id was read, and 0 without it, with both buffers left alone.
// The queue id is optional and comes out empty when the interface id is missing or has nothing
// between its 4-character prefix and 39-character suffix. With the single character S between
// them, 44 in all, it is @S.
TEST_F(UninstallTest, DeviceIdsOfPrinters) {
  const std::string longGuid = "{2222BBBB-0000-0000-0000-000000000001}";
  const std::string suffix = "#{0ecef634-6ef0-472a-8085-5ad023ecbccd}";  // 39 characters
  const struct {
    const char* name;
    const char* instanceId;   // nullptr: no PnPData key
    const char* interfaceId;  // nullptr: no value
    int result;
    const char* instanceOut;
    const char* queueOut;
  } cases[] = {
      {"whole ids", "SWD\\PRINTENUM\\{A}", "\\\\?\\SWD#PRINTENUM#{A}", 1, "SWD\\PRINTENUM\\{A}",
       "@SWD\\PRINTENUM\\{A}"},
      {"no PnPData key", nullptr, "\\\\?\\SWD#X", 0, "untouched", "untouched"},
      {"no interface id", "SWD\\PRINTENUM\\{A}", nullptr, 1, "SWD\\PRINTENUM\\{A}", ""},
      {"interface id of prefix and suffix only", "ID", "\\\\?\\", 1, "ID", ""},
      {"one character between", "ID", "\\\\?\\S", 1, "ID", "@S"},
      {"shorter than the second separator", "ID", "\\\\?\\SWD#PRINT", 1, "ID", "@SWD\\PRINT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, so that a value left by an earlier one cannot stand in for a
    // missing one.
    Reset();
    InstallPackage({"QZ907R"});
    std::string key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R";
    if (c.instanceId != nullptr) SetValue(HKEY_LOCAL_MACHINE, key + "\\PnPData", "DeviceInstanceId", c.instanceId);
    if (c.interfaceId != nullptr) SetValue(HKEY_LOCAL_MACHINE, key, "DeviceInterfaceId", c.interfaceId + suffix);
    // The filler tells a buffer that was never written from one that was set to an empty string.
    char instance[kDeviceIdBufferSize] = "untouched";
    char queue[kDeviceIdBufferSize] = "untouched";
    EXPECT_EQ(GetPrinterDeviceIds("QZ907R", instance, queue), c.result);
    EXPECT_STREQ(instance, c.instanceOut);
    EXPECT_STREQ(queue, c.queueOut);
  }

  // A whole interface id gives the queue's device id; a value longer than
  // the buffer is cut to it.
  Reset();
  InstallPackage({"QZ907R"});
  std::string key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R";
  SetValue(HKEY_LOCAL_MACHINE, key + "\\PnPData", "DeviceInstanceId", std::string(2000, 'I'));
  SetValue(HKEY_LOCAL_MACHINE, key, "DeviceInterfaceId", InterfaceIdFor(longGuid));
  char instance[kDeviceIdBufferSize] = {};
  char queue[kDeviceIdBufferSize] = {};
  EXPECT_EQ(GetPrinterDeviceIds("QZ907R", instance, queue), 1);
  // One character less than the buffer size, as the terminator takes the last place.
  EXPECT_EQ(std::string(instance), std::string(kDeviceIdBufferSize - 1, 'I'));
  EXPECT_EQ(std::string(queue), QueueIdFor(longGuid));
}

// An instance id needs more than five characters to be acted on: ABCDE survives and ABCDEF is
// removed. SetUp's system code of 15 is what turns device removal on here.
TEST_F(UninstallTest, ShortAndMissingDeviceIdsAreNotRemoved) {
  // Devices whose names the sequence could wrongly pass on.
  InstallPackage({"No PnP", "Five", "Six"});
  const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
  SetValue(HKEY_LOCAL_MACHINE, key + "Five\\PnPData", "DeviceInstanceId", "ABCDE");
  SetValue(HKEY_LOCAL_MACHINE, key + "Six\\PnPData", "DeviceInstanceId", "ABCDEF");
  SetValue(HKEY_LOCAL_MACHINE, key + "Six", "DeviceInterfaceId", "\\\\?\\SWD#Q");  // too short for a queue id
  for (const char16_t* id : {u"Dummy", u"ABCDE", u"ABCDEF"}) ASSERT_TRUE(QzHostAddDevice(id, kPrinterClass));
  Answer({kRestartQuestion});

  RunDialog({"No PnP", "Five", "Six"});

  EXPECT_EQ(BoxTexts(), Texts{kRestartQuestion});
  EXPECT_TRUE(QzHostDeviceExists(u"Dummy"));
  EXPECT_TRUE(QzHostDeviceExists(u"ABCDE"));
  EXPECT_FALSE(QzHostDeviceExists(u"ABCDEF"));
  // Printers are removed whether or not they had usable device ids.
  EXPECT_TRUE(Printers().empty());
}

}  // namespace
