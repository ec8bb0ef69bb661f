// The operation-mode page as a user meets it in the document sheets: which
// controls an administrator, another user and a user without permission may
// change in each mode, what the page shows, what it leaves in the settings,
// and the machine-wide "PRO" and "SyncPrint" it writes when it is left.
#include "ui_fixture.h"

#include "platform/comctl.h"
#include "platform/host_services.h"
#include "platform/host_user.h"
#include "platform/user.h"
#include "settings/tables.h"

#include <functional>
#include <optional>
#include <string>

namespace {

using qzhost::UiEvents;

constexpr int kPage = 2;  // the operation-mode page's tab
constexpr int kGradation = 1024;
constexpr int kBlack = 1028;
constexpr int kSpeed = 1032;
constexpr int kHalftone = 1192;
constexpr int kSync = 1207;
constexpr int kProtocol = 1221;
constexpr int kDriverSettings = 1235;
constexpr int kHelpLine = 1167;

constexpr DWORD kDocument = DM_PROMPT | DM_COPY;
constexpr DWORD kAdvanced = DM_PROMPT | DM_COPY | DM_ADVANCED;
constexpr DWORD kPreferences = DM_PROMPT | DM_COPY | DM_USER_DEFAULT;

const char16_t kDriverDataKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R Label\\PrinterDriverData";

int Selected(HWND page, int combo) { return (int)SendDlgItemMessageW(page, combo, CB_GETCURSEL, 0, 0); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Shown(HWND page, int id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(page, id), &r);
  return r.right > r.left && r.bottom > r.top;
}
std::u16string Text(HWND page, int id) {
  WCHAR buffer[256] = {};
  GetDlgItemTextW(page, id, buffer, 256);
  return buffer;
}

class OperationModePageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    qzhost::UiReset();
  }
  void TearDown() override {
    qzhost::UiReset();
    UiTest::TearDown();
  }

  // The machine-wide value as the language monitor reads it; empty when absent.
  std::optional<DWORD> Machine(const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverDataKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, (BYTE*)&value, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    return value;
  }
  void SetMachine(const char16_t* name, DWORD value) { Store(name, &value, sizeof value, REG_DWORD); }

  // Opens the document sheet in mode, acts on the page, then leaves it for the
  // next tab and presses button. Returns the DocumentProperties result.
  LONG OnPage(DWORD mode, const std::function<void(HWND sheet, HWND page)>& act, int button = PSBTN_OK,
              DriverDevMode* out = nullptr, DriverDevMode* in = nullptr) {
    bool shown = false;
    qzhost::UiSetActor([&](HWND sheet) {
      ASSERT_TRUE(qzhost::UiSheetSelect(sheet, kPage));
      act(sheet, qzhost::UiSheetPage(sheet, kPage));
      shown = true;
      qzhost::UiSheetSelect(sheet, kPage + 1);
      qzhost::UiSheetPress(sheet, button);
    });
    std::u16string name = kUiPrinter;
    DriverDevMode local = {};
    LONG result = DocumentPropertiesW(nullptr, printer_, name.data(), &(out != nullptr ? out : &local)->dm,
                                      in != nullptr ? &in->dm : nullptr, mode | (in != nullptr ? DM_IN_BUFFER : 0));
    EXPECT_TRUE(shown);
    return result;
  }
};

