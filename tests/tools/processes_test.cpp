// The qzjob program itself, in processes of its own: many at once on one
// empty root print what one at a time prints and lose none of each other's
// printers; a job the spooler failed is no output; a damaged driver module in
// the root is replaced.
#include "host_test.h"
#include "prepared_machine.h"

#include "platform/host_modules.h"
#include "platform/spool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
  // scratch, when given, is the process's TMPDIR: where its throwaway roots
  // and prepared machines go.
  pid_t Start(const std::vector<std::string>& args, const std::string& log, rlim_t fileLimit = RLIM_INFINITY,
              const std::string& scratch = std::string()) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!scratch.empty()) setenv("TMPDIR", scratch.c_str(), 1);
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

// The files of a folder below dir (path relative to it, bytes and time), the
// folder's own time left out.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    if (!entry.is_regular_file() || stat(entry.path().c_str(), &st) != 0) continue;
    files[fs::relative(entry.path(), dir).string()] =
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " + ReadFile(entry.path());
  }
  return files;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool SetTime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Throwaway roots start as copies of the machine the first of them kept:
// they print what a root set up anew prints, share its modules, have a store
// of their own, and leave the kept machine as it was. Processes starting at
// once on an empty folder keep one machine between them.
TEST_F(QzjobProcesses, ThrowawayRootsAreCopiesOfOneKeptMachine) {
  std::vector<std::string> jobs = MakeJobs(2);
  const std::string scratch = root() + "/scratch";
  fs::create_directories(scratch);
  const std::string folder = scratch + "/qzhost-machines-" + std::to_string(geteuid());
  std::string expected = root() + "/expected.prn";
  ASSERT_EQ(Wait(Start({jobs[1], "-o", expected, "--root", root() + "/set-up"}, expected + ".log")), 0)
      << ReadFile(expected + ".log");

  constexpr int kAtOnce = 6;
  std::vector<pid_t> pids;
  for (int i = 0; i < kAtOnce; ++i) {
    std::string out = root() + "/first-" + std::to_string(i) + ".prn";
    pids.push_back(Start({jobs[1], "-o", out}, out + ".log", RLIM_INFINITY, scratch));
  }
  for (int i = 0; i < kAtOnce; ++i) {
    std::string out = root() + "/first-" + std::to_string(i) + ".prn";
    ASSERT_EQ(Wait(pids[i]), 0) << ReadFile(out + ".log");
    EXPECT_TRUE(ReadFile(out) == ReadFile(expected)) << "process " << i;
  }
  std::vector<std::string> kept = Names(folder);
  ASSERT_EQ(kept.size(), 1u) << "one machine, and nothing half kept";
  const std::string machine = folder + "/" + kept[0];
  EXPECT_EQ(Names(scratch), std::vector<std::string>{"qzhost-machines-" + std::to_string(geteuid())})
      << "the throwaway roots are gone";
  std::map<std::string, std::string> before = Snapshot(machine);
  EXPECT_EQ(before.count("registry.db"), 1u);
  EXPECT_EQ(before.count("c/Windows/System32/spool/drivers/x64/3/QZ907R.DLL"), 1u);
  EXPECT_EQ(before.count("c/Windows/System32/spool/drivers/x64/3/QZ907R1.DLL"), 1u);

  // The next run copies it (and marks it used) and writes nothing into it.
  ASSERT_TRUE(SetTime(machine, 1000000000));
  std::string copied = root() + "/copied.prn";
  ASSERT_EQ(Wait(Start({jobs[1], "-o", copied}, copied + ".log", RLIM_INFINITY, scratch)), 0)
      << ReadFile(copied + ".log");
  EXPECT_TRUE(ReadFile(copied) == ReadFile(expected));
  struct stat st;
  ASSERT_EQ(stat(machine.c_str(), &st), 0);
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000) << "the kept machine was not copied";
  EXPECT_TRUE(Snapshot(machine) == before) << "a copy wrote into the kept machine";
}

