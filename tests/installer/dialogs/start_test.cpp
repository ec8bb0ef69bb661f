// The installer's start-up through the framework's run of the application:
// settings file, command line, system refusal, the single-instance guard and
// the start dialog, answered as a user would.
#include "installer/app/app.h"
#include "installer/app/model_table.h"
#include "installer/dialogs/main_dialog_ids.h"
#include "installer/resource.h"

#include "program_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

using qzhost::UiEvent;

// Runs the whole application through Run with a given command line, again and again in one
// process, and then reads theApp's fields and the recorded UI events. The start reads MaxCount
// from the settings file, works out the system code, takes the single-instance guard and gets the
// mode from the command line's letter or from the start dialog, before the main dialog opens.
// Tests that play the user set an actor before Run, and those that change the Windows version rely
// on TearDown to put it back for the tests that follow.
class StartUpTest : public SetupProgramTest {
 protected:
  void TearDown() override {
    QzHostResetWindowsVersion();
    SetupProgramTest::TearDown();
  }
  // The start dialogs shown; the main dialog that follows a choice is not one.
  static std::vector<UiEvent> StartDialogs() {
    std::vector<UiEvent> out;
    for (const UiEvent& e : Shown("Dialog")) {
      if (e.type == IDD_START) out.push_back(e);
    }
    return out;
  }
  static std::vector<UiEvent> Shown(const char* kind) {
    std::vector<UiEvent> out;
    for (const UiEvent& e : qzhost::UiEvents()) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }
};

TEST_F(StartUpTest, ModeAndModelFromTheCommandLine) {
  // MaxCount bounds the model number: only 0 to 30 are taken from the command line. "U31" and
  // "I-1" fall outside and get 17, "I5" keeps 5, "I" without digits counts as 0, and what follows
  // the digits, as in "I17x", is ignored.
  WriteFileAt("C:\\Setup\\DrvSetup.ini", "[Printer]\r\nMaxCount=31\r\n");
  const struct {
    const char* commandLine;
    int mode;
    int model;
  } cases[] = {
      {"I17", kSetupModeInstall, 17},   {"U17", kSetupModeUninstall, 17}, {"I", kSetupModeInstall, 0},
      {"I5", kSetupModeInstall, 5},     {"I17x", kSetupModeInstall, 17},  {"I-1", kSetupModeInstall, 17},
      {"U31", kSetupModeUninstall, 17}, {"i17", kSetupModeNone, 17},      {"u17", kSetupModeNone, 17},
      {"X3", kSetupModeNone, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.commandLine), 0) << c.commandLine;
    EXPECT_EQ(theApp.SetupMode, c.mode) << c.commandLine;
    EXPECT_EQ(theApp.ModelIndex, c.model) << c.commandLine;
    EXPECT_EQ(theApp.ModeLetter, c.commandLine[0]);
    EXPECT_EQ(theApp.MaxCount, 31);
    EXPECT_EQ(theApp.PrinterCount, 1);
  }
  // No start dialog for any of them, and no message but the main dialog's
  // question before an uninstall (U17, U31).
  EXPECT_TRUE(StartDialogs().empty());
  std::vector<UiEvent> boxes = Shown("MessageBox");
  EXPECT_EQ(boxes.size(), 2u);
  for (const UiEvent& e : boxes) EXPECT_EQ(e.text, u"Is driver setting information saved?");

  // Without the settings file every command line selects this package's model.
  WriteFileAt("C:\\Setup\\DrvSetup.ini", "");
  // With an empty file MaxCount is 0 and no number lies below it, so 5 is replaced by 17.
  EXPECT_EQ(Run("I5"), 0);
  EXPECT_EQ(theApp.MaxCount, 0);
  EXPECT_EQ(theApp.ModelIndex, 17);
}

TEST_F(StartUpTest, TheSettingsFileIsTheOneBesideTheProgram) {
  // The program runs from drive D:; a file of the same name on C: is not it.
  QzHostSetProgramPath(u"D:\\Package\\DrvSetup.exe");
  // The folder that stands for drive D: has to exist under the host root before a file can be
  // written there.
  std::filesystem::create_directories(root() + "/d");
  WriteFileAt("C:\\Package\\DrvSetup.ini", "[Printer]\r\nMaxCount=31\r\n");
  EXPECT_EQ(Run("I3"), 0);
  // The program's folder on D: has no settings file yet, so the one on C: must not count: the
  // limit is 0 and model 3 becomes 17.
  EXPECT_EQ(theApp.MaxCount, 0);
  EXPECT_EQ(theApp.ModelIndex, 17);
  WriteFileAt("D:\\Package\\DrvSetup.ini", "[Printer]\r\nMaxCount=31\r\n");
  EXPECT_EQ(Run("I3"), 0);
  // The file now lies beside the program, so the limit is 31 and 3 is accepted.
  EXPECT_EQ(theApp.ModelIndex, 3);
  // The framework derives both names from the program's path: the base name without its extension,
  // and the help file in the same folder.
  EXPECT_STREQ(theApp.m_pszExeName, "DrvSetup");
  EXPECT_STREQ(theApp.m_pszHelpFilePath, "D:\\Package\\DrvSetup.HLP");
}

