// Module loading: Windows module names and paths onto shared objects in the
// host root's drive tree, reference counts, DllMain, exports, module names.
#include "modules/modules_internal.h"

#include "host_internal.h"
#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/wide.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114L
#endif

namespace qzhost::modules {
namespace {

// One entry per loaded image, shared by library and data handles. The two counts are kept apart
// because only library references run DllMain and allow GetProcAddress; the entry goes away when
// both are 0.
struct Module {
  HMODULE handle = nullptr;
  void* dl = nullptr;  // NULL for a built-in module
  QzHostProcResolver resolver = nullptr;
  std::string hostPath;
  std::u16string windowsPath;
  std::u16string baseName;
  int libraryRefs = 0;
  int dataRefs = 0;
};

// Survives unloading, unlike the Module made from it, so a built-in gets the same handle each time
// it is loaded.
struct Builtin {
  std::u16string name;  // folded, without ".DLL"
  QzHostProcResolver resolver;
  std::unique_ptr<char> identity;  // its address is the module handle
};

// Keyed by untagged handle. Each access must hold LoaderLock. The map is never destroyed, so
// modules can still be released during process exit.
std::map<uintptr_t, std::unique_ptr<Module>>& Modules() {
  static auto* modules = new std::map<uintptr_t, std::unique_ptr<Module>>();
  return *modules;
}

std::map<std::u16string, Builtin>& Builtins() {
  static auto* builtins = new std::map<std::u16string, Builtin>();
  return *builtins;
}

// The tag is removed first, so a library handle and a data handle of the same image find the same
// entry.
Module* FindModule(HMODULE h) {
  auto it = Modules().find((uintptr_t)StripTag(h));
  return it == Modules().end() ? nullptr : it->second.get();
}

// The part after the last separator or drive colon: "C:\X\y.dll" gives "y.dll", and a path that
// ends in a separator gives an empty name.
std::u16string BaseName(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/:");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

// Module names compare folded, and ".DLL" is the default extension.
std::u16string NameKey(std::u16string_view name) {
  // Folding comes first, so comparing with upper-case ".DLL" catches any spelling: "C:\X\foo.dll"
  // and "FOO" both give "FOO". The size test keeps a name that is only ".DLL" from becoming empty.
  std::u16string key = FoldName(BaseName(name));
  if (key.size() > 4 && key.compare(key.size() - 4, 4, u".DLL") == 0) key.resize(key.size() - 4);
  // A trailing dot is the Windows way to say "no extension", so "foo." gives the same key as
  // "foo".
  if (!key.empty() && key.back() == u'.') key.pop_back();
  return key;
}

// The Windows path of a file in the drive tree (<root>/c/X/y -> C:\X\y).
std::u16string WindowsPathOf(const std::string& hostPath) {
  // With the slash added, a root of /r does not match /rest. For /r/c/X/y the drive letter is then
  // at index 3, its slash at 4, and the rest starts at 5.
  std::string root = RootDir() + "/";
  if (hostPath.size() > root.size() + 2 && hostPath.compare(0, root.size(), root) == 0 &&
      hostPath[root.size() + 1] == '/') {
    std::string rest = hostPath.substr(root.size() + 2);
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    std::string win = std::string(1, (char)toupper((unsigned char)hostPath[root.size()])) + ":\\" + rest;
    return Utf8ToUtf16(win);
  }
  // A file outside the drive tree has no Windows path, so its host path is given unchanged.
  return Utf8ToUtf16(hostPath);
}

// Closes the descriptor on every way out of a scope. Copying is disabled because two owners would
// close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#endif

// Whether [offset, offset + size) lies inside a file of fileSize bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  // Subtracting instead of adding offset and size avoids overflow with huge header values. With
  // offset 100, size 50 and a 120-byte file, 50 <= 20 fails; the first test keeps the subtraction
  // from going below zero.
  return offset <= fileSize && size <= fileSize - offset;
}

// A shared object of this machine whose headers and file-backed segments all
// lie inside the file. dlopen maps the segments as they are, and a page past
// the end of a truncated file faults when touched, so the loader looks first.
bool IsLoadableImage(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  Elf64_Ehdr header;
  // A file shorter than the header gives a short read and fails here. The header fields are looked
  // at only while ok holds.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, &header, sizeof header, 0) == sizeof header;
  const uint64_t fileSize = ok ? (uint64_t)st.st_size : 0;
  ok = ok && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
       header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_type == ET_DYN && header.e_machine == kMachine &&
       header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phnum > 0 && header.e_phnum < PN_XNUM &&
       Inside(header.e_phoff, (uint64_t)header.e_phnum * sizeof(Elf64_Phdr), fileSize);
  // A stripped file may have no section table, shown by offset 0; one that is present must fit in
  // the file.
  ok = ok && (header.e_shoff == 0 || (header.e_shentsize == sizeof(Elf64_Shdr) &&
                                      Inside(header.e_shoff, (uint64_t)header.e_shnum * sizeof(Elf64_Shdr), fileSize)));
  // Left empty after a failed check, so the loop below has nothing to visit.
  std::vector<Elf64_Phdr> segments(ok ? header.e_phnum : 0);
  const size_t tableSize = segments.size() * sizeof(Elf64_Phdr);
  ok = ok && pread(fd, segments.data(), tableSize, (off_t)header.e_phoff) == (ssize_t)tableSize;
  bool loads = false;
  for (const Elf64_Phdr& p : segments) {
    // Stops at the first bad segment; otherwise a good one after it would set ok back to true.
    if (!ok) break;
    if (p.p_type == PT_LOAD) {
      loads = true;
      // Memory size may exceed file size, as for zero-filled data, but not the reverse.
      ok = p.p_filesz <= p.p_memsz && Inside(p.p_offset, p.p_filesz, fileSize);
    } else if (p.p_type == PT_DYNAMIC || p.p_type == PT_INTERP || p.p_type == PT_NOTE) {
      ok = Inside(p.p_offset, p.p_filesz, fileSize);
    }
  }
  ::close(fd);
  return ok && loads;
}

// The image base of a loaded shared object.
HMODULE ImageBase(void* dl) {
  // The link map's own l_addr is an offset from the linked addresses, not always the image start.
  // Its dynamic section lies inside the image, so dladdr on that address gives the true base.
  struct link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || lm == nullptr) return nullptr;
  Dl_info info;
  if (dladdr((const void*)lm->l_ld, &info) == 0) return nullptr;
  return (HMODULE)info.dli_fbase;
}

typedef BOOL(WINAPI* DllMainProc)(HINSTANCE, DWORD, LPVOID);

// Returns NULL for built-ins and for images without a DllMain of their own; callers treat that as
// an attach that succeeds.
DllMainProc EntryPoint(Module* m) {
  if (m->dl == nullptr) return nullptr;
  void* sym = dlsym(m->dl, "DllMain");
  Dl_info info;
  // Only the module's own DllMain, not one it can see in its dependencies.
  if (sym == nullptr || dladdr(sym, &info) == 0 || info.dli_fbase != (void*)m->handle) return nullptr;
  return (DllMainProc)sym;
}

void Unload(Module* m) {
  // Copied out first, because erasing the entry destroys the Module. The pointer m must not be
  // used after this call.
  void* dl = m->dl;
  Modules().erase((uintptr_t)m->handle);
  if (dl != nullptr) dlclose(dl);
}

// Loads the shared object at hostPath and takes one reference of the kind asked.
HMODULE LoadHostFile(const std::string& hostPath, bool asData) {
  if (!IsFile(hostPath)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!IsLoadableImage(hostPath)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call, and RTLD_LOCAL keeps
  // one module's exports from satisfying another's lookups.
  void* dl = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  HMODULE base = ImageBase(dl);
  if (base == nullptr) {
    dlclose(dl);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // dlopen returns the same image for a file that is already loaded, so its base leads to the
  // existing entry.
  Module* m = FindModule(base);
  if (m != nullptr) {
    dlclose(dl);  // the table holds one dl reference per module
  } else {
    auto fresh = std::make_unique<Module>();
    fresh->handle = base;
    fresh->dl = dl;
    fresh->hostPath = hostPath;
    fresh->windowsPath = WindowsPathOf(hostPath);
    fresh->baseName = BaseName(fresh->windowsPath);
    m = fresh.get();
    Modules()[(uintptr_t)base] = std::move(fresh);
  }
  if (asData) {
    ++m->dataRefs;
    // The tag marks the handle as data, so FreeLibrary gives back the right kind of reference and
    // GetProcAddress refuses it.
    return (HMODULE)((uintptr_t)base | kDataHandleTag);
  }
  // Counted before DllMain runs, so a nested load of the same module from inside it sees 2 and
  // does not attach again. A module first loaded as data attaches here, on its first library
  // reference.
  if (++m->libraryRefs == 1) {
    DllMainProc entry = EntryPoint(m);
    if (entry != nullptr && !entry(base, DLL_PROCESS_ATTACH, nullptr)) {
      // A refused attach is followed by a detach and the module goes away.
      entry(base, DLL_PROCESS_DETACH, nullptr);
      m->libraryRefs = 0;
      // A data reference taken earlier keeps the image mapped even though the attach was refused.
      if (m->dataRefs == 0) Unload(m);
      // Set last, since DllMain and dlclose can run code that changes the last error.
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  return base;
}

bool HasPathSyntax(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// Resolves a bare name in order: registered built-ins, modules already loaded, then the search
// directories. A name with a separator or colon skips all of that and is opened as a path, so it
// never reaches a built-in.
HMODULE LoadByName(const WCHAR* name, bool asData) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string text(name);
  if (HasPathSyntax(text)) return LoadModuleAtPath(name, asData);

  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  std::u16string key = NameKey(text);
  auto builtin = Builtins().find(key);
  if (builtin != Builtins().end()) {
    // The address of the identity byte serves as the handle: it is unique while the registration
    // lives and needs no image behind it.
    HMODULE h = (HMODULE)builtin->second.identity.get();
    Module* m = FindModule(h);
    if (m == nullptr) {
      auto fresh = std::make_unique<Module>();
      fresh->handle = h;
      fresh->resolver = builtin->second.resolver;
      fresh->windowsPath = u"C:\\Windows\\System32\\" + text;
      fresh->baseName = text;
      m = fresh.get();
      Modules()[(uintptr_t)h] = std::move(fresh);
    }
    ++(asData ? m->dataRefs : m->libraryRefs);
    return asData ? (HMODULE)((uintptr_t)h | kDataHandleTag) : h;
  }
  // A module of that name that is already loaded is the one Windows gives.
  for (auto& entry : Modules()) {
    Module* m = entry.second.get();
    // Going through LoadHostFile again gives the new reference the same counting and DllMain
    // handling as a first load.
    if (m->dl != nullptr && NameKey(m->baseName) == key) return LoadHostFile(m->hostPath, asData);
  }
  std::u16string file = text;
  // "foo" becomes "foo.DLL". "foo." already has a dot, so nothing is added and the next line cuts
  // it to "foo".
  if (BaseName(file).find(u'.') == std::u16string::npos) file += u".DLL";
  if (!file.empty() && file.back() == u'.') file.pop_back();
  // Searched in this order, so a printer driver file wins over one of the same name in System32.
  static const char16_t* const kSearch[] = {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\",
                                            u"C:\\Windows\\System32\\"};
  for (const char16_t* dir : kSearch) {
    std::string hostPath;
    std::u16string candidate = std::u16string(dir) + file;
    if (MapWindowsPath(candidate.c_str(), &hostPath) == ERROR_SUCCESS && IsFile(hostPath)) {
      return LoadHostFile(hostPath, asData);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Returns the length without the terminator on success, and the full buffer size when the name is
// cut. "abcde" needs a size of 6 and returns 5; with size 4 it stores "abc" and returns 4.
DWORD CopyName(const std::u16string& name, LPWSTR out, DWORD size) {
  if (out == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() + 1 > size) {
    // Truncated to the buffer, terminator included, as Windows does.
    name.copy(out, size - 1);
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  name.copy(out, name.size());
  out[name.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return (DWORD)name.size();
}

// The Windows path a program runs from on the root, when one was given.
std::u16string& ProgramPath() {
  static auto* path = new std::u16string();
  return *path;
}

std::u16string ExecutablePath() {
  // A path set through QzHostSetProgramPath takes precedence over the real executable.
  if (!ProgramPath().empty()) return ProgramPath();
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  return WindowsPathOf(path);
}

int LowestLoadAddress(struct dl_phdr_info* info, size_t, void* data) {
  // Starts at the largest address so that any load segment replaces it.
  uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      uintptr_t start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
      if (start < lowest) lowest = start;
    }
  }
  // Segments need not start on a page boundary while mappings do, so the address is rounded down:
  // with 4096-byte pages 0x1234 becomes 0x1000.
  long page = sysconf(_SC_PAGESIZE);
  *(uintptr_t*)data = lowest & ~(uintptr_t)(page - 1);
  return 1;  // the first object is the executable
}

// Exports a test has hidden: folded module name and export name.
std::set<std::pair<std::u16string, std::string>>& HiddenExports() {
  static auto* hidden = new std::set<std::pair<std::u16string, std::string>>();
  return *hidden;
}

}  // namespace

// Recursive because DllMain runs with it held, and may itself load, free or look up modules on the
// same thread.
std::recursive_mutex& LoaderLock() {
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

HMODULE ExecutableHandle() {
  static uintptr_t base = 0;
  if (base == 0) dl_iterate_phdr(LowestLoadAddress, &base);
  return (HMODULE)base;
}

// Compares the folded names first, then the host files both paths map to, so two spellings of one
// file also match.
bool IsProgramPath(const WCHAR* windowsPath) {
  if (windowsPath == nullptr) return false;
  std::u16string program = ExecutablePath();
  if (NamesEqual(program, windowsPath)) return true;
  std::string a, b;
  return MapWindowsPath(windowsPath, &a) == ERROR_SUCCESS && MapWindowsPath(program.c_str(), &b) == ERROR_SUCCESS &&
         a == b;
}

// NULL stands for the executable, as in the Win32 resource calls.
HMODULE ResourceModule(HMODULE h) { return h == nullptr ? ExecutableHandle() : StripTag(h); }

HMODULE LoadModuleAtPath(const WCHAR* windowsPath, bool asData) {
  std::string hostPath;
  // Any mapping failure is reported as a missing module; the mapping's own error code is not
  // passed on.
  if (windowsPath == nullptr || MapWindowsPath(windowsPath, &hostPath) != ERROR_SUCCESS) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  return LoadHostFile(hostPath, asData);
}

// Gives back one data reference, without running DllMain. The image is unloaded only if no library
// reference is left either.
BOOL ReleaseDataModule(HMODULE h) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  Module* m = FindModule(h);
  if (m == nullptr || m->dataRefs == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--m->dataRefs == 0 && m->libraryRefs == 0) Unload(m);
  return TRUE;
}

}  // namespace qzhost::modules

using namespace qzhost;
using namespace qzhost::modules;

extern "C" {

QZHOST_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadByName(lpLibFileName, false); }

QZHOST_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name = AnsiToWide(lpLibFileName);
  return LoadByName(name.c_str(), false);
}

QZHOST_API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // Any one of the three flags makes a data load. The file handle and the other flags have no
  // effect.
  bool asData =
      (dwFlags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  return LoadByName(lpLibFileName, asData);
}

QZHOST_API BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (IsDataHandle(hLibModule)) return ReleaseDataModule(hLibModule);
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  Module* m = FindModule(hLibModule);
  if (m == nullptr || m->libraryRefs == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // DllMain gets its detach when the last library reference goes, even if data references keep the
  // image mapped. It must run before Unload, which removes its code.
  if (--m->libraryRefs == 0) {
    DllMainProc entry = EntryPoint(m);
    if (entry != nullptr) entry(m->handle, DLL_PROCESS_DETACH, nullptr);
    if (m->dataRefs == 0) Unload(m);
  }
  return TRUE;
}

QZHOST_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  // Data handles are refused even if the same image is also loaded as a library, because the
  // caller holds no reference of that kind.
  Module* m = IsDataHandle(hModule) ? nullptr : FindModule(hModule);
  if (m == nullptr || m->libraryRefs == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (lpProcName == nullptr || IS_INTRESOURCE(lpProcName)) {
    // Exports are found by name only; the package's modules export no ordinals.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = nullptr;
  if (m->resolver != nullptr) {
    sym = m->resolver(lpProcName);
  } else {
    sym = dlsym(m->dl, lpProcName);
    Dl_info info;
    // A name found in one of the module's dependencies is not its export.
    if (sym != nullptr && (dladdr(sym, &info) == 0 || info.dli_fbase != (void*)m->handle)) sym = nullptr;
  }
  // Checked after the lookup, so hiding works alike for built-ins and shared objects.
  if (sym != nullptr && HiddenExports().count({NameKey(m->baseName), lpProcName}) != 0) sym = nullptr;
  if (sym == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return (FARPROC)sym;
}

QZHOST_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string name;
  // The executable is never entered in the module table, so it is answered before the lookup.
  if (hModule == nullptr || StripTag(hModule) == ExecutableHandle()) {
    name = ExecutablePath();
  } else {
    std::lock_guard<std::recursive_mutex> guard(LoaderLock());
    Module* m = FindModule(hModule);
    if (m == nullptr) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    name = m->windowsPath;
  }
  return CopyName(name, lpFilename, nSize);
}

QZHOST_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  WCHAR wide[1024];
  DWORD n = GetModuleFileNameW(hModule, wide, 1024);
  if (n == 0) return 0;
  // Converted before the size check, because the ANSI byte count can differ from the number of
  // UTF-16 units.
  std::string ansi = WideToAnsi(std::u16string_view(wide, n));
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (ansi.size() + 1 > nSize) {
    ansi.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  ansi.copy(lpFilename, ansi.size());
  lpFilename[ansi.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return (DWORD)ansi.size();
}

// Takes no reference, so the handle is good only while someone else keeps the module loaded.
QZHOST_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (lpModuleName == nullptr) return ExecutableHandle();
  std::u16string text(lpModuleName);
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  std::string hostPath;
  // A path that cannot be mapped falls back to matching by base name.
  bool byPath = HasPathSyntax(text) && MapWindowsPath(lpModuleName, &hostPath) == ERROR_SUCCESS;
  std::u16string key = NameKey(text);
  for (auto& entry : Modules()) {
    Module* m = entry.second.get();
    // Modules held only as data are not visible here.
    if (m->libraryRefs == 0) continue;
    if (byPath ? m->hostPath == hostPath : NameKey(m->baseName) == key) return m->handle;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

QZHOST_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return ExecutableHandle();
  std::u16string name = AnsiToWide(lpModuleName);
  return GetModuleHandleW(name.c_str());
}

QZHOST_API void QzHostSetProgramPath(LPCWSTR windowsPath) {
  ProgramPath() = windowsPath == nullptr ? std::u16string() : std::u16string(windowsPath);
}

QZHOST_API BOOL QzHostInstallModule(const char* builtSoPath, LPCWSTR windowsPath) {
  std::string target;
  if (builtSoPath == nullptr || windowsPath == nullptr || MapWindowsPath(windowsPath, &target) != ERROR_SUCCESS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path to(target);
  // A failure is not checked here; if the directory is missing, the copy below fails and reports
  // it.
  fs::create_directories(to.parent_path(), ec);
  FileDescriptor source(::open(builtSoPath, O_RDONLY | O_CLOEXEC));
  struct stat from;
  if (!source.valid() || fstat(source.get(), &from) != 0 || !S_ISREG(from.st_mode)) {
    // A source that exists but cannot be opened, or is not a regular file, counts as access
    // denied.
    SetLastError(fs::exists(builtSoPath, ec) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // A module of the same content stays, so a process that has it loaded
  // keeps its file; any other (an older build, a damaged copy) is replaced.
  if (!CopyFileUnlessSame(source.get(), from, target, 0755)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

// Answers from the file's headers alone, without dlopen, so none of the module's code runs.
QZHOST_API BOOL QzHostIsLoadableModule(LPCWSTR windowsPath) {
  std::string hostPath;
  if (windowsPath == nullptr || MapWindowsPath(windowsPath, &hostPath) != ERROR_SUCCESS || !IsFile(hostPath)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!IsLoadableImage(hostPath)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return FALSE;
  }
  return TRUE;
}

QZHOST_API BOOL QzHostRegisterBuiltinModule(LPCWSTR name, QzHostProcResolver resolver) {
  if (name == nullptr || name[0] == 0 || resolver == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  std::u16string key = NameKey(name);
  Builtin& b = Builtins()[key];
  b.name = key;
  b.resolver = resolver;
  // Registering a name again keeps the old identity, so handles already given out stay valid and
  // only the resolver changes.
  if (!b.identity) b.identity = std::make_unique<char>(0);
  Module* m = FindModule((HMODULE)b.identity.get());
  // An entry that is already loaded holds its own copy of the resolver, so it is updated as well.
  if (m != nullptr) m->resolver = resolver;
  return TRUE;
}

QZHOST_API DWORD QzHostLoadedModuleCount() {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  DWORD n = 0;
  for (auto& entry : Modules()) {
    // Built-ins count, modules held only as data do not.
    if (entry.second->libraryRefs > 0) ++n;
  }
  return n;
}

}  // extern "C"

// A NULL module name clears the whole list, and a NULL export name clears the entries of that
// module only. Names are stored by key, so "foo" and "FOO.dll" hide the same exports.
QZHOST_API void QzHostHideExport(LPCWSTR moduleName, const char* procName) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  if (moduleName == nullptr) {
    HiddenExports().clear();
    return;
  }
  std::u16string key = NameKey(BaseName(moduleName));
  auto& hidden = HiddenExports();
  if (procName != nullptr) {
    hidden.insert({key, procName});
    return;
  }
  // erase returns the next element, so the loop must not advance again after removing one.
  for (auto it = hidden.begin(); it != hidden.end();) it = it->first == key ? hidden.erase(it) : std::next(it);
}

namespace qzhost::modules {

// Compares device and inode, not paths, so a file reached under another name is still recognised.
// Modules loaded as data count too, since they are mapped; built-ins have no file.
bool IsMappedImage(dev_t device, ino_t inode) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  for (const auto& entry : Modules()) {
    const Module& m = *entry.second;
    struct stat st;
    if (m.dl != nullptr && stat(m.hostPath.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
      return true;
    }
  }
  return false;
}

}  // namespace qzhost::modules
