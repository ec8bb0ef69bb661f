// Test fixture: every test gets a fresh host root of its own.
#pragma once

#include "platform/host.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qzhost-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    root_ = dir;
    QzHostSetRoot(root_.c_str());
  }
  void TearDown() override {
    std::error_code ec;
    if (std::getenv("QZ_KEEP_ROOTS") == nullptr) std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// UTF-8 literal to UTF-16 text, for building wide arguments in tests; the
// host's own decoder.
inline std::u16string U16(const std::string& utf8) {
  if (utf8.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
  std::u16string out((size_t)(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), n);
  return out;
}