TEST_F(StartUpTest, OsCodeOfTheSystem) {
  const struct {
    DWORD major, minor, build;
    // Version 5.2 and version 10.0 each stand for a workstation and a server, and only the product
    // type tells them apart. The build number makes no difference: 19045 and 22631 both give 15,
    // 17763 and 20348 both give 16.
    BYTE product;
    int code;
  } cases[] = {
      {5, 2, 3790, VER_NT_WORKSTATION, 5},                                             // XP x64
      {5, 2, 3790, VER_NT_SERVER, 6},                                                  // Server 2003
      {6, 1, 7601, VER_NT_WORKSTATION, 9},    {10, 0, 19045, VER_NT_WORKSTATION, 15},  // 10
      {10, 0, 22631, VER_NT_WORKSTATION, 15},                                          // 11
      {10, 0, 17763, VER_NT_SERVER, 16},                                               // Server 2019
      {10, 0, 20348, VER_NT_SERVER, 16},                                               // Server 2022
  };
  for (const auto& c : cases) {
    QzHostSetWindowsVersion(c.major, c.minor, c.build, c.product, 0, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(Run("I17"), 0);
    EXPECT_EQ(theApp.OsCode, c.code) << c.major << "." << c.minor << "." << c.build;
  }
}

// What a refused start showed, printed by the ending process for its parent.
void ReportBoxesAtExit() {
  // A refused start ends the process, so the test could not look at the events afterwards. The
  // exit handler writes them to stderr, the output that a death test compares.
  std::atexit([] {
    for (const UiEvent& e : qzhost::UiEvents()) {
      // The word is printed only if text, caption, icon and missing owner all match; any other
      // event prints its kind, which the patterns below would not match.
      bool refusal = e.kind == "MessageBox" && e.text == u"対応していないOSです" && e.caption == u"起動エラー" &&
                     e.type == MB_ICONWARNING && e.owner == nullptr;
      std::fprintf(stderr, "%s\n", refusal ? "refusal-box" : e.kind.c_str());
    }
  });
}

TEST_F(StartUpTest, OldSystemsAreRefusedWithTheirBox) {
  // In this style the child process runs the test anew from its start instead of going on from a
  // fork in the middle of it, which is the sound choice where threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QzHostSetWindowsVersion(4, 0, 1381, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
  EXPECT_EXIT(
      {
        ReportBoxesAtExit();
        Run("I17");
      },
      ::testing::ExitedWithCode(0), "refusal-box");
  // An empty command line would bring up the start dialog on a supported system. The pattern is
  // anchored at both ends, so a "Dialog" line before or after the box would fail it.
  QzHostSetWindowsVersion(4, 10, 2222, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EXIT(
      {
        ReportBoxesAtExit();
        Run("");
      },
      ::testing::ExitedWithCode(0), "^refusal-box\n$");  // before the start dialog
}

TEST_F(StartUpTest, StartDialogShowsTheLicenceAndChoosesTheMode) {
  HWND seen = nullptr;
  std::string description;
  qzhost::UiSetActor([&](HWND dialog) {
    // The actor is called for every dialog, and the licence text tells the start dialog from the
    // main one. Without this return the main dialog would overwrite what was seen.
    if (GetDlgItem(dialog, IDC_LICENCE_TEXT) == nullptr) return;  // the main dialog, cancelled
    seen = dialog;
    // Taken while the window exists and compared after Run, when it is gone.
    description = qzhost::UiDescribe(dialog);
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof(text));
    EXPECT_STREQ(text, "QZ907R Install");
    EXPECT_GT(GetWindowTextLengthA(GetDlgItem(dialog, IDC_LICENCE_TEXT)), 200);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MODE_INSTALL), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MODE_UNINSTALL), (UINT)BST_UNCHECKED);
    // Changes the default choice, so the uninstall mode found after Run can only come from the
    // dialog.
    EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, IDC_MODE_UNINSTALL)));
    EXPECT_TRUE(qzhost::UiClick(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_EQ(Run(""), 0);
  ASSERT_NE(seen, nullptr);
  EXPECT_NE(description.find("SOFTWARE LICENCE AGREEMENT"), std::string::npos) << description;
  EXPECT_EQ(theApp.SetupMode, kSetupModeUninstall);
  EXPECT_EQ(theApp.ModelIndex, 17);
  std::vector<UiEvent> dialogs = StartDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].type, (DWORD)IDD_START);
  EXPECT_EQ(dialogs[0].owner, nullptr);

  // "To next" with the default choice installs; N asks too.
  qzhost::UiReset();
  qzhost::UiSetActor([](HWND dialog) {
    if (GetDlgItem(dialog, IDC_LICENCE_TEXT) != nullptr) qzhost::UiClick(GetDlgItem(dialog, IDOK));
  });
  // N opens the start dialog just as an empty command line does, unlike the letter X above, which
  // opens none.
  EXPECT_EQ(Run("N17"), 0);
  EXPECT_EQ(theApp.SetupMode, kSetupModeInstall);
  EXPECT_EQ(StartDialogs().size(), 1u);

  // Cancel ends the program without a message.
  qzhost::UiReset();
  qzhost::UiSetActor([](HWND dialog) { qzhost::UiClick(GetDlgItem(dialog, IDCANCEL)); });
  EXPECT_EQ(Run(""), 0);
  // Leaving by Cancel also returns 0, so the mode that stays at none is what tells it from a
  // completed start.
  EXPECT_EQ(theApp.SetupMode, kSetupModeNone);
  EXPECT_TRUE(Shown("MessageBox").empty());
}

