// The host root: mapping Windows paths onto its drive tree, and loud failure
// of functions that are not built.
#include "host_test.h"
#include "platform/kernel.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class RootTest : public HostTest {
 protected:
  std::string Map(const std::u16string& path) {
    char out[1024];
    if (!QzHostMapPath(path.c_str(), out, sizeof(out))) return "<refused>";
    std::string s = out;
    return s.compare(0, root().size(), root()) == 0 ? s.substr(root().size()) : "<outside root> " + s;
  }
};

TEST_F(RootTest, MapsDrivePaths) {
  struct Case {
    std::u16string windows;
    std::string host;
  };
  const Case cases[] = {
      {u"C:\\Windows\\System32", "/c/Windows/System32"},
      {u"c:\\WINDOWS\\system32\\spool", "/c/Windows/System32/spool"},  // existing folders keep their spelling
      {u"C:/Windows/INF/New.inf", "/c/Windows/INF/New.inf"},           // missing names keep the caller's
      {u"D:\\Data\\x.txt", "/d/Data/x.txt"},
      {u"C:\\Windows\\..\\..\\..\\etc\\passwd", "/c/etc/passwd"},  // never above the drive
      {u"C:\\Windows\\.\\Fonts\\", "/c/Windows/Fonts"},
      {u"C:\\Windows\\name. . ", "/c/Windows/name"},  // Windows drops trailing dots and spaces
      {u"C:\\", "/c"},
      {u"\\\\?\\C:\\Windows", "/c/Windows"},
      {u"C:\\日本語\\ファイル", "/c/日本語/ファイル"},
      {u"\\Setup\\QZ907R\\64DRV.INI", "/c/Setup/QZ907R/64DRV.INI"},  // the current drive
      {u"relative\\path", "<refused>"},
      {u"\\\\server\\share\\x", "<refused>"},
      {u"C:drive-relative", "<refused>"},
      {u"C:\\a<b", "<refused>"},
      {u"C:\\a\\b?", "<refused>"},
      {u"", "<refused>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Map(c.windows), c.host) << std::string(c.windows.begin(), c.windows.end());
}

TEST_F(RootTest, MapRefusesAShortOutputBuffer) {
  char out[8] = "unused";
  EXPECT_FALSE(QzHostMapPath(u"C:\\Windows\\System32", out, sizeof(out)));
  EXPECT_FALSE(QzHostMapPath(u"C:\\Windows", nullptr, 100));
}

TEST_F(RootTest, NewRootHasTheSystemFolders) {
  for (const char* folder : {"/c/Windows/System32/spool/drivers/x64/3", "/c/Windows/INF", "/c/Windows/Fonts"}) {
    struct stat st;
    EXPECT_EQ(stat((root() + folder).c_str(), &st), 0) << folder;
  }
  EXPECT_EQ(std::string(QzHostGetRoot()), root());
}

TEST_F(RootTest, NotImplementedFailsLoudly) {
  SetLastError(0);
  QzHostNotImplemented("SomeFunction");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_DEATH(
      {
        QzHostSetAbortOnUnimplemented(TRUE);
        QzHostNotImplemented("SomeFunction");
      },
      "SomeFunction");
}

// A process without a root gets a temporary one in the scratch directory,
// removed when that process exits; a child forked from it leaves it alone.
TEST(TemporaryRootTest, GoesWithTheProcessThatMadeIt) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    unsetenv("QZHOST_ROOT");
    unsetenv("QZ_KEEP_ROOTS");
    QzHostSetRoot(nullptr);
    std::string made = QzHostGetRoot();
    if (write(pipeFds[1], made.c_str(), made.size()) != (ssize_t)made.size()) _exit(10);
    close(pipeFds[1]);
    pid_t grandchild = fork();
    if (grandchild == 0) std::exit(0);  // runs the exit handlers of a copy
    int status = 0;
    if (grandchild < 0 || waitpid(grandchild, &status, 0) != grandchild) _exit(11);
    struct stat st;
    if (stat(made.c_str(), &st) != 0) _exit(12);  // the copy removed it
    std::exit(0);
  }
  close(pipeFds[1]);
  char buffer[4096];
  std::string made;
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) made.append(buffer, (size_t)n);
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string scratch = std::string(QzHostScratchDirectory()) + "/qzhost-";
  EXPECT_EQ(made.compare(0, scratch.size(), scratch), 0) << made;
  EXPECT_FALSE(std::filesystem::exists(made)) << made;
}

}  // namespace
