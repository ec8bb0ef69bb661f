/*
 * Starts the media's DrvSetup.exe as a child process, waits for it to end and returns its exit
 * code and output. Temporary files take the output instead of pipes, so a child that writes a lot
 * cannot block while the parent waits.
 */
#include "program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::string ReadAll(std::FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  // The child wrote through the same open file, so the position stands at the end of its output.
  std::rewind(file);
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return text;
}

}  // namespace

ProgramRun RunMediaSetup(const std::string& root, const std::vector<std::string>& args) {
  std::string program = std::string(QZ_PACKAGE_MEDIA) + "/DrvSetup.exe";
  // The program's output goes outside the root, which holds only the machine.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::vector<std::string> all = {program, "--root", root, "--package", QZ_PACKAGE_MEDIA, "--virtual-clock"};
  all.insert(all.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    // 120 and 121 mark a child that never became the program; _exit keeps it from flushing buffers
    // copied from the test.
    if (out == nullptr || err == nullptr) _exit(120);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(121);
  }
  ProgramRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

ProgramRun InstallWithNewLanPort(const std::string& root, const std::string& printer, const std::string& port) {
  // The names go into the scripts as they are, so a comma inside one must arrive as "\,".
  return RunMediaSetup(root, {"--dialog", "1007#0,1008=" + printer + ",1", "--dialog", "1040,1037", "--dialog",
                              "101=" + port + ",1", "I17"});
}
