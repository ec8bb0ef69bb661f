// Job-file parser: a tokenizer per line and one handler per statement.
#include "job_file.h"

#include "decode.h"
#include "font_job.h"
#include "platform/kernel.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace qzjob {
namespace {

// The kind records whether the text was quoted. A quoted "=" is a String and does not make an
// assignment, and a quoted "100" is not accepted where a number is needed.
enum class TokenKind { Word, String, Equals };

struct Token {
  TokenKind kind;
  std::string text;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line without knowing the statements. Blanks between tokens are optional around '='
// and quotes, so rop=SRCAND gives three tokens, the same as with spaces. A '#' outside quotes ends
// the line, even directly after a word. On failure, tokens holds what was read so far.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '=') {
      tokens.push_back({TokenKind::Equals, "="});
      ++i;
    } else if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d != '\\') {
          text += d;
          ++i;
          continue;
        }
        // A backslash as the last character of the line has nothing to escape; leaving the loop
        // with closed still false reports it as a missing quote.
        if (i + 1 >= line.size()) break;
        char e = line[i + 1];
        if (e == '"' || e == '\\') {
          text += e;
          i += 2;
        } else if (e == 'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 && HexValue(line[i + 3]) >= 0) {
          // Makes one byte, not one character: \x41 is 4 * 16 + 1 = 65, the letter A. Any value
          // from 00 to FF is possible, so the string may hold a NUL or bytes that are not UTF-8.
          // Statements that need a name check that later, in TakeName.
          text += (char)(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
          i += 4;
        } else {
          error = "bad escape \"\\" + std::string(1, e) + "\" in a string (use \\\", \\\\ or \\xNN)";
          return false;
        }
      }
      if (!closed) {
        error = "string without its closing quote";
        return false;
      }
      tokens.push_back({TokenKind::String, text});
    } else {
      size_t start = i;
      // Commas and signs are not separators, so -5 and the polygon corner 120,80 each stay one
      // word.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"' &&
             line[i] != '=' && line[i] != '#') {
        ++i;
      }
      tokens.push_back({TokenKind::Word, line.substr(start, i - start)});
    }
  }
  return true;
}

// Reads an optional sign and then decimal or 0x digits. The sign is handled apart from the digits,
// so -0x10 gives -16. A leading zero does not mean octal: 010 is 10. On failure value is left as
// it was.
bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty()) return false;
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start >= text.size()) return false;
  bool hex = text.size() > start + 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X');
  errno = 0;
  char* end = nullptr;
  const char* digits = text.c_str() + start + (hex ? 2 : 0);
  // strtoull would itself skip a blank and accept a sign, which would let "+-5" through as a
  // number.
  if (*digits == '+' || *digits == '-' || *digits == ' ') return false;
  unsigned long long magnitude = std::strtoull(digits, &end, hex ? 16 : 10);
  // Rejects overflow, a missing digit and trailing characters such as in "12mm". The limit of
  // INT64_MAX keeps both the conversion to signed and the negation in range.
  if (errno != 0 || end == digits || *end != 0 || magnitude > (unsigned long long)INT64_MAX) return false;
  value = text[0] == '-' ? -(long long)magnitude : (long long)magnitude;
  return true;
}

// What the handlers share while one job file is parsed. They append to job and use the rest to
// check the nesting of documents and pages. Lines are counted from 1, so a stored line number also
// serves as the flag that something is open, and error messages can name it.
struct ParseState {
  JobFile* job;
  std::string baseDir;
  bool printerSet = false;
  // Stays true after the document ends, unlike documentLine, so set-up statements are refused
  // between two documents as well.
  bool seenDocument = false;
  int documentLine = 0;  // 0: no document open
  int pageLine = 0;      // 0: no page open
  // The bitmap files read so far, by path.
  mutable std::map<std::string, std::shared_ptr<const BmpImage>> images;
};

using Handler = bool (*)(const std::vector<Token>& args, int line, ParseState& st, std::string& error);

// Some handlers that accept several counts call this only after finding that none of them fits. It
// then has to fail and just supplies the usage message.
bool ExpectArgs(const std::vector<Token>& args, size_t count, const char* usage, std::string& error) {
  if (args.size() != count) {
    error = std::string("usage: ") + usage;
    return false;
  }
  return true;
}

// For text that goes on as UTF-16. The token must be quoted, even if it is a single word; an empty
// string passes, so callers that need a character test for it.
bool TakeName(const Token& token, const char* what, std::u16string& out, std::string& error) {
  if (token.kind != TokenKind::String) {
    error = std::string(what) + " must be a quoted string";
    return false;
  }
  if (!Utf8ToUtf16(token.text, out)) {
    error = std::string(what) + " is not valid UTF-8";
    return false;
  }
  return true;
}

// Both limits are inclusive. out already holds the parsed number when the range test fails, so
// callers must not use it after false.
bool TakeInteger(const Token& token, long long lo, long long hi, const char* what, long long& out, std::string& error) {
  if (token.kind != TokenKind::Word || !ParseNumber(token.text, out)) {
    error = std::string(what) + " must be a number";
    return false;
  }
  if (out < lo || out > hi) {
    error = std::string(what) + " " + token.text + " is out of range";
    return false;
  }
  return true;
}

