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

// Splits a run of bytes into ESC commands and other data, and turns them into display lines.
// DecodeCommands walks the bytes once and stores one Decoded per piece, whose length moves the
// walk forward; a second pass prints the pieces and folds a position pair and its image into one
// line. DecodeOne picks the rows of kCommands whose code starts the command, tries their patterns
// through MatchPattern, and lets a row with a trailing function say how many binary bytes follow.
// No state survives between calls.
constexpr uint8_t kEsc = 0x1B;

// JoinFields prints value, while the trailing functions compute with number. For the kinds c and
// t, number stays 0, so a byte count has to come from a digit field.
struct Field {
  std::string name;
  std::string value;
  long long number = 0;
};

// ESC L, the enlargement; spelt as characters so that no wide-literal
// prefix appears in the command table.
constexpr char kEnlargementCode[] = {'L', 0};

// A new row needs care when its code begins another code or equals one, because DecodeOne tries
// longer codes first and equal codes in table order. A row with trailing set may be followed by
// bytes of any value, ESC included.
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

// The first field of that name wins. A missing name gives 0, so a trailing function whose name
// differs from the one in its pattern would claim no binary bytes, and the image or text would be
// read as data.
long long FieldNumber(const std::vector<Field>& fields, const char* name) {
  for (const Field& f : fields) {
    if (f.name == name) return f.number;
  }
  return 0;
}

// The width field counts bytes, not dots: GB002003 means 2 * 3 * 8 = 48 bytes. With three digits
// per field the product stays below 8 million.
size_t ImageRowBytes(const std::vector<Field>& fields) {
  // Each block is 8 rows of the run's width.
  return (size_t)FieldNumber(fields, "width") * (size_t)FieldNumber(fields, "blocks") * 8;
}

// The digest makes two images with the same size and dot count tell apart in a text comparison.
// When the stream is cut short, both values cover just the bytes that are present.
void DescribeImageRows(const uint8_t* data, size_t size, std::vector<Field>& fields) {
  long long dots = 0;
  for (size_t i = 0; i < size; ++i) dots += __builtin_popcount(data[i]);
  fields.push_back({"dots", std::to_string(dots), dots});
  fields.push_back({"rows", RowDigest(data, size), 0});
}

// Four digits limit the text to 9999 bytes.
size_t DownloadTextBytes(const std::vector<Field>& fields) { return (size_t)FieldNumber(fields, "bytes"); }

// A download font's text is UTF-16, little-endian: shown as its code units.
void DescribeUtf16(const uint8_t* data, size_t size, std::vector<Field>& fields) {
  // Units are listed singly, so a surrogate pair shows as two entries. The bytes 41 00 42 00 43
  // give U+0041,U+0042,odd-byte.
  std::string units;
  for (size_t i = 0; i + 1 < size; i += 2) {
    // Eight bytes exactly hold the longest form, such as ",U+FFFF" and its NUL.
    char unit[8];
    std::snprintf(unit, sizeof unit, "%sU+%04X", units.empty() ? "" : ",", data[i] | (data[i + 1] << 8));
    units += unit;
  }
  if (size % 2 != 0) units += units.empty() ? "odd-byte" : ",odd-byte";
  fields.push_back({"utf16", units, 0});
}

