// The stream decoder on hand-built streams.
#include "decode.h"
#include "stream_builders.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Feeds hand-built byte strings to the decoder and compares the text lines it returns in full.
// Lines decodes a whole stream, including packet headers and the raw bytes around them, while
// CommandsOf decodes bare commands without packets. Inputs come from esc, which puts an ESC in
// front of a command, and packet, which wraps a payload in a typed, length-prefixed header.
// Damaged input is part of the contract: it has to yield readable lines too.
std::vector<std::string> Lines(const std::string& bytes) {
  return qzdecode::DecodeStream((const uint8_t*)bytes.data(), bytes.size());
}

// The lines are joined, each with a newline, so that an extra or missing line makes the comparison
// fail as well as a wrong one.
std::string CommandsOf(const std::string& bytes) {
  std::vector<std::string> lines;
  qzdecode::DecodeCommands((const uint8_t*)bytes.data(), bytes.size(), "", lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The expected text leaves out the final newline, which the tests add; it may contain inner
// newlines when the bytes hold more than one command.
struct CommandCase {
  std::string bytes;
  std::string line;
};

TEST(Decoder, EachCommandOfTheJobAndPageBlocks) {
  // Numbers are split by fixed width where no separator exists: A121731248 is A1 with 2173 and
  // 1248. Offsets keep their sign in the output, plus included, while plain positions show only a
  // minus. Job names arrive as Shift-JIS bytes and are shown as readable text.
  const CommandCase cases[] = {
      {esc("A"), "A     block start"},
      {esc("Z"), "Z     block end"},
      {esc("ID*****"), "ID    status protocol"},
      {esc("AS1"), "AS    print action mode=1"},
      {esc("CS4"), "CS    speed code=4"},
      {esc("CS10"), "CS    speed code=10"},
      {esc("#E4B4B"), "#E    density front=4 frontRange=B back=4 backRange=B"},
      {esc("A3V-005H+000V+012H-100"), "A3    base offsets V=-5 H=+0 V2=+12 H2=-100"},
      {esc("PO2+07"), "PO    mechanism offset kind=2 offset=+7"},
      {esc("PO3-03"), "PO3   pitch offset offset=-3"},
      {esc("A121731248"), "A1    label size length=2173 width=1248"},
      {esc("WKLabel job"), "WK    job name name=\"Label job\""},
      {esc("WK\x83\x89\x83\x78\x83\x8b"), "WK    job name name=\"ラベル\""},
      {esc("KC1"), "KC1   page start mark"},
      {esc("Q2"), "Q     quantity copies=2"},
      {esc("~0001"), "~     cut cut=1"},
      {esc("CT0003"), "CT    cut interval count=3"},
      {esc("/07"), "/     overlay recall key=7"},
      {esc("&05Form A"), "&     overlay store key=5 name=\"Form A\""},
      {esc("RE0"), "RE0   job end"},
      {esc("NC"), "NC    end cut"},
      {esc("TK"), "TK    end tear"},
      {esc("%3"), "%     rotation code=3"},
      {esc("V21"), "V     vertical position value=21"},
      {esc("H-4"), "H     horizontal position value=-4"},
  };
  for (const CommandCase& c : cases) {
    // The message quotes the input bytes, since a raw ESC would garble the test output.
    EXPECT_EQ(CommandsOf(c.bytes), c.line + "\n")
        << qzdecode::QuoteBytes((const uint8_t*)c.bytes.data(), c.bytes.size());
  }
}

TEST(Decoder, EachTextCommand) {
  // L0112 splits into 01 and 12. The RF string needs its explicit length of 13 because it contains
  // a zero byte. Its four text bytes are little-endian UTF-16: 61 00 is U+0061 and 1B 30 is
  // U+301B, so the ESC value there must not start a new command. The Z behind it shows that
  // decoding resumes at the right byte.
  const CommandCase cases[] = {
      {esc("L0112"), "L     enlargement across=1 height=12"},
      {esc("PS"), "PS    proportional pitch"},
      {esc("PR"), "PR    fixed pitch"},
      {esc("P6"), "P     character spacing dots=6"},
      {esc("$A,50,999,9"), "$A    outline size proportional width=50 height=999 style=9"},
      {esc("$B,181,120,0"), "$B    outline size fixed width=181 height=120 style=0"},
      {esc("F0003-0002,05,00,1"), "F     serial number start=3 step=-2 activate=5 negative=0 mode=1"},
      {esc("(162,46"), "(     reverse area width=162 height=46"},
      {esc("$=AB"), "$=    text outline text=\"AB\""},
      {esc("X22,ABC"), "X22   text X22 text=\"ABC\""},
      {esc("X24,1ABC"), "X24   text X24 smoothing=1 text=\"ABC\""},
      {esc("OBA1"), "OB    text OCR-B text=\"A1\""},
      {esc("K9D\x8a\xbf\x8e\x9a"), "K9    text kanji 24 style=D text=\"漢字\""},
      {esc("kAB\x82\xa0"), "kA    text vertical kanji 22 style=B text=\"あ\""},
      {esc("RDA01,048,048,AB"), "RD    text TrueType slot=A simulation=1 width=48 height=48 text=\"AB\""},
      // Download-font text is UTF-16 and may hold any byte, ESC too.
      {esc(std::string("RFAB0004,a\0\x1b\x30", 13)) + esc("Z"),
       "RF    text download font id=A id2=B bytes=4 utf16=U+0061,U+301B\nZ     block end"},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(CommandsOf(c.bytes), c.line + "\n")
        << qzdecode::QuoteBytes((const uint8_t*)c.bytes.data(), c.bytes.size());
  }
}

TEST(Decoder, UnknownAndMalformedCommandsStayReadable) {
  // A command the decoder does not know is called unknown, and a known one whose parameters do not
  // fit is called malformed; both keep the rest of the bytes in quotes. Bytes without a leading
  // ESC become a data line with their length.
  const CommandCase cases[] = {
      {esc("Y99ABC"), "Y     unknown \"99ABC\""},     {esc("Wxy0002,a\x01"), "Wxy   unknown \"0002,a\\x01\""},
      {esc("X22"), "X22   text X22 malformed \"\""},  {esc("A112"), "A1    label size malformed \"12\""},
      {esc("CS"), "CS    speed malformed \"\""},      {esc(""), "ESC   unknown \"\""},
      {"plain\x01", "data  length=6 \"plain\\x01\""},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(CommandsOf(c.bytes), c.line + "\n")
        << qzdecode::QuoteBytes((const uint8_t*)c.bytes.data(), c.bytes.size());
  }
}

TEST(Decoder, ImageCommandIsOneLineWithPositionSizeAndDigest) {
  // Rows may hold ESC bytes: the command's own length decides where it ends.
  std::string rows = std::string("\x80\x1b", 2) + std::string(14, '\0');
  // The two position commands get no lines of their own; their values appear in the image line.
  std::string bytes = esc("H115") + esc("V21") + esc("GB002001") + rows + esc("Z");
  std::string digest = qzdecode::RowDigest((const uint8_t*)rows.data(), rows.size());
  EXPECT_EQ(CommandsOf(bytes),
            "GB    image at=(115,21) width=2 blocks=1 dots=5 rows=" + digest + "\nZ     block end\n");

  // The same rows with one bit changed give another digest.
  std::string other = rows;
  // Only the lowest bit of the last byte changes, so the digest has to cover the rows to their
  // end.
  other[15] = 1;
  EXPECT_NE(qzdecode::RowDigest((const uint8_t*)other.data(), other.size()), digest);

  // Without its positions the graphic command stands alone; short data is named.
  EXPECT_EQ(CommandsOf(esc("GB001001") + std::string(3, '\xff')),
            "GB    image width=1 blocks=1 dots=24 rows=" + qzdecode::RowDigest((const uint8_t*)"\xff\xff\xff", 3) +
                " truncated=5-bytes-missing\n");
}

TEST(Decoder, PacketsFrameTheirCommands) {
  std::string jobStart = esc("A") + esc("AS2") + esc("Z");
  // This block has no end command before its packet closes, and the decoder must accept that.
  std::string pageStart = esc("A") + esc("WKdoc") + esc("KC1");
  // The last payload is ESC A, ESC RE0 and ESC Z: 2 + 4 + 2 = 8 bytes.
  std::string stream = packet('0', jobStart) + packet('3', pageStart) + packet('4', esc("A") + esc("RE0") + esc("Z"));
  std::vector<std::string> expected = {
      "packet '0' length=" + std::to_string(jobStart.size()),
      "  A     block start",
      "  AS    print action mode=2",
      "  Z     block end",
      "packet '3' length=" + std::to_string(pageStart.size()),
      "  A     block start",
      "  WK    job name name=\"doc\"",
      "  KC1   page start mark",
      "packet '4' length=8",
      "  A     block start",
      "  RE0   job end",
      "  Z     block end",
  };
  EXPECT_EQ(Lines(stream), expected);
}

TEST(Decoder, PacketLengthDecidesWhereThePayloadEnds) {
  // A payload that itself starts like a packet is still payload.
  std::string inner = packet('0', esc("Z"));
  std::string stream = packet('0', inner) + esc("A");
  std::vector<std::string> expected = {
      "packet '0' length=10", "  NP    unknown \"00102\"", "  Z     block end", "raw length=2", "  A     block start",
  };
  EXPECT_EQ(Lines(stream), expected);
}

TEST(Decoder, DamagedFramingIsReportedNotFatal) {
  // In a numeric packet header three digits give the number of length digits, then come the type
  // and the length. 003 3 100 therefore announces 100 bytes; 2 are present, so 98 are missing. 011
  // asks for 11 length digits, which is refused, and the rest of the stream is quoted in one line.
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      // Bytes before the first packet (e.g. pass-through data outside a job).
      {esc("Q1") + packet('0', esc("Z")),
       {"raw length=3", "  Q     quantity copies=1", "packet '0' length=2", "  Z     block end"}},
      // A payload longer than the stream.
      {"\x1bNP0033100" + esc("A"), {"packet '3' length=100 truncated=98", "  A     block start"}},
      // Digit count outside 1..10, and not digits at all.
      {"\x1bNP0110" + esc("A"), {"bad packet header \"\\x1bNP0110\\x1bA\""}},
      {"\x1bNPx", {"bad packet header \"\\x1bNPx\""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Lines(c.bytes), c.lines) << qzdecode::QuoteBytes((const uint8_t*)c.bytes.data(), c.bytes.size());
}

TEST(Decoder, MessageAndFilePackets) {
  // OK as little-endian UTF-16 with its terminator takes 6 bytes. For the letter types the three
  // digits are the length itself, with no separate length field behind the type.
  std::string text("O\0K\0\0\0", 6);
  std::string message = "\x1bNP006A" + text;

  // A fixed block of 74 bytes comes before the name. Its multi-byte values are little-endian.
  std::string block(74, '\0');
  block[0] = 2;  // prefix length
  block[2] = 'B';
  block[3] = 'C';
  // Bytes FC FF form the 16-bit value -4.
  block[66] = (char)0xFC;  // length digits -4
  block[67] = (char)0xFF;
  block[68] = block[69] = block[70] = block[71] = (char)0xFF;  // no maximum
  std::string name("a\0.\0b\0\0\0", 8);
  // The length is in bytes and includes the terminator: three characters and a zero make 8.
  block[72] = (char)name.size();
  char header[16];
  // The packet length covers block and name, 74 + 8 = 82, written as 082.
  std::snprintf(header, sizeof header, "\x1bNP%03zuB", block.size() + name.size());
  std::string file = header + block + name;

  std::vector<std::string> expected = {
      "packet 'A' length=6",
      "  message text=\"OK\"",
      "packet 'B' length=82",
      "  file include prefix=\"BC\" digits=-4 max=-1 name=\"a.b\"",
  };
  EXPECT_EQ(Lines(message + file), expected);
}

}  // namespace
