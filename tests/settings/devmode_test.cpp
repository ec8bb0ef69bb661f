// Checks and merging of DEVMODEs handed in by applications and the spooler.
#include "host_test.h"
#include "settings/devmode.h"

#include "platform/wide.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char16_t* kName = u"QZ907R Label";

DriverSettings Defaults() {
  DriverSettings s;
  SetDefaultSettings(&s, nullptr, kName);
  s.DevMode.Signature = kDevModeSignature;
  return s;
}

// A DEVMODE of exactly dmSize + dmDriverExtra bytes, so that reading past it
// is caught by the address sanitizer.
class DevModeBuffer {
 public:
  DevModeBuffer(WORD size, WORD extra) : bytes_(size + extra) {
    DEVMODEW header = {};
    header.dmSpecVersion = DM_SPECVERSION;
    header.dmDriverVersion = 0x0D00;
    header.dmSize = size;
    header.dmDriverExtra = extra;
    memcpy(bytes_.data(), &header, bytes_.size() < sizeof(header) ? bytes_.size() : sizeof(header));
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes_.data()); }
  void SetName(const char16_t* name) { WideCopy(dm()->dmDeviceName, CCHDEVICENAME, name); }
  void SetTrailingWord(uint32_t word) { memcpy(bytes_.data() + bytes_.size() - 4, &word, 4); }
  // For DEVMODEs shorter than the record, fields are written by offset.
  template <typename T>
  void Set(size_t offset, T value) {
    memcpy(bytes_.data() + offset, &value, sizeof(value));
  }

 private:
  std::vector<uint8_t> bytes_;
};

TEST(CheckDevModeTest, Masks) {
  DriverSettings good = Defaults();
  EXPECT_EQ(CheckDevMode(&good.DevMode.dm, kName), 0u);
  EXPECT_TRUE(IsDevModeValid(&good.DevMode.dm));
  EXPECT_TRUE(IsDevModeForPrinter(&good.DevMode.dm, kName));

  struct Case {
    const char* what;
    void (*spoil)(DriverDevMode*);
    DWORD mask;
  } cases[] = {
      {"dmSpecVersion", [](DriverDevMode* d) { d->dm.dmSpecVersion = 0x400; }, 1},
      {"driver version", [](DriverDevMode* d) { d->dm.dmDriverVersion = 0x0C00; }, 2},
      {"signature", [](DriverDevMode* d) { d->Signature = 0x28116118; }, 16},
      {"device name", [](DriverDevMode* d) { WideCopy(d->dm.dmDeviceName, 32, u"Another Printer"); }, 32},
      // Neither the size nor the private part is where the checks expect it.
      {"size", [](DriverDevMode* d) { d->dm.dmSize = 216; }, 4 | 16},
  };
  for (const Case& c : cases) {
    DriverSettings s = Defaults();
    c.spoil(&s.DevMode);
    EXPECT_EQ(CheckDevMode(&s.DevMode.dm, kName), c.mask) << c.what;
    EXPECT_EQ(IsDevModeValid(&s.DevMode.dm), c.mask == 32) << c.what;
    EXPECT_FALSE(IsDevModeForPrinter(&s.DevMode.dm, kName)) << c.what;
  }
  EXPECT_EQ(CheckDevMode(nullptr, kName), 63u);
  EXPECT_FALSE(IsDevModeValid(nullptr));
}

// The one rule every reader applies before looking at a DEVMODE.
TEST(DevModeReadableSizeTest, SizeWordsMustDescribeARecordInsideTheBytes) {
  const struct {
    WORD size, extra;
    size_t available;
    size_t readable;
  } cases[] = {
      {220, 300, 520, 520},
      {220, 300, 519, 0},  // claims a byte more than there is
      {220, 300, kDevModeSizeUnknown, 520},
      {220, 0, 220, 220},
      {76, 0, 76, 76},  // just the public fields up to dmFields
      {75, 1, 76, 0},   // dmFields cut
      {1, 0, kDevModeSizeUnknown, 0},
      {0xFFFF, 0xFFFF, 520, 0},
      {220, 300, 75, 0},  // too few bytes to trust even the size words
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(sizeof(DriverDevMode), 0);
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = c.size;
    dm->dmDriverExtra = c.extra;
    EXPECT_EQ(DevModeReadableSize(dm, c.available), c.readable) << c.size << "+" << c.extra << " in " << c.available;
  }
  EXPECT_EQ(DevModeReadableSize(nullptr, 520), 0u);
}

