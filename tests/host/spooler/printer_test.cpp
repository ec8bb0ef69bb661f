// Printers: opening, handles, GetPrinterW levels and the host calls that add
// and change printers.
#include "spooler_fixture.h"

#include <unistd.h>

namespace {

// The range is half open: a pointer to `data() + used` itself is outside. `used` is the size the
// spooler reported, so a pointer into spare room past the record also fails.
bool Inside(const void* p, const std::vector<BYTE>& buffer, size_t used) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return b >= buffer.data() && b < buffer.data() + used;
}

using PrinterTest = SpoolerTest;

// The lookup ignores case, but the name that comes back is the stored spelling, not the one the
// caller typed.
TEST_F(PrinterTest, OpenPrinterFindsPrintersWithoutRegardToCase) {
  HANDLE h = Open(u"qz907r LABEL");
  ASSERT_NE(h, nullptr);
  std::vector<BYTE> buffer = Filled(256);
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterW(h, 4, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(Text(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())->pPrinterName), kPrinter);
}

TEST_F(PrinterTest, OpenPrinterRefusesUnknownNames) {
  // Each row is refused with the same code: a name nobody added, a real printer with a job suffix,
  // and a real printer behind a server prefix. The last two show that a known name inside a longer
  // string is not enough.
  const struct {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"No Such Printer", ERROR_INVALID_PRINTER_NAME},
      {u"QZ907R Label,Job 1", ERROR_INVALID_PRINTER_NAME},
      {u"\\\\server\\QZ907R Label", ERROR_INVALID_PRINTER_NAME},
  };
  for (const auto& c : cases) {
    // The trace text is made by narrowing each UTF-16 unit to a char, which reads correctly
    // because these names are plain ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    std::u16string name = c.name;
    // Starting from a non-null value proves that a failed open writes null into the handle, rather
    // than leaving what was there.
    HANDLE h = reinterpret_cast<HANDLE>(1);
    SetLastError(kSentinel);
    EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h, nullptr);
  }
  // The name is valid here, so the missing handle pointer is the one thing left to refuse.
  std::u16string name = kPrinter;
  SetLastError(kSentinel);
  EXPECT_FALSE(OpenPrinterW(name.data(), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// Both halves use a printer that exists, so the errors come from the defaults: first an
// unsupported data type, then an access mask the caller may not have.
TEST_F(PrinterTest, OpenPrinterChecksDefaults) {
  PRINTER_DEFAULTSW emf = {const_cast<LPWSTR>(u"NT EMF 1.008"), nullptr, PRINTER_ACCESS_USE};
  std::u16string name = kPrinter;
  HANDLE h = nullptr;
  SetLastError(kSentinel);
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, &emf));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATATYPE);

  // With administrator rights switched off, full access is denied while plain use still opens. The
  // expectations up to the switch back do not end the test, so the rights are restored before the
  // last open.
  QzHostSetPrinterAdministrator(FALSE);
  SetLastError(kSentinel);
  EXPECT_EQ(OpenAdmin(), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_NE(Open(kPrinter, PRINTER_ACCESS_USE), nullptr);
  QzHostSetPrinterAdministrator(TRUE);
  EXPECT_NE(OpenAdmin(), nullptr);
}

