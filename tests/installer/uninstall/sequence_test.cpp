// The uninstall sequence end to end: a full uninstall that leaves nothing of
// the package behind, and a partial one that removes only the selected
// printers.
#include "uninstall_fixture.h"

namespace {

// Installs the package with its printers, runs the uninstall dialog with a chosen selection and
// scripted answers, and then compares what is left on the host. Selecting all of the package's
// printers leads to the full sequence, which also takes the driver, monitors, files and keys;
// selecting fewer removes those printers and the status monitor's settings. Each run records its
// progress and status messages, so the order of the stages is checked along with their outcome.
// Answers, held files and devices must be in place before RunDialog, which carries out the whole
// uninstall.
const char kCaption[] = "KOVA printer installation tool";
constexpr UINT kQuestionStyle = MB_YESNO | MB_ICONEXCLAMATION | MB_SETFOREGROUND;

TEST_F(UninstallTest, FullUninstallLeavesNothingOfThePackage) {
  InstallPackage({"QZ907R", "QZ907R (Copy 2)"});
  // A printer with a driver of its own, to show that the uninstall does not touch what belongs to
  // others.
  AddOtherPrinter("LPT2:");
  AddPrinterDevices("QZ907R", "SWD\\PRINTENUM\\{1111AAAA-0000-0000-0000-000000000001}",
                    "{2222BBBB-0000-0000-0000-000000000001}");
  AddPrinterDevices("QZ907R (Copy 2)", "SWD\\PRINTENUM\\{1111AAAA-0000-0000-0000-000000000002}",
                    "{2222BBBB-0000-0000-0000-000000000002}");
  // The spooler still holds the two driver modules in the version-3 folder.
  Hold(kDriverDir3 + std::string("QZ907R.DLL"));
  // Only the copies in the version-3 folder are held. The hold lasts until ReleaseHeld, so the
  // uninstall cannot delete them directly.
  Hold(kDriverDir3 + std::string("QZ907R1.DLL"));
  Answers({IDYES});

  Run run = RunDialog({"QZ907R", "QZ907R (Copy 2)"});

  EXPECT_EQ(run.result, IDOK);
  EXPECT_FALSE(run.stayedOpen);
  // Each entry reads caption|text|style|answer, with the numbers in decimal. A single entry means
  // that the restart question was the only box shown.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{std::string(kCaption) + "|" + kRestartQuestion + "|" +
                                               std::to_string(kQuestionStyle) + "|" + std::to_string(IDYES)}));
  // The list is compared as a whole, so a missing, extra or moved step fails. The driver's stage
  // comes before the language monitor's because the spooler refuses to delete a monitor that a
  // registered driver names.
  EXPECT_EQ(run.steps, (std::vector<std::string>{
                           "progress 5",
                           "progress 10",
                           "status The printer driver is being deleted. ",
                           "progress 20",
                           "status The port monitor is being deleted. ",
                           "progress 30",
                           "status The language monitor is being deleted. ",
                           "progress 35",
                           "progress 40",
                           "progress 50",
                           "status The status watch monitor is being deleted. ",
                           "progress 60",
                           "progress 70",
                           "progress 80",
                           "progress 90",
                           "status The WDM driver is being deleted. ",
                           "progress 100",
                           "status Uninstallation was completed. ",
                       }));

  // Printers, driver, monitors, ports and devices of the package are gone;
  // the other maker's printer stays where it was.
  EXPECT_EQ(Printers(), (std::vector<std::string>{"Other Printer"}));
  EXPECT_EQ(PortOf("Other Printer"), "LPT2:");
  EXPECT_FALSE(DriverExists(kDriverName));
  EXPECT_TRUE(DriverExists("Other Label Driver"));
  EXPECT_FALSE(MonitorExists(kLanguageMonitor));
  EXPECT_FALSE(MonitorExists(kComMonitor));
  EXPECT_FALSE(MonitorExists(kLanMonitor));
  EXPECT_TRUE(MonitorExists("Local Port"));
  DWORD ports = 0;
  SpoolerBuffer portBlock(reinterpret_cast<BYTE*>(EnumPortsInfo(&ports)));
  auto* portInfo = reinterpret_cast<PORT_INFO_2A*>(portBlock.get());
  for (DWORD i = 0; i < ports; ++i) EXPECT_STRNE(portInfo[i].pPortName, kComPort);
  // Checks one device of each of the two printers.
  for (const char* id : {"SWD\\PRINTENUM\\{1111AAAA-0000-0000-0000-000000000001}",
                         "@SWD\\PRINTENUM\\{2222BBBB-0000-0000-0000-000000000002}"}) {
    EXPECT_FALSE(QzHostDeviceExists(Wide(id).c_str())) << id;
  }

  // Files: the driver folder and the system folder are clean, but for the
  // two held modules, which go at the restart.
  for (const StagedFile& f : kDriverFiles) {
    EXPECT_FALSE(FileThere(kDriverDir + std::string(f.name))) << f.name;
    // The flag is also the expected result: the two held modules must still be there, and the
    // other files must be gone.
    bool held = std::string(f.name) == "QZ907R.DLL" || std::string(f.name) == "QZ907R1.DLL";
    EXPECT_EQ(FileThere(kDriverDir3 + std::string(f.name)), held) << f.name;
  }
  for (const StagedFile& f : kSystemFiles) EXPECT_FALSE(FileThere(kSystemDir + std::string(f.name))) << f.name;
  // The files are released first, so that the restart can carry out the deletions left over from
  // the uninstall.
  ReleaseHeld();
  QzHostRestartMachine();
  EXPECT_FALSE(FileThere(kDriverDir3 + std::string("QZ907R.DLL")));
  EXPECT_FALSE(FileThere(kDriverDir3 + std::string("QZ907R1.DLL")));

  // Keys: the package's are gone; the driver index cache was backed up.
  EXPECT_FALSE(KeyExists(HKEY_USERS, kStatusMonitorKey));
  EXPECT_FALSE(KeyExists(HKEY_USERS, kMakerKey));
  EXPECT_TRUE(KeyExists(HKEY_USERS, ".DEFAULT\\Software"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kServiceKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kLanguageMonitorKey));
  EXPECT_FALSE(FileThere(kInfDir + std::string("DRVIDX.BIN")));
  EXPECT_FALSE(FileThere(kInfDir + std::string("DRVDATA.BIN")));
  // The old contents under the new names show that the two files were kept as backups and not
  // simply deleted.
  EXPECT_EQ(ReadFileAt(kInfDir + std::string("DRVIDX.XXX")), "index");
  EXPECT_EQ(ReadFileAt(kInfDir + std::string("DRVDATA.XXX")), "data");

  // The restart was asked for without forcing other programs closed.
  UINT flags = 0;
  // Starts at 1 so that the 0 expected below must come from the request. The flags must equal
  // EWX_REBOOT exactly, which rules out an added force flag.
  DWORD reason = 1;
  ASSERT_TRUE(QzHostGetShutdownRequest(&flags, &reason));
  EXPECT_EQ(flags, (UINT)EWX_REBOOT);
  EXPECT_EQ(reason, 0u);
  // Windows restarts only for a caller that has this privilege enabled, so the uninstall must have
  // turned it on.
  EXPECT_TRUE(QzHostPrivilegeEnabled(u"SeShutdownPrivilege"));
}

