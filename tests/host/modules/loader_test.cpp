// LoadLibrary, GetProcAddress, FreeLibrary, module names and handles.
#include "module_fixture.h"
#include "platform/wide.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

namespace {

// The tests put module files into the drive tree under root(), load them by Windows name or path,
// and check handles, names, exports and the last error. Loads of one module share a handle and are
// counted; DllMainLog shows when the count matters, gaining an A on attach and a D on detach.
// Tests that load a module free it again, and the failure tests expect a loaded count of zero. The
// installer tests compare inode numbers to tell a file that was kept from one that was replaced.
typedef HMODULE(WINAPI* SelfProc)();

// The cast goes through void (*)() because GCC accepts that type as a neutral step between unlike
// function pointers, where a direct cast can raise a warning. A missing export comes back as null,
// so the caller checks before calling.
SelfProc GetSelf(HMODULE h) { return (SelfProc)(void (*)())GetProcAddress(h, "TestModuleSelf"); }

TEST_F(ModuleTest, BareNameAndPathLoadTheSameModuleOnce) {
  HMODULE byName = LoadLibraryW(WSTR("qztest"));
  ASSERT_NE(byName, nullptr);
  // Other case, a full path and an extension, yet the same file: the load must find the module
  // already there and add a reference, not attach a second time.
  HMODULE byPath = LoadLibraryW(WSTR("c:\\windows\\system32\\SPOOL\\drivers\\x64\\3\\qztest.dll"));
  EXPECT_EQ(byPath, byName);
  EXPECT_EQ(DllMainLog(), "A");
  EXPECT_EQ(GetModuleHandleW(WSTR("QZTEST.DLL")), byName);

  SelfProc self = GetSelf(byName);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self(), byName);  // DllMain got the module handle

  // Two loads need two frees. The first leaves the log at "A", and only the second brings the "D".
  EXPECT_TRUE(FreeLibrary(byName));
  EXPECT_EQ(DllMainLog(), "A");
  EXPECT_TRUE(FreeLibrary(byPath));
  EXPECT_EQ(DllMainLog(), "AD");
  SetLastError(0xdeadbeef);
  // The handle's last reference is gone, so the old value must be refused and not counted down
  // again.
  EXPECT_FALSE(FreeLibrary(byName));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetModuleHandleW(WSTR("QZTEST.DLL")), nullptr);

  // Loading again attaches again.
  HMODULE again = LoadLibraryW(WSTR("QZTEST.DLL"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DllMainLog(), "ADA");
  EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(ModuleTest, SystemDirectoryIsSearchedAfterTheDriverDirectory) {
  ASSERT_TRUE(QzHostInstallModule(QZ_TESTMOD_PATH, WSTR("C:\\Windows\\System32\\OTHER.DLL")));
  HMODULE h = LoadLibraryW(WSTR("other.dll"));
  ASSERT_NE(h, nullptr);
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(h, name, MAX_PATH), 0u);
  // The name comes back as the file was installed, in capitals, not as the caller typed it.
  EXPECT_EQ(std::u16string(name), U16("C:\\Windows\\System32\\OTHER.DLL"));
  FreeLibrary(h);
}

TEST_F(ModuleTest, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE h = LoadLibraryW(WSTR("QZTEST"));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "DllMain"), nullptr);
  struct {
    const char* name;
  } missing[] = {{"NoSuchExport"}, {"QzHostRegisterResources"}, {"SetLastError"}};
  // SetLastError exists in this process, as the loop itself calls it, so a lookup that went beyond
  // the module's own exports would find it.
  for (const auto& m : missing) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetProcAddress(h, m.name), nullptr) << m.name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND) << m.name;
  }
  FreeLibrary(h);
}

