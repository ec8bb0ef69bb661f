// The scripted user of the host program: what a --dialog says is done in the
// dialog it reaches, and a script the dialog cannot follow is reported.
#include "host_test.h"
#include "program.h"

namespace {

class ScriptedUser : public HostTest {};

TEST_F(ScriptedUser, ActionsTheDialogCannotTakeAreReported) {
  const struct {
    std::vector<std::string> dialogs;
    int code;
    const char* err;
  } cases[] = {
      // The main dialog lists one driver entry: line 0 only.
      {{"1007#0,1008=Desk\\, east"}, 0, ""},
      {{"1007#1"}, 3, "\"1007#1\" cannot be done"},
      {{"1007#0,4242"}, 3, "\"4242\" cannot be done"},
      {{"1008"}, 3, "\"1008\" cannot be done"},  // an edit is no button
      // Not actions at all.
      {{"1007#"}, 2, "usage"},
      {{"x1"}, 2, "usage"},
      {{"1007#0x"}, 2, "usage"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    for (const std::string& d : c.dialogs) args.insert(args.end(), {"--dialog", d});
    args.push_back("I17");
    ProgramRun run = RunMediaSetup(root(), args);
    EXPECT_EQ(run.code, c.code) << c.dialogs[0] << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.dialogs[0] << "\n" << run.err;
  }
}

}  // namespace
