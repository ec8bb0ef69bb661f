// The splitters of the driver INI's values, as tables of values and fields.
#include "installer/plan/splitters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Fields {
  std::string a, b, c, d;
};

TEST(Splitters, DriverNameEntry) {
  const struct {
    const char* value;
    Fields want;
  } cases[] = {
      {"KOVA QZ907R,QZ907R", {"KOVA QZ907R", "QZ907R"}},
      {"KOVA QZ907R, QZ 907R ", {"KOVA QZ907R", "QZ907R"}},       // blanks of the section go
      {"\"KOVA QZ907R\",QZ907R", {"\"KOVA QZ907R\"", "QZ907R"}},  // quotes of the list text stay
      {"A,B,C", {"A", "BC"}},                                     // later commas are dropped
      {"NoComma", {"NoComma", ""}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) {
    CString text, section;
    SplitDriverNameEntry(c.value, text, section);
    EXPECT_EQ(std::string(text), c.want.a) << c.value;
    EXPECT_EQ(std::string(section), c.want.b) << c.value;
  }
}

TEST(Splitters, MonitorPortMonitorAndWdmEntries) {
  CString name, dll;
  SplitMonitorEntry("\"KOVA QZ907R Language Monitor\", QZLMNT.DLL", name, dll);
  EXPECT_EQ(std::string(name), "KOVA QZ907R Language Monitor");
  EXPECT_EQ(std::string(dll), "QZLMNT.DLL");

  const struct {
    const char* value;
    Fields want;
  } ports[] = {
      {"QZPMLAN,QZPMLAN.DLL,LAN", {"QZPMLAN", "QZPMLAN.DLL", "LAN"}},
      {"\"Port Mon\", QZ PM.DLL , L A N", {"Port Mon", "QZPM.DLL", "LAN"}},
      {"M,D,K,fourth,fifth", {"M", "D", "K"}},  // fields after the third are dropped
      {"OnlyName", {"OnlyName", "", ""}},
  };
  for (const auto& c : ports) {
    CString n, d, k;
    SplitPortMonitorEntry(c.value, n, d, k);
    EXPECT_EQ(std::string(n) + "|" + std::string(d) + "|" + std::string(k), c.want.a + "|" + c.want.b + "|" + c.want.c)
        << c.value;
  }

  CString sys, inf, folder, kind;
  SplitWdmEntry("\"QZ USB.SYS\", QZ USB.INF, QZ907R\\Driver WDM, USB, extra", sys, inf, folder, kind);
  EXPECT_EQ(std::string(sys), "QZ USB.SYS");
  EXPECT_EQ(std::string(inf), "QZUSB.INF");
  EXPECT_EQ(std::string(folder), "QZ907R\\DriverWDM");
  EXPECT_EQ(std::string(kind), "USB");
}

TEST(Splitters, FileListsKeepEveryCharacterAndStopNowhere) {
  CString names[4];
  SplitFileList("A.DLL, B.DLL,,\"C.DLL\",E,F", names, 4);
  EXPECT_EQ(std::string(names[0]), "A.DLL");
  EXPECT_EQ(std::string(names[1]), " B.DLL");  // the blank after a comma stays
  EXPECT_EQ(std::string(names[2]), "");        // two commas: an empty name, where consumers stop
  EXPECT_EQ(std::string(names[3]), "\"C.DLL\"");
}

TEST(Splitters, DoubleByteTrailBytesAreNeverCommasOrBlanks) {
  // "ポ" is 0x83 0x7C and "ャ" 0x83 0x83; a trail byte of 0x2C or 0x20 cannot
  // occur in code page 932, but 0x5C and 0x7C can: the walk keeps them whole.
  const char value[] = "\x83\x7C\x95\x5C,\x95\x5C X";
  CString text, section;
  SplitDriverNameEntry(value, text, section);
  EXPECT_EQ(std::string(text), "\x83\x7C\x95\x5C");
  EXPECT_EQ(std::string(section), "\x95\x5CX");
}

TEST(Splitters, NameBeforeDot) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {{"QZPMLAN.DLL", "QZPMLAN"}, {"QZPMLAN", "QZPMLAN"}, {"A.B.C", "A"}, {".DLL", ""}};
  for (const auto& c : cases) {
    CString out;
    GetNameBeforeDot(c.name, out);
    EXPECT_EQ(std::string(out), c.want) << c.name;
  }
}

}  // namespace
