// The packages of the INF folder: what SetupAPI tells about an INF, the
// system's removal of a package, and the package tool "pnputil" the shell
// starts from the system directory.
#include "host_test.h"
#include "platform/commdlg.h"
#include "platform/host_user.h"
#include "platform/kernel.h"
#include "platform/setup.h"
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr char kInf[] =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=USB\r\nCatalogFile=qz907r.cat\r\n[Strings]\r\nKOVA=\"KOVA\"\r\n";

class InfPackagesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    HostTest::TearDown();
  }
  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // The package copied into the INF folder: its oem name with path.
  static std::string Copy(const char* source, const std::string& bytes) {
    WriteFileAt(source, bytes);
    char name[MAX_PATH] = {};
    EXPECT_TRUE(SetupCopyOEMInfA(source, nullptr, SPOST_PATH, 0, name, sizeof(name), nullptr, nullptr));
    return name;
  }
  // The original names SetupAPI reports, or "<error N>".
  static std::string Original(const char* inf, std::string* catalog = nullptr) {
    DWORD size = 0xdeadbeef;
    SetLastError(0xdeadbeef);
    if (!SetupGetInfInformationA(inf, INFINFO_DEFAULT_SEARCH, nullptr, 0, &size)) {
      return "<error " + std::to_string(GetLastError()) + ">";
    }
    std::vector<BYTE> buffer(size);
    auto* info = reinterpret_cast<PSP_INF_INFORMATION>(buffer.data());
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetupGetInfInformationA(inf, INFINFO_DEFAULT_SEARCH, info, size - 1, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(SetupGetInfInformationA(inf, INFINFO_DEFAULT_SEARCH, info, size, nullptr));
    EXPECT_EQ(info->InfStyle, (DWORD)INF_STYLE_WIN4);
    EXPECT_EQ(info->InfCount, 1u);
    SP_ORIGINAL_FILE_INFO_A original{};
    original.cbSize = sizeof(original) - 1;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetupQueryInfOriginalFileInformationA(info, 0, nullptr, &original));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);
    original.cbSize = sizeof(original);
    EXPECT_FALSE(SetupQueryInfOriginalFileInformationA(info, 1, nullptr, &original));  // one INF only
    EXPECT_TRUE(SetupQueryInfOriginalFileInformationA(info, 0, nullptr, &original));
    if (catalog != nullptr) *catalog = original.OriginalCatalogName;
    return original.OriginalInfName;
  }
};

TEST_F(InfPackagesTest, ACopyInTheInfFolderKeepsItsOriginalName) {
  std::string copy = Copy("C:\\Media\\QZ907R.INF", kInf);
  ASSERT_EQ(copy, "C:\\Windows\\INF\\oem0.inf");
  std::string catalog;
  EXPECT_EQ(Original(copy.c_str(), &catalog), "QZ907R.INF");
  EXPECT_EQ(catalog, "qz907r.cat");
  EXPECT_EQ(Original("oem0.inf"), "QZ907R.INF");  // a bare name is looked for in the INF folder
  // Any other INF is known by its own name, a copy of it outside the INF
  // folder too.
  EXPECT_EQ(Original("C:\\Media\\QZ907R.INF"), "QZ907R.INF");
  ASSERT_TRUE(CopyFileA(copy.c_str(), "C:\\Media\\oem0.inf", FALSE));
  ASSERT_TRUE(CopyFileA("C:\\Windows\\INF\\oem0.PNF", "C:\\Media\\oem0.PNF", FALSE));
  EXPECT_EQ(Original("C:\\Media\\oem0.inf"), "oem0.inf");

  WriteFileAt("C:\\Media\\OLD.INF", "[Strings]\r\nKOVA=\"KOVA\"\r\n");
  EXPECT_EQ(Original("C:\\Media\\OLD.INF"), "<error " + std::to_string(ERROR_WRONG_INF_STYLE) + ">");
  EXPECT_EQ(Original("C:\\Media\\MISSING.INF"), "<error " + std::to_string(ERROR_FILE_NOT_FOUND) + ">");
}

