// Printer data: the GetPrinterDataW / SetPrinterDataW contracts, and the one
// store behind them that the registry path reaches too.
#include "spooler_fixture.h"

namespace {

// The printer's name is part of this path, so it has to be the name of the printer the fixture
// sets up.
const char16_t kDataKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QZ907R Label\\PrinterDriverData";

// Keeps a handle opened for administration, which the tests write through; reads can go through it
// or through one they pass in.
class PrinterDataTest : public SpoolerTest {
 protected:
  void SetUp() override {
    SpoolerTest::SetUp();
    admin_ = OpenAdmin();
    ASSERT_NE(admin_, nullptr);
  }
  // The name is copied because the call takes a pointer that is not const. The result comes back
  // as the return value and not through GetLastError.
  DWORD Set(const char16_t* name, DWORD type, const void* data, DWORD size) {
    std::u16string n = name;
    return SetPrinterDataW(admin_, n.data(), type, (LPBYTE)data, size);
  }
  // Pointers are passed on as they are, so a test can leave out the type or the size on purpose.
  // Without a handle of its own the read uses admin_.
  DWORD Get(const char16_t* name, DWORD* type, void* data, DWORD size, DWORD* needed, HANDLE h = nullptr) {
    std::u16string n = name;
    return GetPrinterDataW(h != nullptr ? h : admin_, n.data(), type, (LPBYTE)data, size, needed);
  }
  HANDLE admin_ = nullptr;
};

TEST_F(PrinterDataTest, ReadsProbeSizesLikeTheRegistry) {
  // The zero bytes in the middle would cut the value short if it were treated as text.
  const BYTE value[6] = {1, 0, 0, 0x0D, 0, 0};
  ASSERT_EQ(Set(u"CreateFont Number", REG_BINARY, value, sizeof value), (DWORD)ERROR_SUCCESS);

  // The sizes lie around the value's 6 bytes: nothing, one too few, exact and one too many.
  const struct {
    DWORD size;
    DWORD result;
  } cases[] = {{0, ERROR_MORE_DATA}, {5, ERROR_MORE_DATA}, {6, ERROR_SUCCESS}, {7, ERROR_SUCCESS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    BYTE buffer[8];
    std::memset(buffer, kFill, sizeof buffer);
    DWORD type = kSentinel;
    DWORD needed = kSentinel;
    SetLastError(kSentinel);
    // Size 0 goes with a null buffer, the usual way to ask how much room is needed.
    EXPECT_EQ(Get(u"CreateFont Number", &type, c.size == 0 ? nullptr : buffer, c.size, &needed), c.result);
    EXPECT_EQ(GetLastError(), kSentinel) << "the result is the return value only";
    // Size and type are reported even when the buffer is too short, so a caller can make room and
    // ask again.
    EXPECT_EQ(needed, 6u);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    if (c.result == ERROR_SUCCESS) {
      EXPECT_EQ(0, std::memcmp(buffer, value, sizeof value));
      // With 7 bytes on offer only 6 are written; the seventh keeps its fill.
      EXPECT_EQ(buffer[6], kFill);
    } else {
      EXPECT_EQ(buffer[0], kFill) << "nothing is copied into a short buffer";
    }
  }
}

TEST_F(PrinterDataTest, MissingValuesAndBadArguments) {
  BYTE buffer[8];
  DWORD type = kSentinel;
  DWORD needed = kSentinel;
  EXPECT_EQ(Get(u"No Such Value", &type, buffer, sizeof buffer, &needed), (DWORD)ERROR_FILE_NOT_FOUND);
  // The value is still missing, yet the answer differs from the line before: the null size pointer
  // is noticed first.
  EXPECT_EQ(Get(u"No Such Value", &type, buffer, sizeof buffer, nullptr), (DWORD)RPC_X_NULL_REF_POINTER);
  EXPECT_EQ(GetPrinterDataW(admin_, nullptr, &type, buffer, sizeof buffer, &needed), (DWORD)ERROR_INVALID_PARAMETER);
  // Four bytes are announced but there is nothing to read them from.
  EXPECT_EQ(Set(u"Value", REG_BINARY, nullptr, 4), (DWORD)ERROR_INVALID_PARAMETER);
  // The type is optional.
  ASSERT_EQ(Set(u"Value", REG_BINARY, "abcd", 4), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(Get(u"Value", nullptr, buffer, sizeof buffer, &needed), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(needed, 4u);
}

// Values of any type are stored as given and come back with their type, so a
// reader asking for a binary value also sees a DWORD or a text.
TEST_F(PrinterDataTest, EveryTypeRoundTrips) {
  const DWORD dword = 2;
  const char16_t text[] = u"QZ907R";
  // Gives the empty value a real address, since memcmp must not be handed a null pointer even for
  // 0 bytes.
  const BYTE empty = 0;
  // The text's size includes its terminator: 7 characters of 2 bytes make 14. 0x1234 is not a
  // registry type and must be stored like the others.
  const struct {
    const char16_t* name;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {
      {u"PRO", REG_DWORD, &dword, sizeof dword},
      {u"BackupFile Read Name", REG_SZ, text, sizeof text},
      {u"Private DevMode", REG_BINARY, "\x01\x02\x03", 3},
      {u"Empty", REG_BINARY, &empty, 0},
      {u"Odd", 0x1234, "xyz", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(Set(c.name, c.type, c.data, c.size), (DWORD)ERROR_SUCCESS);
    // Four spare bytes make the reported size differ from the buffer's, and keep the buffer from
    // being empty when the value is.
    std::vector<BYTE> buffer = Filled(c.size + 4);
    DWORD type = kSentinel;
    DWORD needed = kSentinel;
    EXPECT_EQ(Get(c.name, &type, buffer.data(), (DWORD)buffer.size(), &needed), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(needed, c.size);
    EXPECT_EQ(0, std::memcmp(buffer.data(), c.data, c.size));
  }
  // A later write replaces value and type.
  ASSERT_EQ(Set(u"PRO", REG_BINARY, "\x07", 1), (DWORD)ERROR_SUCCESS);
  BYTE b = 0;
  DWORD type = 0;
  DWORD needed = 0;
  EXPECT_EQ(Get(u"PRO", &type, &b, 1, &needed), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  EXPECT_EQ(b, 7);
}

TEST_F(PrinterDataTest, PrinterDataIsThePrinterDriverDataKey) {
  // Spooler write, registry read: the driver reads "PRO" this way.
  const DWORD protocol = 1;
  ASSERT_EQ(Set(u"PRO", REG_DWORD, &protocol, sizeof protocol), (DWORD)ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDataKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD read = 0;
  DWORD type = 0;
  // Goes in as the room available and comes back as the size of the value.
  DWORD size = sizeof read;
  EXPECT_EQ(RegQueryValueExW(key, u"PRO", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(read, protocol);
  // Closed before the variable is used for the second key, or this one would stay open.
  RegCloseKey(key);

  // Registry write (the installer's road), spooler read, through a plain handle.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDataKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The stored value is 0, so the reading variable below starts as the sentinel to show that it
  // was really written.
  const DWORD sync = 0;
  ASSERT_EQ(RegSetValueExW(key, u"SyncPrint", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&sync), sizeof sync),
            ERROR_SUCCESS);
  RegCloseKey(key);
  HANDLE user = Open();
  DWORD value = kSentinel;
  DWORD needed = 0;
  EXPECT_EQ(Get(u"SyncPrint", &type, &value, sizeof value, &needed, user), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(value, sync);
}

// Changing printer data needs a handle opened for administration; the UI
// driver probes its permission exactly this way.
TEST_F(PrinterDataTest, WritesNeedAnAdministrationHandle) {
  const DWORD one = 1;
  HANDLE user = Open();
  ASSERT_NE(user, nullptr);
  std::u16string name = u"Permission";
  // The refused write must store nothing. Reading through the same handle is allowed, so the check
  // below gets "not found" and not "access denied".
  EXPECT_EQ(SetPrinterDataW(user, name.data(), REG_DWORD, (LPBYTE)&one, sizeof one), (DWORD)ERROR_ACCESS_DENIED);
  DWORD needed = 0;
  DWORD type = 0;
  DWORD value = 0;
  EXPECT_EQ(Get(u"Permission", &type, &value, sizeof value, &needed, user), (DWORD)ERROR_FILE_NOT_FOUND);
  // The same name and value are accepted through admin_, so the refusal was about the handle.
  EXPECT_EQ(Set(u"Permission", REG_DWORD, &one, sizeof one), (DWORD)ERROR_SUCCESS);
}

// Each printer has its own store.
TEST_F(PrinterDataTest, StoresArePerPrinter) {
  // Same driver and port as the first printer, so the name is all that keeps the two stores apart.
  ASSERT_TRUE(QzHostAddPrinter(u"Second", kDriver, kPort, nullptr));
  HANDLE second = OpenAdmin(u"Second");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(Set(u"Only First", REG_BINARY, "1", 1), (DWORD)ERROR_SUCCESS);
  BYTE b = 0;
  DWORD needed = 0;
  DWORD type = 0;
  // Written through admin_ to the first printer, so the second must not find it.
  EXPECT_EQ(Get(u"Only First", &type, &b, 1, &needed, second), (DWORD)ERROR_FILE_NOT_FOUND);
}

}  // namespace