// A kept machine is used only from a folder of the user's alone; one that
// lost its store is made again; beyond eight, the least recently used go, and
// so do copies left half made by killed processes.
TEST_F(QzjobProcesses, KeptMachinesAreTrustedOnlyInTheUsersOwnFolderAndPruned) {
  std::vector<std::string> jobs = MakeJobs(1);
  const std::string scratch = root() + "/scratch";
  const std::string folder = scratch + "/qzhost-machines-" + std::to_string(geteuid());
  fs::create_directories(folder);
  std::string expected = root() + "/expected.prn";
  ASSERT_EQ(Wait(Start({jobs[0], "-o", expected, "--root", root() + "/set-up"}, expected + ".log")), 0);
  auto run = [&](const std::string& name) {
    std::string out = root() + "/" + name + ".prn";
    EXPECT_EQ(Wait(Start({jobs[0], "-o", out}, out + ".log", RLIM_INFINITY, scratch)), 0) << ReadFile(out + ".log");
    EXPECT_TRUE(ReadFile(out) == ReadFile(expected)) << name;
  };

  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  run("shared-folder");
  EXPECT_TRUE(fs::is_empty(folder)) << "a machine was kept where others can write";
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

  run("first");
  std::vector<std::string> kept = Names(folder);
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(fs::remove(folder + "/" + kept[0] + "/registry.db"));
  run("without-store");
  EXPECT_TRUE(fs::exists(folder + "/" + kept[0] + "/registry.db")) << "the broken machine was not made again";

  // Eight others, older than it, and two copies being made: one abandoned
  // two hours ago, one of a process still at work.
  for (int i = 0; i < 8; ++i) {
    std::string other = folder + "/00000000000000" + std::to_string(10 + i);
    fs::create_directories(other);
    std::ofstream(other + "/registry.db") << "another machine";
    ASSERT_TRUE(SetTime(other, 1000000000 + i));
  }
  const std::string abandoned = folder + "/0000000000000001.Aaaaaa", working = folder + "/0000000000000002.Bbbbbb";
  fs::create_directories(abandoned);
  fs::create_directories(working);
  ASSERT_TRUE(SetTime(abandoned, time(nullptr) - 7200));
  ASSERT_TRUE(fs::remove_all(folder + "/" + kept[0]) > 0);
  run("pruning");
  std::vector<std::string> after = Names(folder);
  std::vector<std::string> expectedNames = {"0000000000000002.Bbbbbb"};
  for (int i = 1; i < 8; ++i) expectedNames.push_back("00000000000000" + std::to_string(10 + i));
  expectedNames.push_back(kept[0]);
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(after, expectedNames);
}

// Only a root nothing was done on yet takes a copy or is kept: a file of a
// run (a store, a settings file) makes it one of its own.
TEST_F(QzjobProcesses, OnlyAnUntouchedRootIsCopiedIntoOrKept) {
  const struct {
    const char* what;
    std::vector<const char*> files;
    bool untouched;
  } cases[] = {
      {"entered", {"c/Windows/System32/pnputil.exe", "qzjob.lock"}, true},
      {"with a store", {"c/Windows/System32/pnputil.exe", "registry.db"}, false},
      {"with a settings file", {"qzjob.lock", "c/Windows/win.ini"}, false},
      {"with a file where the tool is", {"c/Windows/pnputil.exe"}, false},
  };
  for (const auto& c : cases) {
    std::string dir = root() + "/case-" + std::string(c.what);
    fs::create_directories(dir + "/c/Windows/System32/spool/drivers/x64/3");
    for (const char* file : c.files) WriteText(dir + "/" + file, "x");
    EXPECT_EQ(qztools::IsUntouchedRoot(dir), c.untouched) << c.what;
  }
}

