// qzui SCRIPT [--root DIR] [--dump] [--shot DIR] [--driver PATH] [--ui-driver PATH]
#include "cli.h"

#include "machine.h"
#include "run.h"
#include "script.h"

namespace qzui {
namespace {

// Turns a command line into one script run: the arguments are parsed, the script file is read, a
// host root is entered and RunScript plays the statements. The script is parsed before the root is
// entered, so a script with a syntax error does not get as far as making a root. The report of the
// run goes to out and error messages go to err, and the returned exit code tells script errors
// from failed calls.
const char kUsage[] =
    "usage: qzui SCRIPT [--root DIR] [--dump] [--shot DIR] [--driver PATH] [--ui-driver PATH]\n"
    "  --root DIR        host root of the printer (default: a fresh temporary one)\n"
    "  --dump            print each page's and dialog's controls when it is left\n"
    "  --shot DIR        write each page and dialog as DIR/shot-001.png ... when it is left\n"
    "  --driver PATH     QZ907R driver module to install into the host root\n"
    "  --ui-driver PATH  QZ907R1 user-interface module to install into the host root\n"
    "The script's statements are listed at the top of tools/qzui/script.h.\n";

// Empty means not given: without a script the parse fails, while an empty root asks for a
// temporary one.
struct Options {
  std::string script;
  std::string root;
  RunOptions run;
};

bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The options with a value are checked together up front, so that every ++i below has an
    // argument to step to.
    bool takesValue = a == "--root" || a == "--shot" || a == "--driver" || a == "--ui-driver";
    if (takesValue && i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    if (a == "--root") {
      o.root = args[++i];
    } else if (a == "--shot") {
      o.run.shotDir = args[++i];
    } else if (a == "--driver") {
      o.run.modules.driverPath = args[++i];
    } else if (a == "--ui-driver") {
      o.run.modules.uiDriverPath = args[++i];
    } else if (a == "--dump") {
      o.run.dump = true;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      error = "more than one script";
      return false;
    }
  }
  if (o.script.empty()) {
    error = "no script";
    return false;
  }
  return true;
}

}  // namespace

int QzuiMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool restoreRoot) {
  // Help counts only as the sole argument; beside a script name it ends as an unknown option.
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    out << kUsage;
    return kExitOk;
  }
  Options options;
  std::string error;
  if (!ParseArgs(args, options, error)) {
    err << "qzui: " << error << "\n" << kUsage;
    return kExitScriptError;
  }
  Script script;
  ScriptError scriptError;
  if (!ParseScriptFile(options.script, script, scriptError)) {
    err << "qzui: " << options.script;
    if (scriptError.line > 0) err << ":" << scriptError.line;
    err << ": " << scriptError.message << "\n";
    return kExitScriptError;
  }
  // The scope object has to live through RunScript, so it belongs to the whole function.
  qztools::RootScope root(restoreRoot, "qzui");
  if (!root.Enter(options.root)) {
    err << "qzui: cannot make a temporary host root\n";
    return kExitCallFailed;
  }
  RunFailure failure;
  int code = RunScript(script, options.run, out, failure);
  // Flushed before the error is printed, so the report comes first when both streams go to one
  // terminal.
  out.flush();
  if (code != kExitOk) {
    err << "qzui: " << options.script;
    if (failure.line > 0) err << ":" << failure.line;
    err << ": " << failure.message << "\n";
  }
  return code;
}

}  // namespace qzui
