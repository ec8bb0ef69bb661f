// The registry's SQLite store <root>/registry.db (WAL mode):
//   keys(id, parent, hive, name, folded, depth, volatile, written)
//        hive roots are the rows 1-4 with parent 0; written is a FILETIME
//   vals(id, key, name, folded, type, data)
//   changes(n)  one row: bumped by every write call that changed the store
// Names are UTF-8 text, folded as the registry compares them; data is a blob.
// Beside the store, <root>/registry.changes holds the last n a writer is
// committing, mapped by every process of the root: a read call whose caches
// were filled at that n needs no snapshot of its own.
// Every statement binds its arguments. A store that is not a regular file,
// not a database, damaged or of another layout is set aside as
// registry.db.corrupt and the registry starts empty, so a damaged store never
// half-loads.
#include "registry_store.h"

#include "platform/host.h"
#include "platform/kernel.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace qzhost {
namespace registry {
namespace {

constexpr int kSchemaVersion = 1;
// A writer waits this long for another process's transaction to end.
constexpr int kBusyTimeoutMs = 60000;

const char* const kHiveNames[kHiveCount] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
                                            "HKEY_CURRENT_CONFIG"};

#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif
#ifndef ERROR_REGISTRY_CORRUPT
#define ERROR_REGISTRY_CORRUPT 1015L
#endif
#ifndef ERROR_REGISTRY_IO_FAILED
#define ERROR_REGISTRY_IO_FAILED 1016L
#endif

const char kChangesSchema[] = "CREATE TABLE changes(n INTEGER NOT NULL)";
// The layout's objects in the order a new store makes them, each a table or
// index with its root page (SQLite adds sqlite_sequence for AUTOINCREMENT).
struct LayoutObject {
  const char* type;
  const char* name;
  const char* table;
  const char* sql;  // NULL: made by SQLite itself
};
const LayoutObject kLayout[] = {
    {"table", "keys", "keys",
     "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, hive INTEGER NOT NULL,"
     " name TEXT NOT NULL, folded TEXT NOT NULL, depth INTEGER NOT NULL, volatile INTEGER NOT NULL,"
     " written INTEGER NOT NULL)"},
    {"table", "sqlite_sequence", "sqlite_sequence", nullptr},
    {"index", "keys_by_parent", "keys", "CREATE UNIQUE INDEX keys_by_parent ON keys(parent, folded)"},
    {"table", "vals", "vals",
     "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
     " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL)"},
    {"index", "vals_by_key", "vals", "CREATE UNIQUE INDEX vals_by_key ON vals(key, folded)"},
    {"table", "changes", "changes", kChangesSchema},
};
const char kSequenceSql[] = "CREATE TABLE sqlite_sequence(name,seq)";

LSTATUS StatusOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

[[noreturn]] void Throw(int rc) { throw StoreFailure{StatusOf(rc)}; }

// The count every process of the root maps from <root>/registry.changes.
struct SharedCount {
  int fd = -1;
  uint64_t* word = nullptr;  // NULL when the file cannot be mapped: reads take snapshots

  uint64_t Load() const { return std::atomic_ref<uint64_t>(*word).load(std::memory_order_acquire); }
  void Store(uint64_t v) { std::atomic_ref<uint64_t>(*word).store(v, std::memory_order_release); }
};

struct Connection {
  sqlite3* db = nullptr;
  pid_t pid = 0;
  std::string root;
  int depth = 0;  // open transactions (nested calls join the outermost)
  std::map<const char*, sqlite3_stmt*> statements;
};

struct Store {
  std::recursive_mutex mutex;
  Connection connection;
  // Child ids found by earlier walks, by parent id and name as asked. Ids are
  // never reused, so an entry can only be stale by leading to a key that is
  // gone, which the walk notices at its end.
  std::map<std::pair<int64_t, std::u16string>, int64_t> children;
  // Key rows and values read at the store's change count `stamp`. A read call
  // whose stamp equals the shared count serves them without a snapshot; else
  // it reads the count inside its snapshot and drops them when it moved. A
  // write call drops them and bypasses them, so they only ever hold what a
  // committed state says.
  std::unordered_map<int64_t, KeyRow> keys;
  // Values by key id and the name as asked, so a hit needs no folding.
  std::map<std::pair<int64_t, std::u16string>, std::optional<ValueRow>> values;
  // Every value of a key, by folded name, read in one statement at the first
  // miss so that reading a record value by value takes one snapshot, not one
  // a value; a value too large to keep is there without its row.
  std::unordered_map<int64_t, std::map<std::string, std::optional<ValueRow>>> keyValues;
  size_t valueBytes = 0;
  int64_t stamp = -1;  // -1: the caches hold nothing known
  SharedCount count;
  Transaction* deferred = nullptr;  // the read call running on the caches, until it needs a snapshot
  bool writing = false;             // the open transaction writes: nothing goes into the caches
  bool writeOnCaches = false;       // ...but it began on current caches, which it may read
  uint64_t generation = 1;
  std::string generationRoot;
};

Store& TheStore() {
  static Store* store = new Store;  // never destroyed: other modules may call in during exit
  return *store;
}

void DropCaches(Store& s) {
  s.keys.clear();
  s.values.clear();
  s.keyValues.clear();
  s.valueBytes = 0;
  s.stamp = -1;
}

// Takes a key's row and values out of the caches when a write changes them,
// so that what the caches keep through the write is still what it leaves.
void ForgetKey(Store& s, int64_t id) {
  s.keys.erase(id);
  auto it = s.values.lower_bound({id, std::u16string()});
  while (it != s.values.end() && it->first.first == id) {
    if (it->second) s.valueBytes -= it->second->data.size();
    it = s.values.erase(it);
  }
  auto all = s.keyValues.find(id);
  if (all != s.keyValues.end()) {
    for (const auto& v : all->second) {
      if (v.second) s.valueBytes -= v.second->data.size();
    }
    s.keyValues.erase(all);
  }
}

// Set in a forked child: the connection it inherited belongs to the parent.
std::atomic<bool> forked{false};

void UnmapCount(SharedCount& count) {
  if (count.word != nullptr) munmap(count.word, sizeof(uint64_t));
  if (count.fd >= 0) ::close(count.fd);
  count = SharedCount();
}

// Maps the root's shared change count, made when missing; a root where it
// cannot be made still works, with a snapshot per read call.
void MapCount(const std::string& root, SharedCount* count) {
  UnmapCount(*count);
  int fd = ::open((root + "/registry.changes").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (st.st_size < (off_t)sizeof(uint64_t) && ftruncate(fd, sizeof(uint64_t)) != 0)) {
    ::close(fd);
    return;
  }
  void* map = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    return;
  }
  count->fd = fd;
  count->word = static_cast<uint64_t*>(map);
}