// A copy of a prepared machine holds what the root it was kept from held:
// modules linked, every other file copied with its time, locks and the
// store's shared-memory index left out, and what the copy has already kept
// as it is.
TEST_F(QzjobProcesses, ACopyOfAPreparedMachineHoldsItsFiles) {
  const std::string folder = qztools::PreparedMachineFolder();
  ASSERT_FALSE(folder.empty());
  const std::string key = "test-" + std::to_string(getpid());
  // The copy beside the folder, on its file system, as throwaway roots are.
  const std::string kept = root() + "/kept", machine = folder + "/" + key,
                    copy = std::string(QzHostScratchDirectory()) + "/qzhost-copy-test-" + std::to_string(getpid());
  struct File {
    const char* path;
    const char* bytes;
    bool copied;
    bool linked;
  } files[] = {
      {"registry.db", "store", true, false},
      {"registry.db-wal", "", true, false},
      {"registry.changes", "12345678", true, false},
      {"registry.db-shm", "index", false, false},
      {"registry.lock", "", false, false},
      {"c/Windows/System32/spool/drivers/x64/3/QZ907R.DLL", "module", true, true},
      {"c/Windows/System32/spool/drivers/x64/3/QZ907R.hlp", "help", true, false},
      {"c/Windows/System32/pnputil.exe", "tool", false, false},  // the copy's own stays
  };
  for (const File& f : files) {
    fs::create_directories(fs::path(kept + "/" + f.path).parent_path());
    WriteText(kept + "/" + f.path, f.bytes);
    ASSERT_TRUE(SetTime(kept + "/" + f.path, 1500000000));
  }
  fs::create_directories(kept + "/spool");
  qztools::KeepPreparedMachine(key, kept);
  fs::create_directories(copy + "/c/Windows/System32");
  WriteText(copy + "/c/Windows/System32/pnputil.exe", "the copy's");
  bool copied = qztools::CopyPreparedMachine(key, copy);
  for (const File& f : files) {
    SCOPED_TRACE(f.path);
    std::string from = machine + "/" + f.path, to = copy + "/" + f.path;
    struct stat a, b;
    if (!f.copied) {
      EXPECT_TRUE(std::string(f.path) == "c/Windows/System32/pnputil.exe" ? ReadFile(to) == "the copy's"
                                                                          : !fs::exists(to));
      continue;
    }
    ASSERT_EQ(stat(from.c_str(), &a), 0);
    ASSERT_EQ(stat(to.c_str(), &b), 0);
    EXPECT_EQ(ReadFile(to), f.bytes);
    EXPECT_EQ(a.st_ino == b.st_ino, f.linked);
    EXPECT_EQ(b.st_mtim.tv_sec, 1500000000);
  }
  EXPECT_TRUE(fs::is_directory(copy + "/spool"));
  qztools::RemoveTree(machine);
  qztools::RemoveTree(copy);
  EXPECT_TRUE(copied);
  EXPECT_FALSE(qztools::CopyPreparedMachine(key, root() + "/none")) << "no such machine";
}

// Removing a root removes what is in it and nothing a link in it points to.
TEST_F(QzjobProcesses, RemovingARootFollowsNoLinks) {
  const std::string outside = root() + "/outside", tree = root() + "/tree";
  fs::create_directories(outside + "/kept");
  WriteText(outside + "/kept/file", "mine");
  fs::create_directories(tree + "/c/Windows/System32/spool/drivers/x64/3");
  WriteText(tree + "/registry.db", "x");
  WriteText(tree + "/c/Windows/System32/spool/drivers/x64/3/QZ907R.DLL", "x");
  fs::create_directory_symlink(outside, tree + "/c/link-to-folder");
  fs::create_symlink(outside + "/kept/file", tree + "/c/Windows/link-to-file");
  EXPECT_TRUE(qztools::RemoveTree(tree));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(ReadFile(outside + "/kept/file"), "mine");
  EXPECT_TRUE(qztools::RemoveTree(root() + "/never-made"));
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
