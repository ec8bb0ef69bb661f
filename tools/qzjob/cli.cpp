// qzjob JOBFILE [-o OUT] [--dump] [--pages DIR] [--fonts] [--caps] [--root DIR] [--driver PATH | --printer NAME]
#include "cli.h"

#include "caps.h"

#include "decode.h"
#include "job_file.h"
#include "job_run.h"
#include "machine.h"

#include "platform/host.h"
#include "platform/host_fonts.h"
#include "platform/host_spooler.h"

namespace qzjob {
namespace {

// Printed in full both for help, on the normal output, and after a command line error, on the
// error output. The option names are repeated in ParseArgs, so the two have to change together.
const char kUsage[] =
    "usage: qzjob JOBFILE [-o OUT] [--dump] [--pages DIR] [--fonts] [--caps] [--root DIR]\n"
    "             [--driver PATH | --printer NAME]\n"
    "  -o OUT         write the job's bytes as WritePrinter received them\n"
    "  --dump         print the bytes decoded, one line per packet and command\n"
    "  --pages DIR    write each page as the driver sends it, DIR/page-001.png ...\n"
    "  --fonts        list the printer's device faces after the job\n"
    "  --caps         list the printer's device capabilities after the job\n"
    "  --root DIR     host root to print on (default: a fresh temporary one)\n"
    "  --driver PATH  QZ907R driver module to install into the host root\n"
    "  --printer NAME print on this printer as the root has it installed (with --root): no\n"
    "                 driver or printer of qzjob's own; the job's printer line is not used\n";

// An empty string stands for an option that was not given, which is how ParseArgs and QzjobMain
// test for it.
struct Options {
  std::string jobFile;
  std::string outFile;
  bool dump = false;
  bool fonts = false;
  bool caps = false;
  std::string pagesDir;
  std::string root;
  std::string driver;
  std::string printer;
};

// Fills o from left to right, so a repeated option keeps its last value, and then checks the
// combinations that need the whole line. The first problem ends the parse with its reason in
// error.
bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool takesValue = a == "-o" || a == "--root" || a == "--driver" || a == "--pages" || a == "--printer";
    // Checked once for every option with a value, so that the args[++i] below stay inside the
    // vector. The next argument is taken as it is, even if it starts with a dash: "-o --dump"
    // writes to a file named "--dump".
    if (takesValue && i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    if (a == "-o") {
      o.outFile = args[++i];
    } else if (a == "--root") {
      o.root = args[++i];
    } else if (a == "--driver") {
      o.driver = args[++i];
    } else if (a == "--printer") {
      o.printer = args[++i];
      // An empty name would later be taken for an absent --printer and quietly select qzjob's own
      // printer, so it is refused here.
      if (o.printer.empty()) {
        error = "--printer needs a name";
        return false;
      }
    } else if (a == "--pages") {
      o.pagesDir = args[++i];
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--fonts") {
      o.fonts = true;
    } else if (a == "--caps") {
      o.caps = true;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.jobFile.empty()) {
      o.jobFile = a;
    } else {
      error = "more than one job file";
      return false;
    }
  }
  if (o.jobFile.empty()) {
    error = "no job file";
    return false;
  }
  // An installed printer is on a machine that exists before qzjob runs.
  if (!o.printer.empty() && o.root.empty()) {
    error = "--printer needs the --root it is installed on";
    return false;
  }
  if (!o.printer.empty() && !o.driver.empty()) {
    error = "--driver and --printer exclude each other: an installed printer has its driver";
    return false;
  }
  return true;
}

// A UTF-8 text in quotes, with '"', '\' and control characters escaped.
std::string QuoteUtf8(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if ((unsigned char)c < 0x20) {
      // QuoteBytes returns the byte in quotes; substr(1, 4) skips the opening quote and keeps the
      // four characters of the escape. The unsigned cast in the test matters because bytes of
      // multi-byte UTF-8 characters are negative where char is signed and would otherwise be
      // escaped too.
      out += qzdecode::QuoteBytes((const uint8_t*)&c, 1).substr(1, 4);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int QzjobMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool restoreRoot) {
  Options options;
  std::string error;
  // Help is recognised only as the sole argument. Next to others, "-h" reaches ParseArgs and is an
  // unknown option.
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    out << kUsage;
    return kExitOk;
  }
  if (!ParseArgs(args, options, error)) {
    err << "qzjob: " << error << "\n" << kUsage;
    return kExitJobError;
  }

  JobFile job;
  JobError jobError;
  // The job is parsed completely before a host root is entered, so a mistake in the file ends the
  // run with nothing printed or installed.
  if (!ParseJobFile(options.jobFile, job, jobError)) {
    err << "qzjob: " << options.jobFile;
    if (jobError.line > 0) err << ":" << jobError.line;
    err << ": " << jobError.message << "\n";
    return kExitJobError;
  }

  // The name from the command line replaces the one from the job file. The listings of --fonts and
  // --caps read job.printer too and so follow the same choice.
  if (!options.printer.empty() && !Utf8ToUtf16(options.printer, job.printer)) {
    err << "qzjob: the printer name is not UTF-8\n";
    return kExitJobError;
  }

  // Declared before the release guard below. Locals are destroyed in reverse order, so the jobs
  // are released while this root is still in force.
  qztools::RootScope root(restoreRoot, "qzjob");
  if (!root.Enter(options.root)) {
    err << "qzjob: cannot make a temporary host root\n";
    return kExitCallFailed;
  }
  RunOptions runOptions;
  runOptions.driverPath = options.driver;
  runOptions.pagesDir = options.pagesDir;
  runOptions.installedPrinter = !options.printer.empty();
  RunResult result;
  // Whatever happens below, the jobs played are done with once qzjob ends.
  struct Release {
    // A reference, because the list is still empty when the guard is built; RunJob adds the ids
    // later and the destructor sees them, on the early returns as well.
    const std::vector<DWORD>& ids;
    ~Release() { ReleaseJobs(ids); }
  } release{result.jobIds};
  if (!RunJob(job, runOptions, result)) {
    err << "qzjob: " << options.jobFile << ": " << result.failure << "\n";
    return kExitCallFailed;
  }
  // A job the spooler holds as failed is not printed, whatever the driver
  // made of the failure.
  for (DWORD id : result.jobIds) {
    // All jobs are checked before any output is made, so a failed second job also suppresses the
    // dump and the output file of the first.
    std::string why = JobErrorText(id);
    if (!why.empty()) {
      err << "qzjob: " << options.jobFile << ": job " << id << " ended in error: " << why << "\n";
      return kExitCallFailed;
    }
  }

  if (options.dump) {
    for (DWORD id : result.jobIds) {
      std::string bytes;
      if (!ReadJobBytes(id, bytes)) {
        err << "qzjob: cannot read the spool file of job " << id << "\n";
        return kExitCallFailed;
      }
      QzHostJobState state = {};
      std::u16string name;
      // If the state cannot be read, the name stays empty and the heading shows "" instead of
      // ending the dump.
      if (QzHostGetJobState(id, &state)) name = state.document;
      out << "job " << id << " " << QuoteUtf8(Utf16ToUtf8(name)) << " length=" << bytes.size() << "\n";
      out << qzdecode::DecodeStreamText(bytes);
    }
  }
  if (!options.outFile.empty()) {
    std::string failure;
    if (!WriteJobsToFile(result.jobIds, options.outFile, failure)) {
      err << "qzjob: " << failure << "\n";
      return kExitCallFailed;
    }
  }
  if (options.fonts) {
    std::string faces;
    std::string failure;
    if (!qzhost::ListPrinterDeviceFaces((LPCWSTR)job.printer.c_str(), &faces, &failure)) {
      err << "qzjob: " << failure << "\n";
      return kExitCallFailed;
    }
    out << faces;
  }
  if (options.caps) out << ListDeviceCapabilities(job.printer);
  // The short summary appears only if none of the other outputs was asked for. With --pages alone
  // it still appears and names the page files.
  if (!options.dump && !options.fonts && !options.caps && options.outFile.empty()) {
    for (DWORD id : result.jobIds) out << "job " << id << " printed\n";
    for (const std::string& page : result.pageFiles) out << "page " << page << "\n";
  }
  return kExitOk;
}

}  // namespace qzjob