// Bounds on what the caches keep, so a walk over a large registry does not
// grow the process without limit.
constexpr size_t kMaxCachedKeys = 4096;
constexpr size_t kMaxCachedValues = 4096;
constexpr size_t kMaxCachedValueBytes = 4 << 20;
// A key's values are read together up to this many, each up to this size.
constexpr size_t kMaxKeyValues = 256;
constexpr int64_t kMaxKeyValueBytes = 4096;

void Close(Connection& c) {
  if (c.db == nullptr) return;
  // A connection inherited through fork belongs to the parent: the child
  // forgets it rather than closing the parent's locks and files.
  if (c.pid == getpid()) {
    for (auto& entry : c.statements) sqlite3_finalize(entry.second);
    sqlite3_close_v2(c.db);
  }
  c.statements.clear();
  c.db = nullptr;
  c.depth = 0;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The single text a pragma or query answers with; empty when it fails.
std::string QueryText(sqlite3* db, const char* sql, int* rc) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  *rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (*rc == SQLITE_OK) {
    *rc = sqlite3_step(st);
    if (*rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      if (text != nullptr) out = reinterpret_cast<const char*>(text);
      *rc = SQLITE_OK;
    } else if (*rc == SQLITE_DONE) {
      *rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return out;
}

// The first column of every row a query answers with, one after another.
std::string QueryRows(sqlite3* db, const char* sql, int* rc) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  *rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  while (*rc == SQLITE_OK && (*rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st, 0);
    if (text != nullptr) out += reinterpret_cast<const char*>(text);
    *rc = SQLITE_OK;
  }
  if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
  sqlite3_finalize(st);
  return out;
}

int64_t TimeValue(const FILETIME& t) { return (int64_t)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime); }

FILETIME FileTimeOf(int64_t v) {
  FILETIME t;
  t.dwLowDateTime = (DWORD)(uint64_t)v;
  t.dwHighDateTime = (DWORD)((uint64_t)v >> 32);
  return t;
}

enum class OpenResult { kOk, kDamaged, kFailed };

// SQLite's variable-length integer: seven bits a byte, the most significant
// first, the top bit set on every byte but the last (for values below 2^56).
void PutVarint(std::string* out, uint64_t v) {
  unsigned char groups[8];
  int n = 0;
  do {
    groups[n++] = v & 0x7f;
    v >>= 7;
  } while (v != 0 && n < 8);
  while (n-- > 0) out->push_back((char)(groups[n] | (n > 0 ? 0x80 : 0)));
}

void PutBig32(std::string* page, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*page)[at + i] = (char)(v >> (24 - 8 * i));
}

void PutBig16(std::string* page, size_t at, uint16_t v) {
  (*page)[at] = (char)(v >> 8);
  (*page)[at + 1] = (char)v;
}

