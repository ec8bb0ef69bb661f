// The job and page command blocks and the image placement.
#include "graphics/output/append.h"
#include "graphics/output/blocks.h"
#include "graphics/output/packets.h"
#include "output_fixture.h"
#include "platform/wide.h"

#include <cstdio>
#include <functional>

namespace {

using Edit = std::function<void(DriverSettings&)>;

// Returns a reference into the settings, so an edit made through it reaches the settings that the
// pdev is built from.
PaperEntry& Paper(DriverSettings& s) { return s.Printer.Papers[0]; }

// The commands of each packet, as "ESC" lines without the prefix, one string per packet.
std::vector<std::string> PacketCommands(const std::string& stream) {
  // Groups the described lines by packet, so a comparison shows both the order of the commands and
  // how they are framed. A type 3 packet with A and Q1 gives "3: A Q1". Lines ahead of the first
  // packet line are dropped, so a stream without a packet line yields an empty list.
  std::vector<std::string> packets;
  for (const std::string& line : DescribeStream(stream)) {
    if (line.rfind("packet ", 0) == 0) {
      // Only the type character behind "packet " is kept; whatever else that line says is not
      // compared.
      packets.push_back(line.substr(7, 1) + ":");
    } else if (!packets.empty()) {
      // A line that is no ESC command is kept whole, so unexpected content still shows up as a
      // difference.
      packets.back() += " " + (line.rfind("ESC ", 0) == 0 ? line.substr(4) : line);
    }
  }
  return packets;
}

// The job start commands for unedited settings. In A121731248 the length 2173 and the width 1248
// follow A1, four digits each. The default paper is 1333 dots wide, so the width sent is a limit
// and not the paper's own.
const std::vector<std::string> kDefaultJobStart = {"A",      "AS1",        "CS4", "#E4B4B", "A3V+000H+000V+000H+000",
                                                   "PO3+00", "A121731248", "Z"};

std::string Commands(const std::vector<std::string>& commands) {
  std::string out;
  for (const std::string& c : commands) out += esc(c);
  return out;
}

}  // namespace

// Runs a one-page job in the order job start, page start, page end, job end. Page start and page
// end share one packet of type 3, while the job start and the job end travel as types 0 and 4.
TEST_F(OutputTest, DefaultJobAndPageBlocks) {
  StartJob();
  MakePdev();
  pdev_->CutCounter = 1;
  EXPECT_TRUE(SendJobStart(pdev_));
  EXPECT_TRUE(SendPageStart(pdev_));
  EXPECT_TRUE(SendPageEnd(pdev_));
  EXPECT_TRUE(SendJobEnd(pdev_));
  const std::string expected = packet('0', Commands(kDefaultJobStart)) +
                               packet('3', Commands({"A", "WKShipping label", "KC1", "Q1", "~0000", "Z"})) +
                               packet('4', Commands({"A", "RE0", "Z"}));
  // The described form gives a readable mismatch; the byte comparison below it is the stricter
  // check.
  EXPECT_EQ(JoinLines(DescribeStream(SpoolBytes())), JoinLines(DescribeStream(expected)));
  EXPECT_EQ(SpoolBytes(), expected);
  // When the test sets no PRO value, the setting ends up as 2, the value that sends no ID command.
  EXPECT_EQ(pdev_->Settings.DevMode.PRO, 2);
}

