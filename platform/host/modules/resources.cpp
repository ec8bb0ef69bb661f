// Resources: the tables modules register, FindResource and friends, and
// string tables.
#include "modules/modules_internal.h"

#include "host_internal.h"
#include "platform/kernel.h"

#include <dlfcn.h>

#include <vector>

namespace qzhost::modules {
namespace {

// Keeps a list of resource tables, each paired with the module that contains it, and answers
// resource and string lookups from it. FindResourceW, FindResourceA, FindResourceExW and the
// string loaders go through FindModuleResource, which scans the list and picks one entry by type,
// name and language. The HRSRC given out is the address of that table entry, which LoadResource
// and SizeofResource check against the list before reading it. The list and the UI language are
// shared state under the loader lock, and a table must be registered before its resources can be
// found.
struct Registered {
  const QzResourceTable* table;
  HMODULE module;
};

// Allocated on first use and never destroyed, so tables can be registered during static
// initialization and unregistered during exit, whatever order the modules run in. Callers hold the
// loader lock.
std::vector<Registered>& Tables() {
  static auto* tables = new std::vector<Registered>();
  return *tables;
}

// Read and written under the loader lock. The starting value 0x0411 is Japanese.
WORD& UiLanguage() {
  static WORD language = 0x0411;
  return language;
}

// A type or name argument: a number, or a folded name.
struct Key {
  bool isId = true;
  WORD id = 0;
  std::u16string name;
};

// An integer argument gives an id, and so does text such as "#123", which becomes 123. Digits are
// read up to the first other character, so "#12ab" gives 12, while a lone "#" stays a name.
Key MakeKey(const WCHAR* p) {
  Key k;
  if (IS_INTRESOURCE(p)) {
    k.id = (WORD)(ULONG_PTR)p;
    return k;
  }
  std::u16string text(p);
  if (text.size() > 1 && text[0] == u'#') {
    DWORD v = 0;
    for (size_t i = 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = v * 10 + (text[i] - u'0');
    k.id = (WORD)v;
    return k;
  }
  k.isId = false;
  k.name = FoldName(text);
  return k;
}

// Ids and names never match each other: an entry that has a name is skipped for a numeric key even
// if its id is equal. Both sides are folded before names are compared.
bool Matches(const Key& k, const char16_t* entryName, uint16_t entryId) {
  if (k.isId) return entryName == nullptr && entryId == k.id;
  return entryName != nullptr && FoldName(entryName) == k.name;
}

// Preference among the languages of one resource: the UI language, its
// primary language, neutral, US English, then whatever comes first.
int LanguageRank(WORD lang) {
  // With the UI language 0x0411, an entry in 0x0411 ranks 0, one in 0x0011 ranks 1 because the
  // primary language is the same, and one in 0x0409 ranks 3. Lower is better.
  WORD ui = UiLanguage();
  if (lang == ui) return 0;
  if (PRIMARYLANGID(lang) == PRIMARYLANGID(ui)) return 1;
  if (lang == 0) return 2;
  if (lang == 0x0409) return 3;
  return 4;
}

}  // namespace

// Tests whether the address falls inside the entry array of a table still registered, so a handle
// from an unregistered table is refused. The caller holds the loader lock, as the list is walked
// here without taking it.
bool IsKnownResource(const void* entry) {
  for (const Registered& r : Tables()) {
    const QzResourceEntry* first = r.table->Entries;
    if (entry >= (const void*)first && entry < (const void*)(first + r.table->Count)) return true;
  }
  return false;
}

const QzResourceEntry* FindModuleResource(HMODULE h, const WCHAR* type, const WCHAR* name, WORD language,
                                          bool exactLanguage) {
  if (type == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module = ResourceModule(h);
  Key typeKey = MakeKey(type);
  Key nameKey = MakeKey(name);
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  bool typeSeen = false, nameSeen = false;
  const QzResourceEntry* best = nullptr;
  // Above the worst rank, 4, so the first match is always taken.
  int bestRank = 99;
  for (const Registered& r : Tables()) {
    if (r.module != module) continue;
    for (uint32_t i = 0; i < r.table->Count; ++i) {
      const QzResourceEntry& e = r.table->Entries[i];
      if (!Matches(typeKey, e.TypeName, e.TypeId)) continue;
      typeSeen = true;
      if (!Matches(nameKey, e.Name, e.NameId)) continue;
      nameSeen = true;
      int rank;
      if (exactLanguage) {
        if (e.Language != language) continue;
        rank = 0;
      } else {
        rank = LanguageRank(e.Language);
      }
      // The strict comparison keeps the earlier entry on a tie, so registration order and then
      // table order decide.
      if (rank < bestRank) {
        best = &e;
        bestRank = rank;
      }
    }
  }
  if (best == nullptr) {
    // The name is compared only within a matching type, so the two flags tell how far the search
    // got. The language error can arise only with exactLanguage, since otherwise a matching entry
    // is always accepted.
    SetLastError(!typeSeen   ? ERROR_RESOURCE_TYPE_NOT_FOUND
                 : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                             : ERROR_RESOURCE_LANG_NOT_FOUND);
  }
  return best;
}

}  // namespace qzhost::modules

using namespace qzhost;
using namespace qzhost::modules;

namespace {

// The string with this id from a string table block; NULL when absent.
const WCHAR* FindString(HINSTANCE hInstance, UINT uID, size_t* length) {
  // Strings are stored sixteen to a block, and blocks are numbered from 1. String 1000 is in block
  // 63 (1000 / 16 = 62, plus 1), at position 8.
  const QzResourceEntry* e =
      FindModuleResource(hInstance, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW((uID >> 4) + 1), 0, false);
  if (e == nullptr) return nullptr;
  const WCHAR* p = (const WCHAR*)e->Data;
  const WCHAR* end = p + e->Size / sizeof(WCHAR);
  // Each string is a length in WCHARs followed by that many characters, so the earlier ones must
  // be stepped over one by one. An empty slot takes just its length word.
  for (UINT i = 0; i < (uID & 15); ++i) {
    if (p >= end) return nullptr;
    p += 1 + *p;
  }
  // A zero length marks an id with no string, and a length running past the end of the block is
  // refused too.
  if (p >= end || *p == 0 || p + 1 + *p > end) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  *length = *p;
  return p + 1;
}

}  // namespace

extern "C" {

QZHOST_API void QzHostRegisterResources(const QzResourceTable* table) {
  if (table == nullptr) return;
  Dl_info info;
  // The owner is found from the table's own address, so the table must be static data inside the
  // module it describes. The load base is what lookups compare with the module handle.
  HMODULE module = dladdr((const void*)table, &info) != 0 ? (HMODULE)info.dli_fbase : nullptr;
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  Tables().push_back({table, module});
}

QZHOST_API void QzHostUnregisterResources(const QzResourceTable* table) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  auto& tables = Tables();
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    // Removes one registration per call and returns at once, as the erase invalidates the
    // iterator. An unknown table is ignored.
    if (it->table == table) {
      tables.erase(it);
      return;
    }
  }
}

QZHOST_API void QzHostSetUiLanguage(WORD language) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  UiLanguage() = language;
}

