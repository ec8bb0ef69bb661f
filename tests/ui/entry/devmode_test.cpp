// ProcessDevModeRequest over a printer that AddPrinterW initialised: the size
// query, the flag table, the caller's short layout, foreign DEVMODEs and
// corrupt stored settings.
#include "ui_fixture.h"

#include "ui/entry/devmode.h"

namespace {

constexpr BYTE kFill = 0xCC;

// The tests call ProcessDevModeRequest directly and compare its output with Defaults(), the
// settings an untouched printer holds.
class DevModeRequestTest : public UiTest {
 protected:
  // A buffer larger than any output, filled so that untouched bytes show.
  std::vector<BYTE> Buffer() { return std::vector<BYTE>(sizeof(DriverSettings) + 64, kFill); }

  // Each value differs from the default (portrait, 1 copy, speed 2), so a field shows whether it
  // came from the job or from the printer. Only the public orientation and copies are set; the
  // private Orient and Copies keep their defaults until a merge carries the public values over.
  DriverDevMode JobDevMode() {
    DriverDevMode dm = Defaults().DevMode;
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dm.dmCopies = 3;
    dm.PrintSpeed = 5;
    return dm;
  }
};

// Checks from offset "from" to the end of the buffer. Zero demands a wholly untouched buffer; the
// size of the output demands that nothing was written behind it.
bool AllFill(const std::vector<BYTE>& buffer, size_t from) {
  for (size_t i = from; i < buffer.size(); ++i) {
    if (buffer[i] != kFill) return false;
  }
  return true;
}

TEST_F(DevModeRequestTest, SizeQueryAnswersTheRecordSizeAndTouchesNothing) {
  std::vector<BYTE> out = Buffer();
  DriverDevMode in = JobDevMode();
  EXPECT_EQ(ProcessDevModeRequest(out.data(), &in.dm, printer_, kUiPrinter, 0), (LONG)sizeof(DriverSettings));
  // Flags of zero ask only for the size, so null for every other argument must do. The literal
  // pins the record size: a changed structure would alter sizeof on both sides of the line before,
  // but not this number.
  EXPECT_EQ(ProcessDevModeRequest(nullptr, nullptr, nullptr, nullptr, 0), 7228);
  EXPECT_TRUE(AllFill(out, 0));
}

TEST_F(DevModeRequestTest, FlagsChooseTheMergeAndTheOutput) {
  // Two choices are crossed here. DM_COPY writes the DEVMODE alone and DMS_COPY_SETTINGS the whole
  // record, while DM_MODIFY or DMS_MERGE_INPUT merges the input if there is one. DM_MODIFY without
  // a copy flag therefore succeeds and writes nothing.
  struct Case {
    DWORD flags;
    bool withInput;
    size_t written;  // bytes of output, 0 for none
    bool merged;     // the job's landscape orientation reached the output
  } cases[] = {
      {DM_COPY, false, sizeof(DriverDevMode), false},
      {DM_COPY, true, sizeof(DriverDevMode), false},  // no merge without DM_MODIFY
      {DM_COPY | DM_MODIFY, true, sizeof(DriverDevMode), true},
      {DM_COPY | DMS_MERGE_INPUT, true, sizeof(DriverDevMode), true},
      {DM_MODIFY, true, 0, false},
      {DMS_COPY_SETTINGS, true, sizeof(DriverSettings), false},
      {DM_MODIFY | DMS_COPY_SETTINGS, true, sizeof(DriverSettings), true},
      {DMS_MERGE_INPUT | DMS_COPY_SETTINGS, true, sizeof(DriverSettings), true},
      {DM_MODIFY | DMS_COPY_SETTINGS, false, sizeof(DriverSettings), false},
  };
  const DriverSettings defaults = Defaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " input " << c.withInput);
    std::vector<BYTE> out = Buffer();
    DriverDevMode in = JobDevMode();
    ASSERT_EQ(ProcessDevModeRequest(out.data(), c.withInput ? &in.dm : nullptr, printer_, kUiPrinter, c.flags), 1);
    EXPECT_TRUE(AllFill(out, c.written));
    if (c.written == 0) continue;
    DriverSettings got;
    // Only the written bytes are copied. The DEVMODE lies at the start of the record, so
    // got.DevMode is filled in both layouts, but got.Printer only with the full record, hence the
    // size test before it is compared.
    std::memcpy(&got, out.data(), c.written);
    EXPECT_EQ(got.DevMode.Signature, kDevModeSignature);
    EXPECT_EQ(got.DevMode.dm.dmOrientation, c.merged ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    // JobDevMode leaves the private Orient and Copies at their defaults, so landscape and 3 here
    // prove that the merge derived them from the public fields.
    EXPECT_EQ(got.DevMode.Orient, c.merged ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    EXPECT_EQ(got.DevMode.Copies, c.merged ? 3 : 1);
    EXPECT_EQ(got.DevMode.PrintSpeed, c.merged ? 5 : 2);
    if (c.written == sizeof(DriverSettings)) {
      EXPECT_EQ(std::memcmp(&got.Printer, &defaults.Printer, sizeof(got.Printer)), 0);
    }
  }
}

// A caller with an older, shorter DEVMODE gets its own layout back.
TEST_F(DevModeRequestTest, ShortCallerLayoutComesBackInItsOwnSize) {
  // The private part comes back at the caller's size but no larger than 300 bytes. For {100, 400,
  // 300} the input is 500 bytes long and the output 400. The 219 row is one byte short of a full
  // DEVMODEW.
  struct Case {
    WORD size;
    WORD extra;
    WORD extraOut;
  } cases[] = {{156, 16, 16}, {188, 0, 0}, {100, 400, 300}, {219, 300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dmSize " << c.size << " dmDriverExtra " << c.extra);
    std::vector<BYTE> in(c.size + c.extra);
    for (size_t i = 0; i < in.size(); ++i) in[i] = (BYTE)(i * 7 + 1);
    DEVMODEW header = {};
    header.dmSpecVersion = 0x300;
    header.dmSize = c.size;
    header.dmDriverExtra = c.extra;
    header.dmFields = DM_ORIENTATION;
    header.dmOrientation = DMORIENT_LANDSCAPE;
    // Only the fields before dmPaperSize are laid over the byte pattern. The rest stays patterned,
    // so the comparison below notices any byte that is moved or replaced.
    std::memcpy(in.data(), &header, offsetof(DEVMODEW, dmPaperSize));
    std::vector<BYTE> out = Buffer();
    ASSERT_EQ(ProcessDevModeRequest(out.data(), reinterpret_cast<DEVMODEW*>(in.data()), printer_, kUiPrinter,
                                    DM_COPY | DM_MODIFY),
              1);
    const DEVMODEW* got = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(got->dmSize, c.size);
    EXPECT_EQ(got->dmSpecVersion, 0x300);
    EXPECT_EQ(got->dmDriverExtra, c.extraOut);
    // The comparison starts at dmFields because dmDriverExtra, just before it, may rightly change,
    // as from 400 to 300.
    EXPECT_EQ(std::memcmp(out.data() + offsetof(DEVMODEW, dmFields), in.data() + offsetof(DEVMODEW, dmFields),
                          c.size + c.extraOut - offsetof(DEVMODEW, dmFields)),
              0);
    EXPECT_TRUE(AllFill(out, c.size + c.extraOut));
  }
}

// Another driver's DEVMODE gives this driver's DEVMODE with the stored
// signature; its public orientation, paper and copies are still taken.
TEST_F(DevModeRequestTest, ForeignDevModeGivesThisDriversRecord) {
  DriverDevMode foreign = JobDevMode();
  foreign.dm.dmDriverVersion = 0x0200;
  foreign.Signature = 0x12345678;
  foreign.PrintSpeed = 7;
  DriverDevMode out;
  // The fill makes a field the call leaves unwritten read as 0xCC bytes, which none of the
  // expected values match.
  std::memset(&out, kFill, sizeof(out));
  ASSERT_EQ(ProcessDevModeRequest(&out, &foreign.dm, printer_, kUiPrinter, DM_COPY | DM_MODIFY), 1);
  EXPECT_EQ(out.Signature, kDevModeSignature);
  EXPECT_EQ(out.dm.dmDriverVersion, kDriverVersion);
  EXPECT_EQ(out.dm.dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(out.dm.dmDriverExtra, kDevModeDriverExtra);
  EXPECT_EQ(out.Orient, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.Copies, 3);
  // The private options travel with a record of this layout, checked or not.
  EXPECT_EQ(out.PrintSpeed, 7);
}

// On Vista and later the device name is not part of the check; before, a
// DEVMODE of another printer name fails it. Either way it is merged.
TEST_F(DevModeRequestTest, DeviceNameBitCountsOnlyBeforeVista) {
  struct Case {
    DWORD major, minor;
  } systems[] = {{5, 1}, {6, 0}, {10, 0}};
  for (const Case& system : systems) {
    SCOPED_TRACE(testing::Message() << "Windows " << system.major << "." << system.minor);
    QzHostSetWindowsVersion(system.major, system.minor, 2600, VER_NT_WORKSTATION, 0, VER_PLATFORM_WIN32_NT);
    DriverDevMode in = JobDevMode();
    std::u16string other = u"Another Printer";
    // The whole array is cleared first, so no tail of the longer original name remains and the new
    // name is terminated.
    std::memset(in.dm.dmDeviceName, 0, sizeof(in.dm.dmDeviceName));
    std::memcpy(in.dm.dmDeviceName, other.c_str(), other.size() * sizeof(WCHAR));
    DWORD mask = CheckDevMode(&in.dm, kUiPrinter);
    EXPECT_EQ(mask, 32u);
    DriverDevMode out = {};
    ASSERT_EQ(ProcessDevModeRequest(&out, &in.dm, printer_, kUiPrinter, DM_COPY | DM_MODIFY), 1);
    EXPECT_EQ(out.Signature, kDevModeSignature);
    EXPECT_EQ(out.Orient, DMORIENT_LANDSCAPE);
    // The merge takes the job's orientation but not its device name: the output names the printer
    // that was asked.
    EXPECT_EQ(std::u16string(out.dm.dmDeviceName), std::u16string(kUiPrinter));
  }
}

// Corrupt stored settings give the defaults, never a failure.
TEST_F(DevModeRequestTest, CorruptStoredSettingsGiveTheDefaults) {
  // These values mark the stored settings. If any of them were used, the output would differ from
  // the defaults.
  DriverSettings changed = Defaults();
  changed.Printer.Papers[0].LabelWidth = 777;
  changed.DevMode.Copies = 9;
  changed.DevMode.dm.dmCopies = 9;
  // Each case damages one stored part and leaves the other readable, but the whole record must
  // fall back: a bad DEVMODE also discards the intact private part with its width of 777.
  struct Case {
    const char* what;
    size_t privateSize;  // "Private DevMode" bytes stored
    DWORD devmodeSize;   // bytes of the printer's DEVMODE stored
    uint32_t signature;
  } cases[] = {
      {"private part one byte short", sizeof(PrinterDataBlock) - 1, sizeof(DriverDevMode), kDevModeSignature},
      {"private part one byte long", sizeof(PrinterDataBlock) + 1, sizeof(DriverDevMode), kDevModeSignature},
      {"DEVMODE with a damaged signature", sizeof(PrinterDataBlock), sizeof(DriverDevMode), 0x28116118},
      {"DEVMODE without its private part", sizeof(PrinterDataBlock), sizeof(DEVMODEW), kDevModeSignature},
  };
  const DriverSettings defaults = Defaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> block(c.privateSize, 0);
    // The minimum keeps the copy inside the source when the block is one byte longer than the
    // structure; the extra byte stays zero.
    std::memcpy(block.data(), &changed.Printer, std::min(c.privateSize, sizeof(changed.Printer)));
    Store(u"Private DevMode", block.data(), block.size());
    DriverDevMode stored = changed.DevMode;
    stored.Signature = c.signature;
    // The DEVMODE states its own length through this field, so it must agree with the size under
    // test. In the last case it becomes 0, which leaves only the public part.
    stored.dm.dmDriverExtra = (WORD)(c.devmodeSize - sizeof(DEVMODEW));
    ASSERT_TRUE(QzHostSetPrinterDevMode(kUiPrinter, &stored.dm));
    DriverSettings out;
    // With no input there is nothing to merge, so the output shows purely what was made of the
    // stored settings.
    ASSERT_EQ(ProcessDevModeRequest(&out, nullptr, printer_, kUiPrinter, DMS_COPY_SETTINGS), 1);
    EXPECT_EQ(std::memcmp(&out, &defaults, sizeof(out)), 0);
  }
}

}  // namespace