TEST_F(ModuleTest, GetModuleFileNameGivesTheWindowsPathAndTruncates) {
  HMODULE h = LoadLibraryW(WSTR("qztest"));
  ASSERT_NE(h, nullptr);
  const std::u16string expected = U16("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZTEST.DLL");
  WCHAR name[MAX_PATH];
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetModuleFileNameW(h, name, MAX_PATH), (DWORD)expected.size());
  EXPECT_EQ(std::u16string(name), expected);

  WCHAR small[6];
  SetLastError(0xdeadbeef);
  // Six units hold five characters and the terminator. A cut name returns the buffer size, 6, not
  // the 5 characters stored, and the error tells it from a full fit.
  EXPECT_EQ(GetModuleFileNameW(h, small, 6), 6u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), U16("C:\\Wi"));

  char ansi[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(h, ansi, MAX_PATH), (DWORD)expected.size());
  EXPECT_STREQ(ansi, "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QZTEST.DLL");
  FreeLibrary(h);
}

TEST_F(ModuleTest, MissingAndBrokenModulesAreReported) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(WSTR("NOPE.DLL")), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  SetLastError(0xdeadbeef);
  // QZTEST.DLL does exist in the driver directory, but a path with a folder and no drive is not
  // looked up there by its last part.
  EXPECT_EQ(LoadLibraryW(WSTR("relative\\QZTEST.DLL")), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

  // This file is found but is no module, so the error has to differ from the one for a missing
  // file.
  std::ofstream(root() + "/c/Windows/System32/BROKEN.DLL") << "not a shared object";
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(WSTR("BROKEN")), nullptr);
  EXPECT_EQ(GetLastError(), 193u);  // ERROR_BAD_EXE_FORMAT
  EXPECT_EQ(QzHostLoadedModuleCount(), 0u);
}

// A module cut short or with a damaged header is refused before it is
// mapped: the call fails with ERROR_BAD_EXE_FORMAT, never with a signal.
TEST_F(ModuleTest, TruncatedAndMalformedModulesFailToLoad) {
  std::ifstream in(QZ_TESTMOD_PATH, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keeps the cases below meaningful: a third of more than 4096 bytes is still well beyond the
  // 64-byte header, and each spoiled offset lies inside the file.
  ASSERT_GT(whole.size(), 4096u);
  // Changes one byte of the ELF header in a copy, leaving the length right, so that only the
  // header check can refuse it.
  auto spoiled = [&](size_t offset, char value) {
    std::string bytes = whole;
    bytes[offset] = value;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", whole.substr(0, 64)},
      {"cut after a third", whole.substr(0, whole.size() / 3)},
      {"cut by one byte", whole.substr(0, whole.size() - 1)},
      {"32-bit class", spoiled(4, 1)},
      {"big-endian", spoiled(5, 2)},
      {"not a shared object", spoiled(16, 2)},                // e_type ET_EXEC
      {"program headers past the end", spoiled(0x27, 0x7F)},  // high byte of e_phoff
  };
  for (const auto& c : cases) {
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the load below opens it.
    std::ofstream(root() + "/c/Windows/System32/BROKEN.DLL", std::ios::binary | std::ios::trunc) << c.bytes;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryW(WSTR("C:\\Windows\\System32\\BROKEN.DLL")), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), 193u) << c.what;
    EXPECT_FALSE(QzHostIsLoadableModule(WSTR("C:\\Windows\\System32\\BROKEN.DLL"))) << c.what;
  }
  EXPECT_EQ(QzHostLoadedModuleCount(), 0u);
  // The counterpart to the cases above: the intact module passes the same check, so the check does
  // not simply refuse everything.
  EXPECT_TRUE(QzHostIsLoadableModule(kDriverDirModule));
}

