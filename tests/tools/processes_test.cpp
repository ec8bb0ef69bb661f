// The qzjob program itself, in processes of its own: many at once on one
// empty root print what one at a time prints and lose none of each other's
// printers; a job the spooler failed is no output; a damaged driver module in
// the root is replaced.
#include "host_test.h"

#include "platform/host_modules.h"
#include "platform/spool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class QzjobProcesses : public HostTest {
 protected:
  // Starts qzjob with the arguments, its output and errors going to log. With
  // a file-size limit, writes past it fail (EFBIG) instead of signalling.
  pid_t Start(const std::vector<std::string>& args, const std::string& log, rlim_t fileLimit = RLIM_INFINITY) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(120);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fileLimit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string program = QZJOB_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(121);
  }
  static int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Job i of the run: an example job, on a printer of its own for even i and
  // on the shared default printer for odd i. The examples' bitmaps are copied
  // beside the job files.
  std::vector<std::string> MakeJobs(int count) {
    std::string dir = root() + "/jobs";
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(QZ_EXAMPLES_DIR)) {
      if (entry.path().extension() == ".bmp") fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    }
    const char* examples[] = {"label.job", "two_pages.job", "landscape.job", "shipping-label.job", "drawing.job"};
    std::vector<std::string> jobs;
    for (int i = 0; i < count; ++i) {
      std::string text = ReadFile(std::string(QZ_EXAMPLES_DIR) + "/" + examples[i % 5]);
      if (i % 2 == 0) text = "printer \"Label " + std::to_string(i) + "\"\n" + text;
      jobs.push_back(dir + "/job" + std::to_string(i) + ".job");
      WriteText(jobs.back(), text);
    }
    return jobs;
  }
};

TEST_F(QzjobProcesses, TwelveAtOnceOnOneEmptyRootPrintWhatOneAtATimePrints) {
  constexpr int kProcesses = 12;
  constexpr int kRounds = 3;
  std::vector<std::string> jobs = MakeJobs(kProcesses);
  const std::string driver = QZ_TEST_DRIVER;

  std::string serialRoot = root() + "/serial";
  std::vector<std::string> expected;
  for (int i = 0; i < kProcesses; ++i) {
    std::string out = root() + "/serial-" + std::to_string(i) + ".prn";
    std::string log = out + ".log";
    ASSERT_EQ(Wait(Start({jobs[i], "-o", out, "--root", serialRoot, "--driver", driver}, log)), 0) << ReadFile(log);
    expected.push_back(ReadFile(out));
    ASSERT_FALSE(expected.back().empty());
  }

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string runRoot = root() + "/parallel-" + std::to_string(round);
    std::vector<pid_t> pids;
    for (int i = 0; i < kProcesses; ++i) {
      std::string out = runRoot + "-" + std::to_string(i) + ".prn";
      pids.push_back(Start({jobs[i], "-o", out, "--root", runRoot, "--driver", driver}, out + ".log"));
    }
    for (int i = 0; i < kProcesses; ++i) {
      std::string out = runRoot + "-" + std::to_string(i) + ".prn";
      EXPECT_EQ(Wait(pids[i]), 0) << "process " << i << ": " << ReadFile(out + ".log");
      EXPECT_TRUE(ReadFile(out) == expected[i]) << "process " << i << " printed another stream";
    }
    // Every printer made at once is there, with what its creation stored.
    QzHostSetRoot(runRoot.c_str());
    for (int i = 0; i < kProcesses; i += 2) {
      std::u16string name = u"Label " + U16(std::to_string(i));
      HANDLE h = nullptr;
      ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr)) << i;
      DWORD type = 0, needed = 0;
      EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Agfa TrueType Font", &type, nullptr, 0, &needed), (DWORD)ERROR_MORE_DATA);
      EXPECT_EQ(needed, 6272u);
      ClosePrinter(h);
    }
    EXPECT_TRUE(fs::is_empty(runRoot + "/spool")) << "the jobs read out leave no spool files";
  }
}

// A WritePrinter that fails (here at a file-size limit) ends the job in error:
// qzjob names the failed call, exits with 1 and leaves the previous output.
TEST_F(QzjobProcesses, AJobEndedInErrorExitsWithOneAndKeepsThePreviousOutput) {
  std::vector<std::string> jobs = MakeJobs(5);
  std::string drawing = ReadFile(jobs[4]);
  std::string body = drawing.substr(drawing.find("document"));
  // Twenty-four pages of the drawing (some 3 MB) go past the limit of 1.5 MB;
  // the machine is set up by a first run, so only the spool file grows then.
  std::string page = body.substr(body.find("page"), body.find("endpage") + 8 - body.find("page"));
  std::string big = "document \"Big\"\n";
  for (int i = 0; i < 24; ++i) big += page;
  big += "end\n";
  WriteText(root() + "/jobs/big.job", big);

  std::string runRoot = root() + "/machine";
  std::string out = root() + "/out.prn";
  std::string log = root() + "/big.log";
  ASSERT_EQ(Wait(Start({jobs[0], "-o", out, "--root", runRoot, "--driver", QZ_TEST_DRIVER}, log)), 0) << ReadFile(log);
  WriteText(out, "the previous output");
  int code =
      Wait(Start({root() + "/jobs/big.job", "-o", out, "--root", runRoot, "--driver", QZ_TEST_DRIVER}, log, 3 << 19));
  std::string err = ReadFile(log);
  EXPECT_EQ(code, 1) << err;
  EXPECT_NE(err.find("big.job: job 1 ended in error: WritePrinter call "), std::string::npos) << err;
  EXPECT_TRUE(ReadFile(out) == "the previous output");
  for (const auto& entry : fs::directory_iterator(root())) {
    EXPECT_EQ(entry.path().filename().string().rfind("out.prn.", 0), std::string::npos) << entry.path();
  }
}

// A driver module cut short in the root fails to load instead of faulting,
// and the next qzjob without --driver replaces it with the build's own.
TEST_F(QzjobProcesses, ADamagedModuleInTheRootIsReplaced) {
  std::vector<std::string> jobs = MakeJobs(1);
  std::string runRoot = root() + "/machine";
  std::string out = root() + "/out.prn";
  ASSERT_EQ(Wait(Start({jobs[0], "-o", out, "--root", runRoot}, out + ".log")), 0) << ReadFile(out + ".log");
  std::string module = runRoot + "/c/Windows/System32/spool/drivers/x64/3/QZ907R.DLL";
  std::string whole = ReadFile(module);
  ASSERT_FALSE(whole.empty());
  WriteText(module, whole.substr(0, whole.size() / 3));
  std::string again = root() + "/again.prn";
  ASSERT_EQ(Wait(Start({jobs[0], "-o", again, "--root", runRoot}, again + ".log")), 0) << ReadFile(again + ".log");
  EXPECT_TRUE(ReadFile(again) == ReadFile(out));
  EXPECT_TRUE(ReadFile(module) == whole);
}

}  // namespace