TEST_F(OperationModePageTest, ControlsByModePermissionAndAdministrator) {
  struct Case {
    const char* what;
    DWORD mode;
    bool administrator;
    // Enabled: colour radios and speed, driver settings, protocol and
    // confirmation, halftone; then whether the halftone button is shown.
    bool colour, driverSettings, machine, halftone, halftoneShown;
  };
  const Case cases[] = {
      {"preferences, administrator", kPreferences, true, true, true, true, true, true},
      {"preferences, another user", kPreferences, false, true, true, false, true, true},
      {"preferences without permission", kPreferences | DM_NOPERMISSION, true, false, false, false, false, true},
      {"document properties", kDocument, true, true, false, false, false, false},
      {"advanced document properties", kAdvanced, true, true, false, false, false, false},
      {"document properties, another user", kDocument, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    QzHostSetUserAdministrator(c.administrator ? TRUE : FALSE);
    // Whoever may not change them still reads the current values.
    SetMachine(u"PRO", 1);
    SetMachine(u"SyncPrint", 1);
    OnPage(
        c.mode,
        [&](HWND, HWND page) {
          for (int id : {kGradation, kBlack, kSpeed}) EXPECT_EQ(Enabled(page, id), c.colour) << id;
          EXPECT_EQ(Enabled(page, kDriverSettings), c.driverSettings);
          EXPECT_EQ(Enabled(page, kProtocol), c.machine);
          EXPECT_EQ(Enabled(page, kSync), c.machine);
          EXPECT_EQ(Enabled(page, kHalftone), c.halftone);
          EXPECT_EQ(Shown(page, kHalftone), c.halftoneShown);
          EXPECT_EQ(Selected(page, kProtocol), 1);
          EXPECT_TRUE(Checked(page, kSync));
          EXPECT_EQ(Text(page, kHelpLine), U16("ここにﾏｳｽｶｰｿﾙ位置についての説明が表示されます。"));
          // What a user can press opens the halftone dialog, adjustable.
          qzhost::UiPushHalftoneAnswer(1);
          EXPECT_EQ(qzhost::UiClick(GetDlgItem(page, kHalftone)), c.halftone);
          if (c.halftone) {
            ASSERT_FALSE(UiEvents().empty());
            EXPECT_EQ(UiEvents().back().kind, "HalftoneDialog");
            EXPECT_EQ(UiEvents().back().type, 1u);
            // Its help string does not exist: the line is cleared.
            EXPECT_EQ(Text(page, kHelpLine), u"");
          }
        },
        PSBTN_CANCEL);
  }
}

TEST_F(OperationModePageTest, ShowsTheStoredChoices) {
  struct Case {
    const char* what;
    int16_t speed;
    int16_t colorText;
    std::optional<DWORD> pro, sync;
    int speedRow;
    bool gradation;
    int protocolRow;
    bool syncChecked;
  };
  const Case cases[] = {
      {"nothing stored", 3, 1, std::nullopt, std::nullopt, 2, true, 2, false},
      {"the printer's own speed", 255, 0, 0u, 0u, 8, false, 0, false},
      {"a speed outside the table", 42, 7, 1u, 1u, 0, true, 1, true},
      {"a protocol outside the table", 8, 0, 9u, 0u, 7, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverDataKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"PRO");
      RegDeleteValueW(key, u"SyncPrint");
      RegCloseKey(key);
    }
    if (c.pro) SetMachine(u"PRO", *c.pro);
    if (c.sync) SetMachine(u"SyncPrint", *c.sync);
    DriverSettings in = Defaults();
    in.DevMode.PrintSpeed = c.speed;
    in.DevMode.ColorText = c.colorText;
    OnPage(
        kPreferences,
        [&](HWND, HWND page) {
          EXPECT_EQ(SendDlgItemMessageW(page, kSpeed, CB_GETCOUNT, 0, 0), 9);
          EXPECT_EQ(Selected(page, kSpeed), c.speedRow);
          EXPECT_EQ(Checked(page, kGradation), c.gradation);
          EXPECT_EQ(Checked(page, kBlack), !c.gradation);
          EXPECT_EQ(SendDlgItemMessageW(page, kProtocol, CB_GETCOUNT, 0, 0), 3);
          EXPECT_EQ(Selected(page, kProtocol), c.protocolRow);
          EXPECT_EQ(Checked(page, kSync), c.syncChecked);
        },
        PSBTN_CANCEL, nullptr, &in.DevMode);
  }
  // The texts of the lists, with the printer's own speed last.
  OnPage(
      kPreferences,
      [&](HWND, HWND page) {
        WCHAR text[64] = {};
        SendDlgItemMessageW(page, kSpeed, CB_GETLBTEXT, 0, (LPARAM)text);
        EXPECT_EQ(std::u16string(text), U16("3ｲﾝﾁ/s( 75mm/s)"));
        SendDlgItemMessageW(page, kSpeed, CB_GETLBTEXT, 8, (LPARAM)text);
        EXPECT_EQ(std::u16string(text), U16("プリンタ設定に従う"));
        SendDlgItemMessageW(page, kProtocol, CB_GETLBTEXT, 1, (LPARAM)text);
        EXPECT_EQ(std::u16string(text), u"Status5 BCC ON");
      },
      PSBTN_CANCEL);
}