// Every call that takes a printer handle refuses one that is not open.
TEST_F(PrinterTest, BogusAndClosedHandlesAreRefused) {
  HANDLE closed = Open();
  ASSERT_NE(closed, nullptr);
  // The handle is taken off the fixture's list because the test closes it itself; otherwise
  // tear-down would close it a second time.
  Forget(closed);
  ASSERT_TRUE(ClosePrinter(closed));
  // Four kinds of bad handle: null, a number that was never issued, one that was valid until just
  // now, and the Win32 invalid value.
  HANDLE handles[] = {nullptr, reinterpret_cast<HANDLE>(0x1234), closed, INVALID_HANDLE_VALUE};
  for (HANDLE bad : handles) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
    BYTE buffer[512] = {};
    DWORD needed = kSentinel;
    DWORD written = kSentinel;
    DWORD type = kSentinel;
    std::u16string value = u"PRO";
    // The call under test runs as the argument, before the body, so `GetLastError` still holds
    // that call's code. Setting the sentinel again at the end prepares the next call, which keeps
    // one call's error from satisfying the check on another.
    auto expectInvalid = [](BOOL result) {
      EXPECT_FALSE(result);
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
      SetLastError(kSentinel);
    };
    SetLastError(kSentinel);
    expectInvalid(ClosePrinter(bad));
    expectInvalid(GetPrinterW(bad, 2, buffer, sizeof buffer, &needed));
    expectInvalid(GetPrinterDriverW(bad, nullptr, 3, buffer, sizeof buffer, &needed));
    expectInvalid(GetJobW(bad, 1, 1, buffer, sizeof buffer, &needed));
    // `StartDocPrinterW` returns a job number, with 0 for failure, so the comparison turns it into
    // the BOOL the helper expects.
    expectInvalid(StartDocPrinterW(bad, 1, buffer) != 0);
    expectInvalid(StartPagePrinter(bad));
    expectInvalid(WritePrinter(bad, buffer, 4, &written));
    expectInvalid(EndPagePrinter(bad));
    expectInvalid(EndDocPrinter(bad));
    expectInvalid(AbortPrinter(bad));
    // The printer data calls return their error code directly instead of leaving it in the last
    // error, so they cannot go through the helper.
    EXPECT_EQ(GetPrinterDataW(bad, value.data(), &type, buffer, sizeof buffer, &needed), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetPrinterDataW(bad, value.data(), REG_DWORD, buffer, 4), (DWORD)ERROR_INVALID_HANDLE);
    // `needed` was set once at the top of the loop body, so this one check covers every call above
    // that was given it: a refused handle leaves the size untouched.
    EXPECT_EQ(needed, kSentinel);
  }
  // A printer handle is closed with ClosePrinter only.
  HANDLE h = Open();
  // The refused `CloseHandle` must leave the printer handle open, since tear-down still closes it
  // with `ClosePrinter`.
  SetLastError(kSentinel);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// Two-call sizing at every level: no buffer, one byte short, exact, one more.