// The file of a new store with its layout and no rows, as SQLite's file
// format lays it out: page 1 holds the header and the sqlite_master rows,
// each further page is the empty root of one table or index. Writing it
// costs one write instead of compiling and running each CREATE statement.
std::string EmptyStoreImage() {
  constexpr size_t kPage = 4096;
  const size_t pages = 1 + sizeof kLayout / sizeof kLayout[0];
  std::string image(pages * kPage, '\0');
  static const char kMagic[] = "SQLite format 3";
  std::memcpy(&image[0], kMagic, sizeof kMagic);
  PutBig16(&image, 16, kPage);
  image[18] = image[19] = 2;  // WAL
  image[21] = 64;             // payload fractions, as the format fixes them
  image[22] = 32;
  image[23] = 32;
  // The change counter and schema cookie as the layout statements leave them.
  PutBig32(&image, 24, 2);
  PutBig32(&image, 28, (uint32_t)pages);
  PutBig32(&image, 40, 5);
  PutBig32(&image, 44, 4);  // schema format
  PutBig32(&image, 56, 1);  // UTF-8
  PutBig32(&image, 60, kSchemaVersion);
  PutBig32(&image, 92, 2);  // the page count is valid for change 2
  PutBig32(&image, 96, (uint32_t)sqlite3_libversion_number());
  // sqlite_master(type, name, tbl_name, rootpage, sql): a table leaf whose
  // cells fill the page from its end, the first row last.
  size_t top = kPage;
  const size_t cells = sizeof kLayout / sizeof kLayout[0];
  for (size_t i = 0; i < cells; ++i) {
    const LayoutObject& o = kLayout[i];
    const char* sql = o.sql != nullptr ? o.sql : kSequenceSql;
    const char* texts[] = {o.type, o.name, o.table};
    std::string header, body;
    for (const char* text : texts) {
      PutVarint(&header, 13 + 2 * std::strlen(text));
      body += text;
    }
    header.push_back(1);  // rootpage: a one-byte integer
    body.push_back((char)(i + 2));
    PutVarint(&header, 13 + 2 * std::strlen(sql));
    body += sql;
    std::string record;
    PutVarint(&record, header.size() + 1);  // the header's size counts its own byte
    record += header;
    record += body;
    std::string cell;
    PutVarint(&cell, record.size());
    PutVarint(&cell, i + 1);  // rowid
    cell += record;
    top -= cell.size();
    std::memcpy(&image[top], cell.data(), cell.size());
    PutBig16(&image, 108 + 2 * i, (uint16_t)top);
  }
  image[100] = 0x0d;  // table leaf
  PutBig16(&image, 103, (uint16_t)cells);
  PutBig16(&image, 105, (uint16_t)top);
  for (size_t i = 0; i < cells; ++i) {
    size_t at = (i + 1) * kPage;
    image[at] = std::strcmp(kLayout[i].type, "index") == 0 ? 0x0a : 0x0d;
    PutBig16(&image, at + 5, (uint16_t)kPage);  // no cells: the content starts at the end
  }
  return image;
}

