// Whole jobs through the real driver, compared as decoded streams with the
// golden files in tests/golden, and for drawn pages also as the page images
// beside them (the PNGs are there for people to look at; comparing them keeps
// them true to their streams). QZ_UPDATE_GOLDEN=1 rewrites the golden files
// (review the stream diff and look at the images before committing them).
#include "cli.h"
#include "host_test.h"

#include "platform/host_spooler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GoldenJob : public HostTest {
 protected:
  // Runs the job and compares its dump with the golden file, and its pages,
  // in order, with the golden page images named.
  void Check(const std::string& job, const std::string& golden, const std::vector<std::string>& pages = {},
             const std::vector<std::string>& options = {}) {
    std::ostringstream out, err;
    std::string pagesDir = root() + "/pages";
    std::vector<std::string> args = {job, "--dump", "--pages", pagesDir, "--root", root(), "--driver", QZ_TEST_DRIVER};
    args.insert(args.end(), options.begin(), options.end());
    int code = qzjob::QzjobMain(args, out, err);
    ASSERT_EQ(code, 0) << err.str();
    bool update = std::getenv("QZ_UPDATE_GOLDEN") != nullptr;
    std::vector<std::pair<std::string, std::string>> files = {{golden, out.str()}};
    for (size_t i = 0; i < pages.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/page-%03zu.png", i + 1);
      std::string image = ReadText(pagesDir + name);
      ASSERT_FALSE(image.empty()) << "the job has no page " << i + 1;
      files.push_back({pages[i], image});
    }
    for (const auto& [name, actual] : files) {
      std::string path = std::string(QZ_GOLDEN_DIR) + "/" + name;
      if (update) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
        continue;
      }
      std::string expected = ReadText(path);
      ASSERT_FALSE(expected.empty()) << "missing golden file " << path << " (QZ_UPDATE_GOLDEN=1 writes it)";
      // Page images differ exactly when the streams do; a diff of bytes says nothing more.
      if (name != golden) {
        EXPECT_TRUE(actual == expected) << "page image of " << job << " differs from " << path;
      } else {
        EXPECT_EQ(actual, expected) << "decoded stream of " << job << " differs from " << path;
      }
    }
  }
};

TEST_F(GoldenJob, ExampleLabel) { Check(std::string(QZ_EXAMPLES_DIR) + "/label.job", "label.txt"); }

TEST_F(GoldenJob, ExampleTwoPages) { Check(std::string(QZ_EXAMPLES_DIR) + "/two_pages.job", "two_pages.txt"); }

TEST_F(GoldenJob, ExampleLandscape) { Check(std::string(QZ_EXAMPLES_DIR) + "/landscape.job", "landscape.txt"); }

TEST_F(GoldenJob, ExampleDrawing) {
  Check(std::string(QZ_EXAMPLES_DIR) + "/drawing.job", "drawing.txt", {"drawing.png"});
}

TEST_F(GoldenJob, PhotoThroughEachImageRoad) {
  Check(std::string(QZ_GOLDEN_DIR) + "/photo.job", "photo.txt", {"photo.png"});
}

TEST_F(GoldenJob, LabelInThePrintersFontsWithFillsAndABitmap) {
  Check(std::string(QZ_GOLDEN_DIR) + "/text_label.job", "text_label.txt", {"text_label.png"});
}

// Stored settings reach the job through the printer's DEVMODE and its
// "Private DevMode"; the capabilities list the stored papers.
TEST_F(GoldenJob, StoredSettingsAndTheJobsDevMode) {
  Check(std::string(QZ_GOLDEN_DIR) + "/stored_settings.job", "stored_settings.txt", {}, {"--caps"});
}

TEST_F(GoldenJob, TwoDocumentsWithCutsCopiesAndPassThrough) {
  Check(std::string(QZ_GOLDEN_DIR) + "/cut_every_two.job", "cut_every_two.txt");
}

TEST_F(GoldenJob, ShippingLabelWithBarcodeAndQrCode) {
  Check(std::string(QZ_EXAMPLES_DIR) + "/shipping-label.job", "shipping-label.txt", {"shipping-label.png"});
}

}  // namespace