// Order matters between rows of equal code. For 2D30 and 2D31 the short form fails on a connected
// command because fields are left over, and the next row then takes it. The DS row with a mode has
// to stay before the plain one, whose text field accepts anything.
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
    // Device-font text: size, pitch, decoration, then the face code and its text.
    {kEnlargementCode, "enlargement", "{across:d2}{height:d2}", nullptr, nullptr},
    {"PS", "proportional pitch", "", nullptr, nullptr},
    {"PR", "fixed pitch", "", nullptr, nullptr},
    {"P", "character spacing", "{dots:d}", nullptr, nullptr},
    {"$A", "outline size proportional", ",{width:d},{height:d},{style:d1}", nullptr, nullptr},
    {"$B", "outline size fixed", ",{width:d},{height:d},{style:d1}", nullptr, nullptr},
    {"F", "serial number", "{start:d4}{step:s},{activate:d2},{negative:d2},{mode:d1}", nullptr, nullptr},
    {"(", "reverse area", "{width:d},{height:d}", nullptr, nullptr},
    {"$=", "text outline", "{text:t}", nullptr, nullptr},
    {"X20", "text X20", ",{text:t}", nullptr, nullptr},
    {"X21", "text X21", ",{text:t}", nullptr, nullptr},
    {"X22", "text X22", ",{text:t}", nullptr, nullptr},
    {"X23", "text X23", ",{smoothing:d1}{text:t}", nullptr, nullptr},
    {"X24", "text X24", ",{smoothing:d1}{text:t}", nullptr, nullptr},
    {"OA", "text OCR-A", "{text:t}", nullptr, nullptr},
    {"OB", "text OCR-B", "{text:t}", nullptr, nullptr},
    {"K8", "text kanji 16", "{style:c}{text:t}", nullptr, nullptr},
    {"KA", "text kanji 22", "{style:c}{text:t}", nullptr, nullptr},
    {"K9", "text kanji 24", "{style:c}{text:t}", nullptr, nullptr},
    {"KB", "text kanji 32", "{style:c}{text:t}", nullptr, nullptr},
    {"KD", "text kanji 40", "{style:c}{text:t}", nullptr, nullptr},
    {"k8", "text vertical kanji 16", "{style:c}{text:t}", nullptr, nullptr},
    {"kA", "text vertical kanji 22", "{style:c}{text:t}", nullptr, nullptr},
    {"k9", "text vertical kanji 24", "{style:c}{text:t}", nullptr, nullptr},
    {"kB", "text vertical kanji 32", "{style:c}{text:t}", nullptr, nullptr},
    {"kD", "text vertical kanji 40", "{style:c}{text:t}", nullptr, nullptr},
    {"RD", "text TrueType", "{slot:c}0{simulation:d1},{width:d3},{height:d3},{text:t}", nullptr, nullptr},
    {"RF", "text download font", "{id:c}{id2:c}{bytes:d4},", DownloadTextBytes, DescribeUtf16},
    // Barcodes: the command, then the data up to the next command.
    {"B", "barcode", "{type:c}{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"D", "barcode without text", "{type:c}{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"BD", "barcode with text below", "{type:c}{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"BM", "barcode with guide marks", "{type:c}{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"BL", "barcode with long guides", "{type:c}{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"BC", "barcode CODE93", "{expand:d2}{dots:d3}{length:d2}{data:t}", nullptr, nullptr},
    {"BI", "barcode UCC128", "{expand:d2}{dots:d3}{comment:d1}{data:t}", nullptr, nullptr},
    {"BZ", "postal barcode", "{zipAndData:t}", nullptr, nullptr},
    {"BT", "bar widths", "{type:c}{narrowSpace:d2}{wideSpace:d2}{narrowBar:d2}{wideBar:d2}", nullptr, nullptr},
    {"BW", "barcode of set bar widths", "{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"BF", "book barcode", "{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"EU", "RSS barcode", "{type:d2}{expand:d2}{data:t}", nullptr, nullptr},
    {"EU06", "RSS barcode in segments", "{expand:d2}{segments:d2}{data:t}", nullptr, nullptr},
    {"EU11", "RSS barcode with height", "{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    {"EU12", "RSS barcode with height", "{expand:d2}{dots:d3}{data:t}", nullptr, nullptr},
    // 2-D codes: the code's parameters, then its data command.
    {"2D30", "QR code", ",{level:c},{cell:d2},{establish:d1},{connect:d1}", nullptr, nullptr},
    {"2D30", "QR code connected",
     ",{level:c},{cell:d2},{establish:d1},{connect:d1},{number:d2},{current:d2},{parity:d2}", nullptr, nullptr},
    {"2D31", "QR code model 1", ",{level:c},{cell:d2},{establish:d1},{connect:d1}", nullptr, nullptr},
    {"2D31", "QR code model 1 connected",
     ",{level:c},{cell:d2},{establish:d1},{connect:d1},{number:d2},{current:d2},{parity:d2}", nullptr, nullptr},
    {"2D32", "micro QR code", ",{level:c},{cell:d2},{establish:d1}", nullptr, nullptr},
    {"2D33", "SQR code", ",{level:c},{cell:d2},{establish:d1},{reserved:d1}", nullptr, nullptr},
    {"2D10", "PDF417", ",{moduleWidth:d2},{moduleHeight:d2},{security:d1},{codewords:d2},{rows:d2},{codeType:d1}",
     nullptr, nullptr},
    {"2D12", "micro PDF417", ",{moduleWidth:d2},{moduleHeight:d2},{columns:d},{rows:d2},{binary:d1}", nullptr, nullptr},
    {"2D20", "MaxiCode", ",{mode:d1}{rest:t}", nullptr, nullptr},
    {"2D40", "matrix code", ",{security:d1},{cellWidth:d2},{cellHeight:d2}", nullptr, nullptr},
    {"2D50", "ECC code", ",{width:d2},{height:d2},{line:d3},{linesu:d3}", nullptr, nullptr},
    {"DN", "2-D data", "{length:d4},{data:t}", nullptr, nullptr},
    {"DS", "2-D data in mode", "{mode:d1},{data:t}", nullptr, nullptr},
    {"DS", "2-D data", "{data:t}", nullptr, nullptr},
    {"DK", "cipher key", "{key:t}", nullptr, nullptr},
    {"DJ", "enciphered data", "{length:d4},{data:t}", nullptr, nullptr},
    {"DR", "enciphered data in mode", "{mode:d1},{data:t}", nullptr, nullptr},
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Reads a run of digits (at most 18, so the value fits); returns its length.
size_t ReadDigits(const uint8_t* p, size_t n, size_t exact, long long& value) {
  // An exact of 0 means a run of open length. A result of 0 means failure, so an empty run is
  // refused by the callers as well.
  size_t i = 0;
  value = 0;
  // Eighteen digits always fit a long long. In a longer open run the nineteenth digit stays
  // unread, and the match then fails at the comma, letter or end that has to follow.
  while (i < n && IsDigit(p[i]) && (exact == 0 || i < exact) && i < 18) {
    value = value * 10 + (p[i] - '0');
    ++i;
  }
  // Too few digits fail, while extra digits are left for the next field. That is how
  // {width:d3}{blocks:d3} splits 002003 into 2 and 3.
  if (exact != 0 && i != exact) return 0;
  return i;
}

// Matches pattern against p[0..n); on success *consumed is the bytes used.
bool MatchPattern(const char* pattern, const uint8_t* p, size_t n, bool toEnd, size_t* consumed,
                  std::vector<Field>& fields) {
  // Here pos runs through the bytes while q runs through the pattern. Fields are appended as they
  // match, so after a failure the vector holds a partial list, and the caller has to start each
  // attempt with an empty one.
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
      // A minus sign is accepted for open-length numbers only; in a fixed field it would take the
      // place of a digit, and the match fails.
      bool negative = exact == 0 && left > 0 && at[0] == '-';
      size_t skip = negative ? 1 : 0;
      long long value = 0;
      size_t len = ReadDigits(at + skip, left - skip, exact, value);
      if (len == 0) return false;
      field.number = negative ? -value : value;
      // The text is made from the number, so leading zeros go: 0832 is shown as 832.
      field.value = std::to_string(field.number);
      pos += skip + len;
    } else if (kind == "s") {
      // The sign is mandatory and is kept in the text: +005 gives the number 5 and the value "+5".
      if (left == 0 || (at[0] != '+' && at[0] != '-')) return false;
      long long value = 0;
      size_t len = ReadDigits(at + 1, left - 1, 0, value);
      if (len == 0) return false;
      field.number = at[0] == '-' ? -value : value;
      field.value = std::string(1, (char)at[0]) + std::to_string(value);
      pos += 1 + len;
    } else if (kind == "c") {
      // Takes one printable ASCII character; a space or a control byte fails the match.
      if (left == 0 || at[0] < 0x21 || at[0] >= 0x7F) return false;
      field.value = std::string(1, (char)at[0]);
      pos += 1;
    } else if (kind == "t") {
      // Takes the rest, even when nothing is left, so this kind has to be the last in its pattern.
      field.value = QuoteText932(at, left);
      pos = n;
    } else {
      return false;
    }
    fields.push_back(field);
  }
  // A text command has to be used up to the next ESC; without this check a short pattern would
  // accept a longer command and drop its tail. Binary commands skip the check because their data
  // is still to come.
  if (toEnd && pos != n) return false;
  *consumed = pos;
  return true;
}

// The walk in DecodeCommands relies on length being at least 1. It holds because DecodeOne counts
// the ESC itself and a data run starts with a byte that is not ESC.
struct Decoded {
  const CommandSpec* spec = nullptr;  // NULL for data bytes and unknown commands
  std::string code;                   // code column
  std::string text;                   // label and fields
  std::vector<Field> fields;
  size_t length = 0;  // bytes taken from the stream
};

// Returns size when no ESC follows, so the end of the buffer ends a command just as an ESC does. A
// from equal to size is allowed.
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
  // The ESC at data[0] is not counted. For an ESC that is the last byte chunk is 0, no row
  // matches, and the code column shows "ESC".
  size_t chunk = NextEsc(data, size, 1) - 1;  // bytes up to the next ESC

  std::vector<const CommandSpec*> candidates;
  for (const CommandSpec& spec : kCommands) {
    size_t len = std::strlen(spec.code);
    if (len <= chunk && std::memcmp(body, spec.code, len) == 0) candidates.push_back(&spec);
  }
  // Longest code first, since a shorter one can match by accident: PO3+10 also fits PO with kind
  // 3. The sort has to be stable to keep the table order of rows with equal codes.
  std::stable_sort(candidates.begin(), candidates.end(), [](const CommandSpec* a, const CommandSpec* b) {
    return std::strlen(a->code) > std::strlen(b->code);
  });

  Decoded d;
  for (const CommandSpec* spec : candidates) {
    size_t codeLen = std::strlen(spec->code);
    std::vector<Field> fields;
    size_t used = 0;
    bool binary = spec->trailing != nullptr;
    // A binary row may read past the next ESC, because its data can contain that byte; other rows
    // see just the bytes before it. The code was found within chunk, so neither subtraction can go
    // below zero.
    if (!MatchPattern(spec->pattern, body + codeLen, (binary ? avail : chunk) - codeLen, !binary, &used, fields)) {
      continue;
    }
    size_t length = 1 + codeLen + used;
    d.spec = spec;
    d.code = spec->code;
    if (binary) {
      // The count in the command may exceed what is left, so it is cut to the buffer. GB001001
      // followed by 5 bytes asks for 8, describes 5 and reports truncated=3-bytes-missing, and the
      // walk stops at the end.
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
  // The longest matching code names the malformed command: A1 followed by 12 fits neither A1 nor A
  // and is reported as A1. Decoding resumes at the next ESC, as spec stays null and no binary
  // length is known.
  if (!candidates.empty()) {
    const CommandSpec* spec = candidates.front();
    size_t codeLen = std::strlen(spec->code);
    d.code = spec->code;
    d.text = std::string(spec->label) + " malformed " + QuoteBytes(body + codeLen, chunk - codeLen);
    return d;
  }
  size_t letters = 0;
  while (letters < chunk && std::isalpha(body[letters])) ++letters;
  // A code that does not start with a letter is shown by its first byte: "!5" gives the code "!"
  // and the rest "5", while "zz9" gives "zz" and "9".
  if (letters == 0 && chunk > 0) letters = 1;
  d.code = letters == 0 ? "ESC" : std::string((const char*)body, letters);
  d.text = "unknown " + QuoteBytes(body + letters, chunk - letters);
  return d;
}

// Pads short codes to five columns so that the texts line up; a longer code just pushes its text
// to the right.
std::string CommandLine(const std::string& indent, const std::string& code, const std::string& text) {
  std::string line = indent + code;
  if (code.size() < 5) line.append(5 - code.size(), ' ');
  return line + " " + text;
}

// Malformed and unknown commands have a null spec, so a match here also means that the pattern
// matched and its fields are present.
bool IsSpec(const Decoded& d, const char* code) { return d.spec != nullptr && std::strcmp(d.spec->code, code) == 0; }

}  // namespace

// Lines are appended to out without clearing it, so DecodeStream can put them below the packet
// line it has already pushed.
void DecodeCommands(const uint8_t* data, size_t size, const std::string& indent, std::vector<std::string>& out) {
  std::vector<Decoded> items;
  for (size_t pos = 0; pos < size;) {
    if (data[pos] != kEsc) {
      size_t end = NextEsc(data, size, pos);
      Decoded d;
      d.length = end - pos;
      // The line shows at most 64 bytes, but length gives the full run and "..." marks the cut.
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

  // Folding looks two items ahead, which is why the pieces are collected first. IsSpec guarantees
  // that fields[0] exists for both positions. H115, V21 and an image give at=(115,21); another
  // order, or anything in between, leaves separate lines.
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