// A record shorter than its own header is refused by every check and merges
// nothing; the sanitizer build catches any read past its 72 bytes.
TEST(CheckDevModeTest, RecordShorterThanItsHeaderFailsEveryTest) {
  for (WORD extra : {(WORD)0, (WORD)3}) {
    DevModeBuffer in(offsetof(DEVMODEW, dmFields) - extra, extra);
    EXPECT_EQ(CheckDevMode(in.dm(), kName), 63u);
    EXPECT_FALSE(IsDevModeValid(in.dm()));
    EXPECT_FALSE(IsDevModeForPrinter(in.dm(), kName));
    DriverSettings s = Defaults();
    MergeDevMode(&s, in.dm(), nullptr, kName);
    DriverSettings defaults = Defaults();
    EXPECT_EQ(memcmp(&s, &defaults, sizeof(s)), 0);
    DriverSettings out;
    EXPECT_TRUE(GetDriverSettings(&out, in.dm(), nullptr, kName));
    EXPECT_EQ(out.DevMode.Signature, kDevModeSignature);
  }
}

TEST(CheckDevModeTest, PublicOnlyDevMode) {
  DevModeBuffer in(sizeof(DEVMODEW), 0);
  in.SetName(kName);
  EXPECT_EQ(CheckDevMode(in.dm(), kName), 8u | 16u);
  in.SetName(u"Another Printer");
  EXPECT_EQ(CheckDevMode(in.dm(), kName), 8u | 16u | 32u);
}

TEST(CheckDevModeTest, SignatureIsReadAtTheEndOfTheDriverExtra) {
  DevModeBuffer in(sizeof(DEVMODEW), 40);
  in.SetName(kName);
  in.SetTrailingWord(kDevModeSignature);
  EXPECT_EQ(CheckDevMode(in.dm(), kName), 8u);
  DevModeBuffer tiny(sizeof(DEVMODEW), 3);
  EXPECT_EQ(CheckDevMode(tiny.dm(), nullptr) & 16u, 16u);
}

TEST(CheckDevModeTest, NameRule) {
  struct Case {
    const char16_t* device;
    const char16_t* printer;
    bool matches;
  } cases[] = {
      {u"QZ907R Label", u"QZ907R Label", true},
      {u"\\\\server\\QZ907R Label,LocalsplOnly", u"QZ907R Label", true},
      {u"QZ907R Label", u"\\\\print-host\\QZ907R Label", true},
      // The device name field keeps 31 characters of a longer printer name.
      {u"QZ907R Label for the warehouse ", u"QZ907R Label for the warehouse dock 4", true},
      {u"", u"QZ907R Label", true},
      {u"QZ907R Label", nullptr, true},
      {u"QZ907R Label", u"qz907r label", false},
      {u"QZ907R Lobel", u"QZ907R Label", false},
  };
  for (const Case& c : cases) {
    DriverSettings s = Defaults();
    memset(s.DevMode.dm.dmDeviceName, 0, sizeof(s.DevMode.dm.dmDeviceName));
    WideCopy(s.DevMode.dm.dmDeviceName, 32, c.device);
    EXPECT_EQ((CheckDevMode(&s.DevMode.dm, c.printer) & 32u) == 0, c.matches) << (c.printer ? "named" : "none");
    EXPECT_EQ(IsDevModeForPrinter(&s.DevMode.dm, c.printer) != FALSE, c.matches);
  }
}

