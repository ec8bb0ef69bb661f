// The registry API over the key tree of registry_store: real size and error
// contracts, access rights checked per handle, and the A forms converting
// names and string data through the ANSI code page.
#include "platform/registry.h"

#include "registry_store.h"

#include <algorithm>
#include <cstring>

namespace qzhost {
namespace registry {
namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr REGSAM kMaximumAllowed = 0x02000000;

class KeyObject : public HostObject {
 public:
  bool ClosableByCloseHandle() const override { return false; }
  int hive = 0;
  std::vector<std::u16string> path;  // names below the hive root, as stored
  std::shared_ptr<Node> node;
  uint64_t generation = 0;
  REGSAM access = 0;
};

REGSAM MapAccess(REGSAM sam) {
  REGSAM out = sam & ~(REGSAM)(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (out & GENERIC_READ) out |= KEY_READ;
  if (out & GENERIC_WRITE) out |= KEY_WRITE;
  if (out & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  if (out & (GENERIC_ALL | kMaximumAllowed)) out |= KEY_ALL_ACCESS;
  return out;
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::shared_ptr<Node> Share(Node* node) {
  if (node == nullptr) return nullptr;
  if (node->parent == nullptr) return HiveRoot(node->hive);
  auto it = node->parent->children.find(FoldName(node->name));
  return it == node->parent->children.end() ? nullptr : it->second;
}

// Walks names from node; NULL when one is missing.
Node* Walk(Node* node, const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) {
    node = node->Child(name);
    if (node == nullptr) return nullptr;
  }
  return node;
}

// HKEY_CLASSES_ROOT is the classes key of the machine hive.
const std::vector<std::u16string>& ClassesPath() {
  static const std::vector<std::u16string> path = {u"SOFTWARE", u"Classes"};
  return path;
}

Node* EnsurePath(Node* node, const std::vector<std::u16string>& names, bool* created) {
  for (const std::u16string& name : names) {
    Node* child = node->Child(name);
    if (child == nullptr) {
      auto fresh = std::make_shared<Node>();
      fresh->name = name;
      fresh->parent = node;
      fresh->lastWrite = Now();
      fresh->isVolatile = node->isVolatile;
      child = fresh.get();
      node->children[FoldName(name)] = std::move(fresh);
      if (created != nullptr) *created = true;
    }
    node = child;
  }
  return node;
}

// The key behind a handle, with the rights the handle was opened with.
struct Resolved {
  Node* node = nullptr;
  REGSAM access = 0;
  LSTATUS status = ERROR_SUCCESS;
};

Resolved Resolve(HKEY key, REGSAM needed) {
  Resolved r;
  auto value = (uint32_t)(uintptr_t)key;
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_USERS || key == HKEY_CURRENT_CONFIG ||
      key == HKEY_CLASSES_ROOT) {
    r.access = KEY_ALL_ACCESS;
    switch (value) {
      case 0x80000000u: {
        // The classes key always exists, as on Windows.
        Node* machine = HiveRoot(kLocalMachine).get();
        bool created = false;
        r.node = EnsurePath(machine, ClassesPath(), &created);
        if (created) Persist();
        break;
      }
      case 0x80000001u:
        r.node = HiveRoot(kCurrentUser).get();
        break;
      case 0x80000002u:
        r.node = HiveRoot(kLocalMachine).get();
        break;
      case 0x80000003u:
        r.node = HiveRoot(kUsers).get();
        break;
      default:
        r.node = HiveRoot(kCurrentConfig).get();
        break;
    }
    return r;
  }
  std::shared_ptr<KeyObject> object = LookupHandleAs<KeyObject>(key);
  if (!object) {
    r.status = ERROR_INVALID_HANDLE;
    return r;
  }
  if (object->generation != Generation()) {
    Node* found = Walk(HiveRoot(object->hive).get(), object->path);
    object->node = Share(found);
    object->generation = Generation();
  }
  if (!object->node || object->node->deleted) {
    r.status = ERROR_KEY_DELETED;
    return r;
  }
  if ((object->access & needed) != needed) {
    r.status = ERROR_ACCESS_DENIED;
    return r;
  }
  r.node = object->node.get();
  r.access = object->access;
  return r;
}

// Splits a subkey path; a leading backslash is refused like Windows does.
LSTATUS SplitPath(const std::u16string& path, std::vector<std::u16string>* names) {
  names->clear();
  if (!path.empty() && path[0] == '\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) {
      if (end - start > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
      names->push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

LSTATUS NewHandle(Node* node, REGSAM access, PHKEY result) {
  auto object = std::make_shared<KeyObject>();
  Node* root = node;
  std::vector<std::u16string> names;
  while (root->parent != nullptr) {
    names.insert(names.begin(), root->name);
    root = root->parent;
  }
  object->hive = root->hive;
  object->path = std::move(names);
  object->node = Share(node);
  object->generation = Generation();
  object->access = access;
  HANDLE h = AddHandle(object);
  if (h == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *result = static_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

LSTATUS OpenKey(HKEY key, const std::u16string* subKey, REGSAM sam, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Resolved parent = Resolve(key, 0);
  if (parent.status != ERROR_SUCCESS) return parent.status;
  std::vector<std::u16string> names;
  if (subKey != nullptr) {
    LSTATUS status = SplitPath(*subKey, &names);
    if (status != ERROR_SUCCESS) return status;
  }
  Node* node = Walk(parent.node, names);
  if (node == nullptr) return ERROR_FILE_NOT_FOUND;
  return NewHandle(node, MapAccess(sam), result);
}

LSTATUS CreateKey(HKEY key, const std::u16string* subKey, DWORD options, REGSAM sam, PHKEY result,
                  LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Resolved parent = Resolve(key, 0);
  if (parent.status != ERROR_SUCCESS) return parent.status;
  std::vector<std::u16string> names;
  if (subKey != nullptr) {
    LSTATUS status = SplitPath(*subKey, &names);
    if (status != ERROR_SUCCESS) return status;
  }
  Node* existing = Walk(parent.node, names);
  bool created = false;
  if (existing == nullptr) {
    if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // A non-volatile key cannot live below a volatile one.
    Node* deepest = parent.node;
    for (const std::u16string& name : names) {
      Node* child = deepest->Child(name);
      if (child == nullptr) break;
      deepest = child;
    }
    if (deepest->isVolatile && !(options & REG_OPTION_VOLATILE)) return ERROR_CHILD_MUST_BE_VOLATILE;
    Node* node = parent.node;
    for (const std::u16string& name : names) {
      Node* child = node->Child(name);
      if (child == nullptr) {
        child = EnsurePath(node, {name}, &created);
        child->isVolatile = (options & REG_OPTION_VOLATILE) != 0;
        node->lastWrite = Now();
      }
      node = child;
    }
    existing = node;
    Persist();
  }
  LSTATUS status = NewHandle(existing, MapAccess(sam), result);
  if (status == ERROR_SUCCESS && disposition != nullptr) {
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  return status;
}

// The two-call data contract shared by the queries and the enumeration.
LSTATUS CopyData(const BYTE* data, size_t size, LPBYTE out, LPDWORD outSize) {
  if (outSize == nullptr) return ERROR_SUCCESS;
  if (size > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  DWORD needed = (DWORD)size;
  if (out == nullptr) {
    *outSize = needed;
    return ERROR_SUCCESS;
  }
  if (*outSize < needed) {
    *outSize = needed;
    return ERROR_MORE_DATA;
  }
  if (needed > 0) std::memcpy(out, data, needed);
  *outSize = needed;
  return ERROR_SUCCESS;
}

// String data of a value as the A forms see it.
std::vector<BYTE> AnsiData(const Value& v) {
  if (!IsString(v.type)) return v.data;
  std::u16string wide(v.data.size() / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), v.data.data(), wide.size() * 2);
  std::string ansi = WideToAnsi(wide);
  return std::vector<BYTE>(ansi.begin(), ansi.end());
}

std::vector<BYTE> WideData(DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr || size == 0) return std::vector<BYTE>();
  if (!IsString(type)) return std::vector<BYTE>(data, data + size);
  std::u16string wide = AnsiToWide(reinterpret_cast<const char*>(data), (int)size);
  std::vector<BYTE> out(wide.size() * 2);
  if (!out.empty()) std::memcpy(out.data(), wide.data(), out.size());
  return out;
}

LSTATUS QueryValue(HKEY key, const std::u16string& name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size,
                   bool ansi) {
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  Resolved r = Resolve(key, KEY_QUERY_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  Value* v = r.node->FindValue(name);
  if (v == nullptr) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = v->type;
  if (!ansi) return CopyData(v->data.data(), v->data.size(), data, size);
  std::vector<BYTE> converted = AnsiData(*v);
  return CopyData(converted.data(), converted.size(), data, size);
}

LSTATUS SetValue(HKEY key, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  Resolved r = Resolve(key, KEY_SET_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  if (Value* v = r.node->FindValue(name)) {
    v->type = type;
    v->data = std::move(data);
  } else {
    Value fresh;
    fresh.name = name;
    fresh.type = type;
    fresh.data = std::move(data);
    r.node->values.push_back(std::move(fresh));
  }
  r.node->lastWrite = Now();
  if (!r.node->isVolatile) Persist();
  return ERROR_SUCCESS;
}

LSTATUS DeleteValue(HKEY key, const std::u16string& name) {
  Resolved r = Resolve(key, KEY_SET_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  for (auto it = r.node->values.begin(); it != r.node->values.end(); ++it) {
    if (NamesEqual(it->name, name)) {
      r.node->values.erase(it);
      r.node->lastWrite = Now();
      if (!r.node->isVolatile) Persist();
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

void Unlink(Node* node) {
  Node* parent = node->parent;
  MarkDeleted(node);
  parent->lastWrite = Now();
  parent->children.erase(FoldName(node->name));  // may destroy node
}

LSTATUS DeleteKey(HKEY key, const std::u16string& subKey, bool tree) {
  Resolved r = Resolve(key, 0);
  if (r.status != ERROR_SUCCESS) return r.status;
  std::vector<std::u16string> names;
  LSTATUS status = SplitPath(subKey, &names);
  if (status != ERROR_SUCCESS) return status;
  Node* node = Walk(r.node, names);
  if (node == nullptr) return ERROR_FILE_NOT_FOUND;
  if (node->parent == nullptr) return ERROR_ACCESS_DENIED;  // a hive root stays
  if (!tree && !node->children.empty()) return ERROR_ACCESS_DENIED;
  Unlink(node);
  Persist();
  return ERROR_SUCCESS;
}

// Copies a name with the enumeration's character-count contract: the count
// includes the terminator on the way in and excludes it on the way out.
template <class Char>
LSTATUS CopyName(const std::basic_string<Char>& name, Char* out, LPDWORD count) {
  if (out == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *count) return ERROR_MORE_DATA;
  std::memcpy(out, name.data(), name.size() * sizeof(Char));
  out[name.size()] = 0;
  *count = (DWORD)name.size();
  return ERROR_SUCCESS;
}

template <class Char>
void ClearClass(Char* cls, LPDWORD clsCount) {
  if (cls != nullptr && clsCount != nullptr && *clsCount > 0) cls[0] = 0;
  if (clsCount != nullptr) *clsCount = 0;
}

template <class Char>
LSTATUS EnumKey(HKEY key, DWORD index, Char* name, LPDWORD nameCount, LPDWORD reserved, Char* cls, LPDWORD clsCount,
                PFILETIME written) {
  if (reserved != nullptr || name == nullptr || nameCount == nullptr) return ERROR_INVALID_PARAMETER;
  Resolved r = Resolve(key, KEY_ENUMERATE_SUB_KEYS);
  if (r.status != ERROR_SUCCESS) return r.status;
  if (index >= r.node->children.size()) return ERROR_NO_MORE_ITEMS;
  auto it = r.node->children.begin();
  std::advance(it, index);
  const Node& child = *it->second;
  LSTATUS status;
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

template <class Char>
LSTATUS EnumValue(HKEY key, DWORD index, Char* name, LPDWORD nameCount, LPDWORD reserved, LPDWORD type, LPBYTE data,
                  LPDWORD size) {
  if (reserved != nullptr || name == nullptr || nameCount == nullptr || (data != nullptr && size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  Resolved r = Resolve(key, KEY_QUERY_VALUE);
  if (r.status != ERROR_SUCCESS) return r.status;
  if (index >= r.node->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = r.node->values[index];
  LSTATUS status;
  std::vector<BYTE> converted;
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

std::u16string WideArg(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

std::u16string AnsiArg(LPCSTR text) { return AnsiToWide(text); }

// Registry functions return their status and leave the last error alone.
template <class F>
LSTATUS Guarded(F&& body) {
  try {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    EnsureFresh();
    return body();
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

QZHOST_API LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&] {
    std::u16string sub = WideArg(lpSubKey);
    return CreateKey(hKey, lpSubKey ? &sub : nullptr, dwOptions, samDesired, phkResult, lpdwDisposition);
  });
}

QZHOST_API LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                          REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                          PHKEY phkResult, LPDWORD lpdwDisposition) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&] {
    std::u16string sub = AnsiArg(lpSubKey);
    return CreateKey(hKey, lpSubKey ? &sub : nullptr, dwOptions, samDesired, phkResult, lpdwDisposition);
  });
}

QZHOST_API LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&] {
    std::u16string sub = WideArg(lpSubKey);
    return OpenKey(hKey, lpSubKey ? &sub : nullptr, samDesired, phkResult);
  });
}

QZHOST_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                        PHKEY phkResult) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&] {
    std::u16string sub = AnsiArg(lpSubKey);
    return OpenKey(hKey, lpSubKey ? &sub : nullptr, samDesired, phkResult);
  });
}

QZHOST_API LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded([&] { return QueryValue(hKey, WideArg(lpValueName), lpReserved, lpType, lpData, lpcbData, false); });
}

QZHOST_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded([&] { return QueryValue(hKey, AnsiArg(lpValueName), lpReserved, lpType, lpData, lpcbData, true); });
}

QZHOST_API LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
  QZHOST_TRACE("%p %s type %lu, %lu bytes", (void*)hKey, TraceText(lpValueName).c_str(), (unsigned long)dwType,
               (unsigned long)cbData);
  return Guarded([&]() -> LSTATUS {
    if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
    std::vector<BYTE> data;
    if (cbData != 0) data.assign(lpData, lpData + cbData);
    return SetValue(hKey, WideArg(lpValueName), dwType, std::move(data));
  });
}

QZHOST_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                         const BYTE* lpData, DWORD cbData) {
  QZHOST_TRACE("%p %s type %lu, %lu bytes", (void*)hKey, TraceText(lpValueName).c_str(), (unsigned long)dwType,
               (unsigned long)cbData);
  return Guarded([&]() -> LSTATUS {
    if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
    return SetValue(hKey, AnsiArg(lpValueName), dwType, WideData(dwType, lpData, cbData));
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded([&] { return DeleteValue(hKey, WideArg(lpValueName)); });
}

QZHOST_API LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpValueName).c_str());
  return Guarded([&] { return DeleteValue(hKey, AnsiArg(lpValueName)); });
}

QZHOST_API LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&]() -> LSTATUS {
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, WideArg(lpSubKey), false);
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&]() -> LSTATUS {
    if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, AnsiArg(lpSubKey), false);
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  QZHOST_TRACE("%p %s", (void*)hKey, TraceText(lpSubKey).c_str());
  return Guarded([&]() -> LSTATUS {
    if (lpSubKey != nullptr) return DeleteKey(hKey, WideArg(lpSubKey), true);
    // Without a subkey the key stays and loses its values and subkeys.
    Resolved r = Resolve(hKey, KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS);
    if (r.status != ERROR_SUCCESS) return r.status;
    while (!r.node->children.empty()) Unlink(r.node->children.begin()->second.get());
    r.node->values.clear();
    r.node->lastWrite = Now();
    Persist();
    return ERROR_SUCCESS;
  });
}

