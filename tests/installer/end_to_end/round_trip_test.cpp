// The media's whole life on one machine: install, print, uninstall, restart.
// The machine then equals the one before the install but for what the
// uninstall leaves on purpose (a fresh machine has no driver index cache to
// rename); a partial uninstall removes only the printers
// chosen.
#include "cli.h"
#include "host_test.h"
#include "machine_state.h"
#include "program.h"

#include "platform/host_services.h"
#include "platform/spool.h"

#include <sstream>

namespace {

constexpr const char* kYes = "6";
constexpr const char* kNo = "7";

// The local printers' names, in the spooler's order.
std::vector<std::string> Printers() {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  // Exactly the size asked for: the strings are packed from the end of the
  // buffer, so any other size could leave them unaligned.
  std::vector<BYTE> buffer(needed > 0 ? needed : 1);
  std::vector<std::string> names;
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count)) {
    return names;
  }
  for (DWORD i = 0; i < count; ++i) names.push_back(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())[i].pPrinterName);
  return names;
}

class RoundTrip : public HostTest {
 protected:
  // The machine with the media on it, as the user has it before the install.
  std::string Baseline() {
    ProgramRun none = RunMediaSetup(root(), {"X17"});  // a mode letter of none: the program ends at once
    EXPECT_EQ(none.code, 0) << none.err;
    machine_state::AddWindowsKeys();
    return machine_state::Capture();
  }
  // U17: Yes to "saved the settings?", the lines picked, "To next", No to the restart.
  ProgramRun Uninstall(const std::string& picks) {
    return RunMediaSetup(root(), {"--answer", kYes, "--answer", kNo, "--dialog", picks + "1", "U17"});
  }
  std::string PrintShippingLabel(const std::string& printer) {
    std::ostringstream out, err;
    std::string job = std::string(QZ_EXAMPLES_DIR) + "/shipping-label.job";
    EXPECT_EQ(qzjob::QzjobMain({job, "--dump", "--root", root(), "--printer", printer}, out, err), 0) << err.str();
    return out.str();
  }
};

TEST_F(RoundTrip, UninstallAndRestartLeaveOnlyTheFonts) {
  std::string before = Baseline();
  ProgramRun install = InstallWithNewLanPort(root(), "KOVA QZ907R", "QZ907R_LAN1");
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  EXPECT_NE(PrintShippingLabel("KOVA QZ907R").find("packet '4'"), std::string::npos);

  ProgramRun uninstall = Uninstall("");
  ASSERT_EQ(uninstall.code, 0) << uninstall.out << uninstall.err;
  QzHostRestartMachine();

  std::vector<std::string> residue = {
      // The TrueType fonts stay installed for every program, with their
      // resource files and WIN.INI lines.
      "+ file C:\\Windows\\System32\\CGTIMES.TTF *",
      "+ file C:\\Windows\\System32\\CGTIMES.FOT *",
      "+ file C:\\Windows\\System32\\CGTRIUMV.TTF *",
      "+ file C:\\Windows\\System32\\CGTRIUMV.FOT *",
      "+ win.ini [fonts]",
      "+ win.ini CG Times=CGTIMES.TTF",
      "+ win.ini CG Triumvirate=CGTRIUMV.TTF",
      // Keys every Windows machine has, which a fresh root gets with its first
      // driver and its first file left for the restart.
      "+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers",
      "+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3",
      "+ reg HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager",
  };
  EXPECT_EQ(machine_state::Mismatch(machine_state::Difference(before, machine_state::Capture()), residue), "")
      << uninstall.out;
}

TEST_F(RoundTrip, PartialUninstallRemovesTheTwoPrintersPicked) {
  ProgramRun install = RunMediaSetup(root(), {"--dialog", "1007#0,1008=KOVA QZ907R,1718,1", "--dialog", "1053=3,1",
                                              "--dialog", "1040,1037", "--dialog", "101=QZ907R_LAN1,1", "I17"});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  ASSERT_EQ(Printers(), (std::vector<std::string>{"KOVA QZ907R_0001", "KOVA QZ907R_0002", "KOVA QZ907R_0003"}));

  ProgramRun uninstall = Uninstall("1007#0,1007#2,");
  ASSERT_EQ(uninstall.code, 0) << uninstall.out << uninstall.err;
  EXPECT_EQ(Printers(), (std::vector<std::string>{"KOVA QZ907R_0002"}));
  // The one left still prints through the driver that stayed.
  EXPECT_NE(PrintShippingLabel("KOVA QZ907R_0002").find("packet '4'"), std::string::npos);
}

}  // namespace
