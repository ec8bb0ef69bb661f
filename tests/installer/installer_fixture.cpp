/*
 * Sets a file's access and last-write times to one whole second, on the host path its Windows path
 * maps to.
 */
#include "installer_fixture.h"

#include "platform/host.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

void InstallerTest::SetWriteTime(const std::string& path, long seconds) {
  std::u16string wide(path.begin(), path.end());
  char host[4096];
  ASSERT_TRUE(QzHostMapPath(wide.c_str(), host, sizeof(host)));
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host, times, 0), 0) << host;
}
