// Version information of module files: the VS_VERSIONINFO resource of the
// module, and VerQueryValue over its block tree. As on Windows, the buffer the
// size query asks for holds the block, a 4-byte mark and as many bytes again,
// where VerQueryValueA leaves the ANSI forms of the texts it is asked for.
#include "modules/modules_internal.h"

#include "host_internal.h"
#include "platform/kernel.h"

#include <cstring>
#include <vector>

using namespace qzhost;
using namespace qzhost::modules;

namespace {

// The version resource of a loaded module.
bool CopyVersionResource(HMODULE h, std::vector<uint8_t>* out) {
  std::lock_guard<std::recursive_mutex> guard(LoaderLock());
  const QzResourceEntry* e = FindModuleResource(h, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), 0, false);
  if (e == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  out->assign((const uint8_t*)e->Data, (const uint8_t*)e->Data + e->Size);
  return true;
}

// Reads the version resource of a module file (loading it as data for the
// time of the read). The running program's own file is the program's image,
// as on Windows, where it is always there to read.
bool ReadVersionResource(LPCWSTR path, std::vector<uint8_t>* out) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (IsProgramPath(path)) return CopyVersionResource(ExecutableHandle(), out);
  HMODULE h = LoadModuleAtPath(path, true);
  if (h == nullptr) {
    if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  bool ok = CopyVersionResource(h, out);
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

// The block's root length.
WORD RootLength(const void* buffer) {
  WORD length = 0;
  memcpy(&length, buffer, 2);
  return length;
}

// The node a sub-block path names ("\\" is the root), or false with the
// last error set.
bool FindNode(const uint8_t* base, std::u16string_view path, Node* out) {
  Node node;
  if (!ParseNode(base, base + RootLength(base), &node)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == u'\\') ++pos;
    if (pos >= path.size()) break;
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view want = path.substr(pos, end - pos);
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
      return false;
    }
    node = c;
  }
  *out = node;
  return true;
}

// The mark after the block that says the conversion area follows.
constexpr uint8_t kAnsiAreaMark[4] = {'F', 'E', '2', 'X'};

size_t BufferSizeFor(size_t block) { return Align4(block) + sizeof kAnsiAreaMark + block; }

DWORD SizeImpl(LPCWSTR path, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  std::vector<uint8_t> block;
  if (!ReadVersionResource(path, &block)) return 0;
  return (DWORD)BufferSizeFor(block.size());
}

BOOL GetInfoImpl(LPCWSTR path, DWORD dwLen, LPVOID lpData) {
  if (lpData == nullptr || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> block;
  if (!ReadVersionResource(path, &block)) return FALSE;
  size_t n = block.size() < dwLen ? block.size() : dwLen;
  memcpy(lpData, block.data(), n);
  // A short buffer keeps a consistent root length.
  if (n >= 2 && n < block.size()) {
    WORD len = (WORD)n;
    memcpy(lpData, &len, 2);
  }
  if (dwLen >= BufferSizeFor(block.size())) {
    uint8_t* mark = (uint8_t*)lpData + Align4(block.size());
    memset((uint8_t*)lpData + block.size(), 0, Align4(block.size()) - block.size());
    memcpy(mark, kAnsiAreaMark, sizeof kAnsiAreaMark);
    memset(mark + sizeof kAnsiAreaMark, 0, block.size());
  }
  return TRUE;
}

}  // namespace

extern "C" {

QZHOST_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  return SizeImpl(lptstrFilename, lpdwHandle);
}

QZHOST_API DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lptstrFilename == nullptr) return SizeImpl(nullptr, lpdwHandle);
  std::u16string wide = AnsiToWide(lptstrFilename);
  return SizeImpl(wide.c_str(), lpdwHandle);
}

QZHOST_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  return GetInfoImpl(lptstrFilename, dwLen, lpData);
}

QZHOST_API BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  if (lptstrFilename == nullptr) return GetInfoImpl(nullptr, dwLen, lpData);
  std::u16string wide = AnsiToWide(lptstrFilename);
  return GetInfoImpl(wide.c_str(), dwLen, lpData);
}

QZHOST_API BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Node node;
  if (!FindNode((const uint8_t*)pBlock, lpSubBlock, &node)) return FALSE;
  *lplpBuffer = (LPVOID)node.value;
  if (puLen != nullptr) *puLen = node.valueLength;
  return TRUE;
}

// Binary values come back as they are; a text comes back in the ANSI code
// page, written into the conversion area at the text's own offset.
QZHOST_API BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string wide = AnsiToWide(lpSubBlock);
  const uint8_t* base = (const uint8_t*)pBlock;
  Node node;
  if (!FindNode(base, wide.c_str(), &node)) return FALSE;
  if (node.type != 1 || node.valueLength == 0) {
    *lplpBuffer = (LPVOID)node.value;
    if (puLen != nullptr) *puLen = node.valueLength;
    return TRUE;
  }
  const uint8_t* at = node.value;
  UINT length = node.valueLength;
  size_t root = RootLength(pBlock);
  const uint8_t* mark = base + Align4(root);
  if (memcmp(mark, kAnsiAreaMark, sizeof kAnsiAreaMark) != 0) {
    // A block copied without the room the size query asked for.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  char* out = (char*)(mark + sizeof kAnsiAreaMark + (at - base));
  int capacity = (int)length * 2;
  int n = WideCharToMultiByte(CP_ACP, 0, (LPCWCH)at, (int)length, out, capacity, nullptr, nullptr);
  if (n <= 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  out[n - 1] = 0;
  *lplpBuffer = out;
  if (puLen != nullptr) *puLen = (UINT)n;
  return TRUE;
}

}  // extern "C"
