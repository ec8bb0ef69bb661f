// Resources of a module: FindResource, string tables, version information
// and the engine's EngLoadModule / EngFindResource.
#include "module_fixture.h"

#include "platform/ddi.h"

#include "testmod/testmod_ids.h"

#include <cstring>
#include <vector>

namespace {

// Checks that resources built into the test module come back intact through the Win32 lookups, the
// string and version calls and the engine's own services. The Resources fixture loads the module
// before each of its tests and keeps the handle in h_, while Blob reads the source file from disk
// as the reference for byte comparisons. The last test builds on ModuleTest directly, because it
// has to start with no module loaded.
std::vector<uint8_t> Blob() {
  std::ifstream in(std::string(QZ_TESTMOD_DIR) + "/blob.bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Resources : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    h_ = LoadLibraryW(WSTR("QZTEST"));
    ASSERT_NE(h_, nullptr);
  }
  // The library is released before the base class takes down the host root it was loaded from.
  void TearDown() override {
    FreeLibrary(h_);
    ModuleTest::TearDown();
  }
  // Starts null because the test framework runs TearDown even when SetUp stopped at a failed
  // assertion.
  HMODULE h_ = nullptr;
};

TEST_F(Resources, CustomTypesAndRcDataFromFilesAndInline) {
  std::vector<uint8_t> blob = Blob();
  ASSERT_FALSE(blob.empty());
  // The same bytes are stored under one id in two types, a custom one and RCDATA, so each type
  // must lead to its own full copy.
  for (LPCWSTR type : {MAKEINTRESOURCEW(IDT_GLYPHS), RT_RCDATA}) {
    HRSRC r = FindResourceW(h_, MAKEINTRESOURCEW(IDR_BLOB), type);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(SizeofResource(h_, r), (DWORD)blob.size());
    const uint8_t* data = (const uint8_t*)LockResource(LoadResource(h_, r));
    EXPECT_EQ(std::vector<uint8_t>(data, data + blob.size()), blob);
  }
  // A name of the form "#6" is the decimal spelling of integer id 6. "#6" and "#260" are therefore
  // IDR_BLOB and IDT_GLYPHS, and both spellings must give the same handle.
  HRSRC byHash = FindResourceW(h_, WSTR("#6"), WSTR("#260"));
  EXPECT_EQ(byHash, FindResourceW(h_, MAKEINTRESOURCEW(IDR_BLOB), MAKEINTRESOURCEW(IDT_GLYPHS)));

  HRSRC inl = FindResourceW(h_, MAKEINTRESOURCEW(IDR_INLINE), RT_RCDATA);
  ASSERT_NE(inl, nullptr);
  // Inline data is packed without padding: a 16-bit 1, a 32-bit 2, then two characters with no
  // terminator, 2 + 4 + 2 = 8 bytes.
  const uint8_t expected[] = {1, 0, 2, 0, 0, 0, 'a', 'b'};
  ASSERT_EQ(SizeofResource(h_, inl), sizeof expected);
  EXPECT_EQ(memcmp(LoadResource(h_, inl), expected, sizeof expected), 0);

  // The error tells which level of the lookup failed. Id 6 does exist under other types, yet with
  // type 999 the type is reported, not the name.
  struct {
    LPCWSTR name, type;
    DWORD error;
  } missing[] = {{MAKEINTRESOURCEW(99), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
                 {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(999), ERROR_RESOURCE_TYPE_NOT_FOUND}};
  for (const auto& m : missing) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(FindResourceW(h_, m.name, m.type), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }
  SetLastError(0xdeadbeef);
  // An explicit language must match exactly, so Japanese fails for a blob not stored in it.
  // Language 0 below is neutral and accepts what there is.
  EXPECT_EQ(FindResourceExW(h_, RT_RCDATA, MAKEINTRESOURCEW(IDR_BLOB), 0x0411), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_LANG_NOT_FOUND);
  EXPECT_NE(FindResourceExW(h_, RT_RCDATA, MAKEINTRESOURCEW(IDR_BLOB), 0), nullptr);
}

// Strings are stored in blocks of 16, and the language is chosen per block, not per string. Ids
// 100 and 111 share the block 96 to 111, which exists in both languages, so 111 is empty in
// Japanese. Id 200 lies in the block 192 to 207, where the Japanese interface falls back to
// English.
TEST_F(Resources, StringsFollowTheUiLanguageWithFallback) {
  WCHAR buf[64];
  struct {
    WORD ui;
    UINT id;
    const char* text;
  } cases[] = {{0x0411, IDS_GREETING, "こんにちは"},
               {0x0411, IDS_ENGLISH_ONLY, "Only \"English\" here"},
               {0x0409, IDS_GREETING, "Hello"},
               {0x0409, IDS_LAST_OF_BLOCK, "last\tone"},
               // The UI language's block wins even where its slot is empty.
               {0x0411, IDS_LAST_OF_BLOCK, ""}};
  for (const auto& c : cases) {
    QzHostSetUiLanguage(c.ui);
    std::u16string want = U16(c.text);
    EXPECT_EQ(LoadStringW(h_, c.id, buf, 64), (int)want.size()) << c.text;
    EXPECT_EQ(std::u16string(buf), want);
  }
  QzHostSetUiLanguage(0x0409);
  // Room for 3 characters leaves 2 after the terminator, and the return value counts only those 2.
  EXPECT_EQ(LoadStringW(h_, IDS_GREETING, buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), U16("He"));
  const WCHAR* direct = nullptr;
  // With a size of 0 the buffer argument is taken as the address of a pointer, which is set to the
  // text inside the module. That text has no terminator of its own, so the returned length 5 must
  // bound the string built from it.
  EXPECT_EQ(LoadStringW(h_, IDS_GREETING, (LPWSTR)&direct, 0), 5);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, 5), U16("Hello"));
  EXPECT_EQ(LoadStringW(h_, 102, buf, 64), 0);  // an empty slot of the block
  EXPECT_EQ(LoadStringW(h_, 5000, buf, 64), 0);