// Writes a new store from its image where neither a store nor a log of one
// exists, under a name of its own first so that no process meets half of it.
bool WriteNewStore(const std::string& path) {
  std::string image = EmptyStoreImage();
  std::string temp = path + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < image.size()) {
    ssize_t n = ::write(fd, image.data() + done, image.size() - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  bool ok = ::close(fd) == 0 && done == image.size() && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The rows every store starts with: the change count, counting on from the
// shared count so that a count once seen never comes back for other rows,
// the four hive roots and the classes key, which always exists.
bool FillNewStore(sqlite3* db, uint64_t firstCount) {
  char first[64];
  std::snprintf(first, sizeof first, "INSERT INTO changes VALUES(%lld)", (long long)(firstCount & INT64_MAX));
  bool ok = Exec(db, first);
  sqlite3_stmt* insert = nullptr;
  const char sql[] =
      "INSERT INTO keys(id, parent, hive, name, folded, depth, volatile, written) VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, "
      "?7)";
  ok = ok && sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) == SQLITE_OK;
  int64_t now = TimeValue(Now());
  struct Row {
    int64_t id, parent;
    int hive;
    const char* name;
    const char* folded;
    int depth;
  };
  const Row rows[] = {
      {1, 0, kLocalMachine, kHiveNames[0], kHiveNames[0], 0}, {2, 0, kCurrentUser, kHiveNames[1], kHiveNames[1], 0},
      {3, 0, kUsers, kHiveNames[2], kHiveNames[2], 0},        {4, 0, kCurrentConfig, kHiveNames[3], kHiveNames[3], 0},
      {5, 1, kLocalMachine, "SOFTWARE", "SOFTWARE", 1},       {6, 5, kLocalMachine, "Classes", "CLASSES", 2}};
  for (const Row& r : rows) {
    if (!ok) break;
    sqlite3_bind_int64(insert, 1, r.id);
    sqlite3_bind_int64(insert, 2, r.parent);
    sqlite3_bind_int(insert, 3, r.hive);
    sqlite3_bind_text(insert, 4, r.name, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, r.folded, -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 6, r.depth);
    sqlite3_bind_int64(insert, 7, now);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  return ok;
}

// Opens the database and makes sure it is this registry's: writes a new
// store where there is none, creates the layout in an empty file, refuses
// anything else.
OpenResult OpenChecked(const std::string& path, uint64_t firstCount, sqlite3** out, std::string* why) {
  *out = nullptr;
  struct stat st;
  // A new store is written where there is neither a store nor a log that
  // holds anything (the log of a removed store may be kept, empty).
  bool noStore = false, noLog = false;
  for (int i = 0; i < 3; ++i) {
    std::string file = path + (i == 0 ? "" : i == 1 ? "-wal" : "-shm");
    if (stat(file.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        *why = file + " is not a regular file";
        return OpenResult::kDamaged;
      }
      if (i == 1) noLog = st.st_size == 0;
    } else if (i == 0) {
      noStore = errno == ENOENT;
    } else if (i == 1) {
      noLog = errno == ENOENT;
    }
  }
  bool made = noStore && noLog && WriteNewStore(path);
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *why = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close_v2(db);
    return OpenResult::kFailed;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  auto damaged = [&](const std::string& reason) {
    *why = reason;
    sqlite3_close_v2(db);
    return OpenResult::kDamaged;
  };
  // The log and its index stay between processes, so that each process does
  // not make both files anew and the last one delete them; the last to close
  // still empties the log into the main file, cutting it to nothing.
  int persist = 1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // The store must survive a killed process, which WAL gives without syncing
  // each commit to the disk; a machine that loses power loses the simulation.
  // Set first, so that turning a new store to WAL does not sync either. A
  // size limit is what makes the last close cut the kept log; a log restarted
  // after a large write shrinks back to it.
  Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_size_limit=4194304");
  std::string mode = QueryText(db, "PRAGMA journal_mode=WAL", &rc);
  if (rc != SQLITE_OK || mode != "wal") return damaged(rc != SQLITE_OK ? sqlite3_errmsg(db) : "no WAL journal");
  // The check reads in a snapshot, so an open waits for no writer; only a
  // store that must be laid out or brought up to date takes the write lock.
  // A store just written from its image needs no check.
  bool ok = true;
  bool fresh = made;
  std::string version;
  if (!made) {
    if (!Exec(db, "BEGIN")) return damaged(sqlite3_errmsg(db));
    version = QueryText(db, "PRAGMA user_version", &rc);
    // Only a store of no version may be an empty file.
    std::string objects =
        rc == SQLITE_OK && version == "0" ? QueryText(db, "SELECT count(*) FROM sqlite_master", &rc) : std::string();
    ok = rc == SQLITE_OK;
    fresh = ok && version == "0" && objects == "0";
    if (fresh) Exec(db, "ROLLBACK");
  }
  if (fresh) {
    if (!Exec(db, "BEGIN IMMEDIATE")) return damaged(sqlite3_errmsg(db));
    if (!made) {
      // An empty file: the layout statement by statement.
      for (const LayoutObject& o : kLayout) ok = ok && (o.sql == nullptr || Exec(db, o.sql));
      char pragma[48];
      std::snprintf(pragma, sizeof pragma, "PRAGMA user_version=%d", kSchemaVersion);
      ok = ok && Exec(db, pragma);
    }
    ok = ok && FillNewStore(db, firstCount);
    if (!ok) {
      *why = sqlite3_errmsg(db);
      Exec(db, "ROLLBACK");
      sqlite3_close_v2(db);
      return OpenResult::kFailed;
    }
  } else if (ok) {
    if (version != std::to_string(kSchemaVersion)) {
      Exec(db, "ROLLBACK");
      return damaged("not a registry of this host");
    }
    // A store from before the change count gets it.
    if (sqlite3_table_column_metadata(db, nullptr, "changes", "n", nullptr, nullptr, nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      Exec(db, "ROLLBACK");
      if (!Exec(db, "BEGIN IMMEDIATE")) return damaged(sqlite3_errmsg(db));
      char first[96];
      std::snprintf(first, sizeof first, "%s; INSERT INTO changes VALUES(%lld)", kChangesSchema,
                    (long long)(firstCount & INT64_MAX));
      ok = Exec(db, first);
    }
    // Damage shows in the root page of a table or index, which a seek reads
    // even when it finds nothing: one statement reads every root, the hive
    // roots and the change count, instead of every page of a store that
    // grows with the machine. A row per hive root, one for the count.
    std::string rows = ok ? QueryRows(db,
                                      "SELECT 'k' FROM keys WHERE id < 5 AND parent = 0 AND depth = 0"
                                      " UNION ALL SELECT 'c' FROM changes"
                                      " UNION ALL SELECT 'x' FROM keys INDEXED BY keys_by_parent WHERE parent = -1"
                                      " UNION ALL SELECT 'x' FROM vals WHERE id = -1"
                                      " UNION ALL SELECT 'x' FROM vals INDEXED BY vals_by_key WHERE key = -1"
                                      " UNION ALL SELECT 'x' FROM sqlite_sequence WHERE rowid = -1",
                                      &rc)
                          : std::string();
    if (ok && rc != SQLITE_OK && rc != SQLITE_ERROR) return damaged(sqlite3_errmsg(db));
    if (ok && (rc != SQLITE_OK || rows.substr(0, 4) != "kkkk" || rows.find_first_not_of("kc") != std::string::npos)) {
      Exec(db, "ROLLBACK");
      return damaged("not a registry of this host");
    }
    if (ok && rows != "kkkkc") {
      Exec(db, "ROLLBACK");
      return damaged("no change count");
    }
  }
  if (!ok || !Exec(db, "COMMIT")) {
    Exec(db, "ROLLBACK");
    return damaged(sqlite3_errmsg(db));
  }
  *out = db;
  return OpenResult::kOk;
}

// Held while a process opens the store, so that two processes never both set
// a damaged store aside (the second would move the first one's new store).
class OpenLock {
 public:
  explicit OpenLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~OpenLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }

 private:
  int fd_ = -1;
};

void SetAside(const std::string& path, std::string why) {
  why = why.substr(0, why.find('\n'));
  std::string aside = path + ".corrupt";
  std::fprintf(stderr, "qzhost: %s is damaged (%s); set aside as %s, starting with an empty registry\n", path.c_str(),
               why.c_str(), aside.c_str());
  std::rename(path.c_str(), aside.c_str());
  std::string wal = path + "-wal", shm = path + "-shm";
  std::rename(wal.c_str(), (aside + "-wal").c_str());
  std::remove(shm.c_str());
}

// Closes the store when the process ends, so the last process of a root
// leaves everything in the main file instead of a write-ahead log that the
// next one would have to read through.
void CloseAtExit() {
  // Another thread may hold the store while the process exits: then it is
  // left as it is rather than waited for.
  std::unique_lock<std::recursive_mutex> lock(TheStore().mutex, std::try_to_lock);
  if (lock.owns_lock()) CloseStore(true);
}

}  // namespace

bool CloseStore(bool emptyLog) {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.connection.depth > 0) return false;
  if (!emptyLog && s.connection.db != nullptr && s.connection.pid == getpid()) {
    sqlite3_db_config(s.connection.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  Close(s.connection);
  DropCaches(s);
  return true;
}

namespace {

Connection& Open() {
  Store& s = TheStore();
  Connection& c = s.connection;
  if (c.db != nullptr && !forked.load(std::memory_order_relaxed)) return c;
  static std::once_flag hooks;
  std::call_once(hooks, [] {
    pthread_atfork(nullptr, nullptr, [] { forked.store(true, std::memory_order_relaxed); });
    std::atexit(CloseAtExit);
  });
  forked.store(false, std::memory_order_relaxed);
  Close(c);
  std::string root = RootDir();
  std::string path = root + "/registry.db";
  OpenLock lock(root + "/registry.lock");
  MapCount(root, &s.count);
  uint64_t firstCount = s.count.word != nullptr ? s.count.Load() : 0;
  std::string why;
  sqlite3* db = nullptr;
  OpenResult result = OpenChecked(path, firstCount, &db, &why);
  if (result == OpenResult::kDamaged) {
    SetAside(path, why);
    result = OpenChecked(path, firstCount, &db, &why);
  }
  if (result != OpenResult::kOk) {
    std::fprintf(stderr, "qzhost: cannot open the registry %s (%s)\n", path.c_str(), why.c_str());
    throw StoreFailure{ERROR_REGISTRY_IO_FAILED};
  }
  c.db = db;
  c.pid = getpid();
  c.root = root;
  // What an earlier connection (another root, or the parent before a fork)
  // read says nothing about this one's data version.
  DropCaches(s);
  return c;
}

void OnRootChange() {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  Close(s.connection);
  UnmapCount(s.count);
  s.children.clear();
  DropCaches(s);
  std::string root = RootDir();
  if (root != s.generationRoot) {
    s.generationRoot = root;
    ++s.generation;
  }
}

Connection& Current() {
  Store& s = TheStore();
  Connection& c = s.connection;
  if (c.db == nullptr || c.depth == 0) throw StoreFailure{ERROR_GEN_FAILURE};  // used outside a transaction
  // A read call that ran on its caches so far needs the store now.
  if (s.deferred != nullptr) s.deferred->Begin();
  return c;
}

// A prepared statement of the current connection, reset and ready to bind.
class Statement {
 public:
  explicit Statement(const char* sql) {
    Connection& c = Current();
    auto it = c.statements.find(sql);
    if (it == c.statements.end()) {
      sqlite3_stmt* st = nullptr;
      int rc = sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
      if (rc != SQLITE_OK) Throw(rc);
      it = c.statements.emplace(sql, st).first;
    }
    st_ = it->second;
  }
  ~Statement() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  Statement& Bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& text) {
    sqlite3_bind_text(st_, i, text.data(), (int)text.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, const std::vector<BYTE>& data) {
    // A zero-length blob is still a blob, not NULL.
    sqlite3_bind_blob(st_, i, data.empty() ? "" : (const void*)data.data(), (int)data.size(), SQLITE_TRANSIENT);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(rc);
  }
  void Run() {
    while (Step()) {
    }
  }
  int64_t Int(int col) const { return sqlite3_column_int64(st_, col); }
  std::u16string Text(int col) const {
    const unsigned char* text = sqlite3_column_text(st_, col);
    int n = sqlite3_column_bytes(st_, col);
    return text == nullptr ? std::u16string() : Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), n));
  }
  std::string Utf8Text(int col) const {
    const unsigned char* text = sqlite3_column_text(st_, col);
    int n = sqlite3_column_bytes(st_, col);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), n);
  }
  std::vector<BYTE> Blob(int col) const {
    const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return data == nullptr ? std::vector<BYTE>() : std::vector<BYTE>(data, data + n);
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

std::string Folded(std::u16string_view name) { return Utf16ToUtf8(FoldName(name)); }
std::string Utf8(std::u16string_view name) { return Utf16ToUtf8(name); }

const char kKeyColumns[] = "id, hive, depth, name, volatile, written";

KeyRow KeyFrom(const Statement& st) {
  KeyRow k;
  k.id = st.Int(0);
  k.hive = (int)st.Int(1);
  k.depth = (int)st.Int(2);
  k.name = st.Text(3);
  k.isVolatile = st.Int(4) != 0;
  k.lastWrite = FileTimeOf(st.Int(5));
  return k;
}

ValueRow ValueFrom(const Statement& st) {
  ValueRow v;
  v.name = st.Text(0);
  v.type = (DWORD)st.Int(1);
  v.data = st.Blob(2);
  return v;
}

}  // namespace