// The installer leaves a module of the same content alone (a process that
// has it loaded keeps its file) and replaces one that differs.
TEST_F(ModuleTest, InstallReplacesOnlyAModuleThatDiffers) {
  std::string path = root() + "/c/Windows/System32/spool/drivers/x64/3/QZTEST.DLL";
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(QzHostInstallModule(QZ_TESTMOD_PATH, kDriverDirModule));
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "the same module was written again";

  // Written in place under the same name, so the next install finds a file that is present but
  // wrong. The load after it shows that the contents were really replaced.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "a damaged copy";
  ASSERT_TRUE(QzHostInstallModule(QZ_TESTMOD_PATH, kDriverDirModule));
  HMODULE h = LoadLibraryW(kDriverDirModule);
  EXPECT_NE(h, nullptr) << GetLastError();
  if (h != nullptr) FreeLibrary(h);
  // No temporary file is left beside it.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root() + "/c/Windows/System32/spool/drivers/x64/3")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// A copy of the build's size and modification time is taken as the build's;
// otherwise the bytes decide: a copy of other bytes is replaced, one of the
// same bytes stays and takes the build's time.
TEST_F(ModuleTest, InstallTellsACopyBySizeAndTimeThenByItsBytes) {
  const std::string path = root() + "/c/Windows/System32/spool/drivers/x64/3/QZTEST.DLL";
  std::ifstream in(QZ_TESTMOD_PATH, std::ios::binary);
  const std::string built((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(built.empty());
  struct stat source;
  ASSERT_EQ(stat(QZ_TESTMOD_PATH, &source), 0);
  struct Case {
    const char* what;
    bool flipByte;  // one byte changed in place, the size kept
    bool sameInode;
  } cases[] = {
      {"the same bytes at another time", false, true},
      {"one byte changed at the same size", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string copy = built;
    // XOR with a nonzero value always changes the byte, so the copy differs whatever the build
    // holds there.
    if (c.flipByte) copy[copy.size() / 2] ^= 0x5A;
    {
      // Opening with in as well as out avoids truncation: the bytes are overwritten in place and
      // the inode stays. The block closes the stream before the time is set, since a later flush
      // would change the time again.
      std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(copy.data(), (std::streamsize)copy.size());
    }
    // 100 seconds after the build's time, so size and time cannot match and the installer has to
    // compare the bytes.
    const struct timespec later[2] = {{source.st_mtim.tv_sec + 100, 0}, {source.st_mtim.tv_sec + 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(QzHostInstallModule(QZ_TESTMOD_PATH, kDriverDirModule));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino == after.st_ino, c.sameInode);
    // Holds in both cases: a kept copy is given the build's time and a replaced one carries it
    // too, so the next install can go by size and time.
    EXPECT_EQ(after.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
    std::ifstream back(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>()), built);
  }
}

// The address of a local static serves as a result that is not null; the test compares it and does
// not call it.
void* ResolveBuiltin(const char* name) {
  static int marker;
  return std::string(name) == "CommonPropertySheetUIW" ? (void*)&marker : nullptr;
}

TEST_F(ModuleTest, BuiltinModulesAnswerThroughTheirResolver) {
  ASSERT_TRUE(QzHostRegisterBuiltinModule(WSTR("compstui.dll"), ResolveBuiltin));
  // Registered in lower case with an extension and loaded in capitals without one: built-in names
  // follow the same matching as files.
  HMODULE h = LoadLibraryW(WSTR("COMPSTUI"));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "CommonPropertySheetUIW"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "Other"), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, DataLoadsDoNotAttachAndKeepTheirOwnReference) {
  HMODULE data = LoadLibraryExW(kDriverDirModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DllMainLog(), "");
  // The module does export DllMain, as an ordinary load shows, but a data handle gives no access
  // to code.
  EXPECT_EQ(GetProcAddress(data, "DllMain"), nullptr);
  HMODULE lib = LoadLibraryW(WSTR("QZTEST"));
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(DllMainLog(), "A");
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_EQ(DllMainLog(), "AD");
  // The library load has come and gone, detach included, and the data handle must still reach the
  // resource with name 6 and type 260.
  EXPECT_NE(FindResourceW(data, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260)), nullptr);
  EXPECT_TRUE(FreeLibrary(data));
}

}  // namespace
