// The registry's key tree and its file <root>/registry.dat.
//
// The file is text, one record a line:
//   QZHOST-REGISTRY 1
//   K <hive> [<key>\<key>...]              a key (every non-volatile key is listed)
//   V :<name> <type> <hex bytes or ->      a value of the key above
//   END <number of K lines> <number of V lines>
// Names are UTF-8 with bytes outside '!'..'~', '%' and '\' written as %XX. A
// file that does not parse completely is set aside as registry.dat.corrupt and
// the registry starts empty, so a damaged file never half-loads.
#include "registry_store.h"

#include "platform/host.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qzhost {
namespace registry {
namespace {

const char* const kHiveNames[kHiveCount] = {"HKLM", "HKCU", "HKU", "HKCC"};
const char kHeader[] = "QZHOST-REGISTRY 1";

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  bool operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

struct Store {
  std::recursive_mutex mutex;
  bool loaded = false;
  uint64_t generation = 1;
  std::shared_ptr<Node> hives[kHiveCount];
  std::string file;
  Stamp stamp;
};

Store& TheStore() {
  static Store* store = new Store;
  return *store;
}

Stamp StampOf(const std::string& path) {
  Stamp s;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
  }
  return s;
}

void ResetTree(Store& s) {
  FILETIME now = Now();
  for (int h = 0; h < kHiveCount; ++h) {
    if (s.hives[h]) MarkDeleted(s.hives[h].get());
    s.hives[h] = std::make_shared<Node>();
    s.hives[h]->hive = h;
    s.hives[h]->lastWrite = now;
  }
  ++s.generation;
}

std::string Escape(std::u16string_view name) {
  std::string utf8 = Utf16ToUtf8(name);
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7F || c == '%' || c == '\\') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += (char)c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::u16string* out) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      utf8 += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    utf8 += (char)(hi * 16 + lo);
    i += 2;
  }
  *out = Utf8ToUtf16(utf8);
  return true;
}

void WriteNode(const Node& node, const std::string& hive, const std::string& path, std::string* out, size_t* keys,
               size_t* values) {
  if (node.isVolatile) return;
  bool root = node.parent == nullptr;
  if (!root || !node.values.empty()) {
    *out += "K " + hive;
    if (!root) *out += " " + path;
    *out += '\n';
    ++*keys;
    static const char hex[] = "0123456789abcdef";
    for (const Value& v : node.values) {
      *out += "V :" + Escape(v.name) + " " + std::to_string(v.type) + " ";
      if (v.data.empty()) *out += '-';
      for (BYTE b : v.data) {
        *out += hex[b >> 4];
        *out += hex[b & 15];
      }
      *out += '\n';
      ++*values;
    }
  }
  for (const auto& entry : node.children) {
    const Node& child = *entry.second;
    std::string childPath = root ? Escape(child.name) : path + "\\" + Escape(child.name);
    WriteNode(child, hive, childPath, out, keys, values);
  }
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Parses the whole file into fresh hives; false at the first fault.
bool Parse(const std::string& text, std::shared_ptr<Node> hives[kHiveCount]) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  Node* current = nullptr;
  size_t keys = 0, values = 0;
  bool ended = false;
  FILETIME now = Now();
  while (std::getline(in, line)) {
    if (ended) return false;  // nothing may follow the trailer
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) return false;
    if (w[0] == "K" && (w.size() == 2 || w.size() == 3)) {
      int hive = -1;
      for (int h = 0; h < kHiveCount; ++h) {
        if (w[1] == kHiveNames[h]) hive = h;
      }
      if (hive < 0) return false;
      Node* node = hives[hive].get();
      if (w.size() == 3) {
        size_t start = 0;
        const std::string& path = w[2];
        while (start <= path.size()) {
          size_t end = path.find('\\', start);
          if (end == std::string::npos) end = path.size();
          std::u16string name;
          if (end == start || !Unescape(path.substr(start, end - start), &name) || name.empty()) return false;
          Node* child = node->Child(name);
          if (child == nullptr) {
            auto created = std::make_shared<Node>();
            created->name = name;
            created->parent = node;
            created->lastWrite = now;
            child = created.get();
            node->children[FoldName(name)] = created;
          }
          node = child;
          start = end + 1;
        }
      }
      current = node;
      ++keys;
    } else if (w[0] == "V" && w.size() == 4 && !w[1].empty() && w[1][0] == ':') {
      if (current == nullptr) return false;
      Value v;
      if (!Unescape(w[1].substr(1), &v.name)) return false;
      char* end = nullptr;
      unsigned long type = std::strtoul(w[2].c_str(), &end, 10);
      if (end == w[2].c_str() || *end != 0 || type > 0xFFFFFFFFul) return false;
      v.type = (DWORD)type;
      if (w[3] != "-") {
        if (w[3].size() % 2 != 0) return false;
        for (size_t i = 0; i < w[3].size(); i += 2) {
          int hi = HexDigit(w[3][i]), lo = HexDigit(w[3][i + 1]);
          if (hi < 0 || lo < 0) return false;
          v.data.push_back((BYTE)(hi * 16 + lo));
        }
      }
      if (Value* existing = current->FindValue(v.name)) {
        *existing = std::move(v);
      } else {
        current->values.push_back(std::move(v));
      }
      ++values;
    } else if (w[0] == "END" && w.size() == 3) {
      if (w[1] != std::to_string(keys) || w[2] != std::to_string(values)) return false;
      ended = true;
    } else {
      return false;
    }
  }
  return ended;
}

