// The registry's store in the host root (internal): one SQLite database,
// <root>/registry.db, that every process of the root shares, as the machine's
// registry is shared. Keys and values are rows; each registry call is one
// transaction, so a write is visible to every process as soon as the call
// returns, never lost to another writer, and a killed process leaves the
// store as its last finished call left it.
#pragma once

#include "host_internal.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qzhost {
namespace registry {

enum Hive { kLocalMachine, kCurrentUser, kUsers, kCurrentConfig, kHiveCount };

// Windows keeps a key at most 512 levels below its hive root.
constexpr int kMaxKeyDepth = 512;

struct KeyRow {
  int64_t id = 0;
  int hive = 0;
  int depth = 0;  // 0 for a hive root
  std::u16string name;
  bool isVolatile = false;
  FILETIME lastWrite{};
};

struct ValueRow {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// What RegQueryInfoKey reports, sizes in characters and bytes.
struct KeyCounts {
  size_t subKeys = 0;
  size_t maxSubKeyName = 0;
  size_t values = 0;
  size_t maxValueName = 0;
  size_t maxValueData = 0;
};

// Thrown by every store function when the database fails; carries the
// registry status the call returns.
struct StoreFailure {
  LSTATUS status;
};

// Held by each registry call around its transaction.
std::recursive_mutex& Mutex();

// Thrown out of a read call that ran on its caches when its snapshot shows
// another process committed since: the call runs again in that snapshot.
struct CachesBehind {};

// One transaction of the current root's store (opened, checked and, when
// damaged, set aside at first use). A write transaction takes the store's
// write lock at once, so two writers never interleave; the destructor rolls
// back what was not committed. A read transaction onCaches starts no snapshot
// while the caches are current and the call finds what it needs in them.
class Transaction {
 public:
  explicit Transaction(bool write, bool onCaches = false);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();
  // Starts the snapshot (or the write); called by the store when it needs it.
  void Begin();

 private:
  bool write_ = false;
  bool outermost_ = false;
  bool begun_ = false;
  bool done_ = false;
  int64_t changesAtBegin_ = 0;
  bool keepCaches_ = false;  // a write that began on current caches
};

// Joins the registry calls this thread makes while it lives into one write
// transaction, so a record of many values is stored at once or not at all;
// what was not committed is rolled back. A batch that cannot start leaves
// each call its own transaction.
class WriteBatch {
 public:
  WriteBatch();
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;
  // The registry status of the commit.
  LSTATUS Commit();

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  Transaction* transaction_ = nullptr;
};

// The store's change count the caches of this process hold, checked against
// the count shared by the root's processes; -1 when it cannot be known. Data
// read through the registry while it stays the same is current.
int64_t CurrentStamp();

// Closes this process's connection to the store of the current root; the
// next registry call opens it again. With emptyLog the log's pages are moved
// into the store file as the connection closes, when no other process has
// the store open; without, they are left in the log for the next process.
// False while the process is inside a registry transaction.
bool CloseStore(bool emptyLog);

// Bumped when the host root changes: key handles of another root are stale.
uint64_t Generation();

// The key rows. Names compare folded (FoldName); children come in the order
// of their folded names, values in creation order.
KeyRow HiveRoot(int hive);
bool LoadKey(int64_t id, KeyRow* out);
bool FindChild(const KeyRow& parent, std::u16string_view name, KeyRow* out);
// The key the names lead to from a key; false when one is missing.
bool WalkPath(const KeyRow& from, const std::vector<std::u16string>& names, KeyRow* out);
KeyRow CreateChild(const KeyRow& parent, const std::u16string& name, bool isVolatile);
bool NthChild(const KeyRow& key, size_t index, KeyRow* out);
bool HasChildren(const KeyRow& key);
// Removes the key with everything below it.
void DeleteSubtree(const KeyRow& key);
// Removes everything below the key and its values; the key stays.
void ClearKey(const KeyRow& key);
void TouchKey(const KeyRow& key);

bool FindValue(const KeyRow& key, std::u16string_view name, ValueRow* out);
bool NthValue(const KeyRow& key, size_t index, ValueRow* out);
// Replaces a value in place (it keeps its position) or adds it at the end.
void PutValue(const KeyRow& key, const std::u16string& name, DWORD type, const std::vector<BYTE>& data);
bool RemoveValue(const KeyRow& key, std::u16string_view name);

KeyCounts CountKey(const KeyRow& key);

// Current time as a FILETIME, for key write times.
FILETIME Now();

}  // namespace registry
}  // namespace qzhost
