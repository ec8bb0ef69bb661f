// Version information of module files: the VS_VERSIONINFO resource of the
// module, and VerQueryValue over its block tree.
#include "modules/modules_internal.h"

#include "host_internal.h"
#include "platform/kernel.h"

#include <cstring>
#include <vector>

using namespace qzhost;
using namespace qzhost::modules;

namespace {

// Reads the version resource of a module file (loading it as data for the
// time of the read).
bool ReadVersionResource(LPCWSTR path, std::vector<uint8_t>* out) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HMODULE h = LoadModuleAtPath(path, true);
  if (h == nullptr) {
    if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool ok = false;
  {
    std::lock_guard<std::recursive_mutex> guard(LoaderLock());
    const QzResourceEntry* e = FindModuleResource(h, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), 0, false);
    if (e != nullptr) {
      out->assign((const uint8_t*)e->Data, (const uint8_t*)e->Data + e->Size);
      ok = true;
    } else {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
  }
  DWORD error = GetLastError();
  ReleaseDataModule(h);
  SetLastError(error);
  return ok;
}

// One node of the version block tree.
struct Node {
  const uint8_t* start;
  WORD length;
  WORD valueLength;
  WORD type;
  const WCHAR* key;
  const uint8_t* value;
  const uint8_t* children;
};

size_t Align4(size_t n) { return (n + 3) & ~(size_t)3; }

bool ParseNode(const uint8_t* p, const uint8_t* limit, Node* n) {
  if (limit - p < 6) return false;
  memcpy(&n->length, p, 2);
  memcpy(&n->valueLength, p + 2, 2);
  memcpy(&n->type, p + 4, 2);
  if (n->length < 6 || n->length > limit - p) return false;
  const uint8_t* end = p + n->length;
  n->start = p;
  n->key = (const WCHAR*)(p + 6);
  const WCHAR* k = n->key;
  while ((const uint8_t*)(k + 1) <= end && *k != 0) ++k;
  if ((const uint8_t*)(k + 1) > end) return false;
  n->value = p + Align4((size_t)((const uint8_t*)(k + 1) - p));
  size_t valueBytes = n->type == 1 ? (size_t)n->valueLength * 2 : n->valueLength;
  if (n->value + valueBytes > end) return false;
  n->children = p + Align4((size_t)(n->value + valueBytes - p));
  return true;
}

bool KeyEquals(const WCHAR* key, std::u16string_view want) {
  std::u16string k;
  for (; *key != 0; ++key) k.push_back(*key);
  return NamesEqual(k, want);
}

}  // namespace

extern "C" {

QZHOST_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle != nullptr) *lpdwHandle = 0;
  std::vector<uint8_t> block;
  if (!ReadVersionResource(lptstrFilename, &block)) return 0;
  return (DWORD)block.size();
}

QZHOST_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  if (lpData == nullptr || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> block;
  if (!ReadVersionResource(lptstrFilename, &block)) return FALSE;
  size_t n = block.size() < dwLen ? block.size() : dwLen;
  memcpy(lpData, block.data(), n);
  // A short buffer keeps a consistent root length.
  if (n >= 2 && n < block.size()) {
    WORD len = (WORD)n;
    memcpy(lpData, &len, 2);
  }
  return TRUE;
}

QZHOST_API BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t* base = (const uint8_t*)pBlock;
  WORD rootLength;
  memcpy(&rootLength, base, 2);
  Node node;
  if (!ParseNode(base, base + rootLength, &node)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string path(lpSubBlock);
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == u'\\') ++pos;
    if (pos >= path.size()) break;
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string::npos) end = path.size();
    std::u16string_view want(path.data() + pos, end - pos);
    pos = end;
    const uint8_t* limit = node.start + node.length;
    const uint8_t* child = node.children;
    bool found = false;
    Node c;
    while (child + 6 <= limit && ParseNode(child, limit, &c)) {
      if (KeyEquals(c.key, want)) {
        found = true;
        break;
      }
      child += Align4(c.length);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = c;
  }
  *lplpBuffer = (LPVOID)node.value;
  if (puLen != nullptr) *puLen = node.valueLength;
  return TRUE;
}

}  // extern "C"
