// The program's entry: the framework's run of the application object.
//
// On the Linux host the program runs on a host root, from a Windows path in
// its drive tree, and a scripted user answers its dialogs:
//   DrvSetup --root DIR [--program WINPATH] [--package DIR] [--virtual-clock]
//            [--restart] [--dialog ACTION[,ACTION...]]... [--answer ID]...
//            [COMMAND LINE]
// --package copies a folder (the install media: DrvSetup.ini, the model
// folders) beside the program. --virtual-clock lets the program's waits (the
// pauses after the driver registration, the spooler's stop and start) pass at
// once, as in the tests. --restart restarts the machine when the program has
// returned, as the user restarting Windows after an uninstall: the file moves
// and service deletions left for the restart take place. Each --dialog is what the user does in the
// next modal dialog, the installer's or a monitor's, in order:
//   ID        clicks the button ID (a radio button is checked by its click)
//   ID=TEXT   types TEXT (UTF-8) into the edit ID, replacing its text
//   ID#N      picks line N (from 0) of the list or combo box ID
// A backslash in TEXT takes the next character as it is, so "\," is a comma
// and "\\" a backslash. When the actions are done and the dialog is still open
// it is cancelled, as with Esc; a dialog without a --dialog is cancelled at
// once. An action a control cannot take (no such control, disabled, hidden)
// is reported and ends that dialog's actions; the program then returns 3
// (unless it ends itself earlier, as the port choice's "End" does). Each
// --answer is the button of the next message box; a box without one gets its
// default button. What was shown is printed at the end. The install of the
// media on a fresh root with a new LAN port:
//   DrvSetup --root R --package build/package
//     --dialog "1007#0,1008=KOVA QZ907R,1"   the printer list, name, "To next"
//     --dialog 1040,1037                     interface LAN, "Next"
//     --dialog "101=QZ907R_LAN1,1"           the LAN monitor's new port, OK
//     I17
// (one command line; --dialog 1035,1 chooses Un installation in the start
// dialog of a run without a mode letter).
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
#include "platform/host_services.h"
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

// One thing the user does in a dialog.
struct UserAction {
  enum Kind { kClick, kType, kPick } kind = kClick;
  int id = 0;
  std::u16string text;  // kType
  int line = 0;         // kPick
  std::string source;   // as written, for the report
};

// "ID", "ID=TEXT" or "ID#N"; false when the item is none of them.
bool ParseAction(const std::string& item, UserAction& action) {
  size_t digits = 0;
  while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return false;
  action = UserAction();
  action.id = std::atoi(item.substr(0, digits).c_str());
  action.source = item;
  if (digits == item.size()) return true;
  std::string rest = item.substr(digits + 1);
  if (item[digits] == '=') {
    action.kind = UserAction::kType;
    action.text = Utf16(rest);
    return true;
  }
  if (item[digits] != '#' || rest.empty() || rest.size() > 9) return false;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
  }
  action.kind = UserAction::kPick;
  action.line = std::atoi(rest.c_str());
  return true;
}

// The comma-separated actions of one --dialog; a backslash takes the next
// character as it is. False when an item is not an action.
bool ParseActions(const std::string& list, std::vector<UserAction>& actions) {
  std::vector<std::string> items(1);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\\' && i + 1 < list.size()) {
      items.back() += list[++i];
    } else if (list[i] == ',') {
      items.emplace_back();
    } else {
      items.back() += list[i];
    }
  }
  for (const std::string& item : items) {
    if (item.empty()) continue;
    UserAction action;
    if (!ParseAction(item, action)) return false;
    actions.push_back(action);
  }
  return true;
}

std::deque<std::vector<UserAction> >& DialogActions() {
  static std::deque<std::vector<UserAction> > actions;
  return actions;
}

bool& ActionFailed() {
  static bool failed = false;
  return failed;
}

bool Perform(HWND dialog, const UserAction& action) {
  HWND control = GetDlgItem(dialog, action.id);
  if (control == nullptr) return false;
  switch (action.kind) {
    case UserAction::kClick:
      return qzhost::UiClick(control);
    case UserAction::kType:
      return qzhost::UiType(control, action.text);
    case UserAction::kPick:
      return qzhost::UiPick(control, action.line);
  }
  return false;
}

// The user at the next dialog: its actions in order, until one cannot be
// taken or the dialog has closed.
void Act(HWND dialog) {
  if (DialogActions().empty()) return;
  std::vector<UserAction> actions = DialogActions().front();
  DialogActions().pop_front();
  for (const UserAction& action : actions) {
    if (!IsWindow(dialog) || !Perform(dialog, action)) {
      char16_t title[256] = {};
      if (IsWindow(dialog)) GetWindowTextW(dialog, title, 256);
      std::fprintf(stderr, "DrvSetup: in the dialog \"%s\", \"%s\" cannot be done\n", Utf8(title).c_str(),
                   action.source.c_str());
      ActionFailed() = true;
      return;
    }
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: DrvSetup --root DIR [--program WINPATH] [--package DIR] [--virtual-clock] [--restart] "
               "[--dialog ACTION[,ACTION...]]... "
               "[--answer ID]... [COMMAND LINE]\n"
               "  ACTION: ID (click), ID=TEXT (type into an edit), ID#N (pick line N of a list)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, package, program = "C:\\DrvSetup\\DrvSetup.exe", commandLine;
  bool restart = false;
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
      std::vector<UserAction> actions;
      if (!ParseActions(argv[++i], actions)) return Usage();
      DialogActions().push_back(actions);
    } else if (a == "--restart") {
      restart = true;
    } else if (a == "--virtual-clock") {
      QzHostUseVirtualClock(TRUE);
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
  qzhost::UiSetActor(Act);
  std::atexit(PrintEvents);
  // The command line as the program gets it on Windows, in code page 932.
  std::string ansi;
  std::u16string wide = Utf16(commandLine);
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
  ansi.resize((size_t)(n > 0 ? n : 0));
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), (int)wide.size(), ansi.data(), n, nullptr, nullptr);
  if (AfxGetApp() != &theApp) return -1;
  int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, ansi.data(), SW_SHOWNORMAL);
  if (restart) QzHostRestartMachine();
  return ActionFailed() ? 3 : code;
}

#endif
