// The command table of the decoder and the decoding of one packet's commands.
//
// A command is ESC, its code letters and fields. Most run to the next ESC; a
// command that carries binary data says how many bytes follow its fields. New
// commands slot in as rows of kCommands.
#include "decode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace qzdecode {
namespace {

constexpr uint8_t kEsc = 0x1B;

struct Field {
  std::string name;
  std::string value;
  long long number = 0;
};

struct CommandSpec {
  const char* code;   // bytes after ESC that name the command
  const char* label;  // what the command does
  // Fields after the code: literal characters and {name:kind}, where kind is
  // dN (exactly N digits), d (digits, optional '-'), s (sign and digits),
  // c (one character) or t (the rest, as text).
  const char* pattern;
  // Binary bytes after the fields (NULL: the command runs to the next ESC).
  size_t (*trailing)(const std::vector<Field>& fields);
  // Fields that describe those bytes.
  void (*describeTrailing)(const uint8_t* data, size_t size, std::vector<Field>& fields);
};

long long FieldNumber(const std::vector<Field>& fields, const char* name) {
  for (const Field& f : fields) {
    if (f.name == name) return f.number;
  }
  return 0;
}

size_t ImageRowBytes(const std::vector<Field>& fields) {
  // Each block is 8 rows of the run's width.
  return (size_t)FieldNumber(fields, "width") * (size_t)FieldNumber(fields, "blocks") * 8;
}

void DescribeImageRows(const uint8_t* data, size_t size, std::vector<Field>& fields) {
  long long dots = 0;
  for (size_t i = 0; i < size; ++i) dots += __builtin_popcount(data[i]);
  fields.push_back({"dots", std::to_string(dots), dots});
  fields.push_back({"rows", RowDigest(data, size), 0});
}

const CommandSpec kCommands[] = {
    {"A", "block start", "", nullptr, nullptr},
    {"Z", "block end", "", nullptr, nullptr},
    {"ID", "status protocol", "*****", nullptr, nullptr},
    {"AS", "print action", "{mode:d1}", nullptr, nullptr},
    {"CS", "speed", "{code:d}", nullptr, nullptr},
    {"#E", "density", "{front:c}{frontRange:c}{back:c}{backRange:c}", nullptr, nullptr},
    {"A3", "base offsets", "V{V:s}H{H:s}V{V2:s}H{H2:s}", nullptr, nullptr},
    {"PO", "mechanism offset", "{kind:d1}{offset:s}", nullptr, nullptr},
    {"PO3", "pitch offset", "{offset:s}", nullptr, nullptr},
    {"A1", "label size", "{length:d4}{width:d4}", nullptr, nullptr},
    {"WK", "job name", "{name:t}", nullptr, nullptr},
    {"KC1", "page start mark", "", nullptr, nullptr},
    {"Q", "quantity", "{copies:d}", nullptr, nullptr},
    {"~", "cut", "{cut:d4}", nullptr, nullptr},
    {"CT", "cut interval", "{count:d4}", nullptr, nullptr},
    {"/", "overlay recall", "{key:d2}", nullptr, nullptr},
    {"&", "overlay store", "{key:d2}{name:t}", nullptr, nullptr},
    {"RE0", "job end", "", nullptr, nullptr},
    {"NC", "end cut", "", nullptr, nullptr},
    {"TK", "end tear", "", nullptr, nullptr},
    {"%", "rotation", "{code:d1}", nullptr, nullptr},
    {"V", "vertical position", "{value:d}", nullptr, nullptr},
    {"H", "horizontal position", "{value:d}", nullptr, nullptr},
    {"GB", "image", "{width:d3}{blocks:d3}", ImageRowBytes, DescribeImageRows},
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Reads a run of digits (at most 18, so the value fits); returns its length.
size_t ReadDigits(const uint8_t* p, size_t n, size_t exact, long long& value) {
  size_t i = 0;
  value = 0;
  while (i < n && IsDigit(p[i]) && (exact == 0 || i < exact) && i < 18) {
    value = value * 10 + (p[i] - '0');
    ++i;
  }
  if (exact != 0 && i != exact) return 0;
  return i;
}

// Matches pattern against p[0..n); on success *consumed is the bytes used.
bool MatchPattern(const char* pattern, const uint8_t* p, size_t n, bool toEnd, size_t* consumed,
                  std::vector<Field>& fields) {
  size_t pos = 0;
  for (const char* q = pattern; *q != 0;) {
    if (*q != '{') {
      if (pos >= n || p[pos] != (uint8_t)*q) return false;
      ++pos;
      ++q;
      continue;
    }
    const char* colon = std::strchr(q, ':');
    const char* close = std::strchr(q, '}');
    if (colon == nullptr || close == nullptr || colon > close) return false;
    Field field;
    field.name.assign(q + 1, colon);
    std::string kind(colon + 1, close);
    q = close + 1;
    const uint8_t* at = p + pos;
    size_t left = n - pos;
    if (kind[0] == 'd') {
      size_t exact = kind.size() > 1 ? (size_t)std::atoi(kind.c_str() + 1) : 0;
      bool negative = exact == 0 && left > 0 && at[0] == '-';
      size_t skip = negative ? 1 : 0;
      long long value = 0;
      size_t len = ReadDigits(at + skip, left - skip, exact, value);
      if (len == 0) return false;
      field.number = negative ? -value : value;
      field.value = std::to_string(field.number);
      pos += skip + len;
    } else if (kind == "s") {
      if (left == 0 || (at[0] != '+' && at[0] != '-')) return false;
      long long value = 0;
      size_t len = ReadDigits(at + 1, left - 1, 0, value);
      if (len == 0) return false;
      field.number = at[0] == '-' ? -value : value;
      field.value = std::string(1, (char)at[0]) + std::to_string(value);
      pos += 1 + len;
    } else if (kind == "c") {
      if (left == 0 || at[0] < 0x21 || at[0] >= 0x7F) return false;
      field.value = std::string(1, (char)at[0]);
      pos += 1;
    } else if (kind == "t") {
      field.value = QuoteText932(at, left);
      pos = n;
    } else {
      return false;
    }
    fields.push_back(field);
  }
  if (toEnd && pos != n) return false;
  *consumed = pos;
  return true;
}

struct Decoded {
  const CommandSpec* spec = nullptr;  // NULL for data bytes and unknown commands
  std::string code;                   // code column
  std::string text;                   // label and fields
  std::vector<Field> fields;
  size_t length = 0;  // bytes taken from the stream
};

size_t NextEsc(const uint8_t* data, size_t size, size_t from) {
  const void* hit = std::memchr(data + from, kEsc, size - from);
  return hit == nullptr ? size : (size_t)((const uint8_t*)hit - data);
}

std::string JoinFields(const std::vector<Field>& fields) {
  std::string out;
  for (const Field& f : fields) out += " " + f.name + "=" + f.value;
  return out;
}

// Decodes the command that starts with ESC at data[0].
Decoded DecodeOne(const uint8_t* data, size_t size) {
  const uint8_t* body = data + 1;
  size_t avail = size - 1;
  size_t chunk = NextEsc(data, size, 1) - 1;  // bytes up to the next ESC

  std::vector<const CommandSpec*> candidates;
  for (const CommandSpec& spec : kCommands) {
    size_t len = std::strlen(spec.code);
    if (len <= chunk && std::memcmp(body, spec.code, len) == 0) candidates.push_back(&spec);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const CommandSpec* a, const CommandSpec* b) {
    return std::strlen(a->code) > std::strlen(b->code);
  });

  Decoded d;
  for (const CommandSpec* spec : candidates) {
    size_t codeLen = std::strlen(spec->code);
    std::vector<Field> fields;
    size_t used = 0;
    bool binary = spec->trailing != nullptr;
    if (!MatchPattern(spec->pattern, body + codeLen, (binary ? avail : chunk) - codeLen, !binary, &used, fields)) {
      continue;
    }
    size_t length = 1 + codeLen + used;
    d.spec = spec;
    d.code = spec->code;
    if (binary) {
      size_t extra = spec->trailing(fields);
      size_t present = std::min(extra, size - length);
      if (spec->describeTrailing != nullptr) spec->describeTrailing(data + length, present, fields);
      if (present < extra) fields.push_back({"truncated", std::to_string(extra - present) + "-bytes-missing", 0});
      length += present;
    }
    d.fields = fields;
    d.text = std::string(spec->label) + JoinFields(fields);
    d.length = length;
    return d;
  }

  // Not in the form the table knows, or not in the table: keep it readable.
  d.length = 1 + chunk;
  if (!candidates.empty()) {
    const CommandSpec* spec = candidates.front();
    size_t codeLen = std::strlen(spec->code);
    d.code = spec->code;
    d.text = std::string(spec->label) + " malformed " + QuoteBytes(body + codeLen, chunk - codeLen);
    return d;
  }
  size_t letters = 0;
  while (letters < chunk && std::isalpha(body[letters])) ++letters;
  if (letters == 0 && chunk > 0) letters = 1;
  d.code = letters == 0 ? "ESC" : std::string((const char*)body, letters);
  d.text = "unknown " + QuoteBytes(body + letters, chunk - letters);
  return d;
}

std::string CommandLine(const std::string& indent, const std::string& code, const std::string& text) {
  std::string line = indent + code;
  if (code.size() < 5) line.append(5 - code.size(), ' ');
  return line + " " + text;
}

bool IsSpec(const Decoded& d, const char* code) { return d.spec != nullptr && std::strcmp(d.spec->code, code) == 0; }

}  // namespace

