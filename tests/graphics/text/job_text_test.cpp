// The job runner's text statement: what it parses, what it refuses, and what
// a job with text sends to the printer.
#include "host_test.h"
#include "job_file.h"
#include "job_run.h"

namespace {

using qzjob::ActionKind;
using qzjob::JobError;
using qzjob::JobFile;

const char* const kPage = "document \"d\"\npage\n";

TEST(TextStatementTest, TakesEveryOptionInAnyOrder) {
  JobFile job;
  JobError error;
  const std::string text = std::string(kPage) +
                           "text \"KOVA 漢字 24\" 10 -20 \"ｱあ\" bold pieces=3 height=48 width=30 angle=900 italic\n"
                           "text \"KOVA X22\" 1 2 \"\"\nendpage\nend\n";
  ASSERT_TRUE(qzjob::ParseJobText(text, "/", job, error)) << error.line << ": " << error.message;
  ASSERT_EQ(job.actions.size(), 6u);
  // Actions keep the order of the statements: document and page are 0 and 1, the two texts 2 and
  // 3, endpage and end 4 and 5.
  const qzjob::JobAction& a = job.actions[2];
  EXPECT_EQ(a.kind, ActionKind::Text);
  EXPECT_EQ(a.line, 3);
  EXPECT_EQ(a.face, u"KOVA 漢字 24");
  EXPECT_EQ(a.text, u"ｱあ");
  EXPECT_EQ(a.at.x, 10);
  EXPECT_EQ(a.at.y, -20);
  EXPECT_EQ(a.height, 48);
  EXPECT_EQ(a.textWidth, 30);
  EXPECT_EQ(a.angle, 900);
  EXPECT_TRUE(a.bold);
  EXPECT_TRUE(a.italic);
  EXPECT_EQ(a.pieces, 3u);
  const qzjob::JobAction& plain = job.actions[3];
  // Options left out keep their defaults. The empty text of this statement is accepted, while an
  // empty face is refused.
  EXPECT_EQ(plain.height, 0);
  EXPECT_FALSE(plain.bold);
  EXPECT_EQ(plain.pieces, 1u);
}

TEST(TextStatementTest, BadStatementsNameTheirLine) {
  // Each message only has to occur within the reported one. An unknown word with "=" is named as
  // an option, one without gets the usage line. The scripts break off without endpage or end, so
  // the line also shows that the statement itself was refused.
  const struct {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"text \"KOVA X22\" 1 2 \"A\"\n", 1, "outside a page"},
      {std::string(kPage) + "text \"KOVA X22\" 1 2\n", 3, "usage: text"},
      {std::string(kPage) + "text KOVA 1 2 \"A\"\n", 3, "the face must be a quoted string"},
      {std::string(kPage) + "text \"\" 1 2 \"A\"\n", 3, "the face must not be empty"},
      {std::string(kPage) + "text \"KOVA X22\" 1 2 A\n", 3, "the text must be a quoted string"},
      {std::string(kPage) + "text \"KOVA X22\" 1 2 \"A\" bold bold\n", 3, "bold is given twice"},
      {std::string(kPage) + "text \"KOVA X22\" 1 2 \"A\" size=3\n", 3, "unknown option \"size\""},
      {std::string(kPage) + "text \"KOVA X22\" 1 2 \"A\" pieces=0\n", 3, "out of range"},
      {std::string(kPage) + "text \"KOVA X22\" 1 2 \"A\" height=x\n", 3, "the text height must be a number"},
      {std::string(kPage) + "text \"KOVA X22\" 1 2 \"A\" heavy\n", 3, "usage: text"},
  };
  for (const auto& c : cases) {
    JobFile job;
    JobError error;
    EXPECT_FALSE(qzjob::ParseJobText(c.text, "/", job, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.message;
  }
}

class TextJobTest : public HostTest {};

TEST_F(TextJobTest, DeviceTextReachesThePrinterAsText) {
  JobFile job;
  JobError error;
  const std::string text = std::string(kPage) +
                           "text \"KOVA X22\" 100 100 \"ABC\" height=44\n"
                           "text \"KOVA X22\" 100 300 \"DEFG\" height=44 pieces=4\n"
                           "endpage\nend\n";
  ASSERT_TRUE(qzjob::ParseJobText(text, "/", job, error)) << error.message;
  qzjob::RunOptions options;
  options.driverPath = QZ907R_MODULE_PATH;
  qzjob::RunResult result;
  ASSERT_TRUE(qzjob::RunJob(job, options, result)) << result.failure;
  ASSERT_EQ(result.jobIds.size(), 1u);
  std::string bytes;
  ASSERT_TRUE(qzjob::ReadJobBytes(result.jobIds[0], bytes));
  EXPECT_NE(bytes.find("\x1bX22,ABC"), std::string::npos);
  // Four pieces of a four-character text have to be joined again to come out as one segment.
  EXPECT_NE(bytes.find("\x1bX22,DEFG"), std::string::npos);
}

}  // namespace