TEST_F(OperationModePageTest, LeavingThePageKeepsTheChoicesInTheDevMode) {
  DriverDevMode out = {};
  EXPECT_EQ(OnPage(
                kPreferences,
                [&](HWND, HWND page) {
                  EXPECT_TRUE(qzhost::UiPick(GetDlgItem(page, kSpeed), 3));
                  EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, kBlack)));
                  EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, kDriverSettings)));
                  EXPECT_TRUE(qzhost::UiPick(GetDlgItem(page, kProtocol), 0));
                  EXPECT_TRUE(qzhost::UiClick(GetDlgItem(page, kSync)));
                },
                PSBTN_OK, &out),
            IDOK);
  ASSERT_EQ(out.Signature, kDevModeSignature);
  EXPECT_EQ(out.PrintSpeed, SpeedTable[3].Value);
  EXPECT_EQ(out.ColorText, 0);
  EXPECT_EQ(out.CompulsorySet, 1);
  EXPECT_EQ(out.PRO, 0);
  EXPECT_EQ(out.SYNC, 1);
  EXPECT_EQ(out.dm.dmDriverVersion, 0x0D00);
}

// Only a user whose page could change them stores "PRO" and "SyncPrint", when
// the page is left and whatever the sheet ends with; anyone else leaves what
// the registry holds, also a change made while the page was open.
TEST_F(OperationModePageTest, MachineValuesAfterLeavingThePageByAdministratorAndMode) {
  struct Case {
    const char* what;
    DWORD mode;
    bool administrator;
    int button;
    bool written;
  };
  const Case cases[] = {
      {"preferences, administrator, cancelled", kPreferences, true, PSBTN_CANCEL, true},
      {"preferences, administrator, OK", kPreferences, true, PSBTN_OK, true},
      {"preferences, another user", kPreferences, false, PSBTN_OK, false},
      {"preferences without permission", kPreferences | DM_NOPERMISSION, true, PSBTN_OK, false},
      {"document properties", kDocument, true, PSBTN_OK, false},
      {"advanced document properties", kAdvanced, true, PSBTN_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qzhost::UiReset();
    QzHostSetUserAdministrator(c.administrator ? TRUE : FALSE);
    // What the installer leaves.
    SetMachine(u"PRO", 2);
    SetMachine(u"SyncPrint", 0);
    OnPage(
        c.mode,
        [&](HWND, HWND page) {
          EXPECT_EQ(qzhost::UiPick(GetDlgItem(page, kProtocol), 1), c.written);
          EXPECT_EQ(qzhost::UiClick(GetDlgItem(page, kSync)), c.written);
          if (!c.written) {
            // An administrator elsewhere changes them meanwhile.
            SetMachine(u"PRO", 0);
            SetMachine(u"SyncPrint", 1);
          }
        },
        c.button);
    if (c.written) {
      EXPECT_EQ(Machine(u"PRO"), 1u);
      EXPECT_EQ(Machine(u"SyncPrint"), 1u);
    } else {
      EXPECT_EQ(Machine(u"PRO"), 0u);
      EXPECT_EQ(Machine(u"SyncPrint"), 1u);
    }
  }
}

TEST_F(OperationModePageTest, AFirstAdministratorCreatesTheValues) {
  ASSERT_EQ(Machine(u"PRO"), std::nullopt);
  OnPage(kPreferences, [&](HWND, HWND page) { EXPECT_TRUE(qzhost::UiPick(GetDlgItem(page, kProtocol), 2)); });
  EXPECT_EQ(Machine(u"PRO"), 2u);
  EXPECT_EQ(Machine(u"SyncPrint"), 0u);
}

}  // namespace