TEST_F(UninstallTest, RestartDeclinedEndsWithoutRestart) {
  InstallPackage({"QZ907R"});
  Answers({IDNO});

  Run run = RunDialog({"QZ907R"}, {0});  // the only printer selected: a full uninstall

  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kRestartQuestion}));
  // The answer decides about the restart alone. By the time the question is asked the removal is
  // done, so the driver is gone and the index cache is renamed even after a no.
  EXPECT_FALSE(QzHostGetShutdownRequest(nullptr, nullptr));
  EXPECT_FALSE(DriverExists(kDriverName));
  EXPECT_FALSE(FileThere(kInfDir + std::string("DRVIDX.BIN")));
  EXPECT_EQ(ReadFileAt(kInfDir + std::string("DRVIDX.XXX")), "index");
}

TEST_F(UninstallTest, PartialUninstallRemovesOnlyTheSelectedPrinters) {
  InstallPackage({"QZ907R", "QZ907R (Copy 2)", "QZ907R (Copy 3)"});
  AddPrinterDevices("QZ907R", "SWD\\PRINTENUM\\{1111AAAA-0000-0000-0000-000000000001}",
                    "{2222BBBB-0000-0000-0000-000000000001}");
  Answers({IDNO});

  // The numbers are positions in the list: 0 and 2 select "QZ907R" and "QZ907R (Copy 3)", which
  // leaves "QZ907R (Copy 2)".
  Run run = RunDialog({"QZ907R", "QZ907R (Copy 2)", "QZ907R (Copy 3)"}, {0, 2});

  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kRestartQuestion}));
  // Progress jumps from 20 to 100 because the stages for monitors, status monitor and WDM driver
  // are left out. The driver's message still appears, although the driver itself stays.
  EXPECT_EQ(run.steps,
            (std::vector<std::string>{"progress 5", "progress 10", "status The printer driver is being deleted. ",
                                      "progress 20", "progress 100", "status Uninstallation was completed. "}));
  EXPECT_EQ(Printers(), (std::vector<std::string>{"QZ907R (Copy 2)"}));
  // The remaining printer was not parked, and everything else stays.
  EXPECT_EQ(PortOf("QZ907R (Copy 2)"), kComPort);
  EXPECT_TRUE(DriverExists(kDriverName));
  EXPECT_TRUE(MonitorExists(kLanguageMonitor));
  EXPECT_TRUE(MonitorExists(kComMonitor));
  EXPECT_TRUE(MonitorExists(kLanMonitor));
  for (const StagedFile& f : kDriverFiles) EXPECT_TRUE(FileThere(kDriverDir3 + std::string(f.name))) << f.name;
  for (const StagedFile& f : kSystemFiles) EXPECT_TRUE(FileThere(kSystemDir + std::string(f.name))) << f.name;
  // This device was added for "QZ907R", which is one of the removed printers; a partial uninstall
  // leaves even that in place.
  EXPECT_TRUE(QzHostDeviceExists(u"SWD\\PRINTENUM\\{1111AAAA-0000-0000-0000-000000000001}"));
  EXPECT_TRUE(KeyExists(HKEY_USERS, kMakerKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kServiceKey));
  EXPECT_TRUE(FileThere(kInfDir + std::string("DRVIDX.BIN")));
  // ... but for the status monitor's settings, which every uninstall deletes.
  EXPECT_FALSE(KeyExists(HKEY_USERS, kStatusMonitorKey));
}

}  // namespace
