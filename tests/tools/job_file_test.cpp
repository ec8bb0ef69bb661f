// Job files, BMP files and the DEVMODE field table.
#include "bmp.h"
#include "bmp_builder.h"
#include "devmode_fields.h"
#include "job_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qzjob;

namespace {

// Checks the three parsers a job depends on before any driver is called: the job text, the BMP
// files it names and the table of DEVMODE fields. The fixture gives each job test a fresh
// directory holding one 8 x 8 image, and Parse hands that directory to ParseJobText as the base
// for relative file names. Images are read during parsing, so a missing one is a parse error with
// a line number. The BMP and DEVMODE tests at the end use no fixture and work on bytes and records
// built in memory.
class JobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable array, and dir_ may only be copied from it after the call.
    char pattern[] = "/tmp/qzjob-parse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Statements that give no size take it from this image, so the 8 x 8 default of BmpSpec is
    // built into the expected rectangles below.
    WriteFile(dir_ + "/logo.bmp", BuildBmp(BmpSpec()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  bool Parse(const std::string& text, JobFile& job, JobError& error) { return ParseJobText(text, dir_, job, error); }

  std::string dir_;
};

TEST_F(JobFileTest, ParsesEveryStatement) {
  const char* text =
      "# a label job\n"
      "printer \"Shelf \\\"A\\\"\"   # the printer\n"
      "registry PRO=1\n"
      "registry SyncPrint = 0x10\n"
      "devmode dmOrientation=2 Orient=2 SaveComment=\"K\\x41\"\n"
      "\n"
      "document \"ラベル\"\n"
      "escape setcopycount 3\n"
      "page\n"
      "bitmap \"logo.bmp\" 10 20\n"
      "bitmap \"logo.bmp\" 0 0 16 32\n"
      "escape passthrough \"\\x1bQ1\\\\\"\n"
      "endpage\n"
      "end\n";
  JobFile job;
  JobError error;
  ASSERT_TRUE(Parse(text, job, error)) << error.line << ": " << error.message;
  EXPECT_EQ(job.printer, u"Shelf \"A\"");
  ASSERT_EQ(job.registry.size(), 2u);
  EXPECT_EQ(job.registry[1].name, u"SyncPrint");
  // The value is written as 0x10 with spaces around the equals sign; both hexadecimal and the
  // spacing must be accepted.
  EXPECT_EQ(job.registry[1].value, 16u);
  ASSERT_TRUE(job.hasDevMode);
  // dmOrientation and Orient are two separate fields, one in the public part of the record and one
  // in the private part, so the line yields three assignments.
  ASSERT_EQ(job.devmode.size(), 3u);
  // The job text holds a backslash, x41 after the K; the parser, not the C++ compiler, turns that
  // into the letter A.
  EXPECT_EQ(job.devmode[2].text, u"KA");

  ASSERT_EQ(job.actions.size(), 8u);
  EXPECT_EQ(job.actions[0].kind, ActionKind::StartDoc);
  EXPECT_EQ(job.actions[0].name, u"ラベル");
  EXPECT_EQ(job.actions[1].number, 3);
  const JobAction& natural = job.actions[3];
  EXPECT_EQ(natural.line, 10);
  EXPECT_EQ(natural.Image().width, 8);
  // Without RIGHT and BOTTOM the image keeps its own size, and the far edges are exclusive: 10 + 8
  // = 18 and 20 + 8 = 28.
  EXPECT_EQ((std::vector<int32_t>{natural.left, natural.top, natural.right, natural.bottom}),
            (std::vector<int32_t>{10, 20, 18, 28}));
  EXPECT_EQ(job.actions[4].right, 16);
  // Pass-through data stays a byte string instead of becoming UTF-16 like the names. Here it is
  // four bytes: 0x1B, Q, 1 and one backslash.
  EXPECT_EQ(job.actions[5].bytes, "\x1bQ1\\");
  EXPECT_EQ(job.actions[7].kind, ActionKind::EndDoc);
}

TEST_F(JobFileTest, ParsesTheDrawingStatements) {
  const char* text =
      "document \"d\"\n"
      "page\n"
      "bitmap \"logo.bmp\" 1 2 rop=SRCAND\n"
      "bitmap \"logo.bmp\" 1 2 33 50 mode=HALFTONE rop=NOTSRCCOPY\n"
      "fill 30 40 10 20 0x808080\n"
      "fill 0 0 100 100 0xFF0000 clip 5 5 1 1 20 0 30 10\n"
      "line 1 2 -3 4\n"
      "line 1 2 3 4 width=7 color=0x00FF00\n"
      "polygon 0,0 10,0 5,-8 color=0x123456\n"
      "gradient 50 0 0 20 0xFFFFFF 0x000000\n"
      "gradient 0 0 50 20 0xFF0000 0x0000FF vertical\n"
      "alpha \"logo.bmp\" 4 5 alpha=128\n"
      "alpha 0x00FF00 9 9 0 0\n"
      "endpage\n"
      "end\n";
  JobFile job;
  JobError error;
  ASSERT_TRUE(Parse(text, job, error)) << error.line << ": " << error.message;
  // Eleven drawings stand between the document and page lines and their two ends, so the drawings
  // are actions 2 to 12 in the order of the text.
  ASSERT_EQ(job.actions.size(), 15u);
  auto rect = [](const JobAction& a) { return std::vector<int32_t>{a.left, a.top, a.right, a.bottom}; };
  using Rect = std::vector<int32_t>;

  const JobAction* a = &job.actions[2];
  EXPECT_EQ(a->kind, ActionKind::Bitmap);
  // The rop is kept as the one-byte operation index, not the full GDI code: SRCAND is 0x008800C6
  // and is stored as 0x88. Mode 3 is COLORONCOLOR, the default when no mode is given.
  EXPECT_EQ((std::vector<uint32_t>{a->rop, a->mode}), (std::vector<uint32_t>{0x88, 3}));
  EXPECT_EQ(rect(*a), (Rect{1, 2, 9, 10}));
  a = &job.actions[3];
  // Options may come in either order; here mode stands before rop. NOTSRCCOPY, 0x00330008, gives
  // 0x33, and HALFTONE is 4.
  EXPECT_EQ((std::vector<uint32_t>{a->rop, a->mode}), (std::vector<uint32_t>{0x33, 4}));

  // Fill and clip corners come in either order, as PatBlt takes them.
  a = &job.actions[4];
  EXPECT_EQ(a->kind, ActionKind::Fill);
  EXPECT_EQ(rect(*a), (Rect{10, 20, 30, 40}));
  EXPECT_EQ(a->color, 0x808080u);
  EXPECT_FALSE(a->hasClip);
  a = &job.actions[5];
  ASSERT_TRUE(a->hasClip);
  ASSERT_EQ(a->clips.size(), 2u);
  // Each clip rectangle is put in order by itself: 5 5 1 1 becomes 1,1,5,5.
  EXPECT_EQ((Rect{a->clips[0].left, a->clips[0].top, a->clips[0].right, a->clips[0].bottom}), (Rect{1, 1, 5, 5}));
  EXPECT_EQ(a->clips[1].right, 30);

  a = &job.actions[6];
  EXPECT_EQ(a->kind, ActionKind::Line);
  ASSERT_EQ(a->points.size(), 2u);
  // The ends of a line are not sorted as rectangle corners are, since its direction matters; -3
  // stays the second x. Negative coordinates are accepted.
  EXPECT_EQ((Rect{a->points[0].x, a->points[0].y, a->points[1].x, a->points[1].y}), (Rect{1, 2, -3, 4}));
  // A line without options is one pixel wide and black.
  EXPECT_EQ((std::vector<uint32_t>{a->width, a->color}), (std::vector<uint32_t>{1, 0}));
  a = &job.actions[7];
  EXPECT_EQ((std::vector<uint32_t>{a->width, a->color}), (std::vector<uint32_t>{7, 0x00FF00}));

  a = &job.actions[8];
  EXPECT_EQ(a->kind, ActionKind::Polygon);
  ASSERT_EQ(a->points.size(), 3u);
  EXPECT_EQ((Rect{a->points[2].x, a->points[2].y}), (Rect{5, -8}));
  EXPECT_EQ(a->color, 0x123456u);

  a = &job.actions[9];
  EXPECT_EQ(a->kind, ActionKind::Gradient);
  // The corners 50 0 0 20 are sorted, but the two colours keep the order in which they were
  // written, so turning the rectangle round does not turn the gradient round.
  EXPECT_EQ(rect(*a), (Rect{0, 0, 50, 20}));
  EXPECT_EQ((std::vector<uint32_t>{a->color, a->color2}), (std::vector<uint32_t>{0xFFFFFF, 0}));
  EXPECT_FALSE(a->vertical);
  EXPECT_TRUE(job.actions[10].vertical);

  a = &job.actions[11];
  EXPECT_EQ(a->kind, ActionKind::Alpha);
  EXPECT_TRUE(a->hasImage);
  EXPECT_EQ(rect(*a), (Rect{4, 5, 12, 13}));
  EXPECT_EQ(a->alpha, 128u);
  // A colour in place of a file name leaves hasImage false. Such a source has no size of its own,
  // so all four coordinates are required; the constant alpha defaults to 255, fully opaque.
  a = &job.actions[12];
  EXPECT_FALSE(a->hasImage);
  EXPECT_EQ(rect(*a), (Rect{0, 0, 9, 9}));
  EXPECT_EQ((std::vector<uint32_t>{a->color, a->alpha}), (std::vector<uint32_t>{0x00FF00, 255}));
}

// The flag separates a job that says nothing about the DEVMODE from one that sets fields in it.
// The first document also shows that a document may have no pages.
TEST_F(JobFileTest, AJobWithoutDevmodeLineHasNoDevmode) {
  JobFile job;
  JobError error;
  ASSERT_TRUE(Parse("document \"a\"\nend\ndocument \"b\"\npage\nendpage\nend\n", job, error));
  EXPECT_FALSE(job.hasDevMode);
  EXPECT_EQ(job.printer, u"KOVA QZ907R");
  EXPECT_EQ(job.actions.size(), 6u);
}

TEST_F(JobFileTest, DecorationFontsTakeTheirFieldsByName) {
  JobFile job;
  JobError error;
  ASSERT_TRUE(
      Parse("font decoration \"Heading\" ResiFontName=\"漢字\" Size=256 Decorate=1 Bold=1 Incriment=-2\n"
            "font decoration \"Plain\" ResiFontName=\"X22\"\n",
            job, error))
      << error.message;
  ASSERT_EQ(job.fonts.size(), 2u);
  const FontRecord& f = job.fonts[0];
  EXPECT_EQ(f.Kind, kFontKindDecoration);
  // The quoted name after the kind fills two fields, the record's own name and the name inside the
  // decoration data, and both must agree.
  EXPECT_EQ(std::u16string(f.RecordName), u"Heading");
  EXPECT_EQ(std::u16string(f.Deco.DecoFontName), u"Heading");
  EXPECT_EQ(std::u16string(f.Deco.ResiFontName), u"漢字");
  EXPECT_EQ(f.Deco.Size, 256);
  EXPECT_EQ(f.Deco.Decorate, 1);
  EXPECT_EQ(f.Deco.Bold, 1);
  EXPECT_EQ(f.Deco.Incriment, -2);
  // Fields the line does not mention stay zero. ResiFontName is the one that may not be left out,
  // as the error cases below show.
  EXPECT_EQ(f.Deco.ExpandX, 0);
  EXPECT_EQ(std::u16string(job.fonts[1].Deco.ResiFontName), u"X22");
}

TEST_F(JobFileTest, ErrorsNameTheirLine) {
  // Each message is only a fragment to look for, so wording around it can change freely. For a
  // block left open the expected line is where it was opened, not the end of the text, and an open
  // page is reported before the document around it.
  const struct {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"frobnicate\n", 1, "unknown statement \"frobnicate\""},
      {"\n\nprinter \"x\n", 3, "string without its closing quote"},
      {"printer \"a\\qb\"\n", 1, "bad escape"},
      {"printer \"a\"\nprinter \"b\"\n", 2, "the printer is given twice"},
      {"registry PRO\n", 1, "usage: registry NAME=VALUE"},
      {"registry PRO=abc\n", 1, "must be a number"},
      {"devmode Nonsense=1\n", 1, "unknown devmode field \"Nonsense\""},
      {"devmode Orient=40000\n", 1, "Orient=40000 is out of range"},
      {"devmode dmFields=-1\n", 1, "out of range"},
      {"devmode SaveComment=3\n", 1, "SaveComment takes a quoted text"},
      {"devmode SaveComment=\"0123456789abcdef\"\n", 1, "at most 15 characters"},
      {"devmode Orient=\"2\"\n", 1, "Orient takes a number"},
      {"document \"d\"\nend\ndevmode Orient=2\n", 3, "devmode must come before the first document"},
      {"page\n", 1, "page outside a document"},
      {"document \"d\"\npage\npage\n", 3, "page inside the page of line 2"},
      {"document \"d\"\ndocument \"e\"\n", 2, "document inside the document of line 1"},
      {"document \"d\"\npage\nend\n", 3, "end inside the page of line 2"},
      {"endpage\n", 1, "endpage without a page"},
      {"document \"d\"\n\npage\n", 3, "page without endpage"},
      {"document \"d\"\n", 1, "document without end"},
      {"document \"d\"\npage\nbitmap \"missing.bmp\" 0 0\n", 3, "cannot open"},
      // A directory opens as a stream but cannot be read; a NUL would cut the name short.
      {"document \"d\"\npage\nbitmap \".\" 0 0\n", 3, "cannot open"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\\x00.txt\" 0 0\n", 3, "cannot open"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" 0\n", 3, "usage: bitmap"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" 5 5 5 9\n", 3, "RIGHT > LEFT"},
      {"bitmap \"logo.bmp\" 0 0\n", 1, "bitmap outside a page"},
      {"escape reset\n", 1, "unknown escape \"reset\""},
      {"escape setcopycount many\n", 1, "the copy count must be a number"},
      {"document \"\\xff\"\n", 1, "not valid UTF-8"},
      {"fill 0 0 1 1 0\n", 1, "fill outside a page"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" 0 0 rop=BLACKNESS\n", 3, "unknown rop \"BLACKNESS\" (SRCCOPY"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" 0 0 mode=STRETCH\n", 3, "unknown mode"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" 0 0 size=2\n", 3, "unknown option \"size\" of bitmap"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" 0 0 rop=SRCAND rop=SRCAND\n", 3, "given twice"},
      {"document \"d\"\npage\nbitmap \"logo.bmp\" rop=SRCAND 0 0\n", 3, "after the options"},
      {"document \"d\"\npage\nfill 0 0 1 1\n", 3, "usage: fill"},
      {"document \"d\"\npage\nfill 0 0 1 1 0x1000000\n", 3, "colour 0xRRGGBB"},
      {"document \"d\"\npage\nfill 0 0 1 1 -1\n", 3, "colour 0xRRGGBB"},
      {"document \"d\"\npage\nfill 0 0 1 2000000 0\n", 3, "BOTTOM 2000000 is out of range"},
      {"document \"d\"\npage\nfill 0 0 1 1 0 clip\n", 3, "clip takes rectangles"},
      {"document \"d\"\npage\nfill 0 0 1 1 0 clip 1 2 3\n", 3, "clip takes rectangles"},
      {"document \"d\"\npage\nfill 0 0 1 1 0 frame 1 2 3 4\n", 3, "usage: fill"},
      {"document \"d\"\npage\nline 0 0 1\n", 3, "usage: line"},
      {"document \"d\"\npage\nline 0 0 1 1 width=0\n", 3, "the line width 0 is out of range"},
      {"document \"d\"\npage\nline 0 0 1 1 width=\n", 3, "needs a value"},
      {"document \"d\"\npage\nline 0 0 1 1 dash=2\n", 3, "unknown option \"dash\" of line (width color)"},
      {"document \"d\"\npage\npolygon 0,0 1,1\n", 3, "at least three corners"},
      {"document \"d\"\npage\npolygon 0,0 1,1 2;2\n", 3, "a polygon corner is X,Y"},
      {"document \"d\"\npage\npolygon 0,0 1,1 2,x\n", 3, "Y must be a number"},
      {"document \"d\"\npage\ngradient 0 0 1 1 0 0 diagonal\n", 3, "horizontal or vertical"},
      {"document \"d\"\npage\ngradient 0 0 1 1 0\n", 3, "usage: gradient"},
      {"document \"d\"\npage\nalpha 0 0 0 1 1 alpha=256\n", 3, "the constant alpha 256 is out of range"},
      {"document \"d\"\npage\nalpha 0 0 0 1\n", 3, "usage: alpha 0xRRGGBB"},
      {"document \"d\"\npage\nalpha \"logo.bmp\" 0\n", 3, "usage: alpha \"FILE.bmp\""},
      {"font decoration \"D\" Size=256\n", 1, "a decoration font needs ResiFontName"},
      {"font decoration \"D\" ResiFontName=\"X22\" Colour=1\n", 1, "unknown decoration font field \"Colour\""},
      {"font decoration \"D\" ResiFontName=\"X22\" Bold=40000\n", 1, "Bold needs a number from -32768 to 32767"},
      {"font decoration \"D\" ResiFontName=X22\n", 1, "ResiFontName needs a number or a quoted text"},
      {"font decoration \"D\" ResiFontName=\"X22\" Bold\n", 1, "usage: font decoration"},
      {"font decoration \"\" ResiFontName=\"X22\"\n", 1, "must have 1 to 32 characters"},
      {"font italic \"D\"\n", 1, "usage: font KIND"},
      {"document \"d\"\nend\nfont decoration \"D\" ResiFontName=\"X22\"\n", 3, "font must come before"},
  };
  for (const auto& c : cases) {
    JobFile job;
    JobError error;
    // These checks do not stop the loop, so one run reports every failing case; the text is
    // printed because the cases have no names.
    EXPECT_FALSE(Parse(c.text, job, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.message;
  }
}

TEST(Bmp, ReadsEachDepthInBothRowOrders) {
  const struct {
    int bpp;
    bool topDown;
  } cases[] = {{1, false}, {1, true}, {8, false}, {8, true}, {24, false}, {24, true}};
  for (const auto& c : cases) {
    BmpSpec spec;
    // Thirteen pixels do not fill a whole number of bytes at 1 bit or of 4-byte units at any depth
    // here, so every row carries padding.
    spec.width = 13;
    spec.height = 3;
    spec.bpp = c.bpp;
    spec.topDown = c.topDown;
    if (c.bpp == 8) spec.colors = {0x000000, 0x808080, 0xFFFFFF};
    // A marker pixel in the top-left corner tells the row order apart.
    spec.pixel = [&](int x, int y) -> uint32_t {
      bool mark = x == 0 && y == 0;
      return c.bpp == 24 ? (mark ? 0x123456u : 0xFFFFFFu) : (mark ? 0u : (c.bpp == 8 ? 2u : 1u));
    };
    std::string file = BuildBmp(spec);
    BmpImage image;
    std::string error;
    ASSERT_TRUE(ParseBmp((const uint8_t*)file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(image.width, 13);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.topDown, c.topDown);
    // Rows are padded to 4 bytes. For 13 pixels that gives 4 bytes at 1 bit, 16 at 8 bits and 40
    // at 24 bits.
    EXPECT_EQ(image.stride, (uint32_t)(((13 * c.bpp + 31) / 32) * 4));
    EXPECT_EQ(image.colors.size(), c.bpp == 24 ? 0u : spec.colors.size());
    // The parser keeps the rows in file order and only reports it in topDown. In a bottom-up file
    // the top row is therefore the last of the three, two strides in.
    const uint8_t* top = image.bits.data() + (c.topDown ? 0 : 2 * image.stride);
    if (c.bpp == 1) {
      // The leftmost pixel is the highest bit: the marker clears 0x80, and its white neighbour
      // sets 0x40.
      EXPECT_EQ(top[0] & 0x80, 0);
      EXPECT_EQ(top[0] & 0x40, 0x40);
    } else if (c.bpp == 8) {
      EXPECT_EQ((std::vector<int>{top[0], top[1]}), (std::vector<int>{0, 2}));
      EXPECT_EQ(image.colors[1], 0x808080u);
    } else {
      // Pixels are stored blue first, so 0x123456 reads 56 34 12; the fourth byte already belongs
      // to the white pixel beside it.
      EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}), (std::vector<int>{0x56, 0x34, 0x12, 0xFF}));
    }
  }
}

TEST(Bmp, RefusesWhatItCannotReadSafely) {
  std::string good = BuildBmp(BmpSpec());
  // Returns a copy of the good file with the low n bytes of v written at an offset, lowest byte
  // first, as BMP headers store numbers. For example, with(28, 4, 2) puts 04 00 in the bit depth.
  auto with = [&](size_t at, uint32_t v, int n) {
    std::string s = good;
    for (int i = 0; i < n; ++i) s[at + i] = (char)((v >> (8 * i)) & 0xFF);
    return s;
  };
  // Each file has one defect, so the message shows which check refused it. The last sets the pixel
  // data offset to 0xFFFFFFF0: adding just 32 bytes to that in 32-bit arithmetic wraps to 0x10,
  // which would seem to lie inside the file.
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {"GIF89a", "not a BMP"},
      {good.substr(0, good.size() - 1), "truncated"},
      {with(28, 4, 2), "4 bits per pixel"},
      {with(30, 1, 4), "uncompressed"},
      {with(18, 0, 4), "out of range"},
      {with(46, 3, 4), "colour table"},
      {with(10, 0xFFFFFFF0u, 4), "truncated"},
  };
  for (const auto& c : cases) {
    BmpImage image;
    std::string error;
    EXPECT_FALSE(ParseBmp((const uint8_t*)c.file.data(), c.file.size(), image, error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A member added to DriverDevMode without a row in the table fails here with the number of its
// first missing byte. Reserved members need rows too, because their bytes are counted like the
// others.
TEST(DevModeFields, TheTableCoversEveryByteOfTheRecord) {
  std::vector<int> covered(sizeof(DriverDevMode), 0);
  for (const DevModeField& f : DevModeFields()) {
    // Text takes two bytes for each character and the 32-bit types four; every remaining type is
    // taken as two bytes.
    size_t size = f.type == FieldType::Text                                     ? 2 * f.chars
                  : (f.type == FieldType::Int32 || f.type == FieldType::UInt32) ? 4
                                                                                : 2;
    // This must stop the test before the loop below, which would otherwise write past the end of
    // covered.
    ASSERT_LE(f.offset + size, sizeof(DriverDevMode)) << f.name;
    for (size_t i = 0; i < size; ++i) covered[f.offset + i] = 1;
  }
  for (size_t i = 0; i < covered.size(); ++i) EXPECT_EQ(covered[i], 1) << "byte " << i;
}

TEST(DevModeFields, AssignmentsLandAtTheirFieldsAndAnnounceThemselves) {
  auto assign = [](const char* name, long long number, std::u16string text = u"") {
    DevModeAssignment a;
    a.field = FindDevModeField(name);
    // A fatal check cannot be used here, because those return without a value and this lambda
    // returns an assignment.
    EXPECT_NE(a.field, nullptr) << name;
    a.number = number;
    a.text = text;
    return a;
  };
  DriverDevMode dm = {};
  dm.dm.dmFields = DM_COPIES;
  ApplyDevModeAssignments(
      dm, {assign("dmOrientation", 2), assign("Orient", 2), assign("FreePaper.LabelWidth", 1110),
           assign("ColorAdjust.caContrast", -50), assign("Reserved506[4]", 7), assign("SaveComment", 0, u"Form")});
  EXPECT_EQ(dm.dm.dmOrientation, 2);
  // DM_COPIES was set beforehand and must survive. Of the six assignments only dmOrientation is a
  // public field with a flag, so only DM_ORIENTATION joins it: 0x100 becomes 0x101.
  EXPECT_EQ(dm.dm.dmFields, (DWORD)(DM_COPIES | DM_ORIENTATION));
  EXPECT_EQ(dm.Orient, 2);
  EXPECT_EQ(dm.FreePaper.LabelWidth, 1110);
  EXPECT_EQ(dm.ColorAdjust.caContrast, -50);
  EXPECT_EQ(dm.Reserved506[4], 7);
  EXPECT_EQ(std::u16string((const char16_t*)dm.SaveComment), u"Form");

  // A dmFields assignment replaces the word; later public fields add to it.
  ApplyDevModeAssignments(dm, {assign("dmFields", 0), assign("dmPaperSize", 258)});
  // The assignments run in list order: dmFields=0 clears 0x101, then dmPaperSize sets its own
  // flag, leaving just 0x2.
  EXPECT_EQ(dm.dm.dmFields, (DWORD)DM_PAPERSIZE);
  EXPECT_EQ(dm.dm.dmPaperSize, 258);
}

}  // namespace