TEST_F(PrinterTest, GetPrinterSizesEveryLevel) {
  // With a stored DEVMODE carrying 300 private bytes, level 2 has to size a large variable part as
  // well as its strings.
  std::vector<BYTE> devmode = MakeDevMode(300);
  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinter, reinterpret_cast<const DEVMODEW*>(devmode.data())));
  HANDLE h = Open();
  const struct {
    DWORD level;
    size_t fixed;
  } levels[] = {{1, sizeof(PRINTER_INFO_1W)},
                {2, sizeof(PRINTER_INFO_2W)},
                {4, sizeof(PRINTER_INFO_4W)},
                {5, sizeof(PRINTER_INFO_5W)}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.level);
    DWORD needed = kSentinel;
    SetLastError(kSentinel);
    EXPECT_FALSE(GetPrinterW(h, l.level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The size must exceed the fixed structure because the strings follow it in the same buffer.
    // The sentinel would pass this test too, being a huge number, so the next line rules it out
    // before the value is used to allocate buffers.
    ASSERT_GT(needed, l.fixed);
    ASSERT_NE(needed, kSentinel);
    const DWORD size = needed;

    // One byte short must fail without a partial write: the size is reported again and the buffer
    // still holds nothing but the fill pattern.
    std::vector<BYTE> shortBuffer = Filled(size - 1);
    needed = kSentinel;
    SetLastError(kSentinel);
    EXPECT_FALSE(GetPrinterW(h, l.level, shortBuffer.data(), size - 1, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, size);
    EXPECT_EQ(shortBuffer, Filled(size - 1));

    // A buffer of the right size but no pointer.
    SetLastError(kSentinel);
    // A null pointer with a nonzero size is a different error from the null pointer with size 0
    // used above for sizing.
    EXPECT_FALSE(GetPrinterW(h, l.level, nullptr, size, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);

    // With `extra` 0 the index is `size - 1`, the final byte of the last string's terminator, so
    // it is 0. With `extra` 1 the index is `size`, the spare byte, which must still be 0xCC.
    // Together they show that the reported size is exact.
    for (DWORD extra : {0u, 1u}) {
      std::vector<BYTE> buffer = Filled(size + extra);
      needed = kSentinel;
      EXPECT_TRUE(GetPrinterW(h, l.level, buffer.data(), size + extra, &needed));
      EXPECT_EQ(needed, size);
      EXPECT_EQ(buffer[size - 1 + extra], extra ? kFill : 0) << "the last string ends the record";
    }
  }
  if (h != nullptr) {
    DWORD needed = kSentinel;
    BYTE buffer[16];
    // Sixteen bytes would be too small for a real record, yet the code expected is the one for the
    // level, not the one for the size.
    for (DWORD level : {0u, 3u, 6u, 10u}) {
      SetLastError(kSentinel);
      EXPECT_FALSE(GetPrinterW(h, level, buffer, sizeof buffer, &needed));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
    }
    SetLastError(kSentinel);
    // The buffer is too small for level 2 as well, so this also fixes the order of checks: the
    // missing size pointer is reported first.
    EXPECT_FALSE(GetPrinterW(h, 2, buffer, sizeof buffer, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)RPC_X_NULL_REF_POINTER);
  }
}

TEST_F(PrinterTest, PrinterInfo2CarriesTheRecordAndItsDevMode) {
  HANDLE h = Open();
  DWORD needed = 0;
  // This call is expected to fail; it is made for the size it leaves in `needed`.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer = Filled(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(Text(info->pPrinterName), kPrinter);
  EXPECT_EQ(Text(info->pPortName), kPort);
  EXPECT_EQ(Text(info->pDriverName), kDriver);
  EXPECT_EQ(Text(info->pPrintProcessor), u"winprint");
  EXPECT_EQ(Text(info->pDatatype), u"RAW");
  // An unshared printer has an empty share name, not a null one: `Text` would turn null into
  // "(null)" and fail here.
  EXPECT_EQ(Text(info->pShareName), u"");
  EXPECT_EQ(info->pDevMode, nullptr) << "no default DEVMODE was stored";
  EXPECT_EQ(info->Attributes, (DWORD)(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST));
  EXPECT_EQ(info->Priority, 1u);
  EXPECT_EQ(info->cJobs, 0u);
  // The strings must lie in the caller's buffer, within the reported size, and not point at memory
  // the spooler owns.
  for (LPWSTR s : {info->pPrinterName, info->pPortName, info->pDriverName, info->pPrintProcessor, info->pDatatype}) {
    EXPECT_TRUE(Inside(s, buffer, needed));
  }

  // The DEVMODE comes back whole: public part and private bytes.
  std::vector<BYTE> devmode = MakeDevMode(301);
  // The DEVMODE is stored while `h` is already open, so the queries below also show that an open
  // handle sees the change.
  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinter, reinterpret_cast<const DEVMODEW*>(devmode.data())));
  DWORD withDevMode = 0;
  GetPrinterW(h, 2, nullptr, 0, &withDevMode);
  // At least, not exactly, because aligning the DEVMODE may add padding bytes.
  EXPECT_GE(withDevMode, needed + devmode.size());
  buffer = Filled(withDevMode);
  ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), withDevMode, &withDevMode));
  // Assigning the new buffer released the old storage, so `info` has to be taken again before it
  // is used.
  info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info->pDevMode) % 4, 0u);
  // Checking the last private byte shows that the whole block fits, not just its start.
  EXPECT_TRUE(Inside(reinterpret_cast<BYTE*>(info->pDevMode) + devmode.size() - 1, buffer, withDevMode));
  EXPECT_EQ(0, std::memcmp(info->pDevMode, devmode.data(), devmode.size()));
}