TEST_F(StartUpTest, TheJapaneseStartDialog) {
  QzHostSetUiLanguage(0x0411);
  std::string title, install;
  qzhost::UiSetActor([&](HWND dialog) {
    // The ANSI calls deliver the text in code page 932, which is why the expected strings are
    // written as bytes.
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof(text));
    title = text;
    GetDlgItemTextA(dialog, IDC_MODE_INSTALL, text, sizeof(text));
    install = text;
  });
  EXPECT_EQ(Run(""), 0);
  // Code page 932: "インストール".
  EXPECT_EQ(install, "\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B");
  EXPECT_EQ(title, "QZ907R " + install);
  EXPECT_EQ(theApp.SetupMode, kSetupModeNone);  // the actor left it open: Esc
}

TEST_F(StartUpTest, AHeldGuardEndsTheProgramSilently) {
  // Another installer holds the guard while it shows its start dialog.
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, done = false;
  // A mutex belongs to a thread, and its owner can take it again at once. The guard must therefore
  // be held by another thread, or Run would not find it taken.
  std::thread other([&] {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "DrvSetup");
    WaitForSingleObject(mutex, 0);
    std::unique_lock<std::mutex> guard(lock);
    // Set only after the mutex has been taken. The test waits for it, so Run cannot start too
    // early.
    held = true;
    changed.notify_all();
    // Waiting gives up the lock, which lets the test thread read held and later set done, while
    // the named mutex stays taken.
    changed.wait(guard, [&] { return done; });
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return held; });
  }
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(theApp.SetupMode, kSetupModeNone);
  EXPECT_EQ(Run("I17"), 0);
  EXPECT_EQ(theApp.SetupMode, kSetupModeNone);  // the mode is chosen only under the guard
  // Neither start showed anything, not even the start dialog that the empty command line calls
  // for.
  EXPECT_TRUE(qzhost::UiEvents().empty());
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    changed.notify_all();
  }
  // After the join the mutex has surely been released, so the next start finds it free.
  other.join();
  // Once it is free again, the next start chooses its mode.
  EXPECT_EQ(Run("I17"), 0);
  EXPECT_EQ(theApp.SetupMode, kSetupModeInstall);
}

TEST_F(StartUpTest, DecliningTheUninstallQuestionEndsTheProgram) {
  // This fixture does not lay out the package's INI files by itself, so they are copied beside the
  // program here.
  for (const char* name : {"QZ907R/64DRV.INI", "QZ907R/64DRV_1.INI"}) {
    std::ifstream in(std::string(QZ_PACKAGE_DIR) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string path = std::string("C:\\Setup\\") + name;
    path.replace(path.find('/'), 1, "\\");
    WriteFileAt(path, bytes.str());
  }
  const struct {
    int answer;
    bool mainDialogActs;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& c : cases) {
    qzhost::UiReset();
    bool acted = false;
    qzhost::UiSetActor([&](HWND dialog) {
      // The printer list marks the main dialog, and the actor sees it only if the start got past
      // the question.
      if (GetDlgItem(dialog, IDC_PRINTER_LIST) != nullptr) acted = true;
    });
    // Queued before Run, since the question comes up and is answered inside it.
    qzhost::UiPushMessageBoxAnswer(c.answer);
    EXPECT_EQ(Run("U17"), 0);
    EXPECT_EQ(acted, c.mainDialogActs) << c.answer;
    std::vector<UiEvent> boxes = Shown("MessageBox");
    // Yes leaves only the question. No adds a warning, and the main dialog closes without reaching
    // the actor.
    ASSERT_EQ(boxes.size(), c.mainDialogActs ? 1u : 2u);
    EXPECT_EQ(boxes[0].text, u"Is driver setting information saved?");
    EXPECT_EQ(boxes[0].type, (DWORD)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_NE(boxes[0].owner, nullptr);  // the main dialog
    if (c.mainDialogActs) continue;
    EXPECT_EQ(boxes[1].text, u"After retaining the information of driver setting, please un install");
    EXPECT_EQ(boxes[1].caption, u"Caution");
    EXPECT_EQ(boxes[1].type, (DWORD)MB_ICONWARNING);
    EXPECT_EQ(boxes[1].owner, boxes[0].owner);
  }
}

}  // namespace