std::recursive_mutex& Mutex() { return TheStore().mutex; }

Transaction::Transaction(bool write, bool onCaches) : write_(write) {
  static std::once_flag registered;
  std::call_once(registered, [] { QzHostOnRootChange(OnRootChange); });
  Connection& c = Open();
  if (c.depth++ > 0) return;
  outermost_ = true;
  Store& s = TheStore();
  // The caches are what the store says while no process committed since they
  // were filled: then the call needs no snapshot unless it misses them.
  if (!write && onCaches && s.count.word != nullptr && s.stamp >= 0 && s.count.Load() == (uint64_t)s.stamp) {
    s.deferred = this;
    return;
  }
  Begin();
}

void Transaction::Begin() {
  Store& s = TheStore();
  Connection& c = s.connection;
  bool wasDeferred = s.deferred == this;
  s.deferred = nullptr;
  begun_ = true;
  try {
    Statement(write_ ? "BEGIN IMMEDIATE" : "BEGIN").Run();
    if (write_) {
      // Caches current when the write starts stay: the write takes out what
      // it changes, and its commit moves them on to the count it makes.
      Statement st("SELECT n FROM changes");
      if (!st.Step()) throw StoreFailure{ERROR_REGISTRY_CORRUPT};
      keepCaches_ = s.stamp >= 0 && st.Int(0) == s.stamp;
      if (!keepCaches_) DropCaches(s);
      s.writing = true;
      s.writeOnCaches = keepCaches_;
      changesAtBegin_ = sqlite3_total_changes64(c.db);
    } else {
      // Starts the snapshot: the count it holds is what the caches must match.
      Statement st("SELECT n FROM changes");
      if (!st.Step()) throw StoreFailure{ERROR_REGISTRY_CORRUPT};
      int64_t n = st.Int(0);
      if (n != s.stamp) {
        DropCaches(s);
        s.stamp = n;
        // What the call read from the caches before may be older than this.
        if (wasDeferred) throw CachesBehind{};
      }
    }
  } catch (const CachesBehind&) {
    throw;
  } catch (...) {
    if (write_) s.writing = s.writeOnCaches = false;
    if (c.db != nullptr) Exec(c.db, "ROLLBACK");
    begun_ = false;
    c.depth = 0;
    outermost_ = false;
    throw;
  }
}

