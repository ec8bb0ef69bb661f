// Whole jobs through the real driver, compared as decoded streams with the
// golden files in tests/golden. QZ_UPDATE_GOLDEN=1 rewrites the golden files
// (review the diff before committing it).
#include "cli.h"
#include "host_test.h"

#include "platform/host_spooler.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GoldenJob : public HostTest {
 protected:
  // Runs the job and compares its dump with the golden file.
  void Check(const std::string& job, const std::string& golden) {
    std::ostringstream out, err;
    int code = qzjob::QzjobMain({job, "--dump", "--root", root(), "--driver", QZ_TEST_DRIVER}, out, err);
    ASSERT_EQ(code, 0) << err.str();
    std::string path = std::string(QZ_GOLDEN_DIR) + "/" + golden;
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << out.str();
      return;
    }
    std::string expected = ReadText(path);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << path << " (QZ_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(out.str(), expected) << "decoded stream of " << job << " differs from " << path;
  }
};

TEST_F(GoldenJob, ExampleLabel) { Check(std::string(QZ_EXAMPLES_DIR) + "/label.job", "label.txt"); }

TEST_F(GoldenJob, ExampleTwoPages) { Check(std::string(QZ_EXAMPLES_DIR) + "/two_pages.job", "two_pages.txt"); }

TEST_F(GoldenJob, ExampleLandscape) { Check(std::string(QZ_EXAMPLES_DIR) + "/landscape.job", "landscape.txt"); }

TEST_F(GoldenJob, TwoDocumentsWithCutsCopiesAndPassThrough) {
  Check(std::string(QZ_GOLDEN_DIR) + "/cut_every_two.job", "cut_every_two.txt");
}

}  // namespace
