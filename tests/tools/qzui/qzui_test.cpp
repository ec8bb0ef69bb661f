// qzui as a user runs it: scripts played on the sheets of the built
// QZ907R1 (and of a stand-in driver whose page has every kind of control),
// their print-outs against golden files, script errors by line, and a qzjob
// job on the same root printing with what the sheet stored.
//
// The golden print-outs are tests/golden/ui/NAME.txt beside NAME.ui. After a
// change that alters what the sheets show (a page gets its controls), rewrite
// them with
//     QZ_UPDATE_GOLDEN=1 ctest --test-dir build -R Qzui
// and look at the diff before committing it.
#include "qzjob/cli.h"
#include "qzui/cli.h"
#include "host_test.h"
#include "png_reader.h"

#include "platform/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Runs the test in a folder (shot files are written where qzui runs) and
// goes back after.
struct WorkIn {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit WorkIn(const std::string& dir) { std::filesystem::current_path(dir); }
  ~WorkIn() { std::filesystem::current_path(previous); }
};

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class QzuiTest : public HostTest {
 protected:
  Outcome Qzui(std::vector<std::string> args) {
    Outcome r;
    std::ostringstream out, err;
    r.code = qzui::QzuiMain(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // Runs tests/golden/ui/NAME.ui on this test's root and compares stdout,
  // the exit code and stderr (with the golden folder left out) with NAME.txt.
  void Golden(const std::string& name, std::vector<std::string> extra = {}, int code = 0) {
    std::string dir = QZ_UI_GOLDEN_DIR;
    std::vector<std::string> args = {dir + "/" + name + ".ui", "--root", root()};
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome r = Qzui(args);
    EXPECT_EQ(r.code, code) << r.err;
    std::string seen = r.out + "exit " + std::to_string(r.code) + "\n" + Replace(r.err, dir + "/", "");
    std::string golden = dir + "/" + name + ".txt";
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr) {
      WriteFile(golden, seen);
      return;
    }
    EXPECT_EQ(seen, ReadFile(golden)) << "QZ_UPDATE_GOLDEN=1 rewrites " << golden;
  }

  std::string Script(const std::string& text) {
    std::string path = root() + "/script.ui";
    WriteFile(path, text);
    return path;
  }
};

// The sheets of the package's own user-interface driver: what is stable while
// the pages get their controls.
TEST_F(QzuiTest, PackageSheetsAgainstGoldenPrintOuts) {
  struct Case {
    const char* script;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      // OK on printing preferences: the DEVMODE handed in comes back and
      // becomes the printer's default; "Private DevMode" keeps what was stored.
      {"preferences_ok", {}},
      // Cancel hands nothing back and stores nothing.
      {"preferences_cancel", {}},
      // Each sheet opened in turn, its pages as they are left.
      {"all_sheets", {"--dump"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Golden(c.script, c.args);
  }
}

// Every kind of statement on the stand-in's page: typing, picking, checking,
// a message box answered, a file dialog answered, a modal dialog that refuses
// OK with a message box before it closes, a picture, OK.
TEST_F(QzuiTest, StatementsReachEveryControlAndTheDialogsTheyOpen) {
  WorkIn work(root());
  Golden("stand_in", {"--ui-driver", QZ_STAND_IN_SHEET, "--dump"});
  // The picture of the owner-drawn control: the left half black, as drawn.
  PngRead png = ReadPng(ReadFile(root() + "/picture.png"));
  ASSERT_TRUE(png.error.empty()) << png.error;
  ASSERT_EQ(png.colorType, 2);
  ASSERT_GT(png.width, 4u);
  auto pixel = [&](uint32_t x, uint32_t y) { return png.rows[(size_t)y * png.width * 3 + x * 3]; };
  EXPECT_EQ(pixel(1, 1), 0);
  EXPECT_EQ(pixel(png.width - 2, 1), 255);
}

TEST_F(QzuiTest, ScriptErrorsNameTheirLineAndExitWith2) {
  struct Case {
    const char* what;
    std::string script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown statement", "open preferences\npress 1\n", ":2: unknown statement press"},
      {"an action before the sheet", "click 1\nopen preferences\n", ":1: click before a sheet is open"},
      {"no sheet", "printer \"KOVA QZ907R\"\n", ": the script opens no sheet"},
      {"a bad field", "devmode dmNothing=1\nopen document\n", ":1: no field dmNothing"},
      {"a string is not closed", "open document\ntype 1001 \"abc\n", ":2: a string is not closed"},
      {"a control that is not there", "open preferences\n\npage 1\nclick 4711\nok\n", ":4: there is no control 4711"},
      {"a page that is not there", "open printer\npage 3\n", ":2: the sheet has 1 pages"},
      {"an answer nothing asks for", "open preferences\npage 1\nanswer yes\nok\n",
       ":3: no message box came up to answer"},
      {"a statement after the sheet closed", "open preferences\nok\npage 1\n",
       ":3: page 1: no sheet or dialog is open"},
      {"Apply on a sheet without it", "open preferences\napply\n", ":2: the sheet's Apply button is hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = Script(c.script);
    Outcome r = Qzui({path, "--root", root()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("qzui: " + path + c.message, 0), 0u) << r.err;
  }
  // A disabled control refuses, and the open sheet is cancelled: nothing stored.
  std::string path = Script("open document\nclick 1009\nok\n");
  Outcome r = Qzui({path, "--root", root(), "--ui-driver", QZ_STAND_IN_SHEET});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "qzui: " + path + ":2: control 1009 is disabled\n");
  EXPECT_EQ(r.out.find("closed"), std::string::npos) << r.out;
}

// A job printed by qzjob on the root after printing preferences were OKed
// with three copies prints three; after Cancel one.
TEST_F(QzuiTest, AJobOnTheSameRootPrintsWithWhatTheSheetStored) {
  auto job = [&]() {
    std::ostringstream out, err;
    EXPECT_EQ(qzjob::QzjobMain({std::string(QZ_EXAMPLES_DIR) + "/label.job", "--root", root(), "--dump"}, out, err), 0)
        << err.str();
    std::string text = out.str();
    size_t at = text.find("Q     quantity");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  Outcome cancelled = Qzui({Script("devmode dmCopies=3\nopen preferences\ncancel\n"), "--root", root()});
  ASSERT_EQ(cancelled.code, 0) << cancelled.err;
  std::string before = job();
  EXPECT_EQ(before, "Q     quantity copies=1");
  Outcome ok = Qzui({Script("devmode dmCopies=3\nopen preferences\nok\n"), "--root", root()});
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(ok.out.find("printer devmode changed:\n  dmCopies 1 -> 3\n"), std::string::npos) << ok.out;
  EXPECT_EQ(job(), "Q     quantity copies=3");
}

// The examples of the README play as they stand.
TEST_F(QzuiTest, TheExamplesPlay) {
  WorkIn work(root());
  for (const char* example : {"preferences.ui", "document.ui", "test-print.ui", "copy-settings.ui"}) {
    SCOPED_TRACE(example);
    Outcome r = Qzui({std::string(QZ_EXAMPLES_DIR) + "/" + example, "--root", root()});
    EXPECT_EQ(r.code, 0) << r.err;
  }
  EXPECT_TRUE(std::filesystem::exists(root() + "/document-paper.png"));
  // --shot: each page as it is left, numbered in order.
  Outcome r = Qzui({std::string(QZ_EXAMPLES_DIR) + "/preferences.ui", "--root", root(), "--shot", root() + "/shots"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("shot " + root() + "/shots/shot-003.png "), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(root() + "/shots/shot-004.png"));
  EXPECT_TRUE(ReadPng(ReadFile(root() + "/shots/shot-001.png")).error.empty());
}

// The README's pairs: a script registers something through printing
// preferences, and the job printed on the same root carries it.
TEST_F(QzuiTest, WhatAScriptRegistersTheNextJobPrintsWith) {
  struct Pair {
    const char* script;
    const char* job;
    std::vector<std::string> lines;
  };
  const Pair pairs[] = {
      {"parcel-label.ui", "shipping-label.job", {"A1    label size length=1801 width=1201"}},
      {"font-pair.ui",
       "font-pair.job",
       {"L     enlargement across=3 height=3", "X24   text X24 smoothing=1 text=\"SHIP TO\"",
        "B     barcode type=3 expand=3 dots=80 data=\"490123456789\""}},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.script);
    std::string machine = root() + "/" + pair.script;
    Outcome r = Qzui({std::string(QZ_EXAMPLES_DIR) + "/" + pair.script, "--root", machine});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(qzjob::QzjobMain({std::string(QZ_EXAMPLES_DIR) + "/" + pair.job, "--root", machine, "--dump"}, out, err),
              0)
        << err.str();
    for (const std::string& line : pair.lines) EXPECT_NE(out.str().find(line), std::string::npos) << line;
  }
}

}  // namespace
