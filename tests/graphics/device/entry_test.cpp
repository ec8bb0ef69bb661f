// Module entry: DrvEnableDriver, the DDI table and DrvQueryDriverInfo.
#include "driver_fixture.h"

namespace {

using EntryTest = DriverTest;

// Checks what the module offers before a device exists: the version and size handshake of
// DrvEnableDriver, the function table it returns, the exported names, the driver information query
// and the version resource. The handshake cases sit on both sides of each limit, with engine
// version 0x30101 and 16 bytes as the smallest pair accepted. Outputs and the last error are
// preset to marker values, so a value left alone can be told from one that was written.
TEST_F(EntryTest, EnableDriverChecksEngineVersionAndRecordSize) {
  struct Case {
    ULONG engineVersion;
    ULONG size;
    BOOL result;
  };
  const Case cases[] = {
      {0x30100, 16, FALSE}, {0x30101, 15, FALSE}, {0x30101, 16, TRUE}, {0x40000, 24, TRUE}, {0, 16, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.engineVersion << " size " << std::dec << c.size);
    DRVENABLEDATA ded = {0xdeadbeef, 0xdeadbeef, nullptr};
    SetLastError(0xdeadbeef);
    EXPECT_EQ(enableDriver_(c.engineVersion, c.size, &ded), c.result);
    if (c.result) {
      EXPECT_EQ(ded.iDriverVersion, 0x30101u);
      EXPECT_EQ(ded.c, 36u);
      EXPECT_NE(ded.pdrvfn, nullptr);
    } else {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_DRIVER_LEVEL);
      EXPECT_EQ(ded.pdrvfn, nullptr);
    }
  }
}

TEST_F(EntryTest, TableListsTheDdiFunctionsInItsOrder) {
  // Position counts as well as content: entry i must carry expected[i]. The list has 36 numbers,
  // the same count the handshake test expects in ded.c, so a change to the table touches both
  // tests.
  const ULONG expected[] = {8,  0,  7,  1,  2,  3,  4,  18, 20, 19, 13, 71, 68, 70, 69, 74, 38, 88,
                            23, 37, 12, 17, 15, 16, 31, 14, 35, 33, 32, 34, 57, 58, 26, 27, 28, 24};
  DRVENABLEDATA ded = {};
  ASSERT_TRUE(enableDriver_(0x30101, sizeof(ded), &ded));
  ASSERT_EQ(ded.c, sizeof(expected) / sizeof(expected[0]));
  for (ULONG i = 0; i < ded.c; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, expected[i]) << "entry " << i;
    EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << "entry " << i;
  }
  // The disable call and the two synchronisation calls do nothing; glyphs come as handles.
  DDI(DrvDisableDriver)();
  EXPECT_EQ(DDI(DrvGetGlyphMode)(nullptr, nullptr), 1u);
}

TEST_F(EntryTest, OnlyTheModuleEntriesAreExported) {
  for (const char* name : {"DrvEnableDriver", "DrvDisableDriver", "DrvQueryDriverInfo", "DllMain"}) {
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  }
  // These must not resolve by name. The two DDI functions among them are reached through the table
  // instead.
  for (const char* name : {"DrvEnablePDEV", "DrvEscape", "IsValidPdev", "AppendOutput"}) {
    EXPECT_EQ(GetProcAddress(module_, name), nullptr) << name;
  }
}

TEST_F(EntryTest, QueryDriverInfoReportsUserModeWithTheSizeProtocol) {
  auto query = As<decltype(&DrvQueryDriverInfo)>((void*)GetProcAddress(module_, "DrvQueryDriverInfo"));
  ASSERT_NE(query, nullptr);
  struct Case {
    DWORD mode;
    DWORD size;
    BOOL result;
    DWORD error;
    DWORD needed;
  };
  // Three bytes is one too few, and five still reports 4 as needed, since the answer is always one
  // DWORD. A last error of 0xdeadbeef shows that success leaves it alone; the unknown mode 2 does
  // not even write the needed size.
  const Case cases[] = {
      {DRVQUERY_USERMODE, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
      {DRVQUERY_USERMODE, 4, TRUE, 0xdeadbeef, 4},
      {DRVQUERY_USERMODE, 5, TRUE, 0xdeadbeef, 4},
      {2, 4, FALSE, ERROR_INVALID_PARAMETER, 0xdeadbeef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.size);
    uint8_t buffer[8];
    memset(buffer, 0xCC, sizeof(buffer));
    DWORD needed = 0xdeadbeef;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(query(c.mode, buffer, c.size, &needed), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(needed, c.needed);
    DWORD value;
    memcpy(&value, buffer, sizeof(value));
    // A refused query leaves the 0xCC fill in place. Byte 4 must survive even when the caller
    // offers five bytes.
    EXPECT_EQ(value, c.result ? 1u : 0xCCCCCCCCu);
    EXPECT_EQ(buffer[4], 0xCC);
  }
  DWORD needed = 0;
  SetLastError(0xdeadbeef);
  // A null buffer of sufficient size is answered like a short one, so the caller still learns the
  // size.
  EXPECT_FALSE(query(DRVQUERY_USERMODE, nullptr, 4, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 4u);
}

TEST_F(EntryTest, ModuleCarriesItsVersionAndNoStringTable) {
  const WCHAR* path = WSTR("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZ907R.DLL");
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), WSTR("\\"), (void**)&fixed, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  // Each DWORD packs two 16-bit parts, high part first: 0x0D00001E is 0x0D00 = 3328 and 0x1E = 30.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000003u);     // 0.3
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0D00001Eu);     // 3328.30
  EXPECT_EQ(fixed->dwProductVersionMS, 0x000D0000u);  // 13.0
  EXPECT_EQ(fixed->dwProductVersionLS, 0x0000001Eu);  // 0.30

  // The overlay message of the command stream reads string 2411, which this module does not carry.
  WCHAR text[16] = {'x', 0};
  EXPECT_EQ(LoadStringW(module_, 2411, text, 16), 0);
  // String resources are stored in blocks of 16, numbered from 1, so string 2411 would be in block
  // 2411 / 16 + 1 = 151. Looking for the block shows that it is absent, where LoadStringW alone
  // could also return 0 for an empty entry.
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(2411 / 16 + 1), RT_STRING), nullptr);
}

}  // namespace
