// The INF folder: SetupCopyOEMInfA names each new package oem<N>.inf with its
// companion oem<N>.PNF, and finds a package that is there already.
#include "host_test.h"
#include "platform/setup.h"
#include "setupapi/pnf.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class InfFolderTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    CreateDirectoryA("C:\\Media", nullptr);
    WriteFileAt("C:\\Media\\QZ907R.INF", "[Version]\r\nSignature=\"$Windows NT$\"\r\nVerNo=13.0.0.30\r\n");
    WriteFileAt("C:\\Media\\OTHER.INF", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
  }
  std::string HostBytes(const std::string& relative) const {
    std::ifstream in(root() + relative, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The copy's name as the caller learns it, with the result and the error.
  struct Copy {
    BOOL result;
    DWORD error;
    std::string name;
    DWORD required;
  };
  static Copy CopyInf(const char* source, DWORD style, const char* media = nullptr) {
    char name[MAX_PATH] = {};
    DWORD required = 0xdeadbeef;
    char* component = nullptr;
    SetLastError(0xdeadbeef);
    BOOL result = SetupCopyOEMInfA(source, media, SPOST_PATH, style, name, sizeof(name), &required, &component);
    DWORD error = GetLastError();
    if (component != nullptr) {
      EXPECT_STREQ(component, std::strrchr(name, '\\') + 1);
    }
    return {result, error, name, required};
  }
};

TEST_F(InfFolderTest, NewPackagesTakeTheFirstFreeNumberAndAKnownOneKeepsItsName) {
  Copy first = CopyInf("C:\\Media\\QZ907R.INF", 0);
  EXPECT_TRUE(first.result);
  EXPECT_EQ(first.error, (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(first.name, "C:\\Windows\\INF\\oem0.inf");
  EXPECT_EQ(first.required, (DWORD)first.name.size() + 1);
  EXPECT_EQ(HostBytes("/c/Windows/INF/oem0.inf"), HostBytes("/c/Media/QZ907R.INF"));

  // The companion remembers the INF's own name and the folder it came from.
  std::string pnf = HostBytes("/c/Windows/INF/oem0.PNF");
  ASSERT_EQ(pnf.size(), sizeof(qzhost::PnfRecord));
  qzhost::PnfRecord record;
  std::memcpy(&record, pnf.data(), sizeof(record));
  EXPECT_EQ(std::string(record.magic, 4), "QPNF");
  EXPECT_EQ(record.version, 1u);
  EXPECT_STREQ(record.originalName, "QZ907R.INF");
  EXPECT_STREQ(record.sourceFolder, "C:\\Media");

  EXPECT_EQ(CopyInf("C:\\Media\\OTHER.INF", 0).name, "C:\\Windows\\INF\\oem1.inf");
  // The same package again is the copy that is there.
  Copy again = CopyInf("C:\\Media\\QZ907R.INF", 0);
  EXPECT_TRUE(again.result);
  EXPECT_EQ(again.name, "C:\\Windows\\INF\\oem0.inf");
  EXPECT_EQ(HostBytes("/c/Windows/INF/oem2.inf"), "<missing>");

  // A gap left by a removed package is the next new name.
  ASSERT_TRUE(DeleteFileA("C:\\Windows\\INF\\oem0.inf"));
  WriteFileAt("C:\\Media\\THIRD.INF", "[Version]\r\n");
  EXPECT_EQ(CopyInf("C:\\Media\\THIRD.INF", 0).name, "C:\\Windows\\INF\\oem0.inf");
}

TEST_F(InfFolderTest, CopyStylesAndErrors) {
  ASSERT_TRUE(CopyInf("C:\\Media\\QZ907R.INF", 0).result);
  const struct {
    const char* source;
    DWORD style;
    BOOL result;
    DWORD error;
    const char* name;
  } cases[] = {
      // Refused over a package that is there, whose name the caller still learns.
      {"C:\\Media\\QZ907R.INF", SP_COPY_NOOVERWRITE, FALSE, ERROR_FILE_EXISTS, "C:\\Windows\\INF\\oem0.inf"},
      {"C:\\Media\\QZ907R.INF", SP_COPY_REPLACEONLY, TRUE, ERROR_SUCCESS, "C:\\Windows\\INF\\oem0.inf"},
      // Only a package that is there can be replaced.
      {"C:\\Media\\OTHER.INF", SP_COPY_REPLACEONLY, FALSE, ERROR_FILE_NOT_FOUND, ""},
      {"C:\\Media\\MISSING.INF", 0, FALSE, ERROR_FILE_NOT_FOUND, ""},
      {"", 0, FALSE, ERROR_INVALID_PARAMETER, ""},
  };
  for (const auto& c : cases) {
    Copy copy = CopyInf(c.source, c.style);
    EXPECT_EQ(copy.result, c.result) << c.source << " " << c.style;
    EXPECT_EQ(copy.error, c.error) << c.source << " " << c.style;
    EXPECT_EQ(copy.name, c.name) << c.source << " " << c.style;
  }
  EXPECT_EQ(HostBytes("/c/Windows/INF/oem1.inf"), "<missing>");

  // A short name buffer: the size needed.
  char small[8] = {};
  DWORD required = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(
      SetupCopyOEMInfA("C:\\Media\\OTHER.INF", nullptr, SPOST_PATH, 0, small, sizeof(small), &required, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(required, (DWORD)sizeof("C:\\Windows\\INF\\oem1.inf"));
}

}  // namespace
