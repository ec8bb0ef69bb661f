// The start-up's refusal to install over another version of the model's
// driver package, through the framework's run of the application.
#include "installer/app/app.h"

#include "program_fixture.h"
#include "platform/host_modules.h"
#include "platform/host_user.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using qzhost::UiEvent;

constexpr char kPackage[] =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\n[QZ907R.DLL]\r\nLanguageMonitor=%LanguageMonitor%\r\n"
    "[Strings]\r\nKOVA=\"KOVA\"\r\nLanguageMonitor=\"KOVA QZ907R Language Monitor,QZLMNT.DLL\"\r\n";

class StartRefusalTest : public SetupProgramTest {};

// What the ending process showed, printed for its parent.
void ReportBoxesAtExit() {
  std::atexit([] {
    for (const UiEvent& e : qzhost::UiEvents()) {
      bool refusal = e.kind == "MessageBox" &&
                     e.text ==
                         u"The driver of a different version is installed. Please execute the installation "
                         u"processing again after it uninstalls it. " &&
                     e.caption == u"Error" && e.type == MB_ICONWARNING && e.owner == nullptr;
      std::fprintf(stderr, "%s\n", refusal ? "other-version-box" : e.kind.c_str());
    }
  });
}

TEST_F(StartRefusalTest, AnotherInstalledVersionEndsTheInstallBeforeTheMainDialog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteFileAt("C:\\Windows\\INF\\oem7.inf", std::string(kPackage) + "VerNo=\"13.0.0.29\"\r\n");
  EXPECT_EXIT(
      {
        ReportBoxesAtExit();
        Run("I17");
      },
      ::testing::ExitedWithCode(0), "^other-version-box\n$");
}

TEST_F(StartRefusalTest, TheSameVersionOrAnUninstallGoesOn) {
  WriteFileAt("C:\\Windows\\INF\\oem7.inf", std::string(kPackage) + "VerNo=\"13.0.0.30\"\r\n");
  EXPECT_EQ(Run("I17"), 0);
  WriteFileAt("C:\\Windows\\INF\\oem7.inf", std::string(kPackage) + "VerNo=\"13.0.0.29\"\r\n");
  EXPECT_EQ(Run("U17"), 0);
  // Both reached the main dialog, which the absent user cancelled; the only
  // box is the uninstall's question whether the settings are saved.
  int dialogs = 0;
  for (const UiEvent& e : qzhost::UiEvents()) {
    if (e.kind == "MessageBox") {
      EXPECT_EQ(e.text, u"Is driver setting information saved?");
    }
    dialogs += e.kind == "Dialog" ? 1 : 0;
  }
  EXPECT_EQ(dialogs, 2);
}

}  // namespace