Transaction::~Transaction() {
  Store& s = TheStore();
  Connection& c = s.connection;
  if (s.deferred == this) s.deferred = nullptr;
  if (c.db == nullptr || c.depth == 0) return;
  if (outermost_ && begun_ && !done_) Exec(c.db, "ROLLBACK");
  if (outermost_) s.writing = s.writeOnCaches = false;
  --c.depth;
}

void Transaction::Commit() {
  if (!outermost_ || done_) return;
  done_ = true;
  if (!begun_) return;  // served from the caches
  Store& s = TheStore();
  bool published = false;
  uint64_t before = 0;
  int64_t n = -1;
  try {
    if (write_ && sqlite3_total_changes64(Current().db) != changesAtBegin_) {
      {
        Statement("UPDATE changes SET n = n + 1").Run();
        Statement st("SELECT n FROM changes");
        if (!st.Step()) throw StoreFailure{ERROR_REGISTRY_CORRUPT};
        n = st.Int(0);
      }
      // Published before the commit, under the write lock: a reader that sees
      // the new count and still gets the old snapshot stamps its caches with
      // the old count, which no longer matches.
      if (s.count.word != nullptr) {
        before = s.count.Load();
        s.count.Store((uint64_t)n);
        published = true;
      }
    }
    Statement("COMMIT").Run();
    if (n >= 0 && keepCaches_) s.stamp = n;
  } catch (...) {
    if (published) s.count.Store(before);
    Exec(Current().db, "ROLLBACK");
    throw;
  }
}

WriteBatch::WriteBatch() : lock_(Mutex()) {
  try {
    transaction_ = new Transaction(true);
  } catch (...) {
    transaction_ = nullptr;
  }
}

WriteBatch::~WriteBatch() { delete transaction_; }