// Printer, registry, devmode, stored and font statements describe the set-up of the whole job, so
// they are refused once a document has started.
bool BeforeDocuments(const char* statement, const ParseState& st, std::string& error) {
  if (st.seenDocument) {
    error = std::string(statement) + " must come before the first document";
    return false;
  }
  return true;
}

bool OnPrinter(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 1, "printer \"NAME\"", error) || !BeforeDocuments("printer", st, error)) return false;
  if (st.printerSet) {
    error = "the printer is given twice";
    return false;
  }
  std::u16string name;
  if (!TakeName(args[0], "the printer name", name, error)) return false;
  // Counted in UTF-16 units after the conversion, so a character outside the basic plane counts as
  // two.
  if (name.empty() || name.size() >= 260) {
    error = "the printer name must have 1 to 259 characters";
    return false;
  }
  st.job->printer = name;
  st.printerSet = true;
  return true;
}

bool OnRegistry(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  // NAME=VALUE arrives as three tokens: the word, the equals sign and the number.
  if (!ExpectArgs(args, 3, "registry NAME=VALUE", error) || !BeforeDocuments("registry", st, error)) return false;
  if (args[0].kind != TokenKind::Word || args[1].kind != TokenKind::Equals) {
    error = "usage: registry NAME=VALUE";
    return false;
  }
  RegistryValue value;
  if (!Utf8ToUtf16(args[0].text, value.name)) {
    error = "the value name is not valid UTF-8";
    return false;
  }
  long long number = 0;
  // The range joins that of signed and unsigned 32-bit numbers, so a value can be written either
  // way: -1 and 0xFFFFFFFF both end up as 0xFFFFFFFF after the cast.
  if (!TakeInteger(args[2], INT32_MIN, UINT32_MAX, "the registry value", number, error)) return false;
  value.value = (uint32_t)number;
  st.job->registry.push_back(value);
  return true;
}

// FIELD=VALUE ... of a statement, each field found by find.
bool ParseAssignments(const std::vector<Token>& args, const DevModeField* (*find)(const std::string&),
                      const char* statement, std::vector<DevModeAssignment>& out, std::string& error) {
  const std::string usage = std::string("usage: ") + statement + " FIELD=VALUE ...";
  // Each assignment is three tokens, so the count must be a multiple of three, and at least one is
  // needed. This also keeps args[i + 2] in range below.
  if (args.empty() || args.size() % 3 != 0) {
    error = usage;
    return false;
  }
  for (size_t i = 0; i < args.size(); i += 3) {
    if (args[i].kind != TokenKind::Word || args[i + 1].kind != TokenKind::Equals) {
      error = usage;
      return false;
    }
    // The lookup function is the only difference between devmode and stored in how fields are
    // found, so each keeps its own set of names.
    const DevModeField* field = find(args[i].text);
    if (field == nullptr) {
      error = std::string("unknown ") + statement + " field \"" + args[i].text + "\"";
      return false;
    }
    DevModeAssignment a;
    a.field = field;
    const Token& v = args[i + 2];
    if (v.kind == TokenKind::String) {
      if (!Utf8ToUtf16(v.text, a.text)) {
        error = std::string(field->name) + " is not valid UTF-8";
        return false;
      }
      // A quoted value is tested as text and a bare one as a number, each against the field that
      // was found, so the kind of value follows from the quotes in the job file.
      if (!CheckDevModeText(*field, a.text, error)) return false;
    } else {
      if (v.kind != TokenKind::Word || !ParseNumber(v.text, a.number)) {
        error = std::string(field->name) + " needs a number or a quoted text";
        return false;
      }
      if (!CheckDevModeNumber(*field, a.number, error)) return false;
    }
    // Assignments are appended in file order and repeats are kept. Several statements of the same
    // kind therefore add up in one list.
    out.push_back(a);
  }
  return true;
}

bool OnDevMode(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!BeforeDocuments("devmode", st, error)) return false;
  if (!ParseAssignments(args, FindDevModeField, "devmode", st.job->devmode, error)) return false;
  // Set only after all assignments were accepted.
  st.job->hasDevMode = true;
  return true;
}

bool OnStored(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!BeforeDocuments("stored", st, error)) return false;
  return ParseAssignments(args, FindSettingsField, "stored", st.job->stored, error);
}

bool OnDocument(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 1, "document \"NAME\"", error)) return false;
  // Documents do not nest. The message names the line of the open one, which is usually where an
  // end is missing.
  if (st.documentLine != 0) {
    error = "document inside the document of line " + std::to_string(st.documentLine);
    return false;
  }
  JobAction a;
  a.kind = ActionKind::StartDoc;
  a.line = line;
  if (!TakeName(args[0], "the document name", a.name, error)) return false;
  // Appended only after the name was accepted, and the state changes after that, so a failed
  // statement adds no action.
  st.job->actions.push_back(a);
  st.documentLine = line;
  st.seenDocument = true;
  return true;
}

