// qzjob's command line, exit codes and output, run in-process.
#include "bmp_builder.h"
#include "cli.h"
#include "host_test.h"
#include "printer_setup.h"

#include "platform/host_spooler.h"
#include "platform/spool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class QzjobCli : public HostTest {
 protected:
  // The arguments hold no program name: an empty list is reported as a missing job file. Both
  // streams are local to the call, so no text carries over from one run to the next.
  Outcome Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = qzjob::QzjobMain(args, out, err);
    return {code, out.str(), err.str()};
  }
  // The path is the same each time, so a second call in one test replaces the earlier job.
  std::string WriteJob(const std::string& text) {
    std::string path = root() + "/job.txt";
    WriteFile(path, text);
    return path;
  }
};

TEST_F(QzjobCli, CommandLineMistakesExitWithTwo) {
  std::string job = WriteJob("");
  // The job file is valid but empty in these rows, except where it is absent or is the root
  // directory itself, so the option or path is what gets reported. Messages are searched as
  // substrings, which leaves room for surrounding text.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "no job file"},
      {{job, job}, "more than one job file"},
      {{job, "-o"}, "-o needs a value"},
      {{job, "--pages"}, "--pages needs a value"},
      {{job, "--frobnicate"}, "unknown option --frobnicate"},
      {{root() + "/absent.txt"}, "cannot open the job file"},
      {{root()}, "cannot open the job file"},
      {{job, "--printer"}, "--printer needs a value"},
      {{job, "--printer", "", "--root", root()}, "--printer needs a name"},
      {{job, "--printer", "KOVA QZ907R"}, "--printer needs the --root it is installed on"},
      {{job, "--printer", "KOVA QZ907R", "--root", root(), "--driver", "x.so"}, "--driver and --printer exclude"},
  };
  for (const auto& c : cases) {
    Outcome r = Run(c.args);
    EXPECT_EQ(r.code, qzjob::kExitJobError) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(QzjobCli, JobFileErrorNamesFileAndLineAndExitsWithTwo) {
  // The bitmap command is the third line, hence the :3: expected below. It follows a document and
  // a page command, so the empty queue shows that those were not already carried out when the
  // missing bitmap was found.
  std::string job = WriteJob("document \"d\"\npage\nbitmap \"nothing.bmp\" 0 0\nendpage\nend\n");
  Outcome r = Run({job, "--dump", "--root", root()});
  EXPECT_EQ(r.code, qzjob::kExitJobError);
  EXPECT_NE(r.err.find(job + ":3: cannot open"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(QzHostGetJobCount(), 0u) << "nothing may be printed for a job with errors";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(QzjobCli, OutputFileHoldsTheSpooledBytesAndTheRootIsKept) {
  std::string job = WriteJob("document \"one\"\npage\nendpage\nend\n");
  std::string prn = root() + "/out.prn";
  // This run installs the driver on the root; the later runs leave --driver out and depend on what
  // it left there.
  Outcome first = Run({job, "-o", prn, "--root", root(), "--driver", QZ_TEST_DRIVER});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(QzHostGetJobCount(), 0u) << "a job read out leaves the queue";

  // A printer that keeps printed jobs keeps the job, and -o holds its bytes.
  ASSERT_TRUE(QzHostSetPrinterAttributes(u"KOVA QZ907R", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS));
  Outcome second = Run({job, "-o", prn, "--root", root()});
  ASSERT_EQ(second.code, 0) << second.err;
  ASSERT_EQ(QzHostGetJobCount(), 1u) << "the id of the job read out is given again";
  size_t needed = 0;
  // The call without a buffer only serves to learn the size; the second call fetches the bytes.
  QzHostGetJobBytes(1, nullptr, 0, &needed);
  std::string spooled(needed, '\0');
  ASSERT_TRUE(QzHostGetJobBytes(1, spooled.data(), spooled.size(), &needed));
  EXPECT_FALSE(spooled.empty());
  // The first run wrote to the same path, so equality also shows that the old content was replaced
  // and not appended to.
  EXPECT_EQ(ReadFile(prn), spooled);

  // The same root again: the printer and driver are reused, the kept job stays.
  Outcome third = Run({job, "--dump", "--root", root()});
  ASSERT_EQ(third.code, 0) << third.err;
  // Finding the text at position 0 makes this a prefix test. The kept job still holds id 1, so
  // this one gets 2, and the same job text must spool to the same length.
  EXPECT_EQ(third.out.rfind("job 2 \"one\" length=" + std::to_string(spooled.size()) + "\n", 0), 0u) << third.out;
  EXPECT_NE(third.out.find("packet '3'"), std::string::npos);
}

// A DEVMODE shorter than its public fields never reaches the driver.
TEST_F(QzjobCli, ADevModeShorterThanItsHeaderIsRefused) {
  std::string job = WriteJob("devmode dmSize=1 dmDriverExtra=0\ndocument \"d\"\npage\nendpage\nend\n");
  Outcome r = Run({job, "--root", root(), "--driver", QZ_TEST_DRIVER});
  // The devmode line itself is accepted as job text, so the refusal counts as a failed call and
  // not as a job error.
  EXPECT_EQ(r.code, qzjob::kExitCallFailed);
  EXPECT_NE(r.err.find("EnableDevice (the DEVMODE is shorter than its public fields) failed (error 87)"),
            std::string::npos)
      << r.err;
}

TEST_F(QzjobCli, WithoutRootTheJobRunsOnATemporaryMachine) {
  std::string job = WriteJob("document \"elsewhere\"\npage\nendpage\nend\n");
  Outcome r = Run({job, "--driver", QZ_TEST_DRIVER});
  ASSERT_EQ(r.code, 0) << r.err;
  // The output is compared whole: without -o or --dump, one line is all that is printed.
  EXPECT_EQ(r.out, "job 1 printed\n");
  EXPECT_STREQ(QzHostGetRoot(), root().c_str()) << "the caller's root is restored";
  // The count is taken on the restored root, so it shows that the temporary job did not land in
  // the caller's queue.
  EXPECT_EQ(QzHostGetJobCount(), 0u);
}

TEST_F(QzjobCli, APageDirectoryThatCannotBeMadeFailsBeforeAnythingPrints) {
  std::string job = WriteJob("document \"d\"\npage\nendpage\nend\n");
  // A regular file already holds the name, so no directory can be created there.
  WriteFile(root() + "/taken", "a file, not a directory");
  Outcome r = Run({job, "--pages", root() + "/taken", "--root", root(), "--driver", QZ_TEST_DRIVER});
  EXPECT_EQ(r.code, qzjob::kExitCallFailed);
  EXPECT_NE(r.err.find("cannot make the page directory"), std::string::npos) << r.err;
  EXPECT_EQ(QzHostGetJobCount(), 0u);
}

TEST_F(QzjobCli, AFailingDdiCallIsNamedAndExitsWithOne) {
  WriteFile(root() + "/b.bmp", BuildBmp(BmpSpec()));
  std::string job = WriteJob(
      "document \"d\"\n"              // 1
      "escape passthrough \"x\"\n"    // 2
      "page\n"                        // 3
      "bitmap \"b.bmp\" 0 0\n"        // 4
      "bitmap \"b.bmp\" 0 0 16 16\n"  // 5
      "endpage\n"                     // 6
      "end\n");                       // 7
  // The row with an empty name makes nothing fail and proves that the job itself runs through;
  // without it, a broken job could pass for the failures wanted. The first three failures happen
  // while the device is being enabled, before any job line is at work, so they carry no line
  // number.
  const struct {
    const char* call;
    const char* message;
  } cases[] = {
      {"", nullptr},
      {"DrvEnableDriver", "DrvEnableDriver failed (error 31)"},
      {"DrvEnablePDEV", "DrvEnablePDEV failed (error 31)"},
      {"DrvEnableSurface", "DrvEnableSurface failed (error 31)"},
      {"DrvStartDoc", "line 1: DrvStartDoc failed (error 31)"},
      {"DrvEscape", "line 2: DrvEscape(PASSTHROUGH) failed (error 31)"},
      {"DrvStartPage", "line 3: DrvStartPage failed (error 31)"},
      {"DrvBitBlt", "line 4: DrvBitBlt failed (error 31)"},
      {"DrvStretchBlt", "line 5: DrvStretchBlt failed (error 31)"},
      {"DrvSendPage", "line 6: DrvSendPage failed (error 31)"},
      {"DrvEndDoc", "line 7: DrvEndDoc failed (error 31)"},
  };
  for (const auto& c : cases) {
    // The driver reads the variable at each call, so a new value takes effect without reloading
    // the module.
    setenv("QZ_FAKE_DRIVER_FAIL", c.call, 1);
    Outcome r = Run({job, "--root", root(), "--driver", QZ_FAKE_DRIVER});
    if (c.message == nullptr) {
      EXPECT_EQ(r.code, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.code, qzjob::kExitCallFailed) << c.call;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.call << ": " << r.err;
  }
  // The variable belongs to the whole process and would make later tests fail if left set.
  unsetenv("QZ_FAKE_DRIVER_FAIL");
}

TEST_F(QzjobCli, AFailingDrawingHookNamesItsLine) {
  WriteFile(root() + "/b.bmp", BuildBmp(BmpSpec()));
  std::string job = WriteJob(
      "document \"d\"\n"                         // 1
      "page\n"                                   // 2
      "bitmap \"b.bmp\" 0 0\n"                   // 3
      "bitmap \"b.bmp\" 0 0 16 16 rop=SRCAND\n"  // 4
      "fill 0 0 8 8 0x808080\n"                  // 5
      "line 0 0 9 9\n"                           // 6
      "polygon 0,0 9,0 9,9\n"                    // 7
      "gradient 0 0 9 9 0 0xFFFFFF\n"            // 8
      "alpha 0 0 0 9 9 alpha=9\n"                // 9
      "endpage\n"                                // 10
      "end\n");                                  // 11
  const struct {
    const char* call;
    int line;
  } cases[] = {{"DrvCopyBits", 3}, {"DrvStretchBltROP", 4}, {"DrvBitBlt", 5},    {"DrvLineTo", 6},
               {"DrvFillPath", 7}, {"DrvGradientFill", 8},  {"DrvAlphaBlend", 9}};
  setenv("QZ_FAKE_DRIVER_HOOKS", "0x3A5FF", 1);
  for (const auto& c : cases) {
    setenv("QZ_FAKE_DRIVER_FAIL", c.call, 1);
    Outcome r = Run({job, "--root", root(), "--driver", QZ_FAKE_DRIVER});
    EXPECT_EQ(r.code, qzjob::kExitCallFailed) << c.call;
    std::string message = "line " + std::to_string(c.line) + ": " + c.call + " failed (error 31)";
    EXPECT_NE(r.err.find(message), std::string::npos) << c.call << ": " << r.err;
  }
  unsetenv("QZ_FAKE_DRIVER_FAIL");
  unsetenv("QZ_FAKE_DRIVER_HOOKS");
}

TEST_F(QzjobCli, FontsListsTheDeviceFacesOfThePrinterAfterTheJob) {
  std::string job = WriteJob("document \"faces\"\npage\nendpage\nend\n");
  Outcome r = Run({job, "--fonts", "--root", root(), "--driver", QZ_TEST_DRIVER});
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line, first;
  size_t count = 0;
  while (std::getline(lines, line)) {
    // Only the first line is kept for the checks below; the others are just counted.
    if (count++ == 0) first = line;
  }
  // No registered fonts: the built-in and control faces, four styles each and their vertical forms.
  EXPECT_EQ(count, 168u);
  // The list starts at number 1, and the prefix includes the opening quote, so the face name
  // itself must begin with KOVA.
  EXPECT_EQ(first.rfind("1 \"KOVA ", 0), 0u) << first;
  EXPECT_NE(first.find(" charset=128 "), std::string::npos) << first;
}

// The local printers' names, in the spooler's order.
std::vector<std::u16string> PrinterNames() {
  DWORD needed = 0, count = 0;
  // With no buffer the call only reports the size needed, so its result is not looked at.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  // Exactly the size asked for: the strings are packed from the end of the
  // buffer, so any other size could leave them unaligned.
  std::vector<BYTE> buffer(needed > 0 ? needed : 1);
  std::vector<std::u16string> names;
  // The buffer has at least one byte, so data() is a usable pointer even with no printer
  // installed. A failed call gives the same empty list as a root without printers.
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count)) {
    return names;
  }
  // The names point into the buffer, so they are copied into strings before it is released.
  for (DWORD i = 0; i < count; ++i) names.push_back(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName);
  return names;
}

// --printer prints on what an installer left on the root and adds nothing of
// its own: no printer of the job's printer line, no driver, no module.
TEST_F(QzjobCli, ThePrinterOptionPrintsOnTheInstalledPrinterOnly) {
  // The printer line names a printer that does not exist. It must neither be created nor be used
  // in place of the one from the option.
  std::string job = WriteJob("printer \"Elsewhere\"\ndocument \"desk\"\npage\nendpage\nend\n");
  Outcome missing = Run({job, "--dump", "--root", root(), "--printer", "Shipping desk"});
  EXPECT_EQ(missing.code, qzjob::kExitCallFailed);
  EXPECT_NE(missing.err.find("no printer \"Shipping desk\" is installed on the root"), std::string::npos)
      << missing.err;
  EXPECT_TRUE(missing.out.empty());
  EXPECT_TRUE(PrinterNames().empty());
  char driver[4096];
  // The Windows path is mapped to the host file that stands for it, so the file system can be
  // asked directly.
  ASSERT_TRUE(QzHostMapPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.DLL", driver, sizeof driver));
  EXPECT_FALSE(std::filesystem::exists(driver)) << "no driver module of qzjob's own";

  ASSERT_TRUE(AddPackagePrinter(u"Shipping desk", kPackageDriver.Name, u"LPT1:"));
  Outcome printed = Run({job, "--dump", "--root", root(), "--printer", "Shipping desk"});
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_EQ(printed.out.rfind("job 1 \"desk\" length=", 0), 0u) << printed.out;
  EXPECT_NE(printed.out.find("packet '3'"), std::string::npos) << printed.out;
  // Comparing the whole list also catches an extra printer, such as one made from the job's
  // printer line.
  EXPECT_EQ(PrinterNames(), std::vector<std::u16string>{u"Shipping desk"});
}

}  // namespace