QZHOST_API LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  if (lpSubKey == nullptr) return RegDeleteTreeW(hKey, nullptr);
  std::u16string sub = AnsiToWide(lpSubKey);
  return RegDeleteTreeW(hKey, sub.c_str());
}

QZHOST_API LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(
      [&] { return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime); });
}

QZHOST_API LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                        LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(
      [&] { return EnumKey(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime); });
}

QZHOST_API LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(
      [&] { return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData); });
}

QZHOST_API LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                                        LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  QZHOST_TRACE("%p %lu", (void*)hKey, (unsigned long)dwIndex);
  return Guarded(
      [&] { return EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData); });
}

QZHOST_API LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                           LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                           LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                           LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  QZHOST_TRACE("%p", (void*)hKey);
  return Guarded([&]() -> LSTATUS {
    if (lpReserved != nullptr || (lpClass != nullptr && lpcchClass == nullptr)) return ERROR_INVALID_PARAMETER;
    Resolved r = Resolve(hKey, KEY_QUERY_VALUE);
    if (r.status != ERROR_SUCCESS) return r.status;
    const Node& node = *r.node;
    size_t maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& entry : node.children) maxKey = std::max(maxKey, entry.second->name.size());
    for (const Value& v : node.values) {
      maxName = std::max(maxName, v.name.size());
      maxData = std::max(maxData, v.data.size());
    }
    ClearClass(lpClass, lpcchClass);
    if (lpcSubKeys != nullptr) *lpcSubKeys = (DWORD)node.children.size();
    if (lpcbMaxSubKeyLen != nullptr) *lpcbMaxSubKeyLen = (DWORD)maxKey;
    if (lpcbMaxClassLen != nullptr) *lpcbMaxClassLen = 0;
    if (lpcValues != nullptr) *lpcValues = (DWORD)node.values.size();
    if (lpcbMaxValueNameLen != nullptr) *lpcbMaxValueNameLen = (DWORD)maxName;
    if (lpcbMaxValueLen != nullptr) *lpcbMaxValueLen = (DWORD)maxData;
    if (lpcbSecurityDescriptor != nullptr) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = node.lastWrite;
    return ERROR_SUCCESS;
  });
}

QZHOST_API LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  QZHOST_TRACE("%p", (void*)hKey);
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_USERS || hKey == HKEY_CURRENT_CONFIG ||
      hKey == HKEY_CLASSES_ROOT) {
    return ERROR_SUCCESS;
  }
  if (!LookupHandleAs<KeyObject>(hKey) || !RemoveHandle(hKey)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

QZHOST_API LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  QZHOST_TRACE("%p", (void*)hKey);
  return Guarded([&]() -> LSTATUS {
    Resolved r = Resolve(hKey, 0);
    if (r.status != ERROR_SUCCESS) return r.status;
    Persist();
    return ERROR_SUCCESS;
  });
}

}  // extern "C"