bool OnPage(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 0, "page", error)) return false;
  // Pages exist only inside a document and do not nest. Drawing statements therefore need to test
  // just pageLine: an open page implies an open document.
  if (st.documentLine == 0) {
    error = "page outside a document";
    return false;
  }
  if (st.pageLine != 0) {
    error = "page inside the page of line " + std::to_string(st.pageLine);
    return false;
  }
  JobAction a;
  a.kind = ActionKind::StartPage;
  a.line = line;
  st.job->actions.push_back(a);
  st.pageLine = line;
  return true;
}

bool OnEndPage(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 0, "endpage", error)) return false;
  if (st.pageLine == 0) {
    error = "endpage without a page";
    return false;
  }
  JobAction a;
  a.kind = ActionKind::EndPage;
  a.line = line;
  st.job->actions.push_back(a);
  // Returning to 0 closes the page; until the next page statement InsidePage refuses to draw.
  st.pageLine = 0;
  return true;
}

bool OnEnd(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!ExpectArgs(args, 0, "end", error)) return false;
  if (st.documentLine == 0) {
    error = "end without a document";
    return false;
  }
  // The page has to be closed explicitly first, which keeps the recorded actions properly nested:
  // StartDoc, StartPage, EndPage, EndDoc.
  if (st.pageLine != 0) {
    error = "end inside the page of line " + std::to_string(st.pageLine) + " (endpage first)";
    return false;
  }
  JobAction a;
  a.kind = ActionKind::EndDoc;
  a.line = line;
  st.job->actions.push_back(a);
  st.documentLine = 0;
  return true;
}

// NAME=VALUE options after a statement's positional arguments.
struct Option {
  std::string name;
  Token value;
};

// Splits args into the positional ones and the trailing options; each option
// name must be one of allowed (a space-separated list) and come once.
bool SplitOptions(const std::vector<Token>& args, const char* statement, const std::string& allowed,
                  std::vector<Token>& positional, std::vector<Option>& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    // Looks one token ahead: a token followed by '=' is the name of an option. In "10 20
    // rop=SRCAND" the two numbers are positional and rop starts an option.
    bool isOption = i + 1 < args.size() && args[i + 1].kind == TokenKind::Equals;
    if (!isOption) {
      if (args[i].kind == TokenKind::Equals) {
        error = "'=' without an option name";
        return false;
      }
      // Positional arguments must all come before the first option, so a stray word at the end is
      // reported instead of shifting the arguments.
      if (!options.empty()) {
        error = "\"" + args[i].text + "\" after the options of " + statement;
        return false;
      }
      positional.push_back(args[i]);
      continue;
    }
    const std::string& name = args[i].text;
    // Both strings are padded with blanks so that only whole names match: "op" is not found in "
    // rop mode ". A quoted name is refused even if its text is allowed.
    if (args[i].kind != TokenKind::Word || (" " + allowed + " ").find(" " + name + " ") == std::string::npos) {
      error = "unknown option \"" + name + "\" of " + statement + " (" + allowed + ")";
      return false;
    }
    if (i + 2 >= args.size() || args[i + 2].kind == TokenKind::Equals) {
      error = "option " + name + " needs a value";
      return false;
    }
    for (const Option& o : options) {
      if (o.name == name) {
        error = "option " + name + " is given twice";
        return false;
      }
    }
    options.push_back({name, args[i + 2]});
    // Together with the loop's own step this passes the name, the equals sign and the value.
    i += 2;
  }
  return true;
}

