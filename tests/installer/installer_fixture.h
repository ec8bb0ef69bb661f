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

  // Last-write time of the host file behind a Windows path, in seconds.
  void SetWriteTime(const std::string& path, long seconds);
};
