// The resource compiler's refusals: a script it cannot compile fails the
// build with the place of the problem instead of producing a partial table.
#include "host_test.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Runs the resource compiler as a separate process on short scripts and checks its exit status,
// its messages and the table it generates. Compile writes the script into the test's root
// directory, starts the tool and packs status and error text into an Outcome. One test feeds it
// scripts it must refuse, the other reads back the t.cpp of a successful run. File names are
// fixed, so each run in a test overwrites the last one's script and messages.
struct Outcome {
  int status;
  std::string messages;
};

// The script stream is a temporary, closed at the end of its statement, so the text is on disk
// before the tool starts. The status is the raw value of std::system: compare it with zero only,
// it is not the plain exit code.
Outcome Compile(const std::string& dir, const std::string& script) {
  std::ofstream(dir + "/t.rc") << script;
  std::string cmd = std::string(QZ_QZRC_PATH) + " " + dir + "/t.rc -o " + dir + "/t.cpp 2>" + dir + "/err.txt";
  int status = std::system(cmd.c_str());
  std::ifstream in(dir + "/err.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return {status, ss.str()};
}

class Qzrc : public HostTest {};

TEST_F(Qzrc, ReportsWhatItCannotCompile) {
  struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"1 MENU\nBEGIN\nEND\n", "t.rc:1: resource type MENU is not supported yet"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\nSLIDER 1, 0, 0, 1, 1\nEND\n", "t.rc:3: unknown control statement"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\nEDITTEXT 1, 0, 0, 1\nEND\n", "t.rc:4: expected ,"},
      {"1 BITMAP \"t.rc\"\n", "not a BMP file"},
      {"#include \"missing.h\"\n", "t.rc:1: cannot find include file missing.h"},
      {"\n1 260 \"absent.bin\"\n", "t.rc:2: cannot find resource file absent.bin"},
      {"STRINGTABLE\nBEGIN\n1 \"a\"\n1 \"b\"\nEND\n", "t.rc:4: duplicate string id 1"},
      {"#if 1\n1 RCDATA \"x\"\n", "#if without #endif"},
      {"#pragma code_page(932)\n", "unsupported code page 932"},
  };
  for (const auto& c : cases) {
    Outcome o = Compile(root(), c.script);
    EXPECT_NE(o.status, 0) << c.script;
    EXPECT_NE(o.messages.find(c.message), std::string::npos) << o.messages;
  }
}

TEST_F(Qzrc, ConditionalsAndDefinesSelectWhatIsCompiled) {
  Outcome o = Compile(root(),
                      "#define BASE 0x10\n"
                      "#if defined(BASE) && BASE > 8\n"
                      "BASE + 1 RCDATA BEGIN 1 END\n"
                      "#else\n"
                      "1 DIALOGEX 0,0,1,1 BEGIN END\n"
                      "#endif\n");
  ASSERT_EQ(o.status, 0) << o.messages;
  std::ifstream in(root() + "/t.cpp");
  std::stringstream ss;
  ss << in.rdbuf();
  // BASE is 0x10, or 16, so BASE > 8 takes the first branch and BASE + 1 becomes id 17. RCDATA is
  // type 10, and the lone number 1 is stored as a 16-bit word, hence 2 bytes.
  EXPECT_NE(ss.str().find("{nullptr, 10, nullptr, 17, 0x409, kData0, 2u}"), std::string::npos) << ss.str();
}

}  // namespace