QZHOST_API LANGID WINAPI GetUserDefaultUILanguage(void) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  return UiLanguage();
}

QZHOST_API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return (HRSRC)FindModuleResource(hModule, lpType, lpName, 0, false);
}

QZHOST_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  std::u16string name, type;
  LPCWSTR n = (LPCWSTR)lpName, t = (LPCWSTR)lpType;
  // The local strings own the converted text and must outlive the call below. Integer ids are
  // passed through unconverted, since they are not pointers to text.
  if (lpName != nullptr && !IS_INTRESOURCE(lpName)) n = (name = AnsiToWide(lpName)).c_str();
  if (lpType != nullptr && !IS_INTRESOURCE(lpType)) t = (type = AnsiToWide(lpType)).c_str();
  return FindResourceW(hModule, n, t);
}

QZHOST_API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  // The neutral language asks for the caller's default choice.
  return (HRSRC)FindModuleResource(hModule, lpType, lpName, wLanguage, wLanguage != 0);
}

QZHOST_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  if (hResInfo == nullptr || !IsKnownResource(hResInfo)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The handle is the data pointer itself, which is why LockResource can return its argument
  // unchanged.
  return (HGLOBAL)((const QzResourceEntry*)hResInfo)->Data;
}

QZHOST_API LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

QZHOST_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  if (hResInfo == nullptr || !IsKnownResource(hResInfo)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return ((const QzResourceEntry*)hResInfo)->Size;
}

// Resources live as long as their module; there is nothing to free.
QZHOST_API BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }

QZHOST_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  const WCHAR* text = FindString(hInstance, uID, &length);
  if (cchBufferMax == 0) {
    // A zero-sized buffer receives a read-only pointer to the resource text.
    *(const WCHAR**)lpBuffer = text;
    return text == nullptr ? 0 : (int)length;
  }
  if (text == nullptr) {
    lpBuffer[0] = 0;
    return 0;
  }
  // One place is kept for the terminator: an 8-character string in a buffer of 5 is cut to 4
  // characters, and 4 is returned. The resource text is counted, so the terminator has to be added
  // here.
  size_t n = length < (size_t)cchBufferMax - 1 ? length : (size_t)cchBufferMax - 1;
  for (size_t i = 0; i < n; ++i) lpBuffer[i] = text[i];
  lpBuffer[n] = 0;
  return (int)n;
}

QZHOST_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  const WCHAR* text = FindString(hInstance, uID, &length);
  if (text == nullptr) {
    lpBuffer[0] = 0;
    return 0;
  }
  std::string ansi = WideToAnsi(std::u16string_view(text, length));
  // Cut to the buffer without splitting a double-byte character.
  size_t n = 0;
  // Three double-byte characters in a 4-byte buffer: the first fits in the 3 usable bytes, the
  // second would need 4, so the loop stops at 2 and the result is one whole character.
  while (n < ansi.size()) {
    size_t step = (IsDBCSLeadByte((BYTE)ansi[n]) && n + 1 < ansi.size()) ? 2 : 1;
    if (n + step > (size_t)cchBufferMax - 1) break;
    n += step;
  }
  ansi.copy(lpBuffer, n);
  lpBuffer[n] = 0;
  return (int)n;
}

}  // extern "C"
