// The program's entry: the framework's run of the application object.
//
// On the Linux host the program runs on a host root, from a Windows path in
// its drive tree, and its dialogs are answered by the scripted responder:
//   DrvSetup --root DIR [--program WINPATH] [--package DIR]
//            [--dialog ID[,ID...]]... [--answer ID]... [COMMAND LINE]
// --package copies a folder (DrvSetup.ini, the model folders) beside the
// program; each --dialog clicks the controls of the next modal dialog in
// order (a dialog without one is cancelled, as with Esc); each --answer is
// the button of the next message box. What was shown is printed at the end.
#include "afx/afxwin.h"
#include "installer/app/app.h"

#ifdef _WIN32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  // The application object is the program's own, in the installer's library.
  if (AfxGetApp() != &theApp) return -1;
  return AfxWinMain(instance, previous, commandLine, showCommand);
}

#else

#include "platform/host.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::u16string& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string out((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string Utf16(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0);
  std::u16string out((size_t)(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), (int)text.size(), out.data(), n);
  return out;
}

// One line per box and dialog shown, also when the program ends itself.
void PrintEvents() {
  for (const qzhost::UiEvent& e : qzhost::UiEvents()) {
    std::printf("%s %lu \"%s\" \"%s\"\n", e.kind.c_str(), (unsigned long)e.type, Utf8(e.text).c_str(),
                Utf8(e.caption).c_str());
  }
  std::fflush(stdout);
}

std::deque<std::vector<int> >& DialogClicks() {
  static std::deque<std::vector<int> > clicks;
  return clicks;
}

int Usage() {
  std::fprintf(stderr,
               "usage: DrvSetup --root DIR [--program WINPATH] [--package DIR] [--dialog ID[,ID...]]... "
               "[--answer ID]... [COMMAND LINE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, package, program = "C:\\DrvSetup\\DrvSetup.exe", commandLine;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool value = a == "--root" || a == "--program" || a == "--package" || a == "--dialog" || a == "--answer";
    if (value && i + 1 >= argc) return Usage();
    if (a == "--root") {
      root = argv[++i];
    } else if (a == "--program") {
      program = argv[++i];
    } else if (a == "--package") {
      package = argv[++i];
    } else if (a == "--dialog") {
      std::vector<int> ids;
      std::string list = argv[++i];
      for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        if (comma > at) ids.push_back(std::atoi(list.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
      DialogClicks().push_back(ids);
    } else if (a == "--answer") {
      qzhost::UiPushMessageBoxAnswer(std::atoi(argv[++i]));
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      commandLine += (commandLine.empty() ? "" : " ") + a;
    }
  }
  if (root.empty()) return Usage();
  QzHostSetRoot(root.c_str());
  std::u16string programPath = Utf16(program);
  QzHostSetProgramPath(programPath.c_str());
  if (!package.empty()) {
    // The package lands in the program's folder of the drive tree.
    std::u16string folder = programPath.substr(0, programPath.find_last_of(u'\\'));
    char host[4096];
    if (!QzHostMapPath(folder.c_str(), host, sizeof(host))) return Usage();
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    std::filesystem::copy(package, host,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) {
      std::fprintf(stderr, "DrvSetup: cannot copy %s: %s\n", package.c_str(), ec.message().c_str());
      return 1;
    }
  }
  qzhost::UiSetActor([](HWND dialog) {
    if (DialogClicks().empty()) return;
    std::vector<int> ids = DialogClicks().front();
    DialogClicks().pop_front();
    for (int id : ids) qzhost::UiClick(GetDlgItem(dialog, id));
  });
  std::atexit(PrintEvents);
  // The command line as the program gets it on Windows, in code page 932.
  std::string ansi;
  std::u16string wide = Utf16(commandLine);
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
  ansi.resize((size_t)(n > 0 ? n : 0));
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), ansi.data(), n, nullptr, nullptr);
  if (AfxGetApp() != &theApp) return -1;
  return AfxWinMain(GetModuleHandleA(nullptr), nullptr, ansi.data(), SW_SHOWNORMAL);
}

#endif