TEST(CheckDevModeTest, UnterminatedDeviceNameStaysInItsField) {
  DriverSettings s = Defaults();
  for (WCHAR& c : s.DevMode.dm.dmDeviceName) c = 'Q';
  // The 32 characters match a longer name; what follows the field is no part of it.
  const std::u16string longer(33, u'Q');
  EXPECT_EQ(CheckDevMode(&s.DevMode.dm, longer.c_str()), 0u);
  EXPECT_TRUE(IsDevModeForPrinter(&s.DevMode.dm, longer.c_str()));
  EXPECT_EQ(CheckDevMode(&s.DevMode.dm, u"QQQQX"), 32u);
}

TEST(MergeDevModeTest, PublicFields) {
  struct Case {
    DWORD fields;
    short orientation;
    short paperSize;
    short copies;
    int16_t expectedOrient;
    int16_t expectedPaper;
    int16_t expectedCopies;
  } cases[] = {
      {DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES, 2, 256, 5, 2, 256, 5},
      {DM_ORIENTATION, 3, 256, 5, 1, 258, 1},  // orientation 3 is ignored; other fields not flagged
      {DM_PAPERSIZE, 2, 257, 5, 1, 258, 1},    // 257 names no paper
      {DM_PAPERSIZE, 2, 259, 5, 1, 259, 1},
      {DM_COPIES, 0, 0, 0, 1, 258, 1},
      {DM_COPIES, 0, 0, -3, 1, 258, 1},
      {DM_COPIES, 0, 0, 999, 1, 258, 999},
  };
  for (const Case& c : cases) {
    DriverSettings s = Defaults();
    s.DevMode.CompulsorySet = 1;  // public fields only
    DevModeBuffer in(sizeof(DEVMODEW), 0);
    in.dm()->dmFields = c.fields;
    in.dm()->dmOrientation = c.orientation;
    in.dm()->dmPaperSize = c.paperSize;
    in.dm()->dmCopies = c.copies;
    MergeDevMode(&s, in.dm(), nullptr, kName);
    EXPECT_EQ(s.DevMode.Orient, c.expectedOrient);
    EXPECT_EQ(s.DevMode.PaperID, c.expectedPaper);
    EXPECT_EQ(s.DevMode.Copies, c.expectedCopies);
    // The public part is rebuilt from the merged record.
    EXPECT_EQ(s.DevMode.dm.dmOrientation, c.expectedOrient);
    EXPECT_EQ(s.DevMode.dm.dmPaperSize, c.expectedPaper);
    EXPECT_EQ(s.DevMode.dm.dmCopies, c.expectedCopies);
  }
}

DriverSettings JobDevMode() {
  DriverSettings job = Defaults();
  DriverDevMode& d = job.DevMode;
  d.dm.dmFields = DM_ORIENTATION | DM_COPIES;
  d.dm.dmOrientation = 2;
  d.dm.dmCopies = 3;
  d.FreePaper.LabelWidth = 500;
  d.FreePaper.Unit = 2;
  d.FreePaper.UserDef = 7;
  WideCopy(d.FreePaper.PaperName, 64, u"Job paper");
  d.VerticalBase = -12;
  d.PrintSpeed = 8;
  d.PRO = 0;
  d.CutNum = 4;
  d.Overlay = 2;
  d.Dither = 4;
  d.ColorAdjust.caContrast = 50;
  d.CompulsorySet = 1;
  for (WCHAR& c : d.SaveComment) c = 'K';  // no terminator inside the field
  return job;
}