// Returns a pointer into options, valid as long as the vector is not changed, or null if the
// option was not given. SplitOptions has already refused duplicates, so the first match is the
// only one.
const Option* FindOption(const std::vector<Option>& options, const char* name) {
  for (const Option& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// Page coordinates: far beyond any label, yet small enough for 28.4 fixed point.
constexpr long long kMaxCoordinate = 1000000;

bool TakeCoordinate(const Token& token, const char* what, int32_t& out, std::string& error) {
  long long v = 0;
  if (!TakeInteger(token, -kMaxCoordinate, kMaxCoordinate, what, v, error)) return false;
  out = (int32_t)v;
  return true;
}

bool TakeColor(const Token& token, const char* what, uint32_t& out, std::string& error) {
  long long v = 0;
  // Negative numbers are refused, and so is anything above 24 bits. Decimal works as well, so 255
  // is the same colour as 0x0000FF.
  if (token.kind != TokenKind::Word || !ParseNumber(token.text, v) || v < 0 || v > 0xFFFFFF) {
    error = std::string(what) + " must be a colour 0xRRGGBB";
    return false;
  }
  out = (uint32_t)v;
  return true;
}

// LEFT TOP RIGHT BOTTOM from four tokens.
bool TakeRect(const Token* t, JobRect& r, std::string& error) {
  // Reads exactly four tokens from t, so the caller must have checked that they exist. Evaluation
  // stops at the first bad one, whose name is then in the message.
  return TakeCoordinate(t[0], "LEFT", r.left, error) && TakeCoordinate(t[1], "TOP", r.top, error) &&
         TakeCoordinate(t[2], "RIGHT", r.right, error) && TakeCoordinate(t[3], "BOTTOM", r.bottom, error);
}

// Corners in either order, as PatBlt and GradientFill take them.
JobRect Ordered(const JobRect& r) {
  // For example left 300 and right 100 become 100 and 300. Equal corners are left alone and give
  // an empty rectangle.
  JobRect o = r;
  if (o.left > o.right) std::swap(o.left, o.right);
  if (o.top > o.bottom) std::swap(o.top, o.bottom);
  return o;
}

void SetRect(JobAction& a, const JobRect& r) {
  a.left = r.left;
  a.top = r.top;
  a.right = r.right;
  a.bottom = r.bottom;
}

bool InsidePage(const char* statement, const ParseState& st, std::string& error) {
  if (st.pageLine == 0) {
    error = std::string(statement) + " outside a page";
    return false;
  }
  return true;
}

bool ReadImage(const Token& token, const ParseState& st, std::shared_ptr<const BmpImage>& image, std::string& error) {
  if (token.kind != TokenKind::String) {
    error = "the bitmap file must be a quoted string";
    return false;
  }
  std::string path = token.text;
  // A relative name is taken from the directory of the job file, not from the current directory,
  // so a job prints the same wherever it is started.
  if (!path.empty() && path[0] != '/' && !st.baseDir.empty()) path = st.baseDir + "/" + path;
  // The cache is keyed by the path as written. A bitmap drawn many times is read once, and two
  // spellings of one file are read separately.
  auto known = st.images.find(path);
  if (known != st.images.end()) {
    image = known->second;
    return true;
  }
  auto read = std::make_shared<BmpImage>();
  if (!ReadBmpFile(path, *read, error)) return false;
  // The actions share one image through the pointer. It is const because a change made for one
  // action would show in all the others. A file that fails to read is not entered in the cache.
  image = st.images[path] = std::move(read);
  return true;
}

// "FILE" LEFT TOP [RIGHT BOTTOM]: the destination, the image's own size when
// only the corner is given.
bool TakeImagePlacement(const std::vector<Token>& args, const ParseState& st, const char* usage, JobAction& a,
                        std::string& error) {
  // Either count is fine; with any other one ExpectArgs must fail, since the count is not 3, and
  // gives the usage text.
  if (args.size() != 3 && args.size() != 5) return ExpectArgs(args, 3, usage, error);
  if (!ReadImage(args[0], st, a.file, error)) return false;
  if (!TakeCoordinate(args[1], "LEFT", a.left, error) || !TakeCoordinate(args[2], "TOP", a.top, error)) return false;
  if (args.size() == 5) {
    if (!TakeCoordinate(args[3], "RIGHT", a.right, error) || !TakeCoordinate(args[4], "BOTTOM", a.bottom, error)) {
      return false;
    }
    // Unlike the corners of a fill, these are not put in order: a swapped or empty rectangle is an
    // error.
    if (a.right <= a.left || a.bottom <= a.top) {
      error = "the bitmap rectangle must have RIGHT > LEFT and BOTTOM > TOP";
      return false;
    }
  } else {
    // One image pixel per page unit: a bitmap 200 wide placed at LEFT 50 gets RIGHT 250.
    a.right = a.left + a.file->width;
    a.bottom = a.top + a.file->height;
  }
  return true;
}

struct NamedValue {
  const char* name;
  uint32_t value;
};

// The names are those of the Windows raster operations; the value is bits 16 to 23 of the full
// code, so SRCCOPY, 0x00CC0020, is kept as 0xCC.
const NamedValue kRops[] = {
    {"SRCCOPY", 0xCC}, {"SRCAND", 0x88}, {"SRCPAINT", 0xEE}, {"SRCINVERT", 0x66}, {"NOTSRCCOPY", 0x33},
};
const NamedValue kModes[] = {{"COLORONCOLOR", 3}, {"HALFTONE", 4}};

// Looks up an option's word in a table whose length is deduced. With no option it succeeds and
// leaves out alone, so the default of the JobAction stays. If nothing matches, the names collected
// during the search form the list in the message.
template <size_t N>
bool TakeNamed(const Option* o, const NamedValue (&table)[N], uint32_t& out, std::string& error) {
  if (o == nullptr) return true;
  std::string names;
  for (const NamedValue& v : table) {
    if (o->value.kind == TokenKind::Word && o->value.text == v.name) {
      out = v.value;
      return true;
    }
    names += names.empty() ? v.name : std::string(", ") + v.name;
  }
  error = "unknown " + o->name + " \"" + o->value.text + "\" (" + names + ")";
  return false;
}

bool OnBitmap(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* usage = "bitmap \"FILE.bmp\" LEFT TOP [RIGHT BOTTOM] [rop=ROP] [mode=MODE]";
  std::vector<Token> pos;
  std::vector<Option> options;
  // Options are separated first, so that the count of the remaining arguments tells the form with
  // a corner from the form with a rectangle.
  if (!SplitOptions(args, "bitmap", "rop mode", pos, options, error)) return false;
  if (!InsidePage("bitmap", st, error)) return false;
  JobAction a;
  a.kind = ActionKind::Bitmap;
  a.line = line;
  if (!TakeImagePlacement(pos, st, usage, a, error)) return false;
  if (!TakeNamed(FindOption(options, "rop"), kRops, a.rop, error) ||
      !TakeNamed(FindOption(options, "mode"), kModes, a.mode, error)) {
    return false;
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnFill(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* usage = "fill LEFT TOP RIGHT BOTTOM 0xRRGGBB [clip LEFT TOP RIGHT BOTTOM ...]";
  // At least the rectangle and the colour must be there before args is indexed. With fewer than
  // five, ExpectArgs fails and returns the usage.
  if (args.size() < 5) return ExpectArgs(args, 5, usage, error);
  if (!InsidePage("fill", st, error)) return false;
  JobAction a;
  a.kind = ActionKind::Fill;
  a.line = line;
  JobRect r;
  if (!TakeRect(args.data(), r, error) || !TakeColor(args[4], "the fill colour", a.color, error)) return false;
  SetRect(a, Ordered(r));
  if (args.size() > 5) {
    if (args[5].kind != TokenKind::Word || args[5].text != "clip") {
      error = "usage: " + std::string(usage);
      return false;
    }
    // The six tokens before the clip rectangles are four coordinates, the colour and the word
    // clip. With 14 tokens 8 numbers are left, which make two rectangles.
    size_t n = args.size() - 6;
    if (n == 0 || n % 4 != 0) {
      error = "clip takes rectangles of four numbers: LEFT TOP RIGHT BOTTOM ...";
      return false;
    }
    for (size_t i = 6; i < args.size(); i += 4) {
      JobRect c;
      if (!TakeRect(args.data() + i, c, error)) return false;
      // Every clip rectangle is put in order separately, in the same way as the filled one.
      a.clips.push_back(Ordered(c));
    }
    a.hasClip = true;
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnLine(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  std::vector<Token> pos;
  std::vector<Option> options;
  if (!SplitOptions(args, "line", "width color", pos, options, error)) return false;
  if (!ExpectArgs(pos, 4, "line X1 Y1 X2 Y2 [width=N] [color=0xRRGGBB]", error)) return false;
  if (!InsidePage("line", st, error)) return false;
  JobAction a;
  a.kind = ActionKind::Line;
  a.line = line;
  // Both ends exist before the coordinates are written straight into them.
  a.points.resize(2);
  if (!TakeCoordinate(pos[0], "X1", a.points[0].x, error) || !TakeCoordinate(pos[1], "Y1", a.points[0].y, error) ||
      !TakeCoordinate(pos[2], "X2", a.points[1].x, error) || !TakeCoordinate(pos[3], "Y2", a.points[1].y, error)) {
    return false;
  }
  // An option that is missing leaves the default of the JobAction in place; the same holds for the
  // colour below.
  if (const Option* o = FindOption(options, "width")) {
    long long w = 0;
    if (!TakeInteger(o->value, 1, 1000, "the line width", w, error)) return false;
    a.width = (uint32_t)w;
  }
  if (const Option* o = FindOption(options, "color")) {
    if (!TakeColor(o->value, "the line colour", a.color, error)) return false;
  }
  st.job->actions.push_back(a);
  return true;
}

// Splits at the first comma and lets TakeCoordinate judge both halves. "120,80" gives 120 and 80;
// "1,2,3" fails because "2,3" is not a number; and "10, 20", with a blank, arrives as two words
// and fails on the empty Y.
bool TakePoint(const Token& token, JobPoint& p, std::string& error) {
  size_t comma = token.text.find(',');
  if (token.kind != TokenKind::Word || comma == std::string::npos) {
    error = "a polygon corner is X,Y (got \"" + token.text + "\")";
    return false;
  }
  Token x{TokenKind::Word, token.text.substr(0, comma)};
  Token y{TokenKind::Word, token.text.substr(comma + 1)};
  return TakeCoordinate(x, "X", p.x, error) && TakeCoordinate(y, "Y", p.y, error);
}

bool OnPolygon(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  std::vector<Token> pos;
  std::vector<Option> options;
  if (!SplitOptions(args, "polygon", "color", pos, options, error)) return false;
  // Counts corners only, since the options are already split off. Whether the corners enclose an
  // area is not tested.
  if (pos.size() < 3) {
    error = "usage: polygon X,Y X,Y X,Y ... [color=0xRRGGBB] (at least three corners)";
    return false;
  }
  if (!InsidePage("polygon", st, error)) return false;
  JobAction a;
  a.kind = ActionKind::Polygon;
  a.line = line;
  for (const Token& t : pos) {
    JobPoint p;
    if (!TakePoint(t, p, error)) return false;
    a.points.push_back(p);
  }
  if (const Option* o = FindOption(options, "color")) {
    if (!TakeColor(o->value, "the polygon colour", a.color, error)) return false;
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnText(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* usage = "text \"FACE\" X Y \"TEXT\" [height=H] [width=W] [angle=A] [bold] [italic] [pieces=N]";
  JobAction a;
  a.kind = ActionKind::Text;
  a.line = line;
  // bold and italic are bare words among the options.
  std::vector<Token> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    // The first four tokens are the face, X, Y and the text, so they are not searched for flags. A
    // word followed by '=' is an option name and is left for SplitOptions to judge.
    const bool word =
        i >= 4 && args[i].kind == TokenKind::Word && (i + 1 >= args.size() || args[i + 1].kind != TokenKind::Equals);
    // Points at the member of the action to set, or is null for everything that goes on to
    // SplitOptions. Taking the flags out first is needed, because SplitOptions refuses a bare word
    // after an option.
    bool* flag = !word ? nullptr : args[i].text == "bold" ? &a.bold : args[i].text == "italic" ? &a.italic : nullptr;
    if (flag == nullptr) {
      rest.push_back(args[i]);
      continue;
    }
    // The flag starts out false, so finding it set means that the word has already come.
    if (*flag) {
      error = args[i].text + " is given twice";
      return false;
    }
    *flag = true;
  }
  std::vector<Token> pos;
  std::vector<Option> options;
  if (!SplitOptions(rest, "text", "height width angle pieces", pos, options, error)) return false;
  if (!ExpectArgs(pos, 4, usage, error)) return false;
  if (!InsidePage("text", st, error)) return false;
  if (!TakeName(pos[0], "the face", a.face, error) || !TakeCoordinate(pos[1], "X", a.at.x, error) ||
      !TakeCoordinate(pos[2], "Y", a.at.y, error) || !TakeName(pos[3], "the text", a.text, error)) {
    return false;
  }
  // Only the face must have a character; an empty text is accepted.
  if (a.face.empty()) {
    error = "the face must not be empty";
    return false;
  }
  // Shared by the four options below, and each copies it only after its own range check, so the
  // casts lose nothing.
  long long v = 0;
  if (const Option* o = FindOption(options, "height")) {
    if (!TakeInteger(o->value, 1, 10000, "the text height", v, error)) return false;
    a.height = (int32_t)v;
  }
  if (const Option* o = FindOption(options, "width")) {
    if (!TakeInteger(o->value, 1, 10000, "the text width", v, error)) return false;
    a.textWidth = (int32_t)v;
  }
  if (const Option* o = FindOption(options, "angle")) {
    if (!TakeInteger(o->value, -36000, 36000, "the text angle", v, error)) return false;
    a.angle = (int32_t)v;
  }
  if (const Option* o = FindOption(options, "pieces")) {
    if (!TakeInteger(o->value, 1, 65536, "the number of pieces", v, error)) return false;
    a.pieces = (uint32_t)v;
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnGradient(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* usage = "gradient LEFT TOP RIGHT BOTTOM 0xRRGGBB 0xRRGGBB [horizontal|vertical]";
  if (args.size() != 6 && args.size() != 7) return ExpectArgs(args, 6, usage, error);
  if (!InsidePage("gradient", st, error)) return false;
  JobAction a;
  a.kind = ActionKind::Gradient;
  a.line = line;
  JobRect r;
  if (!TakeRect(args.data(), r, error) || !TakeColor(args[4], "the first colour", a.color, error) ||
      !TakeColor(args[5], "the second colour", a.color2, error)) {
    return false;
  }
  SetRect(a, Ordered(r));
  if (args.size() == 7) {
    if (args[6].kind == TokenKind::Word && (args[6].text == "horizontal" || args[6].text == "vertical")) {
      // Without the seventh argument the action keeps its default direction.
      a.vertical = args[6].text == "vertical";
    } else {
      error = "the gradient runs horizontal or vertical (got \"" + args[6].text + "\")";
      return false;
    }
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnAlpha(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* fileUsage = "alpha \"FILE.bmp\" LEFT TOP [RIGHT BOTTOM] [alpha=N]";
  const char* solidUsage = "alpha 0xRRGGBB LEFT TOP RIGHT BOTTOM [alpha=N]";
  std::vector<Token> pos;
  std::vector<Option> options;
  if (!SplitOptions(args, "alpha", "alpha", pos, options, error)) return false;
  if (!InsidePage("alpha", st, error)) return false;
  JobAction a;
  a.kind = ActionKind::Alpha;
  a.line = line;
  // Quotes decide the form: a quoted first argument is a bitmap file, anything else must be a
  // colour. With no arguments at all, the other branch reports the usage before it touches pos[0].
  if (!pos.empty() && pos[0].kind == TokenKind::String) {
    if (!TakeImagePlacement(pos, st, fileUsage, a, error)) return false;
    // Marks the form, so that the image in file is used and not the colour.
    a.hasImage = true;
  } else {
    if (!ExpectArgs(pos, 5, solidUsage, error)) return false;
    JobRect r;
    if (!TakeColor(pos[0], "the alpha colour", a.color, error) || !TakeRect(pos.data() + 1, r, error)) return false;
    SetRect(a, Ordered(r));
  }
  // This option has the same name as the statement. The limits 0 and 255 are those of a blend's
  // constant alpha byte.
  if (const Option* o = FindOption(options, "alpha")) {
    long long v = 0;
    if (!TakeInteger(o->value, 0, 255, "the constant alpha", v, error)) return false;
    a.alpha = (uint32_t)v;
  }
  st.job->actions.push_back(a);
  return true;
}

bool OnEscape(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  // The first word chooses the escape and each branch checks its own arguments. No open document
  // or page is asked for here, so the action is recorded at the place where the statement stands.
  if (args.empty() || args[0].kind != TokenKind::Word) {
    error = "usage: escape passthrough \"BYTES\" | escape setcopycount N";
    return false;
  }
  JobAction a;
  a.line = line;
  if (args[0].text == "passthrough") {
    if (!ExpectArgs(args, 2, "escape passthrough \"BYTES\"", error)) return false;
    if (args[1].kind != TokenKind::String) {
      error = "the passthrough bytes must be a quoted string";
      return false;
    }
    a.kind = ActionKind::Passthrough;
    // Taken byte for byte without a UTF-8 check, so printer commands with bytes such as \x1B or
    // \x00 keep their exact value and length.
    a.bytes = args[1].text;
  } else if (args[0].text == "setcopycount") {
    if (!ExpectArgs(args, 2, "escape setcopycount N", error)) return false;
    // As with registry values, the range covers both signed and unsigned 32-bit numbers, so
    // unusual counts can be put to the escape too.
    if (!TakeInteger(args[1], INT32_MIN, UINT32_MAX, "the copy count", a.number, error)) return false;
    a.kind = ActionKind::SetCopyCount;
  } else {
    error = "unknown escape \"" + args[0].text + "\" (passthrough or setcopycount)";
    return false;
  }
  st.job->actions.push_back(a);
  return true;
}

// NAME=VALUE ... from args[from] on; a value is a number or a quoted text.
bool TakeFieldSettings(const std::vector<Token>& args, size_t from, const char* usage, std::vector<FieldSetting>& out,
                       std::string& error) {
  // The first test must come first: the sizes are unsigned, and with fewer than from tokens the
  // subtraction would wrap round. Having no settings at all is accepted here and left to the
  // caller.
  if (args.size() < from || (args.size() - from) % 3 != 0) {
    error = std::string("usage: ") + usage;
    return false;
  }
  for (size_t i = from; i < args.size(); i += 3) {
    if (args[i].kind != TokenKind::Word || args[i + 1].kind != TokenKind::Equals) {
      error = std::string("usage: ") + usage;
      return false;
    }
    FieldSetting f;
    f.name = args[i].text;
    const Token& v = args[i + 2];
    if (v.kind == TokenKind::String) {
      f.isText = true;
      f.text = v.text;
    } else if (v.kind != TokenKind::Word || !ParseNumber(v.text, f.number)) {
      error = f.name + " needs a number or a quoted text";
      return false;
    }
    // Names are neither looked up nor checked for repeats here; that is left to whoever takes the
    // list.
    out.push_back(f);
  }
  return true;
}

using FontMaker = bool (*)(const std::u16string& name, const std::vector<FieldSetting>& fields, FontRecord& out,
                           std::string& error);

// One row per kind of font. OnFont finds the row by its keyword, and make checks the field names
// and builds the record, so a new kind needs only a maker with this signature and a row in the
// table.
struct FontKind {
  const char* keyword;
  FontMaker make;
  const char* usage;
};

const FontKind kFontKinds[] = {
    {"decoration", MakeDecorationFont, "font decoration \"NAME\" ResiFontName=\"FONT\" FIELD=VALUE ..."},
    {"barcode", MakeBarcodeFont, "font barcode \"NAME\" BarcodeKind=N FIELD=VALUE ..."},
};

bool OnFont(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  if (!BeforeDocuments("font", st, error)) return false;
  const FontKind* kind = nullptr;
  for (const FontKind& k : kFontKinds) {
    // The test for empty args guards args[0], so a lone "font" ends in the usage message, which
    // lists the keywords from the table.
    if (!args.empty() && args[0].kind == TokenKind::Word && args[0].text == k.keyword) kind = &k;
  }
  if (kind == nullptr) {
    error = "usage: font KIND \"NAME\" FIELD=VALUE ... (KIND:";
    for (const FontKind& k : kFontKinds) error += std::string(" ") + k.keyword;
    error += ")";
    return false;
  }
  std::u16string name;
  std::vector<FieldSetting> fields;
  if (args.size() < 2) {
    error = std::string("usage: ") + kind->usage;
    return false;
  }
  if (!TakeName(args[1], "the font name", name, error) || !TakeFieldSettings(args, 2, kind->usage, fields, error)) {
    return false;
  }
  // Not initialised here, so the maker has to fill all of it. The record is stored only when the
  // maker succeeds.
  FontRecord record;
  if (!kind->make(name, fields, record, error)) return false;
  st.job->fonts.push_back(record);
  return true;
}

// A bitmap that carries an embedded barcode: the header is built from the
// kind-block fields, the data and the offsets.
bool OnBarcodeBitmap(const std::vector<Token>& args, int line, ParseState& st, std::string& error) {
  const char* usage =
      "barcode-bitmap WIDTH HEIGHT LEFT TOP RIGHT BOTTOM BarcodeID=N FIELD=VALUE ... data=\"DATA\" [x=N] [y=N]";
  // The six positional arguments have to exist before they are indexed. What follows them is read
  // as assignments in groups of three.
  if (args.size() < 6) return ExpectArgs(args, 6, usage, error);
  if (!InsidePage("barcode-bitmap", st, error)) return false;
  long long width = 0, height = 0;
  JobRect r;
  if (!TakeInteger(args[0], 1, 10000, "WIDTH", width, error) ||
      !TakeInteger(args[1], 1, 10000, "HEIGHT", height, error) || !TakeRect(args.data() + 2, r, error)) {
    return false;
  }
  std::vector<FieldSetting> settings;
  if (!TakeFieldSettings(args, 6, usage, settings, error)) return false;
  std::vector<FieldSetting> fields;
  std::string data;
  bool hasData = false;
  long long offset[2] = {0, 0};
  // Sorts the settings in two: data, x and y belong to the statement, everything else is passed on
  // as a field of the kind block. Unknown names are therefore not reported here but by
  // MakeEmbeddedBarcodeBitmap.
  for (const FieldSetting& f : settings) {
    if (f.name == "data") {
      if (!f.isText) {
        error = "data needs a quoted text";
        return false;
      }
      data = f.text;
      hasData = true;
    } else if (f.name == "x" || f.name == "y") {
      // Offsets are limited to what a signed 16-bit number can hold.
      if (f.isText || f.number < -32768 || f.number > 32767) {
        error = f.name + " needs a number from -32768 to 32767";
        return false;
      }
      offset[f.name == "x" ? 0 : 1] = f.number;
    } else {
      fields.push_back(f);
    }
  }
  // The setting must be present, but a flag is tested and not the text, so data="" does not count
  // as missing.
  if (!hasData) {
    error = "usage: " + std::string(usage);
    return false;
  }
  JobAction a;
  a.kind = ActionKind::Bitmap;
  a.line = line;
  // The finished bitmap is stored in the action's own image, whereas bitmaps read from files are
  // shared through file.
  if (!MakeEmbeddedBarcodeBitmap((int32_t)width, (int32_t)height, fields, data, (int32_t)offset[0], (int32_t)offset[1],
                                 a.image, error)) {
    return false;
  }
  SetRect(a, r);
  st.job->actions.push_back(a);
  return true;
}

struct Statement {
  const char* keyword;
  Handler handler;
};

// Links each keyword to its handler. Keywords are compared exactly, so they are case-sensitive,
// and the handler gets only the tokens after the keyword.
const Statement kStatements[] = {
    {"printer", OnPrinter},   {"registry", OnRegistry}, {"devmode", OnDevMode},
    {"stored", OnStored},     {"document", OnDocument}, {"page", OnPage},
    {"endpage", OnEndPage},   {"end", OnEnd},           {"bitmap", OnBitmap},
    {"fill", OnFill},         {"line", OnLine},         {"polygon", OnPolygon},
    {"gradient", OnGradient}, {"alpha", OnAlpha},       {"escape", OnEscape},
    {"text", OnText},         {"font", OnFont},         {"barcode-bitmap", OnBarcodeBitmap},
};

}  // namespace

// Runs each line through Tokenize and then through the handler of its first word, with st carrying
// the open document and page from line to line. The first error stops the parse; out then holds
// the statements before it and should not be run.
bool ParseJobText(const std::string& text, const std::string& baseDir, JobFile& out, JobError& error) {
  out = JobFile();
  ParseState st;
  st.job = &out;
  st.baseDir = baseDir;
  std::istringstream in(text);
  std::string lineText;
  int line = 0;
  // Lines are split at '\n' only. The '\r' left over from CRLF files counts as a blank in
  // Tokenize.
  while (std::getline(in, lineText)) {
    ++line;
    std::vector<Token> tokens;
    std::string message;
    if (!Tokenize(lineText, tokens, message)) {
      error = {line, message};
      return false;
    }
    // Blank and comment lines do nothing, but they were counted above, so the line numbers in
    // messages agree with an editor.
    if (tokens.empty()) continue;
    if (tokens[0].kind != TokenKind::Word) {
      error = {line, "a statement starts with a keyword"};
      return false;
    }
    const Statement* statement = nullptr;
    for (const Statement& s : kStatements) {
      if (tokens[0].text == s.keyword) statement = &s;
    }
    if (statement == nullptr) {
      error = {line, "unknown statement \"" + tokens[0].text + "\""};
      return false;
    }
    std::vector<Token> args(tokens.begin() + 1, tokens.end());
    if (!statement->handler(args, line, st, message)) {
      error = {line, message};
      return false;
    }
  }
  // The page is checked before the document because it is the inner of the two. The error carries
  // the line that opened it, as the end of the file would not help to find it.
  if (st.pageLine != 0) {
    error = {st.pageLine, "page without endpage"};
    return false;
  }
  if (st.documentLine != 0) {
    error = {st.documentLine, "document without end"};
    return false;
  }
  return true;
}

bool ParseJobFile(const std::string& path, JobFile& out, JobError& error) {
  // A directory opens but throws on the first read: only a regular file is read.
  std::error_code ec;
  std::ifstream in;
  // The stream is opened only if this holds, so a refused path leaves it closed and is reported
  // below like one that failed to open. A NUL is refused because the system would end the name
  // there and open a different file.
  if (path.find('\0') == std::string::npos && std::filesystem::is_regular_file(path, ec)) {
    in.open(path, std::ios::binary);
  }
  if (!in.is_open() || !in) {
    error = {0, "cannot open the job file \"" + path + "\""};
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t slash = path.find_last_of('/');
  // The directory against which bitmap names are resolved: "jobs/a.job" gives "jobs", "a.job"
  // gives ".", and "/a.job" gives "/", where cutting at the slash would leave an empty string.
  std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  return ParseJobText(text, baseDir, out, error);
}

}  // namespace qzjob
