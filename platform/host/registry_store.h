// The registry's key tree and its file in the host root (internal).
#pragma once

#include "host_internal.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qzhost {
namespace registry {

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

enum Hive { kLocalMachine, kCurrentUser, kUsers, kCurrentConfig, kHiveCount };

struct Node {
  std::u16string name;
  Node* parent = nullptr;                                    // owned by the parent's children map
  int hive = -1;                                             // set on the hive roots only
  std::map<std::u16string, std::shared_ptr<Node>> children;  // by folded name: enumeration order
  std::vector<Value> values;                                 // creation order, as Windows enumerates them
  bool deleted = false;
  bool isVolatile = false;
  FILETIME lastWrite{};

  Node* Child(std::u16string_view childName) const;
  Value* FindValue(std::u16string_view valueName);
};

// The tree of the current host root. Callers hold Mutex() while they use it.
std::recursive_mutex& Mutex();

// Loads the tree at first use, and again when another process has replaced
// the file since this one last read or wrote it.
void EnsureFresh();

// Bumped whenever the tree is replaced (reload, root change): key handles
// then find their key again by path.
uint64_t Generation();

std::shared_ptr<Node> HiveRoot(int hive);

// Writes the tree to the host root (temporary file, then rename).
void Persist();

// Current time as a FILETIME, for key write times.
FILETIME Now();

// Marks a subtree deleted, so open handles into it report ERROR_KEY_DELETED.
void MarkDeleted(Node* node);

}  // namespace registry
}  // namespace qzhost
