// A fresh host root for the installer's code: files are written through the
// host's own file calls, so they land where the installer looks.
#pragma once

#include "host_test.h"
#include "platform/host_services.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <string>

class InstallerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    QzHostUseVirtualClock(TRUE);
  }
  void TearDown() override {
    QzHostUseVirtualClock(FALSE);
    HostTest::TearDown();
  }

  // Writes bytes to a Windows path, creating the folders on the way.
  static void WriteFileAt(const std::string& path, const std::string& bytes) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
      CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr));
    CloseHandle(h);
  }

  static std::string ReadFileAt(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ReadFile(h, bytes.data(), (DWORD)bytes.size(), &read, nullptr);
    CloseHandle(h);
    bytes.resize(read);
    return bytes;
  }

  // Last-write time of the host file behind a Windows path, in seconds.
  void SetWriteTime(const std::string& path, long seconds);
};