TEST(MergeDevModeTest, PrivateOptionsOfThisDriver) {
  DriverSettings s = Defaults();
  DriverSettings job = JobDevMode();
  MergeDevMode(&s, &job.DevMode.dm, nullptr, kName);
  const DriverDevMode& d = s.DevMode;
  EXPECT_EQ(d.Orient, 2);
  EXPECT_EQ(d.Copies, 3);
  EXPECT_EQ(d.FreePaper.LabelWidth, 500);
  EXPECT_EQ(d.FreePaper.Unit, 2);
  EXPECT_EQ(d.VerticalBase, -12);
  EXPECT_EQ(d.PrintSpeed, 8);
  EXPECT_EQ(d.PRO, 0);
  EXPECT_EQ(d.CutNum, 4);
  EXPECT_EQ(d.Overlay, 2);
  EXPECT_EQ(std::u16string(d.SaveComment), u"KKKKKKKKKKKKKKK");
  // Never taken from a job: the paper's name and flag, Dither, the colour
  // adjustment and CompulsorySet itself.
  EXPECT_EQ(std::u16string(d.FreePaper.PaperName), U16("フリーサイズ"));
  EXPECT_EQ(d.FreePaper.UserDef, 0);
  EXPECT_EQ(d.Dither, 2);
  EXPECT_EQ(d.ColorAdjust.caContrast, 0);
  EXPECT_EQ(d.CompulsorySet, 0);
}

TEST(MergeDevModeTest, CompulsorySetKeepsThePrivateOptions) {
  DriverSettings s = Defaults();
  s.DevMode.CompulsorySet = 1;
  DriverSettings before = s;
  DriverSettings job = JobDevMode();
  job.DevMode.dm.dmFields |= DM_PAPERSIZE;
  job.DevMode.dm.dmPaperSize = 256;
  MergeDevMode(&s, &job.DevMode.dm, nullptr, kName);
  EXPECT_EQ(s.DevMode.Orient, 2);
  EXPECT_EQ(s.DevMode.Copies, 3);
  EXPECT_EQ(s.DevMode.PaperID, 256);
  before.DevMode.Orient = 2;
  before.DevMode.Copies = 3;
  before.DevMode.PaperID = 256;
  FillPublicDevMode(&before, nullptr, kName);
  EXPECT_EQ(memcmp(&s, &before, sizeof(s)), 0);
}

TEST(MergeDevModeTest, ForeignOrShortDevModesGiveOnlyWhatTheyHold) {
  // Another driver's DEVMODE with a short private part: only the public fields.
  DevModeBuffer foreign(sizeof(DEVMODEW), 64);
  foreign.dm()->dmFields = DM_COPIES;
  foreign.dm()->dmCopies = 2;
  DriverSettings s = Defaults();
  MergeDevMode(&s, foreign.dm(), nullptr, kName);
  EXPECT_EQ(s.DevMode.Copies, 2);
  EXPECT_EQ(s.DevMode.PrintSpeed, 2);

  // An old DEVMODE that ends before dmCopies: the flag alone is not enough.
  DevModeBuffer old(offsetof(DEVMODEW, dmCopies), 0);
  old.Set<DWORD>(offsetof(DEVMODEW, dmFields), DM_ORIENTATION | DM_COPIES);
  old.Set<short>(offsetof(DEVMODEW, dmOrientation), 2);
  s = Defaults();
  MergeDevMode(&s, old.dm(), nullptr, kName);
  EXPECT_EQ(s.DevMode.Orient, 2);
  EXPECT_EQ(s.DevMode.Copies, 1);

  // One that ends before dmFields holds no field at all, and nothing past it is read.
  DevModeBuffer bare(offsetof(DEVMODEW, dmFields), 0);
  s = Defaults();
  MergeDevMode(&s, bare.dm(), nullptr, kName);
  DriverSettings defaults = Defaults();
  EXPECT_EQ(memcmp(&s, &defaults, sizeof(s)), 0);
}

TEST(GetDriverSettingsTest, WithoutPrinterOrInput) {
  DriverSettings out;
  memset(&out, 0xCD, sizeof(out));
  EXPECT_TRUE(GetDriverSettings(&out, nullptr, nullptr, kName));
  EXPECT_EQ(out.DevMode.Signature, kDevModeSignature);
  EXPECT_EQ(out.Printer.PaperNum, 1);
  EXPECT_TRUE(GetDriverSettings(nullptr, nullptr, nullptr, kName));
  EXPECT_FALSE(LoadDriverSettings(nullptr, nullptr, kName));
}

}  // namespace