TEST_F(InfPackagesTest, TheSystemRemovesAPackageByItsNameInTheInfFolder) {
  std::string copy = Copy("C:\\Media\\QZ907R.INF", kInf);
  const struct {
    const char* name;
    BOOL result;
    DWORD error;
  } cases[] = {
      {"C:\\Windows\\INF\\oem0.inf", FALSE, ERROR_INVALID_PARAMETER},  // a path is refused
      {"", FALSE, ERROR_INVALID_PARAMETER},
      {"oem0.inf", TRUE, ERROR_SUCCESS},
      {"oem0.inf", FALSE, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SetupUninstallOEMInfA(c.name, SUOI_FORCEDELETE, nullptr), c.result) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(Exists(copy), c.result == FALSE && c.error != ERROR_FILE_NOT_FOUND) << c.name;
  }
  EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem0.PNF"));
}

// Entering a root puts the tool back when its file was damaged, and leaves
// an intact one as it is: a process of the root may be starting it.
TEST_F(InfPackagesTest, EnteringARootRestoresPnputilAndLeavesAnIntactOneAlone) {
  const char* tool = "C:\\Windows\\System32\\pnputil.exe";
  std::string intact = ReadFileAt(tool);
  ASSERT_NE(intact, "<missing>");
  std::string hostPath = root() + "/c/Windows/System32/pnputil.exe";
  for (const std::string& damage :
       {std::string(), std::string("MZ"), intact + "x", intact.substr(0, intact.size() - 1)}) {
    WriteFileAt(tool, damage);
    QzHostSetRoot(root().c_str());
    EXPECT_EQ(ReadFileAt(tool), intact) << damage.size() << " bytes";
  }
  struct stat before;
  ASSERT_EQ(stat(hostPath.c_str(), &before), 0);
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), old, 0), 0);
  QzHostSetRoot(root().c_str());
  struct stat after;
  ASSERT_EQ(stat(hostPath.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
}

TEST_F(InfPackagesTest, PnputilRemovesThePackageItIsToldToForce) {
  const char16_t* tool = u"C:\\Windows\\System32\\pnputil.exe";
  ASSERT_NE(GetFileAttributesW(tool), INVALID_FILE_ATTRIBUTES);  // every root has it
  std::string copy = Copy("C:\\Media\\QZ907R.INF", kInf);
  const struct {
    const char* file;
    const char* parameters;
    INT_PTR result;
    bool removed;
  } cases[] = {
      {"pnputil", "-d oem0.inf", 42, false},  // without -f: a usage error, nothing changes
      {"pnputil", "-f -d C:\\Windows\\INF\\oem0.inf", 42, false},
      {"pnputil", "-f -d QZ907R.INF", 42, false},
      {"C:\\Windows\\pnputil.exe", "-f -d oem0.inf", SE_ERR_FNF, false},
      {"notthere", "-f -d oem0.inf", SE_ERR_FNF, false},
      {"C:\\Windows\\System32\\pnputil.exe", "-f -d oem0.inf", 42, true},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    INT_PTR result = (INT_PTR)ShellExecuteA(nullptr, nullptr, c.file, c.parameters, nullptr, SW_HIDE);
    EXPECT_EQ(result, c.result) << c.file << " " << c.parameters;
    if (result <= 32) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(Exists(copy), !c.removed) << c.file << " " << c.parameters;
    EXPECT_EQ(Exists("C:\\Windows\\INF\\oem0.PNF"), !c.removed) << c.file << " " << c.parameters;
  }
  // The shell records what it was asked to start, by the name it was given.
  EXPECT_EQ(qzhost::UiEvents().back().text, tool);
  EXPECT_EQ(qzhost::UiEvents().back().type, (DWORD)SW_HIDE);

  // A scripted answer is what the shell reports: nothing starts.
  copy = Copy("C:\\Media\\QZ907R.INF", kInf);
  qzhost::UiPushShellAnswer(0);
  EXPECT_EQ((INT_PTR)ShellExecuteA(nullptr, "open", "pnputil", "-f -d oem0.inf", nullptr, SW_HIDE), 0);
  EXPECT_TRUE(Exists(copy));
  // Addresses still go to the program registered for them.
  EXPECT_EQ((INT_PTR)ShellExecuteA(nullptr, "open", "https://example.invalid/", nullptr, nullptr, SW_SHOW), 42);
}

}  // namespace