TEST_F(PrinterTest, AttributesReachLevels245) {
  const DWORD attributes =
      PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(QzHostSetPrinterAttributes(kPrinter, attributes));
  HANDLE h = Open();
  // One buffer serves four queries, and each call overwrites the last record. Every pointer into
  // it, `five` included, must be used before the next call.
  std::vector<BYTE> buffer(1024);
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Attributes, attributes);
  ASSERT_TRUE(GetPrinterW(h, 4, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())->Attributes, attributes);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())->pServerName, nullptr);
  ASSERT_TRUE(GetPrinterW(h, 5, buffer.data(), (DWORD)buffer.size(), &needed));
  auto* five = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
  EXPECT_EQ(five->Attributes, attributes);
  EXPECT_EQ(Text(five->pPortName), kPort);
  ASSERT_TRUE(GetPrinterW(h, 1, buffer.data(), (DWORD)buffer.size(), &needed));
  EXPECT_EQ(Text(reinterpret_cast<PRINTER_INFO_1W*>(buffer.data())->pName), kPrinter);
  // The description is the printer name, a comma, the driver name and another comma, with nothing
  // after it here.
  EXPECT_EQ(Text(reinterpret_cast<PRINTER_INFO_1W*>(buffer.data())->pDescription), u"QZ907R Label,KOVA QZ907R,");
}