  QzHostSetUiLanguage(0x0411);
  char ansi[64];
  int n = LoadStringA(h_, IDS_GREETING, ansi, 64);
  EXPECT_EQ(n, 10);                                      // five double-byte characters in code page 932
  EXPECT_EQ(LoadStringA(h_, IDS_GREETING, ansi, 4), 2);  // never half a character
}

TEST_F(Resources, VersionInformationOfTheModuleFile) {
  // Preset to a non-zero value so that the check for 0 below proves the call wrote it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeW(kDriverDirModule, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(kDriverDirModule, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), WSTR("\\"), (LPVOID*)&fixed, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000003u);
  // Each half packs two 16-bit parts: 0x00000003 is 0.3 and this one is 3328.30, together the
  // 0.3.3328.30 of the text entry below.
  EXPECT_EQ(fixed->dwFileVersionLS, (3328u << 16) | 30u);
  EXPECT_EQ(fixed->dwFileType, 2u);
  EXPECT_EQ(fixed->dwFileOS, 0x00040004u);

  WCHAR* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), WSTR("\\StringFileInfo\\040904b0\\FileVersion"), (LPVOID*)&text, &len));
  EXPECT_EQ(std::u16string(text), U16("0.3.3328.30"));
  EXPECT_EQ(len, 12u);  // characters with the terminator

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), WSTR("\\VarFileInfo\\Translation"), (LPVOID*)&translation, &len));
  // One language and code page pair of two words. 0x0409 and 1200, which is 0x04B0, spell the
  // table name 040904b0 used in the string queries.
  ASSERT_EQ(len, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1200);
  EXPECT_FALSE(VerQueryValueW(block.data(), WSTR("\\StringFileInfo\\040904b0\\Nope"), (LPVOID*)&text, &len));

  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetFileVersionInfoSizeW(WSTR("C:\\missing.dll"), &handle), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Resources, VersionInformationThroughTheAnsiForms) {
  char path[MAX_PATH] = {};
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, kDriverDirModule, -1, path, MAX_PATH, nullptr, nullptr), 0);
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  // Both forms report one size, so a block fetched with either has room for ANSI copies of its
  // texts.
  EXPECT_EQ(size, GetFileVersionInfoSizeW(kDriverDirModule, nullptr));
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", (LPVOID*)&fixed, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwFileVersionLS, (3328u << 16) | 30u);
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", (LPVOID*)&text, &len));
  EXPECT_STREQ(text, "0.3.3328.30");
  // Counts 11 characters and the terminator, as in the wide form.
  EXPECT_EQ(len, 12u);
  // The W form of the same block still reads the wide text.
  WCHAR* wide = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), WSTR("\\StringFileInfo\\040904b0\\FileVersion"), (LPVOID*)&wide, &len));
  EXPECT_EQ(std::u16string(wide), U16("0.3.3328.30"));
  // A block copied without the room the size query asked for has no place
  // for ANSI texts; its binary values still read.
  WORD root = 0;
  // The first word of a version block is its own length. Asking for just that many bytes gives a
  // complete block without the extra room.
  std::memcpy(&root, block.data(), 2);
  std::vector<uint8_t> exact(root);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, root, exact.data()));
  // Enlarging the vector afterwards keeps reads behind the block inside the allocation, but it
  // does not turn the copy into one fetched with the full size: the text query must still fail.
  exact.resize(size, 0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(VerQueryValueA(exact.data(), "\\StringFileInfo\\040904b0\\FileVersion", (LPVOID*)&text, &len));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(VerQueryValueA(exact.data(), "\\", (LPVOID*)&fixed, &len));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetFileVersionInfoSizeA("C:\\missing.dll", &handle), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Resources, EngineModuleServicesReadTheSameResources) {
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(h_, path, MAX_PATH), 0u);
  HANDLE mod = EngLoadModule(path);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(DllMainLog(), "A");  // mapping as data runs no DllMain
  ULONG size = 0;
  void* data = EngFindResource(mod, IDR_BLOB, IDT_GLYPHS, &size);
  ASSERT_NE(data, nullptr);
  std::vector<uint8_t> blob = Blob();
  ASSERT_EQ(size, (ULONG)blob.size());
  EXPECT_EQ(memcmp(data, blob.data(), size), 0);
  // A stale size is put in first, since a failed lookup has to reset it to 0 as well as return
  // null.
  size = 99;
  EXPECT_EQ(EngFindResource(mod, 55, IDT_GLYPHS, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EngFreeModule(mod);

  EXPECT_EQ(EngLoadModule((LPWSTR)WSTR("C:\\nothing\\here.dll")), nullptr);
}

// The module's resources outlive neither the module nor a data mapping of it.
TEST_F(ModuleTest, ResourcesGoWithTheModule) {
  // Nothing else holds the module here, so the count of 0 after EngFreeModule shows that the data
  // mapping was its only user. The normal load that follows must find the resources afresh.
  HANDLE mod = EngLoadModule((LPWSTR)kDriverDirModule);
  ASSERT_NE(mod, nullptr);
  ULONG size = 0;
  EXPECT_NE(EngFindResource(mod, IDR_BLOB, IDT_GLYPHS, &size), nullptr);
  EngFreeModule(mod);
  EXPECT_EQ(QzHostLoadedModuleCount(), 0u);
  HMODULE lib = LoadLibraryW(WSTR("QZTEST"));
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(FindResourceW(lib, MAKEINTRESOURCEW(IDR_BLOB), RT_RCDATA), nullptr);
  FreeLibrary(lib);
}

}  // namespace