// Values 0 and 1 add the ID command and 2 leaves it out. The setting is an int16_t, so 0x10002
// keeps only its low 16 bits and acts as 2.
TEST_F(OutputTest, StatusProtocolFromTheRegistry) {
  struct Case {
    DWORD value;
    bool sendsId;
    int16_t stored;
  } cases[] = {{1, true, 1}, {0, true, 0}, {2, false, 2}, {0x10002, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Restart();
    // The value goes in after Restart, which sets the printer up anew, and before the job start
    // whose commands depend on it.
    SetStatusProtocol(c.value);
    StartJob();
    MakePdev();
    SendJobStart(pdev_);
    std::vector<std::string> commands = kDefaultJobStart;
    // ID belongs right behind the opening A and ahead of AS1.
    if (c.sendsId) commands.insert(commands.begin() + 1, "ID*****");
    EXPECT_EQ(SpoolBytes(), packet('0', Commands(commands)));
    EXPECT_EQ(pdev_->Settings.DevMode.PRO, c.stored);
  }
}

// Each case edits the settings and names the one default command that should change; the others
// must stay as they are and in order. An empty replacement means the command is left out, as with
// speed 255. Speeds are mapped, not passed on: 8 goes out as CS10 and 1 as CS3. Label sizes are
// converted and limited: a width of 1000 becomes 1201 dots, a height of 10 becomes 12, and a
// height of 3100, about 3723 dots at that rate, is sent as 3600.
TEST_F(OutputTest, JobStartOptions) {
  struct Case {
    const char* name;
    Edit edit;
    std::string from;             // a command of the default block
    std::vector<std::string> to;  // what takes its place
  } cases[] = {
      {"negative vertical base",
       [](DriverSettings& s) { s.DevMode.VerticalBase = -5; },
       "A3V+000H+000V+000H+000",
       {"A3V-005H+000V+000H+000"}},
      {"base order front V, H, back V, H",
       [](DriverSettings& s) {
         // Four different values tell the fields apart. Each prints with a sign and at least three
         // digits, so 1 gives +001 and -1234 keeps all its digits.
         s.DevMode.VerticalBase = 1;
         s.DevMode.HorizonBase = -12;
         s.DevMode.VerticalBase2 = 100;
         s.DevMode.HorizonBase2 = -1234;
       },
       "A3V+000H+000V+000H+000",
       {"A3V+001H-012V+100H-1234"}},
      {"negative pitch", [](DriverSettings& s) { s.DevMode.PitchOffset = -3; }, "PO3+00", {"PO3-03"}},
      {"tear-off mechanism",
       [](DriverSettings& s) {
         // Mechanism 1 sends TearOffset as PO2. CutOffset is set as well and must not appear; the
         // pitch command PO3 still follows.
         s.Printer.Mecha = 1;
         s.DevMode.TearOffset = 7;
         s.DevMode.CutOffset = 9;
       },
       "PO3+00",
       {"PO2+07", "PO3+00"}},
      {"cutter",
       [](DriverSettings& s) {
         // Mechanism 2 takes its offset from CutOffset instead and sends it as PO0.
         s.Printer.Mecha = 2;
         s.DevMode.CutOffset = -12;
       },
       "PO3+00",
       {"PO0-12", "PO3+00"}},
      {"cut while printing",
       [](DriverSettings& s) {
         // Mechanism 3 uses the same field and the same PO0 command as mechanism 2.
         s.Printer.Mecha = 3;
         s.DevMode.CutOffset = 5;
       },
       "PO3+00",
       {"PO0+05", "PO3+00"}},
      {"unknown mechanism",
       [](DriverSettings& s) {
         // No offset command goes out for this value although TearOffset is set, but the pitch is
         // still sent.
         s.Printer.Mecha = 4;
         s.DevMode.TearOffset = 7;
       },
       "PO3+00",
       {"PO3+00"}},
      {"speed 8", [](DriverSettings& s) { s.DevMode.PrintSpeed = 8; }, "CS4", {"CS10"}},
      {"speed 1", [](DriverSettings& s) { s.DevMode.PrintSpeed = 1; }, "CS4", {"CS3"}},
      {"printer's speed", [](DriverSettings& s) { s.DevMode.PrintSpeed = 255; }, "CS4", {}},
      {"negative speed", [](DriverSettings& s) { s.DevMode.PrintSpeed = -1; }, "CS4", {"CS0"}},
      {"density codes",
       [](DriverSettings& s) {
         // Behind #E come the level and the range letter of the front, then those of the back. The
         // letter counts up from A, so kind 5 gives F and kind 0 gives A, which makes 1F3A with
         // the levels 1 and 3.
         Paper(s).Thickness = 1;
         Paper(s).PaperKind = 5;
         Paper(s).Thickness2 = 3;
         Paper(s).PaperKind2 = 0;
       },
       "#E4B4B",
       {"#E1F3A"}},
      {"negative level and a range with the top bit",
       [](DriverSettings& s) {
         // A level below 0 is sent as 0. As an int16_t 0x8003 is negative and gives A, whereas the
         // plain 3 on the back gives D.
         Paper(s).Thickness = -1;
         Paper(s).PaperKind = (int16_t)0x8003;
         Paper(s).Thickness2 = 5;
         Paper(s).PaperKind2 = 3;
       },
       "#E4B4B",
       {"#E0A5D"}},
      {"printer's density front", [](DriverSettings& s) { Paper(s).PaperKind = 255; }, "#E4B4B", {}},
      {"printer's density back", [](DriverSettings& s) { Paper(s).PaperKind2 = 255; }, "#E4B4B", {}},
      {"normal print action", [](DriverSettings& s) { s.DevMode.Double = 2; }, "AS1", {"AS2"}},
      {"12-dot label", [](DriverSettings& s) { Paper(s).LabelHeight = 10; }, "A121731248", {"A100121248"}},
      {"narrow label", [](DriverSettings& s) { Paper(s).LabelWidth = 1000; }, "A121731248", {"A121731201"}},
      {"over-long label", [](DriverSettings& s) { Paper(s).LabelHeight = 3100; }, "A121731248", {"A136001248"}},
      {"landscape keeps length and width",
       [](DriverSettings& s) { s.DevMode.Orient = 2; },
       "A121731248",
       {"A121731248"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh printer and job for each case keep the bytes of the case before out of SpoolBytes.
    Restart();
    StartJob();
    MakePdev(c.edit);
    EXPECT_TRUE(SendJobStart(pdev_));
    std::vector<std::string> expected;
    // Builds the expected block from the default one, with the matching command swapped for none,
    // one or two others.
    for (const std::string& command : kDefaultJobStart) {
      if (command == c.from) {
        expected.insert(expected.end(), c.to.begin(), c.to.end());
      } else {
        expected.push_back(command);
      }
    }
    EXPECT_EQ(PacketCommands(SpoolBytes()), PacketCommands(packet('0', Commands(expected))));
  }
}

// Follows the cut decision page by page. With one copy a page ends in ~0001 when a cut falls on it
// and in ~0000 when not. With more copies the interval itself is sent behind the quantity, as CT.
TEST_F(OutputTest, PageEndQuantityAndCuts) {
  struct Case {
    const char* name;
    Edit edit;
    uint32_t copies;
    std::vector<std::string> pages;  // the commands between KC1 and the block end, per page
  } cases[] = {
      {"no cutting", {}, 1, {"Q1 ~0000", "Q1 ~0000"}},
      {"cut every third page",
       [](DriverSettings& s) {
         // Double 2 counts single pages, so with CutNum 3 the cuts fall on counters 3 and 6.
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 3;
         s.DevMode.Double = 2;
       },
       1,
       {"Q1 ~0000", "Q1 ~0000", "Q1 ~0001", "Q1 ~0000", "Q1 ~0000", "Q1 ~0001"}},
      {"double-sided pages count in pairs",
       [](DriverSettings& s) {
         // Double 1 doubles the interval: counter 3 passes without a cut and counter 6 cuts.
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 3;
         s.DevMode.Double = 1;
       },
       1,
       {"Q1 ~0000", "Q1 ~0000", "Q1 ~0000", "Q1 ~0000", "Q1 ~0000", "Q1 ~0001"}},
      {"copies cut by the printer",
       [](DriverSettings& s) {
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 3;
         s.DevMode.Double = 2;
       },
       2,
       {"Q2 CT0003"}},
      {"copies double-sided",
       [](DriverSettings& s) {
         // Double keeps its default here, the double-sided setting, so the interval of 3 is sent
         // as 6.
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 3;
       },
       2,
       {"Q2 CT0006"}},
      {"cut count below 1 cuts every label",
       [](DriverSettings& s) {
         // A count of 0 acts as an interval of 1, so pages 1 and 2 both end in a cut.
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 0;
         s.DevMode.Double = 2;
       },
       1,
       {"Q1 ~0001", "Q1 ~0001"}},
      {"cuts controlled elsewhere",
       [](DriverSettings& s) {
         // ControlCut drops the cut command altogether, even the ~0000 for no cut, although
         // Cutting is on.
         s.DevMode.Cutting = 1;
         s.DevMode.ControlCut = 1;
       },
       1,
       {"Q1"}},
      {"overlay recall",
       [](DriverSettings& s) {
         // The recall stands between KC1 and the quantity, with the key in two digits.
         s.DevMode.Overlay = 1;
         s.DevMode.CallKey = 5;
       },
       1,
       {"/05 Q1 ~0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev(c.edit);
    pdev_->Job.CopyCount = c.copies;
    for (size_t page = 1; page <= c.pages.size(); ++page) {
      // The test plays the caller that counts the pages; the page end bases its cut decision on
      // this counter, which starts at 1.
      pdev_->CutCounter = (uint32_t)page;
      SendPageStart(pdev_);
      EXPECT_TRUE(SendPageEnd(pdev_));
    }
    std::vector<std::string> expected;
    // Each page must be a type 3 packet of its own, and only the part behind KC1 differs between
    // cases.
    for (const std::string& tail : c.pages) expected.push_back("3: A WKShipping label KC1 " + tail + " Z");
    EXPECT_EQ(PacketCommands(SpoolBytes()), expected);
  }
}

TEST_F(OutputTest, OverlayStoreSendsOnlyThePageAndTheStore) {
  StartJob();
  MakePdev([](DriverSettings& s) {
    // With Overlay 2 the job start and job end blocks stay out of the stream though their calls
    // succeed, and the page ends in the store command in place of the quantity.
    s.DevMode.Overlay = 2;
    s.DevMode.SaveKey = 3;
    WideCopy(s.DevMode.SaveComment, 16, WSTR("LOGO"));
    // Both kinds of cut are asked for, yet neither a cut flag nor NC may appear in the result.
    s.DevMode.Cutting = 1;
    s.DevMode.EndCut = 1;
  });
  pdev_->CutCounter = 1;
  EXPECT_TRUE(SendJobStart(pdev_));
  SendPageStart(pdev_);
  EXPECT_TRUE(SendPageEnd(pdev_));
  EXPECT_TRUE(SendJobEnd(pdev_));
  EXPECT_TRUE(CloseJobPacket(pdev_));
  // The store message between the two packets is dropped by the writer.
  EXPECT_EQ(SpoolBytes(), packet('3', Commands({"A", "WKShipping label", "KC1", "&03LOGO"})) + packet('0', esc("Z")));
}

// The limit is 16 bytes in code page 932, not 16 characters. Looking at the last byte alone cannot
// decide the cut, because a trail byte may lie in the lead byte range; the characters have to be
// followed from the start. An empty name still sends a bare WK.
TEST_F(OutputTest, JobNameIsCutOnAWholeCharacter) {
  struct Case {
    const char* name;  // UTF-8
    std::string sent;  // code page 932
  } cases[] = {
      {"Label", "Label"},
      {"", ""},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
      // A double-byte character starting at byte 15 would be split: 15 bytes.
      {"ABCDEFGHIJKLMNO日本", "ABCDEFGHIJKLMNO"},
      {"A日本語ラベル印刷", "A\x93\xfa\x96\x7b\x8c\xea\x83\x89\x83\x78\x83\x8b\x88\xf3"},
      // Byte 15 is the trail byte 0xFC of the eighth character, not a lead byte.
      {"日本語ラベル印刷日本", "\x93\xfa\x96\x7b\x8c\xea\x83\x89\x83\x78\x83\x8b\x88\xf3\x8d\xfc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev();
    const std::u16string name = U16(c.name);
    WideCopy(pdev_->DocumentName, 260, name.c_str());
    // With type P the flush adds no packet frame, so the expected stream is the bare command.
    pdev_->PacketType = 'P';
    SendJobName(pdev_);
    FlushOutput(pdev_);
    EXPECT_EQ(JoinLines(DescribeStream(SpoolBytes())), JoinLines(DescribeStream(esc("WK" + c.sent))));
  }
}

// The closing block A, RE0, Z may be followed by a second block, with NC for a cut or TK for a
// feed. The mechanism decides which: 1 looks at EndTear and ignores EndCut. An unknown mechanism
// sends nothing, and the call still returns true.
TEST_F(OutputTest, JobEndBlocks) {
  struct Case {
    const char* name;
    Edit edit;
    std::string expected;
  } cases[] = {
      {"continuous", {}, packet('4', Commands({"A", "RE0", "Z"}))},
      {"end cut", [](DriverSettings& s) { s.DevMode.EndCut = 1; },
       packet('4', Commands({"A", "RE0", "Z", "A", "NC", "Z"}))},
      {"end cut with cuts controlled elsewhere",
       [](DriverSettings& s) {
         // ControlCut wins over EndCut, so only the closing block is left.
         s.Printer.Mecha = 2;
         s.DevMode.EndCut = 1;
         s.DevMode.ControlCut = 1;
       },
       packet('4', Commands({"A", "RE0", "Z"}))},
      {"tear-off feed",
       [](DriverSettings& s) {
         s.Printer.Mecha = 1;
         s.DevMode.EndTear = 1;
       },
       packet('4', Commands({"A", "RE0", "Z", "A", "TK", "Z"}))},
      {"tear-off ignores the end cut",
       [](DriverSettings& s) {
         s.Printer.Mecha = 1;
         s.DevMode.EndCut = 1;
       },
       packet('4', Commands({"A", "RE0", "Z"}))},
      {"unknown mechanism", [](DriverSettings& s) { s.Printer.Mecha = 9; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev(c.edit);
    EXPECT_TRUE(SendJobEnd(pdev_));
    EXPECT_EQ(JoinLines(DescribeStream(SpoolBytes())), JoinLines(DescribeStream(c.expected)));
  }
}

// At a reset the job end is framed only when a final cut is still owed.
TEST_F(OutputTest, CloseJobPacketFramesAnOwedEndCut) {
  struct Case {
    const char* name;
    Edit edit;
    uint32_t copies;
    uint32_t counter;
    // The type left on the pdev after the call: 4 is the type that frames the job end, 0 means
    // that no cut is owed.
    char nextType;
  } cases[] = {
      {"no end cut", {}, 1, 1, '0'},
      {"end cut", [](DriverSettings& s) { s.DevMode.EndCut = 1; }, 1, 1, '4'},
      {"cut just made",
       [](DriverSettings& s) {
         // Counter 3 meets CutNum 3, so the last page has already been cut off.
         s.DevMode.EndCut = 1;
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 3;
       },
       1, 3, '0'},
      {"cut owed",
       [](DriverSettings& s) {
         // Counter 2 falls short of the interval of 3, so uncut labels remain and the final cut is
         // due.
         s.DevMode.EndCut = 1;
         s.DevMode.Cutting = 1;
         s.DevMode.CutNum = 3;
       },
       1, 2, '4'},
      {"copies",
       [](DriverSettings& s) {
         s.DevMode.EndCut = 1;
         s.DevMode.Cutting = 1;
       },
       2, 1, '0'},
      {"cuts controlled elsewhere",
       [](DriverSettings& s) {
         s.DevMode.EndCut = 1;
         s.DevMode.ControlCut = 1;
       },
       1, 1, '0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev(c.edit);
    pdev_->Job.CopyCount = c.copies;
    pdev_->CutCounter = c.counter;
    // MakePdev leaves the type at P. Starting from 0 shows whether the call switches to 4 or
    // leaves the type alone.
    pdev_->PacketType = '0';
    EXPECT_TRUE(CloseJobPacket(pdev_));
    EXPECT_EQ(pdev_->PacketType, c.nextType);
  }
}

// The rotation number is the orientation less 1, plus 2 for flip, so orientation 2 with flip gives
// %3. The reset goes back to %0 and sends nothing when %0 is already in force.
TEST_F(OutputTest, RotationAroundThePageImage) {
  struct Case {
    int16_t orient;
    int16_t flip;
    std::string before;
    std::string after;
  } cases[] = {
      {1, 0, esc("%0"), ""},
      {2, 0, esc("%1"), esc("%0")},
      {1, 1, esc("%2"), esc("%0")},
      {2, 1, esc("%3"), esc("%0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orient * 10 + c.flip);
    Restart();
    StartJob();
    MakePdev([&](DriverSettings& s) {
      s.DevMode.Orient = c.orient;
      s.DevMode.Flip = c.flip;
    });
    pdev_->PacketType = 'P';
    SendRotation(pdev_);
    FlushOutput(pdev_);
    ResetRotation(pdev_);
    FlushOutput(pdev_);
    EXPECT_EQ(SpoolBytes(), c.before + c.after);
  }
}

// The value is first cut to a signed 16-bit number and then raised by 1: 0x10005 becomes 5 and
// prints as 6, and -5 prints as -4.
TEST(PositionCommandTest, SignedSixteenBitValuePlusOne) {
  struct Case {
    int v;
    const char* vertical;
  } cases[] = {{0, "\x1bV1"}, {20, "\x1bV21"}, {-1, "\x1bV0"}, {-5, "\x1bV-4"}, {0x10005, "\x1bV6"}};
  for (const Case& c : cases) {
    char buffer[16];
    const int n = FormatVerticalPosition(buffer, c.v);
    EXPECT_EQ(std::string(buffer, (size_t)n), c.vertical) << c.v;
    char h[16];
    std::string expected = c.vertical;
    // Index 0 is the ESC byte; only the letter behind it differs between the two commands.
    expected[1] = 'H';
    EXPECT_EQ(std::string(h, (size_t)FormatHorizontalPosition(h, c.v)), expected);
  }
}

// The command numbers print as the C library's "%0*d" prints them.
TEST(PositionCommandTest, DecimalFieldsPrintAsTheCLibraryDoes) {
  // The values include some wider than the field, such as 1000 at width 3, which print in full,
  // and INT64_MIN, whose magnitude does not fit in an int64_t.
  const int64_t values[] = {0, 7, -5, 42, 999, 1000, -32767, 32768, INT64_MAX, INT64_MIN};
  for (int64_t v : values) {
    for (int width : {0, 1, 3, 6}) {
      char expected[32];
      // The minus sign counts towards the width, so -5 at width 3 gives -05.
      snprintf(expected, sizeof expected, "%0*lld", width, (long long)v);
      char out[32];
      // The fill makes a missing terminator show up in the check of out[n].
      memset(out, 'x', sizeof out);
      const int n = FormatDecimal(out, v, width);
      EXPECT_EQ(std::string(out, (size_t)n), expected) << v << " width " << width;
      EXPECT_EQ(out[n], 0);
    }
  }
}

// Tries all 256 byte values, so the gaps are tested as well: 0x80, 0xA0 to 0xDF and 0xFD to 0xFF
// must not be taken for the first half of a character.
TEST(ShiftJisTest, LeadByteRanges) {
  for (int b = 0; b < 256; ++b) {
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsShiftJisLeadByte((uint8_t)b) != 0, lead) << b;
  }
}

// Default paper: 1333 x 2173 dots, gap 36, printable left 18; the head takes 1249.
TEST_F(OutputTest, ImagePositionByRotation) {
  struct Case {
    const char* name;
    Edit edit;
    int32_t x, y;
    int32_t px, py;
  } cases[] = {
      {"wide label is centred on the head", {}, 96, 20, 96, 20},
      {"narrow label keeps its printable left", [](DriverSettings& s) { Paper(s).LabelWidth = 1000; }, 96, 20, 114, 20},
      {"landscape", [](DriverSettings& s) { s.DevMode.Orient = 2; }, 96, 20, 20, 2076},
      {"flip", [](DriverSettings& s) { s.DevMode.Flip = 1; }, 96, 20, 1152, 2152},
      {"flip with the gap rule",
       [](DriverSettings& s) {
         // Position 0 turns on the gap rule, which takes the gap of 36 off the vertical result:
         // 2152 - 36 = 2116.
         s.DevMode.Flip = 1;
         s.DevMode.Position = 0;
       },
       96, 20, 1152, 2116},
      {"flip at the head's last dot", [](DriverSettings& s) { s.DevMode.Flip = 1; }, 0, 20, 1247, 2152},
      {"landscape flip",
       [](DriverSettings& s) {
         // Here x becomes y unmirrored, while y is mirrored across the head: 1248 - 20 = 1228.
         s.DevMode.Orient = 2;
         s.DevMode.Flip = 1;
       },
       96, 20, 1228, 96},
      {"landscape flip with the gap rule",
       [](DriverSettings& s) {
         s.DevMode.Orient = 2;
         s.DevMode.Flip = 1;
         s.DevMode.Position = 0;
       },
       96, 20, 1228, 60},
      {"gap rule never goes below 0",
       [](DriverSettings& s) {
         // 10 - 36 would give -26, so the result stops at 0.
         s.DevMode.Orient = 2;
         s.DevMode.Flip = 1;
         s.DevMode.Position = 0;
       },
       10, 20, 1228, 0},
      {"placement mode 2 suppresses the gap rule",
       [](DriverSettings& s) {
         // The settings match the flip case with the gap rule; mode 2 alone moves y from 2116 back
         // to 2152.
         s.DevMode.Flip = 1;
         s.DevMode.Position = 0;
         s.DevMode.PlacementMode = 2;
       },
       96, 20, 1152, 2152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    StartJob();
    MakePdev(c.edit);
    // The call overwrites its arguments, so it gets copies of the case's values.
    int32_t x = c.x;
    int32_t y = c.y;
    ComputeImagePosition(pdev_, &x, &y);
    EXPECT_EQ(x, c.px);
    EXPECT_EQ(y, c.py);
  }
}