void DecodeCommands(const uint8_t* data, size_t size, const std::string& indent, std::vector<std::string>& out) {
  std::vector<Decoded> items;
  for (size_t pos = 0; pos < size;) {
    if (data[pos] != kEsc) {
      size_t end = NextEsc(data, size, pos);
      Decoded d;
      d.length = end - pos;
      size_t shown = std::min<size_t>(d.length, 64);
      d.text =
          "length=" + std::to_string(d.length) + " " + QuoteBytes(data + pos, shown) + (shown < d.length ? "..." : "");
      d.code = "data";
      items.push_back(d);
      pos = end;
      continue;
    }
    Decoded d = DecodeOne(data + pos, size - pos);
    pos += d.length;
    items.push_back(d);
  }

  for (size_t i = 0; i < items.size(); ++i) {
    // An image command is its two positions and the graphic data: one line.
    if (i + 2 < items.size() && IsSpec(items[i], "H") && IsSpec(items[i + 1], "V") && IsSpec(items[i + 2], "GB")) {
      std::vector<Field> fields;
      fields.push_back({"at", "(" + items[i].fields[0].value + "," + items[i + 1].fields[0].value + ")", 0});
      fields.insert(fields.end(), items[i + 2].fields.begin(), items[i + 2].fields.end());
      out.push_back(CommandLine(indent, "GB", std::string("image") + JoinFields(fields)));
      i += 2;
      continue;
    }
    out.push_back(CommandLine(indent, items[i].code, items[i].text));
  }
}

}  // namespace qzdecode
