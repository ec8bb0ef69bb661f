// The host root: mapping Windows paths onto its drive tree, and loud failure
// of functions that are not built.
#include "host_test.h"
#include "platform/kernel.h"

#include <sys/stat.h>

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

}  // namespace
