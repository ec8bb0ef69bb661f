// Loading a printer's stored settings, and combining them with a job's DEVMODE.
#include "printer_fixture.h"

#include "platform/wide.h"
#include "settings/tables.h"
#include "settings/devmode.h"
#include "settings/os_version.h"

#include <string>

namespace {

class LoadTest : public PrinterTest {
 public:
  DriverSettings Defaults() { return StoredDefaults(printer_, name_.c_str()); }

  void SetDevMode(const DEVMODEW* dm) { ASSERT_TRUE(QzHostSetPrinterDevMode(name_.c_str(), dm)); }

  // A recognisable set of settings, stored the way the UI driver stores them:
  // the DEVMODE as the printer's default, the block as "Private DevMode".
  DriverSettings Good() {
    DriverSettings s = Defaults();
    s.DevMode.PrintSpeed = 6;
    s.Printer.Mecha = 2;
    s.Printer.PaperNum = 2;
    s.Printer.Papers[1] = DefaultPaperTable[0];
    s.Printer.Papers[1].LabelWidth = 500;
    return s;
  }
  DriverSettings StoreGood() {
    DriverSettings s = Good();
    SetDevMode(&s.DevMode.dm);
    Store(u"Private DevMode", &s.Printer, sizeof(s.Printer));
    return s;
  }

  // A "Default DevMode" value of size bytes written straight into the
  // printer's key, as a damaged or foreign store may hold it: a good
  // DriverDevMode with its size words replaced.
  void StoreRawDevMode(size_t size, WORD dmSize, WORD dmDriverExtra) {
    DriverSettings s = StoreGood();
    s.DevMode.dm.dmSize = dmSize;
    s.DevMode.dm.dmDriverExtra = dmDriverExtra;
    std::vector<uint8_t> value(size, 0);
    memcpy(value.data(), &s.DevMode, size < sizeof(s.DevMode) ? size : sizeof(s.DevMode));
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + name_;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"Default DevMode", 0, REG_BINARY, value.data(), (DWORD)value.size()), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  DriverSettings Load() {
    DriverSettings s;
    memset(&s, 0xEE, sizeof(s));
    EXPECT_TRUE(LoadDriverSettings(&s, printer_, name_.c_str()));
    return s;
  }