LSTATUS WriteBatch::Commit() {
  if (transaction_ == nullptr) return ERROR_SUCCESS;  // each call committed its own
  try {
    transaction_->Commit();
    return ERROR_SUCCESS;
  } catch (const StoreFailure& failure) {
    return failure.status;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

int64_t CurrentStamp() {
  try {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // When the shared count moved on, the transaction reads the store's count
    // from a snapshot, which updates the stamp.
    Transaction transaction(false, true);
    transaction.Commit();
    return TheStore().stamp;
  } catch (...) {
    return -1;
  }
}

uint64_t Generation() { return TheStore().generation; }

KeyRow HiveRoot(int hive) {
  KeyRow k;
  if (!LoadKey(hive + 1, &k)) throw StoreFailure{ERROR_REGISTRY_CORRUPT};
  return k;
}

bool LoadKey(int64_t id, KeyRow* out) {
  Store& s = TheStore();
  if (!s.writing || s.writeOnCaches) {
    auto it = s.keys.find(id);
    if (it != s.keys.end()) {
      *out = it->second;
      return true;
    }
  }
  static const std::string sql = std::string("SELECT ") + kKeyColumns + " FROM keys WHERE id = ?1";
  Statement st(sql.c_str());
  st.Bind(1, id);
  if (!st.Step()) return false;
  *out = KeyFrom(st);
  if (!s.writing) {
    if (s.keys.size() >= kMaxCachedKeys) s.keys.clear();
    s.keys.emplace(id, *out);
  }
  return true;
}

bool FindChild(const KeyRow& parent, std::u16string_view name, KeyRow* out) {
  static const std::string sql = std::string("SELECT ") + kKeyColumns + " FROM keys WHERE parent = ?1 AND folded = ?2";
  Statement st(sql.c_str());
  st.Bind(1, parent.id).Bind(2, Folded(name));
  if (!st.Step()) return false;
  *out = KeyFrom(st);
  return true;
}

bool WalkPath(const KeyRow& from, const std::vector<std::u16string>& names, KeyRow* out) {
  std::map<std::pair<int64_t, std::u16string>, int64_t>& known = TheStore().children;
  // The ids walked before, by the names as asked so that a walk met before
  // needs no folding, checked by loading the last: a key deleted on the way
  // took everything below it along.
  int64_t id = from.id;
  size_t i = 0;
  for (; i < names.size(); ++i) {
    auto it = known.find({id, names[i]});
    if (it == known.end()) break;
    id = it->second;
  }
  if (i == names.size() && (names.empty() ? (*out = from, true) : LoadKey(id, out))) return true;
  if (known.size() > 4096) known.clear();
  KeyRow key = from;
  for (i = 0; i < names.size(); ++i) {
    int64_t parent = key.id;
    if (!FindChild(key, names[i], &key)) return false;
    known[{parent, names[i]}] = key.id;
  }
  *out = key;
  return true;
}

KeyRow CreateChild(const KeyRow& parent, const std::u16string& name, bool isVolatile) {
  FILETIME now = Now();
  {
    Statement st(
        "INSERT INTO keys(parent, hive, name, folded, depth, volatile, written) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    st.Bind(1, parent.id)
        .Bind(2, parent.hive)
        .Bind(3, Utf8(name))
        .Bind(4, Folded(name))
        .Bind(5, parent.depth + 1)
        .Bind(6, isVolatile ? 1 : 0)
        .Bind(7, TimeValue(now));
    st.Run();
  }
  TouchKey(parent);
  KeyRow k;
  k.id = sqlite3_last_insert_rowid(Current().db);
  k.hive = parent.hive;
  k.depth = parent.depth + 1;
  k.name = name;
  k.isVolatile = isVolatile;
  k.lastWrite = now;
  return k;
}

bool NthChild(const KeyRow& key, size_t index, KeyRow* out) {
  static const std::string sql =
      std::string("SELECT ") + kKeyColumns + " FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2";
  Statement st(sql.c_str());
  st.Bind(1, key.id).Bind(2, (int64_t)index);
  if (!st.Step()) return false;
  *out = KeyFrom(st);
  return true;
}

bool HasChildren(const KeyRow& key) {
  Statement st("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  st.Bind(1, key.id);
  return st.Step();
}

void ClearKey(const KeyRow& key) {
  // The caches may hold any of the rows below: none of them stays.
  DropCaches(TheStore());
  // The rows below the key, found level by level by SQLite, not by recursion.
  {
    Statement st(
        "WITH RECURSIVE below(id) AS (SELECT id FROM keys WHERE parent = ?1"
        " UNION ALL SELECT keys.id FROM keys JOIN below ON keys.parent = below.id)"
        " DELETE FROM vals WHERE key = ?1 OR key IN below");
    st.Bind(1, key.id).Run();
  }
  {
    Statement st(
        "WITH RECURSIVE below(id) AS (SELECT id FROM keys WHERE parent = ?1"
        " UNION ALL SELECT keys.id FROM keys JOIN below ON keys.parent = below.id)"
        " DELETE FROM keys WHERE id IN below");
    st.Bind(1, key.id).Run();
  }
  TouchKey(key);
}

void DeleteSubtree(const KeyRow& key) {
  ClearKey(key);
  int64_t parent = 0;
  {
    Statement st("SELECT parent FROM keys WHERE id = ?1");
    st.Bind(1, key.id);
    if (st.Step()) parent = st.Int(0);
  }
  Statement("DELETE FROM keys WHERE id = ?1").Bind(1, key.id).Run();
  Statement("UPDATE keys SET written = ?2 WHERE id = ?1").Bind(1, parent).Bind(2, TimeValue(Now())).Run();
}

void TouchKey(const KeyRow& key) {
  ForgetKey(TheStore(), key.id);
  Statement("UPDATE keys SET written = ?2 WHERE id = ?1").Bind(1, key.id).Bind(2, TimeValue(Now())).Run();
}

namespace {

// Reads every value of a key in the current snapshot into the caches, unless
// it has too many; false when the key's values are not all known.
bool LoadKeyValues(Store& s, int64_t id) {
  std::map<std::string, std::optional<ValueRow>> all;
  size_t bytes = 0;
  {
    Statement st(
        "SELECT name, folded, type, length(data), CASE WHEN length(data) <= ?2 THEN data END FROM vals"
        " WHERE key = ?1");
    st.Bind(1, id).Bind(2, kMaxKeyValueBytes);
    while (st.Step()) {
      if (all.size() == kMaxKeyValues) return false;
      std::optional<ValueRow>& v = all[st.Utf8Text(1)];
      if (st.Int(3) > kMaxKeyValueBytes) continue;
      v.emplace();
      v->name = st.Text(0);
      v->type = (DWORD)st.Int(2);
      v->data = st.Blob(4);
      bytes += v->data.size();
    }
  }
  if (s.keyValues.size() >= kMaxCachedKeys || s.valueBytes + bytes > kMaxCachedValueBytes) {
    s.values.clear();
    s.keyValues.clear();
    s.valueBytes = 0;
  }
  s.valueBytes += bytes;
  s.keyValues[id] = std::move(all);
  return true;
}

}  // namespace

bool FindValue(const KeyRow& key, std::u16string_view name, ValueRow* out) {
  Store& s = TheStore();
  std::pair<int64_t, std::u16string> slot(key.id, name);
  bool onCaches = !s.writing || s.writeOnCaches;
  if (onCaches) {
    auto it = s.values.find(slot);
    if (it != s.values.end()) {
      if (!it->second) return false;
      *out = *it->second;
      return true;
    }
  }
  std::string folded = Folded(name);
  std::optional<ValueRow> found;
  bool known = false;
  auto all = onCaches ? s.keyValues.find(key.id) : s.keyValues.end();
  if (all == s.keyValues.end() && !s.writing && LoadKeyValues(s, key.id)) all = s.keyValues.find(key.id);
  if (all != s.keyValues.end()) {
    auto v = all->second.find(folded);
    known = v == all->second.end() || v->second.has_value();
    if (known && v != all->second.end()) found = v->second;
  }
  if (!known) {
    Statement st("SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
    st.Bind(1, key.id).Bind(2, folded);
    if (st.Step()) found = ValueFrom(st);
  }
  if (!s.writing) {
    size_t bytes = found ? found->data.size() : 0;
    if (s.values.size() >= kMaxCachedValues || s.valueBytes + bytes > kMaxCachedValueBytes) {
      s.values.clear();
      s.keyValues.clear();
      s.valueBytes = 0;
    }
    if (bytes <= kMaxCachedValueBytes) {
      s.valueBytes += bytes;
      s.values.emplace(std::move(slot), found);
    }
  }
  if (!found) return false;
  *out = std::move(*found);
  return true;
}

bool NthValue(const KeyRow& key, size_t index, ValueRow* out) {
  Statement st("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  st.Bind(1, key.id).Bind(2, (int64_t)index);
  if (!st.Step()) return false;
  *out = ValueFrom(st);
  return true;
}

void PutValue(const KeyRow& key, const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
  // An existing value keeps its place and the spelling it was created with.
  Statement st(
      "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  st.Bind(1, key.id).Bind(2, Utf8(name)).Bind(3, Folded(name)).Bind(4, (int64_t)type).Bind(5, data);
  st.Run();
  TouchKey(key);
}

bool RemoveValue(const KeyRow& key, std::u16string_view name) {
  {
    Statement st("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    st.Bind(1, key.id).Bind(2, Folded(name)).Run();
  }
  if (sqlite3_changes(Current().db) == 0) return false;
  TouchKey(key);
  return true;
}

KeyCounts CountKey(const KeyRow& key) {
  KeyCounts counts;
  {
    Statement st("SELECT name FROM keys WHERE parent = ?1");
    st.Bind(1, key.id);
    while (st.Step()) {
      ++counts.subKeys;
      size_t n = st.Text(0).size();
      if (n > counts.maxSubKeyName) counts.maxSubKeyName = n;
    }
  }
  Statement st("SELECT name, length(data) FROM vals WHERE key = ?1");
  st.Bind(1, key.id);
  while (st.Step()) {
    ++counts.values;
    size_t n = st.Text(0).size();
    if (n > counts.maxValueName) counts.maxValueName = n;
    if ((size_t)st.Int(1) > counts.maxValueData) counts.maxValueData = (size_t)st.Int(1);
  }
  return counts;
}

FILETIME Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // 100-ns intervals since 1601-01-01.
  uint64_t t = (uint64_t)ts.tv_sec * 10000000ull + (uint64_t)ts.tv_nsec / 100 + 116444736000000000ull;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)t;
  ft.dwHighDateTime = (DWORD)(t >> 32);
  return ft;
}

}  // namespace registry
}  // namespace qzhost
