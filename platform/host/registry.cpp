// The registry API over the rows of registry_store: real size and error
// contracts, access rights checked per handle, and the A forms converting
// names and string data through the ANSI code page.
#include "platform/registry.h"

#include "registry_store.h"

#include <algorithm>
#include <cstring>

namespace qzhost {
namespace registry {
namespace {

// Both limits count UTF-16 units without a terminator and are inclusive: a component of 255 units
// passes SplitPath and one of 256 is refused. The key limit applies to each component of a path,
// not to the path as a whole.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr REGSAM kMaximumAllowed = 0x02000000;

// What an open key handle stands for. It holds the row id rather than a copy of the row, so every
// use reloads the current name and write time. Ids are not reused, so a key deleted and created
// again under the same name does not come back to life behind an old handle.
class KeyObject : public HostObject {
 public:
  // Key handles are given back through RegCloseKey, which checks the object's type before removing
  // it.
  bool ClosableByCloseHandle() const override { return false; }
  int64_t id = 0;
  // The store generation at the time of opening. It moves on when the root directory changes, and
  // an id from one root may name an unrelated row in another.
  uint64_t generation = 0;
  // Rights granted at open, already expanded by MapAccess; Resolve compares them with what each
  // operation needs.
  REGSAM access = 0;
};

// Turns the requested rights into the specific bits that Resolve tests. The WOW64 view bits are
// dropped because there is a single view of the keys. The generic bits stay set beside the rights
// they add, which does no harm since checks only ask whether the needed bits are present. A
// request of 0 yields a handle that opens but fails any check for a specific right.
REGSAM MapAccess(REGSAM sam) {
  REGSAM out = sam & ~(REGSAM)(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (out & GENERIC_READ) out |= KEY_READ;
  if (out & GENERIC_WRITE) out |= KEY_WRITE;
  if (out & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  // The store keeps no permissions per key, so asking for the maximum allowed grants full access.
  if (out & (GENERIC_ALL | kMaximumAllowed)) out |= KEY_ALL_ACCESS;
  return out;
}

// Data of these types is stored as UTF-16 and converted by the A forms in both directions; other
// types pass byte for byte.
bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// HKEY_CLASSES_ROOT is the classes key of the machine hive, which the store
// creates with the hive roots.
KeyRow ClassesKey() {
  KeyRow key;
  // Throws instead of returning a status, so a missing row travels through Resolve and comes out
  // of Guarded as ERROR_FILE_NOT_FOUND.
  if (!WalkPath(HiveRoot(kLocalMachine), {u"SOFTWARE", u"Classes"}, &key)) throw StoreFailure{ERROR_FILE_NOT_FOUND};
  return key;
}

// The key behind a handle, with the rights the handle was opened with.
struct Resolved {
  // Meaningful once status is ERROR_SUCCESS; callers check the status before touching the row.
  KeyRow key;
  REGSAM access = 0;
  LSTATUS status = ERROR_SUCCESS;
};

// Turns a handle into a current key row and checks that the handle carries all bits of needed.
// Pass 0 where no particular right is required. It may read the store, so it belongs inside a
// Guarded body, which supplies the transaction and catches what HiveRoot and ClassesKey throw.
Resolved Resolve(HKEY handle, REGSAM needed) {
  Resolved r;
  // Keeping the low 32 bits lets the cases below match whatever the upper half of a 64-bit handle
  // holds.
  auto value = (uint32_t)(uintptr_t)handle;
  if (handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER || handle == HKEY_USERS ||
      handle == HKEY_CURRENT_CONFIG || handle == HKEY_CLASSES_ROOT) {
    // Predefined handles have no KeyObject and carry full access, so needed is not tested for
    // them.
    r.access = KEY_ALL_ACCESS;
    switch (value) {
      case 0x80000000u:
        r.key = ClassesKey();
        break;
      case 0x80000001u:
        r.key = HiveRoot(kCurrentUser);
        break;
      case 0x80000002u:
        r.key = HiveRoot(kLocalMachine);
        break;
      case 0x80000003u:
        r.key = HiveRoot(kUsers);
        break;
      // The test above lets five handles in and four have their own case, so this is
      // HKEY_CURRENT_CONFIG.
      default:
        r.key = HiveRoot(kCurrentConfig);
        break;
    }
    return r;
  }
  std::shared_ptr<KeyObject> object = LookupHandleAs<KeyObject>(handle);
  if (!object) {
    r.status = ERROR_INVALID_HANDLE;
    return r;
  }
  // A key deleted by any process, or one of another root, is gone.
  if (object->generation != Generation() || !LoadKey(object->id, &r.key)) {
    r.status = ERROR_KEY_DELETED;
    return r;
  }
  // Every needed bit must be present, not just one: a handle with KEY_QUERY_VALUE alone fails a
  // check for KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS.
  if ((object->access & needed) != needed) {
    r.status = ERROR_ACCESS_DENIED;
    return r;
  }
  r.access = object->access;
  return r;
}

// Splits a subkey path; a leading backslash is refused like Windows does, and
// so is a path that would reach deeper than a key may lie.
LSTATUS SplitPath(const std::u16string& path, int parentDepth, std::vector<std::u16string>* names) {
  names->clear();
  if (!path.empty() && path[0] == '\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) {
      if (end - start > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
      // The next name would lie at parentDepth + names->size() + 1. With a parent at depth 1 and
      // two names already taken it would be at depth 4, so it is refused if kMaxKeyDepth is 3.
      if (parentDepth + (int)names->size() >= kMaxKeyDepth) return ERROR_FILENAME_EXCED_RANGE;
      names->push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Wraps a key row in a new handle. It reads nothing from the store, which lets OpenKey call it as
// its last step and still be rerun by Guarded without leaving a second handle behind.
LSTATUS NewHandle(const KeyRow& key, REGSAM access, PHKEY result) {
  auto object = std::make_shared<KeyObject>();
  object->id = key.id;
  object->generation = Generation();
  object->access = access;
  HANDLE h = AddHandle(object);
  if (h == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *result = static_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

// Opens an existing key. A null subKey and an empty one both give a new handle to the parent's own
// key, with the rights asked for in sam rather than those of the parent handle.
LSTATUS OpenKey(HKEY handle, const std::u16string* subKey, REGSAM sam, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Resolved parent = Resolve(handle, 0);
  if (parent.status != ERROR_SUCCESS) return parent.status;
  std::vector<std::u16string> names;
  if (subKey != nullptr) {
    LSTATUS status = SplitPath(*subKey, parent.key.depth, &names);
    if (status != ERROR_SUCCESS) return status;
  }
  KeyRow key;
  if (!WalkPath(parent.key, names, &key)) return ERROR_FILE_NOT_FOUND;
  return NewHandle(key, MapAccess(sam), result);
}

// Opens the key if the whole path exists, otherwise creates the missing tail. Options matter only
// for keys made here; an existing key keeps its own volatility.
LSTATUS CreateKey(HKEY handle, const std::u16string* subKey, DWORD options, REGSAM sam, PHKEY result,
                  LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Resolved parent = Resolve(handle, 0);
  if (parent.status != ERROR_SUCCESS) return parent.status;
  std::vector<std::u16string> names;
  if (subKey != nullptr) {
    LSTATUS status = SplitPath(*subKey, parent.key.depth, &names);
    if (status != ERROR_SUCCESS) return status;
  }
  // The deepest key that exists, then the names still missing below it.
  KeyRow key = parent.key;
  // FindChild writes its output only on a hit, so after a miss key is still the deepest existing
  // key. For A\B\C with just A present, found ends at 1 and B and C are created below A.
  size_t found = 0;
  while (found < names.size() && FindChild(key, names[found], &key)) ++found;
  bool created = found < names.size();
  if (created) {
    // The right is needed only when something is really created, and it is tested on the handle
    // passed in, not on the deepest key found.
    if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // A non-volatile key cannot live below a volatile one.
    bool isVolatile = (options & REG_OPTION_VOLATILE) != 0;
    // One test is enough: the keys made below share the same volatility, so only the join between
    // old and new can break the rule.
    if (key.isVolatile && !isVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
    for (size_t i = found; i < names.size(); ++i) key = CreateChild(key, names[i], isVolatile);
  }
  // If no handle can be made, the error status keeps Guarded from committing, and the keys just
  // inserted are rolled back.
  LSTATUS status = NewHandle(key, MapAccess(sam), result);
  if (status == ERROR_SUCCESS && disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return status;
}

// The two-call data contract shared by the queries and the enumeration.
LSTATUS CopyData(const BYTE* data, size_t size, LPBYTE out, LPDWORD outSize) {
  // Without a size pointer there is nowhere to report to and no known buffer length, so the call
  // succeeds without copying. Callers have already refused a buffer that comes without a size.
  if (outSize == nullptr) return ERROR_SUCCESS;
  if (size > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  DWORD needed = (DWORD)size;
  if (out == nullptr) {
    *outSize = needed;
    return ERROR_SUCCESS;
  }
  // A buffer that is too small gets no partial data: with 10 bytes stored and room for 4, the size
  // becomes 10 and the buffer stays untouched.
  if (*outSize < needed) {
    *outSize = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may return a null data pointer, which memcpy must not be given.
  if (needed > 0) std::memcpy(out, data, needed);
  *outSize = needed;
  return ERROR_SUCCESS;
}

// String data of a value as the A forms see it.
std::vector<BYTE> AnsiData(const ValueRow& v) {
  if (!IsString(v.type)) return v.data;
  // Whole UTF-16 units only: 5 stored bytes make 2 units and the odd last byte is left out. The
  // full length is passed on, including terminators stored as part of the data.
  std::u16string wide(v.data.size() / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), v.data.data(), wide.size() * 2);
  std::string ansi = WideToAnsi(wide);
  return std::vector<BYTE>(ansi.begin(), ansi.end());
}

// The counterpart of AnsiData for writes. The result is counted in bytes, so three ASCII
// characters with their terminator come in as 4 bytes and are stored as 8.
std::vector<BYTE> WideData(DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr || size == 0) return std::vector<BYTE>();
  if (!IsString(type)) return std::vector<BYTE>(data, data + size);
  std::u16string wide = AnsiToWide(reinterpret_cast<const char*>(data), (int)size);
  std::vector<BYTE> out(wide.size() * 2);
  if (!out.empty()) std::memcpy(out.data(), wide.data(), out.size());
  return out;
}

LSTATUS QueryValue(HKEY handle, const std::u16string& name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size,
                   bool ansi) {
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  Resolved r = Resolve(handle, KEY_QUERY_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  ValueRow v;
  if (!FindValue(r.key, name, &v)) return ERROR_FILE_NOT_FOUND;
  // Set before the size is judged, so a caller learns the type even when the data answer is
  // ERROR_MORE_DATA.
  if (type != nullptr) *type = v.type;
  if (!ansi) return CopyData(v.data.data(), v.data.size(), data, size);
  // Sizes are judged after conversion, so a size query through the A form reports ANSI bytes and
  // not the stored UTF-16 length.
  std::vector<BYTE> converted = AnsiData(v);
  return CopyData(converted.data(), converted.size(), data, size);
}

// Expects data already in stored form, UTF-16 for the string types; the exported callers convert
// first. The type is stored as given, without checking it against the data.
LSTATUS SetValue(HKEY handle, const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  Resolved r = Resolve(handle, KEY_SET_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  PutValue(r.key, name, type, data);
  return ERROR_SUCCESS;
}

LSTATUS DeleteValue(HKEY handle, const std::u16string& name) {
  Resolved r = Resolve(handle, KEY_SET_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  return RemoveValue(r.key, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Deletes a key, together with everything below it if tree is set. No right is asked of the
// handle. An empty subKey names the handle's own key. Other handles to deleted keys stay in the
// table and answer ERROR_KEY_DELETED from then on.
LSTATUS DeleteKey(HKEY handle, const std::u16string& subKey, bool tree) {
  Resolved r = Resolve(handle, 0);
  if (r.status != ERROR_SUCCESS) return r.status;
  std::vector<std::u16string> names;
  LSTATUS status = SplitPath(subKey, r.key.depth, &names);
  if (status != ERROR_SUCCESS) return status;
  KeyRow key;
  if (!WalkPath(r.key, names, &key)) return ERROR_FILE_NOT_FOUND;
  if (key.depth == 0) return ERROR_ACCESS_DENIED;  // a hive root stays
  // Without tree only a leaf may go; its values do not protect it, since DeleteSubtree removes
  // them along with the key.
  if (!tree && HasChildren(key)) return ERROR_ACCESS_DENIED;
  DeleteSubtree(key);
  return ERROR_SUCCESS;
}

// Copies a name with the enumeration's character-count contract: the count
// includes the terminator on the way in and excludes it on the way out.
template <class Char>
LSTATUS CopyName(const std::basic_string<Char>& name, Char* out, LPDWORD count) {
  if (out == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
  // "Run" needs a count of at least 4 and returns 3. On failure the count is left as it was,
  // unlike CopyData, which reports the size needed. Callers must set the count again before each
  // call, because the returned 3 would be too small for the same name.
  if (name.size() + 1 > *count) return ERROR_MORE_DATA;
  std::memcpy(out, name.data(), name.size() * sizeof(Char));
  out[name.size()] = 0;
  *count = (DWORD)name.size();
  return ERROR_SUCCESS;
}

// The store keeps no class names, so each key reports an empty one. A buffer without a count is
// left alone because its length is unknown.
template <class Char>
void ClearClass(Char* cls, LPDWORD clsCount) {
  if (cls != nullptr && clsCount != nullptr && *clsCount > 0) cls[0] = 0;
  if (clsCount != nullptr) *clsCount = 0;
}

// Subkeys come in order of their folded names, and the index is looked up afresh on each call.
// Deleting while counting upwards therefore skips keys: once item 0 is gone, the old item 1
// answers to index 0.
template <class Char>
LSTATUS EnumKey(HKEY handle, DWORD index, Char* name, LPDWORD nameCount, LPDWORD reserved, Char* cls, LPDWORD clsCount,
                PFILETIME written) {
  if (reserved != nullptr || name == nullptr || nameCount == nullptr) return ERROR_INVALID_PARAMETER;
  Resolved r = Resolve(handle, KEY_ENUMERATE_SUB_KEYS);
  if (r.status != ERROR_SUCCESS) return r.status;
  KeyRow child;
  if (!NthChild(r.key, index, &child)) return ERROR_NO_MORE_ITEMS;
  LSTATUS status;
  // The choice must be made at compile time: CopyName needs string and buffer of the same
  // character type, so the branch not taken would not compile for this Char.
  if constexpr (sizeof(Char) == 1) {
    status = CopyName(WideToAnsi(child.name), name, nameCount);
  } else {
    status = CopyName(child.name, name, nameCount);
  }
  if (status != ERROR_SUCCESS) return status;
  ClearClass(cls, clsCount);
  if (written != nullptr) *written = child.lastWrite;
  return ERROR_SUCCESS;
}

// Values come in the order they were created, and overwriting one does not move it. The name is
// copied first; if it does not fit, type and data are left untouched.
template <class Char>
LSTATUS EnumValue(HKEY handle, DWORD index, Char* name, LPDWORD nameCount, LPDWORD reserved, LPDWORD type, LPBYTE data,
                  LPDWORD size) {
  if (reserved != nullptr || name == nullptr || nameCount == nullptr || (data != nullptr && size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  Resolved r = Resolve(handle, KEY_QUERY_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  ValueRow v;
  if (!NthValue(r.key, index, &v)) return ERROR_NO_MORE_ITEMS;
  LSTATUS status;
  std::vector<BYTE> converted;
  // Points at the stored bytes so that the wide form needs no copy; the ANSI form redirects it to
  // converted, which has to live until CopyData returns.
  const std::vector<BYTE>* bytes = &v.data;
  if constexpr (sizeof(Char) == 1) {
    status = CopyName(WideToAnsi(v.name), name, nameCount);
    converted = AnsiData(v);
    bytes = &converted;
  } else {
    status = CopyName(v.name, name, nameCount);
  }
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = v.type;
  return CopyData(bytes->data(), bytes->size(), data, size);
}

// Null and empty both become an empty string here, so callers for which the two differ must test
// the pointer themselves.
std::u16string WideArg(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

std::u16string AnsiArg(LPCSTR text) { return AnsiToWide(text); }

// kWrite takes the store's write lock at the start; kRead may be answered from the caches and may
// run its body twice.
enum class Access { kRead, kWrite };

// Each registry call is one transaction of the store: a failed call leaves
// nothing behind. Registry functions return their status and leave the last
// error alone.
template <class F>
LSTATUS Guarded(Access access, F&& body) {
  // The handlers turn every exception into a status, so none leaves through the extern "C"
  // functions.
  try {
    // Recursive, because a thread that already holds the lock through a WriteBatch may call in
    // here; its inner transaction then joins the outer one.
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // A read first runs on the caches; if they turn out behind the store it
    // runs again in its own snapshot, which the bodies allow: they write
    // their results only after their last read of the store.
    for (bool onCaches = access == Access::kRead;; onCaches = false) {
      // The transaction is declared inside the inner try so that it is unwound, with its snapshot
      // ended, before the next pass starts another.
      try {
        Transaction transaction(access == Access::kWrite, onCaches);
        LSTATUS status = body();
        // Any other status skips the commit, and the destructor of an outermost transaction rolls
        // back.
        if (status == ERROR_SUCCESS) transaction.Commit();
        return status;
      } catch (const CachesBehind&) {
        // The second pass does not run on the caches, so this bounds the loop at two passes.
        if (!onCaches) return ERROR_GEN_FAILURE;
      }
    }
  } catch (const StoreFailure& failure) {
    return failure.status;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

}  // namespace
}  // namespace registry
}  // namespace qzhost

using namespace qzhost;
using namespace qzhost::registry;

extern "C" {

// Runs without Guarded: CloseStore takes the mutex itself and returns false while a transaction is
// open. With emptyLog FALSE the write-ahead log is not folded into the main file on closing. The
// next registry call opens the store again.
QZHOST_API BOOL QzHostCloseRegistry(BOOL emptyLog) { return qzhost::registry::CloseStore(emptyLog != FALSE); }

QZHOST_API LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kWrite, [&] {
    std::u16string sub = WideArg(lpSubKey);
    return CreateKey(hKey, lpSubKey ? &sub : nullptr, dwOptions, samDesired, phkResult, lpdwDisposition);
  });
}

QZHOST_API LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kWrite, [&] {
    std::u16string sub = AnsiArg(lpSubKey);
    return CreateKey(hKey, lpSubKey ? &sub : nullptr, dwOptions, samDesired, phkResult, lpdwDisposition);
  });
}

// Counts as a read, since a handle lives in this process and opening one changes no row.
QZHOST_API LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kRead, [&] {
    std::u16string sub = WideArg(lpSubKey);
    return OpenKey(hKey, lpSubKey ? &sub : nullptr, samDesired, phkResult);
  });
}

QZHOST_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kRead, [&] {
    std::u16string sub = AnsiArg(lpSubKey);
    return OpenKey(hKey, lpSubKey ? &sub : nullptr, samDesired, phkResult);
  });
}

QZHOST_API LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded(Access::kRead,
                 [&] { return QueryValue(hKey, WideArg(lpValueName), lpReserved, lpType, lpData, lpcbData, false); });
}

QZHOST_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded(Access::kRead,
                 [&] { return QueryValue(hKey, AnsiArg(lpValueName), lpReserved, lpType, lpData, lpcbData, true); });
}

QZHOST_API LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
  QZHOST_TRACE("%p %s type %lu, %lu bytes", (void*)hKey, TraceText(lpValueName).c_str(), (unsigned long)dwType,
               (unsigned long)cbData);
  // The return type is spelled out because the returns mix ERROR_ constants with LSTATUS values,
  // whose types need not agree for deduction.
  return Guarded(Access::kWrite, [&]() -> LSTATUS {
    // Null data with a length of 0 is allowed and stores an empty value.
    if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
    std::vector<BYTE> data;
    if (cbData != 0) data.assign(lpData, lpData + cbData);
    return SetValue(hKey, WideArg(lpValueName), dwType, data);
  });
}

QZHOST_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
  QZHOST_TRACE("%p %s type %lu, %lu bytes", (void*)hKey, TraceText(lpValueName).c_str(), (unsigned long)dwType,
               (unsigned long)cbData);
  return Guarded(Access::kWrite, [&]() -> LSTATUS {
    if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
    // dwType decides whether the bytes are text, so both forms leave the same stored UTF-16 for
    // string types.
    return SetValue(hKey, AnsiArg(lpValueName), dwType, WideData(dwType, lpData, cbData));
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded(Access::kWrite, [&] { return DeleteValue(hKey, WideArg(lpValueName)); });
}

QZHOST_API LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded(Access::kWrite, [&] { return DeleteValue(hKey, AnsiArg(lpValueName)); });
}

QZHOST_API LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kWrite, [&]() -> LSTATUS {
    // Null is refused here, while an empty string goes through and names the handle's own key.
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, WideArg(lpSubKey), false);
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kWrite, [&]() -> LSTATUS {
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, AnsiArg(lpSubKey), false);
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded(Access::kWrite, [&]() -> LSTATUS {
    if (lpSubKey != nullptr) return DeleteKey(hKey, WideArg(lpSubKey), true);
    // Without a subkey the key stays and loses its values and subkeys.
    Resolved r = Resolve(hKey, KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS);
    if (r.status != ERROR_SUCCESS) return r.status;
    // Unlike DeleteKey this works on hive roots too, since the key's own row stays; its write time
    // is updated.
    ClearKey(r.key);
    return ERROR_SUCCESS;
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  // Null must stay null: it empties the key, whereas an empty string would delete the key itself.
  if (lpSubKey == nullptr) return RegDeleteTreeW(hKey, nullptr);
  std::u16string sub = AnsiToWide(lpSubKey);
  return RegDeleteTreeW(hKey, sub.c_str());
}

QZHOST_API LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(Access::kRead, [&] {
    return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
  });
}

QZHOST_API LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(Access::kRead, [&] {
    return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
  });
}

QZHOST_API LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(Access::kRead, [&] {
    return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
  });
}

QZHOST_API LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(Access::kRead, [&] {
    return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
  });
}

QZHOST_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                           LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                           LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                           LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  QZHOST_TRACE("%p", (void*)hKey);
  return Guarded(Access::kRead, [&]() -> LSTATUS {
    if (lpReserved != nullptr || (lpClass != nullptr && lpcchClass == nullptr)) return ERROR_INVALID_PARAMETER;
    Resolved r = Resolve(hKey, KEY_QUERY_VALUE);
    if (r.status != ERROR_SUCCESS) return r.status;
    // Counted before any output is written, as a rerun by Guarded requires.
    KeyCounts counts = CountKey(r.key);
    ClearClass(lpClass, lpcchClass);
    if (lpcSubKeys != nullptr) *lpcSubKeys = (DWORD)counts.subKeys;
    // Name lengths are in UTF-16 units without the terminator, so a longest name of 3 calls for a
    // buffer of 4.
    if (lpcbMaxSubKeyLen != nullptr) *lpcbMaxSubKeyLen = (DWORD)counts.maxSubKeyName;
    if (lpcbMaxClassLen != nullptr) *lpcbMaxClassLen = 0;
    if (lpcValues != nullptr) *lpcValues = (DWORD)counts.values;
    if (lpcbMaxValueNameLen != nullptr) *lpcbMaxValueNameLen = (DWORD)counts.maxValueName;
    // The largest stored size in bytes, which for string types means UTF-16 bytes.
    if (lpcbMaxValueLen != nullptr) *lpcbMaxValueLen = (DWORD)counts.maxValueData;
    if (lpcbSecurityDescriptor != nullptr) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = r.key.lastWrite;
    return ERROR_SUCCESS;
  });
}

// Works on the handle table alone and needs no transaction, so a handle to a deleted key can still
// be closed. Closing a predefined handle succeeds and does nothing.
QZHOST_API LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  QZHOST_TRACE("%p", (void*)hKey);
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_USERS || hKey == HKEY_CURRENT_CONFIG ||
      hKey == HKEY_CLASSES_ROOT) {
    return ERROR_SUCCESS;
  }
  // The type test comes first so that a handle of another kind is refused rather than removed.
  if (!LookupHandleAs<KeyObject>(hKey) || !RemoveHandle(hKey)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

// Still validates the handle, so flushing a deleted key gives ERROR_KEY_DELETED.
QZHOST_API LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  QZHOST_TRACE("%p", (void*)hKey);
  return Guarded(Access::kRead, [&]() -> LSTATUS {
    // Every call is written through already.
    return Resolve(hKey, 0).status;
  });
}

}  // extern "C"
