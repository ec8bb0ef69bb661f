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

  // The bytes of the file at a Windows path, or "<missing>".
  static std::string ReadFileAt(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(h, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    CloseHandle(h);
    return bytes;
  }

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
