// The trace channel: OutputDebugStringW reaches standard error only while
// QZHOST_TRACE is set, the A form converts and forwards, and the registry and
// spooler exports trace their calls through it without touching the last
// error.
#include "host_test.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spool.h"

#include <cstdlib>
#include <string>

namespace {

class TraceTest : public HostTest {
 protected:
  void TearDown() override {
    unsetenv("QZHOST_TRACE");
    HostTest::TearDown();
  }

  // What f writes to standard error, with QZHOST_TRACE set or not.
  template <typename F>
  static std::string Stderr(bool traced, F f) {
    if (traced) {
      setenv("QZHOST_TRACE", "1", 1);
    } else {
      unsetenv("QZHOST_TRACE");
    }
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(TraceTest, DebugOutputGoesToStandardErrorOnlyWhenTraced) {
  const auto write = [] {
    OutputDebugStringW(u"wide \u00e9\n");
    OutputDebugStringA("ansi\n");
    OutputDebugStringW(nullptr);
    OutputDebugStringA(nullptr);
  };
  EXPECT_EQ(Stderr(false, write), "");
  EXPECT_EQ(Stderr(true, write), "wide \u00e9\nansi\n");
  // An empty value counts as not set.
  setenv("QZHOST_TRACE", "", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TraceTest, RegistryAndSpoolerExportsTraceTheirCalls) {
  HKEY key = nullptr;
  const std::string registry = Stderr(true, [&] {
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Trace", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD value = 7;
    ASSERT_EQ(RegSetValueExW(key, u"Seven", 0, REG_DWORD, (const BYTE*)&value, sizeof value), ERROR_SUCCESS);
    RegCloseKey(key);
  });
  EXPECT_NE(registry.find("qzhost: RegCreateKeyExW "), std::string::npos) << registry;
  EXPECT_NE(registry.find(" \"SOFTWARE\\Trace\"\n"), std::string::npos) << registry;
  EXPECT_NE(registry.find("qzhost: RegSetValueExW "), std::string::npos) << registry;
  EXPECT_NE(registry.find(" \"Seven\" type 4, 4 bytes\n"), std::string::npos) << registry;
  EXPECT_NE(registry.find("qzhost: RegCloseKey "), std::string::npos) << registry;

  // A failing call is traced, and its error stays what the call set.
  HANDLE printer = nullptr;
  const std::string spooler = Stderr(true, [&] {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(OpenPrinterW((LPWSTR)u"No such printer", &printer, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);
  });
  // The spooler's own registry reads follow as calls of their own.
  EXPECT_EQ(spooler.rfind("qzhost: OpenPrinterW \"No such printer\"\n", 0), 0u) << spooler;

  EXPECT_EQ(Stderr(false, [&] { EXPECT_FALSE(OpenPrinterW((LPWSTR)u"No such printer", &printer, nullptr)); }), "");
}

}  // namespace
