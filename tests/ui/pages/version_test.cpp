// The version page as the printer sheet shows it: the version line, the
// versions of the companion modules found in the system directory (empty for
// a missing one), the logo and the manual's link.
#include "ui_fixture.h"

#include "platform/host_modules.h"
#include "platform/host_user.h"
#include "platform/user.h"

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using qzhost::UiEvents;

constexpr int kVersionLine = 1191;
constexpr int kNotice = 1193;
constexpr int kLogo = 1059;
constexpr int kManual = 1069;

std::u16string TextOf(HWND page, int id) {
  WCHAR buffer[256] = {};
  GetDlgItemTextW(page, id, buffer, 256);
  return buffer;
}

class VersionPageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    UiTest::TearDown();
  }

  // Opens the printer sheet, lets check look at its only page, cancels.
  void OnVersionPage(const std::function<void(HWND page)>& check) {
    bool shown = false;
    qzhost::UiSetActor([&](HWND sheet) {
      ASSERT_EQ(qzhost::UiSheetPageCount(sheet), 1);
      ASSERT_TRUE(qzhost::UiSheetSelect(sheet, 0));
      check(qzhost::UiSheetPage(sheet, 0));
      shown = true;
      qzhost::UiSheetPress(sheet, PSBTN_CANCEL);
    });
    PrinterProperties(nullptr, printer_);
    EXPECT_TRUE(shown);
  }

  void InstallSystemModule(const char* built, const char16_t* name) {
    std::u16string path = std::u16string(u"C:\\Windows\\System32\\") + name;
    ASSERT_TRUE(QzHostInstallModule(built, path.c_str()));
  }

  // A file under a module's name that is no module at all.
  void PlaceNonModule(const char16_t* name) {
    std::u16string path = std::u16string(u"C:\\Windows\\System32\\") + name;
    char host[4096];
    ASSERT_TRUE(QzHostMapPath(path.c_str(), host, sizeof host));
    std::ofstream(host, std::ios::binary) << "not a module";
  }
};

TEST_F(VersionPageTest, ShowsTheDriverVersionAndWhatIsInstalledBesideIt) {
  struct Placed {
    const char* built;  // NULL: a file that is no module
    const char16_t* name;
  };
  struct Case {
    const char* what;
    std::vector<Placed> files;
    std::map<int, std::u16string> fields;  // 1239 QZLMNT, 1235 QZPM_UI, 1211 QZPMCOM, 1210 QZPMLAN
  };
  const Case cases[] = {
      {"nothing installed", {}, {{1239, u""}, {1235, u""}, {1211, u""}, {1210, u""}}},
      {"monitors of the package, the LAN monitor missing",
       {{QZ_LMNT_PATH, u"QZLMNT.DLL"}, {QZ_PMUI_PATH, u"QZPM_UI.DLL"}, {QZ_PMCOM_PATH, u"QZPMCOM.DLL"}},
       {{1239, u"13.0.0.30"}, {1235, u"13.0.0.30"}, {1211, u"13.0.0.30"}, {1210, u""}}},
      // Each field reads its own file: another build under one name shows its
      // version there only; a file that is no module leaves its field empty.
      {"another module under one name, a broken file under another",
       {{QZ_LMNT_PATH, u"QZLMNT.DLL"}, {QZ_PACKAGE_GRAPHICS_MODULE, u"QZPMCOM.DLL"}, {nullptr, u"QZPMLAN.DLL"}},
       {{1239, u"13.0.0.30"}, {1235, u""}, {1211, u"0.3.3328.30"}, {1210, u""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char16_t* name : {u"QZLMNT.DLL", u"QZPM_UI.DLL", u"QZPMCOM.DLL", u"QZPMLAN.DLL"}) {
      DeleteFileW((std::u16string(u"C:\\Windows\\System32\\") + name).c_str());
    }
    for (const Placed& f : c.files) {
      if (f.built != nullptr) {
        InstallSystemModule(f.built, f.name);
      } else {
        PlaceNonModule(f.name);
      }
    }
    OnVersionPage([&](HWND page) {
      EXPECT_EQ(TextOf(page, kVersionLine), u"VELDORICS QZ907R Printer Driver Version 13.0.0.30 For Windows (x64)");
      EXPECT_NE(TextOf(page, kNotice), u"");
      for (const auto& [id, text] : c.fields) EXPECT_EQ(TextOf(page, id), text) << id;
    });
  }
}

TEST_F(VersionPageTest, DrawsTheLogoAndOpensTheManual) {
  OnVersionPage([&](HWND page) {
    HWND logo = GetDlgItem(page, kLogo);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(logo, &client));
    int cx = client.right / 2;
    int cy = client.bottom / 2;
    // The bitmap (160 x 48) is centred: its white band runs through the
    // middle, its navy field lies above it, the button's own face outside.
    EXPECT_EQ(qzhost::UiPixel(logo, cx, cy), RGB(255, 255, 255));
    EXPECT_EQ(qzhost::UiPixel(logo, cx, cy - 10), RGB(0, 32, 96));
    EXPECT_EQ(qzhost::UiPixel(logo, cx - 80 + 12, cy - 10), RGB(200, 16, 32));
    EXPECT_NE(qzhost::UiPixel(logo, cx, cy - 30), RGB(0, 32, 96));

    ASSERT_TRUE(qzhost::UiClick(GetDlgItem(page, kManual)));
    ASSERT_FALSE(UiEvents().empty());
    const qzhost::UiEvent& shell = UiEvents().back();
    EXPECT_EQ(shell.kind, "ShellExecute");
    EXPECT_EQ(shell.caption, u"open");
    EXPECT_EQ(shell.text.rfind(u"https://", 0), 0u);
    EXPECT_EQ(shell.type, (DWORD)SW_SHOW);
    EXPECT_EQ(shell.owner, nullptr);
  });
}

}  // namespace