void Load(Store& s) {
  s.file = RootDir() + "/registry.dat";
  ResetTree(s);
  s.loaded = true;
  Stamp stamp = StampOf(s.file);
  s.stamp = stamp;
  if (!stamp.exists) return;
  std::ifstream in(s.file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::shared_ptr<Node> hives[kHiveCount];
  for (int h = 0; h < kHiveCount; ++h) {
    hives[h] = std::make_shared<Node>();
    hives[h]->hive = h;
    hives[h]->lastWrite = Now();
  }
  bool ok = false;
  try {
    ok = in.good() || in.eof() ? Parse(buffer.str(), hives) : false;
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    std::string aside = s.file + ".corrupt";
    std::fprintf(stderr, "qzhost: %s is damaged; set aside as %s, starting with an empty registry\n", s.file.c_str(),
                 aside.c_str());
    std::rename(s.file.c_str(), aside.c_str());
    s.stamp = StampOf(s.file);
    return;
  }
  for (int h = 0; h < kHiveCount; ++h) s.hives[h] = hives[h];
}

void OnRootChange() {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.loaded) ResetTree(s);
  s.loaded = false;
  ++s.generation;
}

}  // namespace

Node* Node::Child(std::u16string_view childName) const {
  auto it = children.find(FoldName(childName));
  return it == children.end() ? nullptr : it->second.get();
}

Value* Node::FindValue(std::u16string_view valueName) {
  for (Value& v : values) {
    if (NamesEqual(v.name, valueName)) return &v;
  }
  return nullptr;
}

std::recursive_mutex& Mutex() { return TheStore().mutex; }

void EnsureFresh() {
  Store& s = TheStore();
  static std::once_flag registered;
  std::call_once(registered, [] { QzHostOnRootChange(OnRootChange); });
  if (!s.loaded) {
    Load(s);
    return;
  }
  if (!(StampOf(s.file) == s.stamp)) Load(s);
}

uint64_t Generation() { return TheStore().generation; }

std::shared_ptr<Node> HiveRoot(int hive) {
  if (hive < 0 || hive >= kHiveCount) return nullptr;
  return TheStore().hives[hive];
}

void Persist() {
  Store& s = TheStore();
  if (!s.loaded) return;
  std::string text = std::string(kHeader) + "\n";
  size_t keys = 0, values = 0;
  for (int h = 0; h < kHiveCount; ++h) WriteNode(*s.hives[h], kHiveNames[h], std::string(), &text, &keys, &values);
  text += "END " + std::to_string(keys) + " " + std::to_string(values) + "\n";

  std::string temp = s.file + ".tmp." + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), s.file.c_str()) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "qzhost: cannot write the registry to %s; the change is kept in memory only\n",
                 s.file.c_str());
    std::remove(temp.c_str());
  }
  s.stamp = StampOf(s.file);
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

void MarkDeleted(Node* node) {
  node->deleted = true;
  for (auto& entry : node->children) MarkDeleted(entry.second.get());
}

}  // namespace registry
}  // namespace qzhost