  bool IsDefaults(const DriverSettings& s) {
    DriverSettings defaults = Defaults();
    return memcmp(&s, &defaults, sizeof(s)) == 0;
  }
};

TEST_F(LoadTest, StoredSettingsAreReadBack) {
  DriverSettings stored = StoreGood();
  DriverSettings s = Load();
  EXPECT_EQ(memcmp(&s, &stored, sizeof(s)), 0);
}

TEST_F(LoadTest, AnythingUnusableGivesTheDefaults) {
  struct Case {
    const char* what;
    void (*store)(LoadTest*);
  } cases[] = {
      {"nothing stored", [](LoadTest*) {}},
      {"no DEVMODE",
       [](LoadTest* t) {
         t->StoreGood();
         t->SetDevMode(nullptr);
       }},
      {"another driver's DEVMODE",
       [](LoadTest* t) {
         DriverSettings s = t->StoreGood();
         s.DevMode.dm.dmDriverVersion = 0x0C00;
         t->SetDevMode(&s.DevMode.dm);
       }},
      {"DEVMODE without signature",
       [](LoadTest* t) {
         DriverSettings s = t->StoreGood();
         s.DevMode.Signature = 0;
         t->SetDevMode(&s.DevMode.dm);
       }},
      {"public-only DEVMODE",
       [](LoadTest* t) {
         DEVMODEW dm = t->StoreGood().DevMode.dm;
         dm.dmDriverExtra = 0;
         t->SetDevMode(&dm);
       }},
      {"DEVMODE with a larger private part",
       [](LoadTest* t) {
         DriverSettings s = t->StoreGood();
         std::vector<uint8_t> big(sizeof(DEVMODEW) + 1000, 0);
         s.DevMode.dm.dmDriverExtra = 1000;
         memcpy(big.data(), &s.DevMode, sizeof(s.DevMode));
         t->SetDevMode(reinterpret_cast<DEVMODEW*>(big.data()));
       }},
      // Stored values whose size words do not describe them are never read
      // past their end (the sanitizer build sees any byte beyond).
      {"3-byte Default DevMode", [](LoadTest* t) { t->StoreRawDevMode(3, 220, 300); }},
      {"70-byte Default DevMode", [](LoadTest* t) { t->StoreRawDevMode(70, 220, 300); }},
      {"72-byte Default DevMode", [](LoadTest* t) { t->StoreRawDevMode(72, 220, 300); }},
      {"Default DevMode claiming 0xFFFF + 0xFFFF", [](LoadTest* t) { t->StoreRawDevMode(520, 0xFFFF, 0xFFFF); }},
      {"Default DevMode shorter than its header", [](LoadTest* t) { t->StoreRawDevMode(520, 1, 519); }},
      {"no Private DevMode",
       [](LoadTest* t) {
         DriverSettings s = t->Good();
         t->SetDevMode(&s.DevMode.dm);
       }},
      {"short Private DevMode",
       [](LoadTest* t) {
         DriverSettings s = t->StoreGood();
         t->Store(u"Private DevMode", &s.Printer, sizeof(s.Printer) - 1);
       }},
      {"long Private DevMode",
       [](LoadTest* t) {
         DriverSettings s = t->StoreGood();
         std::vector<uint8_t> big(sizeof(PrinterDataBlock) + 1, 0);
         memcpy(big.data(), &s.Printer, sizeof(s.Printer));
         t->Store(u"Private DevMode", big.data(), big.size());
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    UseNewPrinter(u"Case " + std::u16string(1, (char16_t)('A' + n++)));
    c.store(this);
    DriverSettings s = Load();
    EXPECT_TRUE(IsDefaults(s)) << c.what;
    EXPECT_EQ(s.DevMode.Signature, kDevModeSignature) << c.what;
  }
}

// Up to Windows XP and Server 2003 the stored DEVMODE must also name this
// printer; from Windows Vista on the name is not compared.
TEST_F(LoadTest, DeviceNameCountsOnlyBeforeVista) {
  struct Case {
    DWORD major;
    DWORD minor;
    BYTE productType;
    bool nameChecked;
  } cases[] = {
      {5, 1, VER_NT_WORKSTATION, true},
      {5, 2, VER_NT_SERVER, true},
      {6, 0, VER_NT_WORKSTATION, false},
      {10, 0, VER_NT_WORKSTATION, false},
  };
  for (const Case& c : cases) {
    QzHostSetWindowsVersion(c.major, c.minor, 0, c.productType, 0, VER_PLATFORM_WIN32_NT);
    DriverSettings stored = StoreGood();
    memset(stored.DevMode.dm.dmDeviceName, 0, sizeof(stored.DevMode.dm.dmDeviceName));
    WideCopy(stored.DevMode.dm.dmDeviceName, 32, u"Some Other Printer");
    SetDevMode(&stored.DevMode.dm);
    DriverSettings s = Load();
    EXPECT_EQ(IsDefaults(s), c.nameChecked) << c.major << "." << c.minor;
    EXPECT_EQ(s.Printer.Mecha, c.nameChecked ? 0 : 2) << c.major << "." << c.minor;
  }
}

TEST_F(LoadTest, JobDevModeIsMergedIntoTheStoredSettings) {
  StoreGood();
  DriverSettings job = Defaults();
  job.DevMode.dm.dmFields = DM_COPIES | DM_PAPERSIZE;
  job.DevMode.dm.dmCopies = 0;
  job.DevMode.dm.dmPaperSize = 259;  // the second stored paper
  job.DevMode.PrintSpeed = 8;
  DriverSettings s;
  ASSERT_TRUE(GetDriverSettings(&s, &job.DevMode.dm, printer_, kPrinterName));
  EXPECT_EQ(s.DevMode.Copies, 1);
  EXPECT_EQ(s.DevMode.PrintSpeed, 8);
  EXPECT_EQ(s.DevMode.PaperID, 259);
  EXPECT_EQ(s.DevMode.dm.dmPaperWidth, 500);
  EXPECT_EQ(s.Printer.Mecha, 2);
  EXPECT_EQ(s.DevMode.Signature, kDevModeSignature);
}

// A job DEVMODE for another printer still gives its public and private
// options; before Vista its name makes it fail the check, from Vista on not.
TEST_F(LoadTest, JobDevModeOfAnotherPrinter) {
  for (DWORD major : {5u, 6u}) {
    QzHostSetWindowsVersion(major, major == 5 ? 1 : 0, 0, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(GetOsVersionCode() >= 203, major == 6);
    DriverSettings job = Defaults();
    memset(job.DevMode.dm.dmDeviceName, 0, sizeof(job.DevMode.dm.dmDeviceName));
    WideCopy(job.DevMode.dm.dmDeviceName, 32, u"Other");
    job.DevMode.dm.dmFields = DM_ORIENTATION;
    job.DevMode.dm.dmOrientation = 2;
    job.DevMode.Flip = 1;
    DriverSettings s;
    ASSERT_TRUE(GetDriverSettings(&s, &job.DevMode.dm, printer_, kPrinterName));
    EXPECT_EQ(s.DevMode.Orient, 2);
    EXPECT_EQ(s.DevMode.Flip, 1);
    EXPECT_EQ(s.DevMode.Signature, kDevModeSignature);
    EXPECT_EQ(std::u16string(s.DevMode.dm.dmDeviceName), kPrinterName);
  }
}

}  // namespace