TEST_F(PrinterTest, AddPrinterRefusesBadRecords) {
  std::vector<BYTE> tiny = MakeDevMode(0);
  // A `dmSize` of 10 is smaller than the public structure, which makes the DEVMODE invalid. `tiny`
  // has to outlive the table, which keeps a pointer into it.
  reinterpret_cast<DEVMODEW*>(tiny.data())->dmSize = 10;
  // Each row has a single thing wrong, so its code can only come from that field. The first
  // differs from the fixture's printer in case alone and still counts as a duplicate.
  const struct {
    const char16_t* name;
    const char16_t* driver;
    const char16_t* port;
    const DEVMODEW* devmode;
    DWORD error;
  } cases[] = {
      {u"qz907r label", kDriver, kPort, nullptr, ERROR_PRINTER_ALREADY_EXISTS},
      {u"Other", u"No Such Driver", kPort, nullptr, ERROR_UNKNOWN_PRINTER_DRIVER},
      {u"Other", kDriver, u"", nullptr, ERROR_UNKNOWN_PORT},
      {u"A\\B", kDriver, kPort, nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"", kDriver, kPort, nullptr, ERROR_INVALID_PRINTER_NAME},
      {u"Other", kDriver, kPort, reinterpret_cast<const DEVMODEW*>(tiny.data()), ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SetLastError(kSentinel);
    EXPECT_FALSE(QzHostAddPrinter(c.name, c.driver, c.port, c.devmode));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Three rows used this name, and none of them may leave a half-made printer behind.
  EXPECT_EQ(Open(u"Other"), nullptr);
}

// What another process finds in the registry: the printer's stored record.
TEST_F(PrinterTest, PrinterRecordIsStoredInTheRegistry) {
  std::vector<BYTE> devmode = MakeDevMode(8);
  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinter, reinterpret_cast<const DEVMODEW*>(devmode.data())));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R Label", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  // The buffer starts zeroed and the size passed is in bytes, not characters. The type is checked
  // too, so a value stored as something other than a plain string fails.
  auto text = [&](const char16_t* value) {
    WCHAR buffer[128] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    return std::u16string(buffer);
  };
  EXPECT_EQ(text(u"Name"), kPrinter);
  EXPECT_EQ(text(u"Printer Driver"), kDriver);
  EXPECT_EQ(text(u"Port"), kPort);
  EXPECT_EQ(text(u"Print Processor"), u"winprint");
  EXPECT_EQ(text(u"Datatype"), u"RAW");
  DWORD attributes = 0;
  DWORD size = sizeof attributes;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Attributes", nullptr, &type, reinterpret_cast<BYTE*>(&attributes), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(attributes, (DWORD)(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST));
  // The 16 spare bytes let an overlong stored value be read and then fail the comparison. After
  // the resize, equality covers both length and content.
  std::vector<BYTE> stored(devmode.size() + 16);
  size = (DWORD)stored.size();
  EXPECT_EQ(RegQueryValueExW(key, u"Default DevMode", nullptr, &type, stored.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  stored.resize(size);
  EXPECT_EQ(stored, devmode);
  RegCloseKey(key);
}

// A printer stored again writes only what changed: its values keep their
// order, each reads back as last stored, and a store that changes nothing
// leaves the key as it was.
TEST_F(PrinterTest, StoringAPrinterAgainWritesWhatChanged) {
  // The key stays open for the whole test, and the three helpers below read through it after each
  // store.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R Label", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  // Joins the value names in enumeration order, each followed by a semicolon. `count` goes in as
  // capacity and comes out as the name's length, so it is set back to 64 on every step; without
  // that, a longer name after a short one would end the loop early.
  auto names = [&] {
    std::u16string all;
    WCHAR name[64];
    DWORD count = 64;
    for (DWORD i = 0; RegEnumValueW(key, i, name, &count, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, count = 64) {
      all += std::u16string(name) + u";";
    }
    return all;
  };
  // Joins the two 32-bit halves of the key's last write time into one number, so that times can be
  // compared with less-than as well as equality.
  auto written = [&] {
    FILETIME t{};
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &t),
              ERROR_SUCCESS);
    return ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime;
  };
  auto attributes = [&] {
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"Attributes", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    return value;
  };
  const std::u16string order = names();
  const DWORD first = attributes();
  const DWORD second = first | PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS;
  // Each value differs from the one stored before it, so every pass is a real change. The loop
  // ends on `second`, which makes the later store of `second` one that changes nothing.
  for (DWORD value : {second, first, second}) {
    ASSERT_TRUE(QzHostSetPrinterAttributes(kPrinter, value));
    EXPECT_EQ(attributes(), value);
  }
  std::vector<BYTE> devmode = MakeDevMode(8);
  // The fixture added the printer without a DEVMODE, so this creates the value for the first time.
  // It must come before the time is taken, so that storing the same bytes again is no change.
  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinter, reinterpret_cast<const DEVMODEW*>(devmode.data())));
  const uint64_t before = written();
  // Two milliseconds is 20,000 FILETIME units, enough for a needless rewrite to show up as a later
  // time.
  usleep(2000);
  ASSERT_TRUE(QzHostSetPrinterDevMode(kPrinter, reinterpret_cast<const DEVMODEW*>(devmode.data())));
  ASSERT_TRUE(QzHostSetPrinterAttributes(kPrinter, second));
  EXPECT_EQ(written(), before) << "nothing changed";
  // A real change must move the time, which shows that the equality above could have failed.
  ASSERT_TRUE(QzHostSetPrinterAttributes(kPrinter, first));
  EXPECT_GT(written(), before);
  EXPECT_EQ(attributes(), first);
  // Rewriting the attributes leaves them in their place, and the one new value goes to the end.
  EXPECT_EQ(names(), order + u"Default DevMode;");
  std::vector<BYTE> stored(devmode.size());
  DWORD size = (DWORD)stored.size();
  EXPECT_EQ(RegQueryValueExW(key, u"Default DevMode", nullptr, nullptr, stored.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(stored, devmode);
  RegCloseKey(key);
}

}  // namespace
